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
inline constexpr int kPortNotAssigned = -1005;
inline constexpr int kOutputBufferTooSmall = -3006;
inline constexpr int kNoTriggerSlots = -5001;
inline constexpr int kCancelRequested = -6005;
inline constexpr int kFatalTimeOut = -6006;
inline constexpr int kNoFileName = -6010;
inline constexpr int kFileRejected = -6011;
inline constexpr int kNotFxfFile = -8001;
inline constexpr int kBitmapFailure = -8005;
inline constexpr int kNoFile = -8050;
inline constexpr int kNoMark = -8051;
inline constexpr int kFontResourceBad = -8052;
inline constexpr int kFontTooLarge = -8055;
inline constexpr int kIncompatible = -8060;
inline constexpr int kBadResponse = -8061;
inline constexpr int kFailedToTrain = -8062;
inline constexpr int kInitFailed = -8063;
inline constexpr int kBusy = -8064;
inline constexpr int kVoiceAnswer = -8065;
inline constexpr int kIncomingDataCall = -8066;
inline constexpr int kNoDialTone = -8067;
inline constexpr int kNoConnect = -8068;
inline constexpr int kMidSessionFailure = -8069;
inline constexpr int kPageEndFailure = -8070;
inline constexpr int kNoAnswer = -8074;
// A received call went over the receiver's page or byte limit and was ended.
inline constexpr int kReceiveLimit = -8075;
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
