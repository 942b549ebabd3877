/*
 * Small helpers for backups: a checksum, conversion between Unix and DOS times, line counting,
 * number padding and a text log. The time functions meet in DosDateTimeOf and UnixSecondsOf, which
 * both work in local time, so a value depends on the time zone in force. TLogFile guards its
 * stream by state_: writing and counting take effect only between CreateNew or OpenAppend and
 * Close.
 */
#include "exchange/backup_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/owner_only_file.h"
#include "platform/posix_io.h"

namespace lks::exchange {

std::uint32_t FileCrc32(const std::string& path) {
    platform::UniqueFd fd = platform::OpenFile(path, O_RDONLY | O_CLOEXEC);
    uLong crc = crc32(0L, Z_NULL, 0);
    if (fd.IsOpen()) {
        std::array<std::byte, 65536> buffer;
        std::int64_t offset = 0;
        for (;;) {
            const std::size_t got = platform::ReadFullyAt(fd.Get(), buffer, offset);
            if (got == 0) break;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
            offset += static_cast<std::int64_t>(got);
        }
    }
    // zlib has already applied the final inversion, so inverting again undoes it: "abc" gives
    // 0x352441C2 there and 0xCADBBE3D here.
    return ~static_cast<std::uint32_t>(crc);
}

std::uint32_t DosDateTimeOf(std::int64_t unix_seconds) {
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm local{};
    // tm_year counts from 1900, so 80 is 1980, the first year the format can hold; earlier times
    // give 0.
    if (localtime_r(&t, &local) == nullptr || local.tm_year < 80) return 0;
    const std::uint32_t date = static_cast<std::uint32_t>((local.tm_year - 80) << 9 |
                                                          (local.tm_mon + 1) << 5 | local.tm_mday);
    // Seconds are halved to fit five bits, so odd ones are lost: 13:45:31 packs to 0x6DAF and
    // reads back as 13:45:30.
    const std::uint32_t time =
        static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | time;
}

// Fields out of range are not refused, as mktime normalises them: 0 has month 0 and day 0 and
// comes out as 30 November 1979.
std::int64_t UnixSecondsOf(std::uint32_t dos_date_time) {
    const std::uint32_t date = dos_date_time >> 16;
    const std::uint32_t time = dos_date_time & 0xFFFF;
    std::tm local{};
    local.tm_year = static_cast<int>((date >> 9) + 80);
    local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_hour = static_cast<int>(time >> 11);
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    local.tm_sec = static_cast<int>((time & 0x1F) * 2);
    // Lets mktime work out whether summer time applied on that date.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

void SetFileDosTime(const std::string& path, std::uint32_t dos_date_time) {
    platform::UniqueFd fd = platform::OpenFile(path, O_WRONLY | O_CLOEXEC);
    if (!fd.IsOpen()) return;
    const timespec when{static_cast<std::time_t>(UnixSecondsOf(dos_date_time)), 0};
    const timespec times[2] = {when, when};
    ::futimens(fd.Get(), times);
}

std::uint32_t GetFileDosTime(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return DosDateTimeOf(info.st_mtime);
}

int CountTextLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    int lines = 0;
    std::string line;
    while (std::getline(in, line)) ++lines;
    // Reaching the end sets only the eof and fail bits; bad means a real read error.
    if (in.bad()) throw InOutError("Cannot read " + path);
    return lines;
}

std::string NowDateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%x %X", &local);
    return text;
}

// A fill of several characters can overshoot the width: 5 with width 4 and "ab" gives "abab5". The
// fill also goes before a minus sign.
std::string PadNumber(long long number, int width, std::string_view fill) {
    std::string text = std::to_string(number);
    // An empty fill would never lengthen the text, and the loop would not end.
    if (fill.empty()) return text;
    while (static_cast<int>(text.size()) < width) text.insert(0, fill);
    return text;
}

void TLogFile::CreateNew() {
    // Opening a stream that is already open fails, so the old one is closed first.
    Close();
    out_.open(file_name_, std::ios::binary | std::ios::trunc);
    if (!out_) throw InOutError("Cannot create " + file_name_ + ": " + std::strerror(errno));
    platform::MakeFilePrivate(file_name_);
    state_ = State::CreatedNew;
}

void TLogFile::OpenAppend() {
    // An open log stays as it is, so one just created keeps the state CreatedNew.
    if (state_ != State::Closed) return;
    out_.open(file_name_, std::ios::binary | std::ios::app);
    if (!out_) throw InOutError("Cannot open " + file_name_ + ": " + std::strerror(errno));
    platform::MakeFilePrivate(file_name_);
    state_ = State::Appended;
}

void TLogFile::WriteLine(std::string_view text) {
    if (state_ == State::Closed) return;
    out_ << text << '\n';
    // Flushing each line brings a write error to light at this call rather than at a later one.
    out_.flush();
    if (!out_) throw InOutError("Cannot write " + file_name_);
}

int TLogFile::LineCount() {
    if (state_ == State::Closed) return -1;
    // The lines are counted by reading the file anew by its name, so buffered text has to reach it
    // first.
    out_.flush();
    return CountTextLines(file_name_);
}

void TLogFile::Close() {
    if (state_ == State::Closed) return;
    out_.close();
    state_ = State::Closed;
}

}  // namespace lks::exchange
