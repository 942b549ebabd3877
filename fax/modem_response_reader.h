#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lks::fax {

// One answer of a modem: a text line ("OK", "+FCON", "0,1,2") or an HDLC frame received
// after AT+FRH=3 (the bytes up to DLE ETX, DLE pairs undone).
struct ModemResponse {
    enum class Kind : std::uint8_t { kLine, kFrame };
    Kind kind = Kind::kLine;
    std::string text;

    bool IsLine() const { return kind == Kind::kLine; }
    bool Holds(const char* part) const { return IsLine() && text.find(part) != std::string::npos; }
};

// Splits what a modem sends into answers. A line ends at a carriage return or line feed and
// is trimmed; empty lines are dropped, as are other control characters; a line keeps its
// last 128 characters. A byte 0xFF at the start of an answer opens a frame, which ends
// at DLE ETX whatever bytes it carries and keeps its first 128 bytes.
class ModemResponseReader {
  public:
    static constexpr std::size_t kMaxLength = 128;

    // Takes one byte; returns the answer it completes.
    std::optional<ModemResponse> Feed(std::uint8_t byte);
    void Clear();
    // What has been collected of the answer not yet complete.
    const std::string& Pending() const { return pending_; }

  private:
    std::string pending_;
    bool in_frame_ = false;
    bool dle_ = false;
};

}  // namespace lks::fax
