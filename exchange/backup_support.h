#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lks::exchange {

// Input/output failure of the log and of line counting.
class InOutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The complement of the standard CRC-32 (zip, zlib) of the file's content: the register
// without its final inversion. "abc" gives 0xCADBBE3D; an empty or unreadable file 0xFFFFFFFF.
std::uint32_t FileCrc32(const std::string& path);

// DOS date and time in one value: date in the high 16 bits (bits 9-15 year - 1980, 5-8 month,
// 0-4 day), time in the low 16 bits (11-15 hour, 5-10 minute, 0-4 seconds / 2); local time.
std::uint32_t DosDateTimeOf(std::int64_t unix_seconds);
std::int64_t UnixSecondsOf(std::uint32_t dos_date_time);

// Sets the file's access and modification times (Linux keeps no settable creation time) from
// a DOS date and time taken as local time; a file that cannot be opened is left alone.
void SetFileDosTime(const std::string& path, std::uint32_t dos_date_time);
// The file's modification time as a DOS date and time; 0 when it cannot be read.
std::uint32_t GetFileDosTime(const std::string& path);

// Lines of a text file (a last line without a line end counts); 0 when it cannot be opened.
// Throws InOutError when reading fails.
int CountTextLines(const std::string& path);

// The time now as short date, a blank and long time, in the user's locale.
std::string NowDateTimeText();

// The decimal text of `number` with `fill` put in front until it is at least `width` long.
std::string PadNumber(long long number, int width, std::string_view fill);

// A text log: closed, created new, or appended to.
class TLogFile {
  public:
    enum class State { Closed = 0, CreatedNew = 1, Appended = 2 };

    explicit TLogFile(std::string file_name) : file_name_(std::move(file_name)) {}
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Closes an open log and creates the file anew. Throws InOutError.
    void CreateNew();
    // On a closed log: opens the file for appending, creating it when missing. Throws
    // InOutError.
    void OpenAppend();
    // Writes the text and a line end when open; nothing when closed. Throws InOutError.
    void WriteLine(std::string_view text);
    // Lines in the file when open; -1 when closed.
    int LineCount();
    void Close();
    State state() const { return state_; }
    const std::string& file_name() const { return file_name_; }

  private:
    std::string file_name_;
    std::ofstream out_;
    State state_ = State::Closed;
};

}  // namespace lks::exchange
