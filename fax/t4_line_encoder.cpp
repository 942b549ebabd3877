#include "fax/t4_line_encoder.h"

#include "fax/t4_codes.h"

#include <algorithm>
#include <bit>

namespace lks::fax {

namespace {

// A code bit-reversed within its length, so that it can be ORed in from bit 0 upwards.
struct ReversedCode {
    std::uint32_t bits = 0;
    int length = 0;
};

ReversedCode Reverse(std::string_view text) {
    ReversedCode code;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '1') code.bits |= 1u << i;
    code.length = static_cast<int>(text.size());
    return code;
}

struct EncoderTables {
    std::array<std::array<ReversedCode, 64>, 2> terminating{};
    std::array<std::array<ReversedCode, 41>, 2> makeUp{};  // index run / 64, 1..40

    EncoderTables() {
        for (int colour = 0; colour < 2; ++colour) {
            const auto c = colour == 0 ? RunColour::White : RunColour::Black;
            for (const T4Code& code : T4TerminatingCodes(c))
                terminating[colour][code.run] = Reverse(code.bits);
            for (const T4Code& code : T4MakeUpCodes(c))
                makeUp[colour][code.run / 64] = Reverse(code.bits);
            for (const T4Code& code : T4ExtendedMakeUpCodes())
                makeUp[colour][code.run / 64] = Reverse(code.bits);
        }
    }
};

const EncoderTables& Tables() {
    static const EncoderTables tables;
    return tables;
}

bool PixelAt(std::span<const std::uint8_t> raster, int index) {
    return (raster[index >> 3] >> (7 - (index & 7))) & 1;
}

// The first pixel at or after `from` (and before `end`) whose colour is not `black`, or end.
int RunEnd(std::span<const std::uint8_t> raster, int from, int end, bool black) {
    const std::uint8_t same = black ? 0xFF : 0x00;
    int index = from;
    while (index < end) {
        if ((index & 7) == 0 && index + 8 <= end) {
            const std::uint8_t byte = raster[index >> 3];
            if (byte == same) {
                index += 8;
                continue;
            }
            // Leading pixels of the run's colour in this byte.
            const std::uint8_t flipped = static_cast<std::uint8_t>(byte ^ same);
            return index + std::countl_zero(flipped);
        }
        if (PixelAt(raster, index) != black) return index;
        ++index;
    }
    return end;
}

}  // namespace

void T4LineEncoder::PutBits(std::uint32_t reversedCode, int length) {
    pending_ |= static_cast<std::uint64_t>(reversedCode) << pendingCount_;
    pendingCount_ += length;
    if (pendingCount_ < 32) return;
    // Four whole bytes at a time; a line never needs more than the buffer holds.
    for (int i = 0; i < 4; ++i) out_[size_++] = static_cast<std::uint8_t>(pending_ >> (8 * i));
    pending_ >>= 32;
    pendingCount_ -= 32;
}

void T4LineEncoder::PutRun(int run, bool black) {
    const EncoderTables& tables = Tables();
    const int colour = black ? 1 : 0;
    while (run >= 2560 + 64) {
        PutBits(tables.makeUp[colour][40].bits, tables.makeUp[colour][40].length);
        run -= 2560;
    }
    if (run >= 64) {
        const ReversedCode& code = tables.makeUp[colour][run / 64];
        PutBits(code.bits, code.length);
        run %= 64;
    }
    const ReversedCode& code = tables.terminating[colour][run];
    PutBits(code.bits, code.length);
}

std::span<const std::uint8_t> T4LineEncoder::EncodeLine(std::span<const std::uint8_t> raster,
                                                        int margin, int width) {
    size_ = 0;
    pending_ = 0;
    pendingCount_ = 0;
    PutBits(0x8000, 16);  // four fill bits and an EOL: ends on a byte boundary

    width = std::clamp(width, 0, kMaxLinePixels);
    margin = std::clamp(margin, 0, width);
    const int pixels = std::min<int>(width - margin, static_cast<int>(raster.size() * 8));
    const std::size_t testBytes = std::min<std::size_t>(raster.size(), width / 8);
    const bool blank = std::all_of(raster.begin(), raster.begin() + testBytes,
                                   [](std::uint8_t b) { return b == 0; });
    if (blank || pixels <= 0) {
        PutRun(width, false);
    } else {
        // Runs alternate strictly, the first white; the margin joins the first white run.
        bool black = false;
        int index = 0;
        int run = margin;
        if (PixelAt(raster, 0)) {
            PutRun(margin, false);
            black = true;
            run = 0;
        }
        while (index < pixels) {
            const int end = RunEnd(raster, index, pixels, black);
            run += end - index;
            index = end;
            if (index < pixels) {
                PutRun(run, black);
                black = !black;
                run = 0;
            }
        }
        // The run in progress reaches the end of the line.
        run += width - margin - pixels;
        PutRun(run, black);
    }
    // The whole bytes, then the last partly filled byte and one more zero byte (two zero
    // bytes when the code ends on a byte boundary).
    const std::size_t length = size_ + static_cast<std::size_t>(pendingCount_ / 8) + 2;
    while (size_ < length) {
        out_[size_++] = static_cast<std::uint8_t>(pending_);
        pending_ >>= 8;
    }
    return std::span(out_.data(), size_);
}

std::array<std::uint8_t, kFaxEndOfPageLength> T4LineEncoder::EndOfPage() {
    return {0x00, 0x80, 0x00, 0x08, 0x80, 0x00, 0x08, 0x80, 0x00, 0x08, 0x80, 0x00};
}

}  // namespace lks::fax
