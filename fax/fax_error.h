#pragma once

#include <stdexcept>
#include <string>

namespace lks::fax {

// Result codes of the fax layer: 0 is success, every failure is negative. Other negative
// values are negated errno numbers of a failing open, read, seek or write.
namespace fax_code {
inline constexpr int kOk = 0;
inline constexpr int kFileNotFound = -2;
inline constexpr int kOutOfMemory = -8;
inline constexpr int kReadBeyondEnd = -100;
inline constexpr int kDiskFull = -101;
inline constexpr int kDeviceWriteError = -160;
inline constexpr int kBadArgument = -1002;
inline constexpr int kQuitMessage = -1003;
inline constexpr int kNotFxfFile = -8001;
inline constexpr int kBitmapFailure = -8005;
inline constexpr int kNoFile = -8050;
inline constexpr int kNoMark = -8051;
inline constexpr int kFontResourceBad = -8052;
inline constexpr int kFontTooLarge = -8055;
}  // namespace fax_code

// The fixed English text of a result code, or "Error <code>" for an I/O error number.
std::string FaxErrorText(int code);

// Maps an errno value to a result code: ENOENT gives -2, ENOSPC -101, others -errno.
int FaxCodeFromErrno(int error);

// A fax-layer failure raised as an exception; what() is the code's text.
class EFaxError : public std::runtime_error {
  public:
    explicit EFaxError(int code);

    int Code() const noexcept { return code_; }

  private:
    int code_;
};

}  // namespace lks::fax
