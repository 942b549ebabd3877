/*
 * Splits a modem's byte stream into text lines and binary frames, one byte per Feed() call. A byte
 * 0xFF with nothing but spaces pending starts a frame, which lasts until DLE ETX; outside a frame,
 * CR or LF ends a line. Both collect in pending_.
 */
#include "fax/modem_response_reader.h"

namespace lks::fax {

namespace {

constexpr std::uint8_t kDle = 0x10;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kAddress = 0xFF;

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<ModemResponse> ModemResponseReader::Feed(std::uint8_t byte) {
    if (in_frame_) {
        if (dle_) {
            dle_ = false;
            if (byte == kEtx) {
                ModemResponse frame{ModemResponse::Kind::kFrame, std::move(pending_)};
                // Needed after the move, which leaves pending_ with an unspecified value.
                Clear();
                return frame;
            }
            // A doubled DLE passes on and is stored as one 0x10 byte.
            if (byte != kDle) return std::nullopt;  // a DLE sequence a frame does not carry
        } else if (byte == kDle) {
            dle_ = true;
            return std::nullopt;
        }
        // A full frame drops new bytes, whereas a full line drops its oldest.
        if (pending_.size() < kMaxLength) pending_ += static_cast<char>(byte);
        return std::nullopt;
    }
    if (byte == kAddress && Trimmed(pending_).empty()) {
        pending_.assign(1, static_cast<char>(byte));
        in_frame_ = true;
        return std::nullopt;
    }
    if (byte == '\r' || byte == '\n') {
        std::string line = Trimmed(pending_);
        pending_.clear();
        if (line.empty()) return std::nullopt;
        return ModemResponse{ModemResponse::Kind::kLine, std::move(line)};
    }
    if (byte < 32) return std::nullopt;
    if (pending_.size() >= kMaxLength) pending_.erase(0, 1);
    pending_ += static_cast<char>(byte);
    return std::nullopt;
}

void ModemResponseReader::Clear() {
    pending_.clear();
    in_frame_ = false;
    dle_ = false;
}

}  // namespace lks::fax
