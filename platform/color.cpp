/*
 * Converts colours to and from their stored text. Both directions search the same name table first
 * and fall back to a number: writing gives "$" and hexadecimal digits, while reading goes through
 * ParseNumber, which accepts several spellings. A stored value therefore survives a round trip
 * whether or not it has a name.
 */
#include "platform/color.h"

#include "platform/text_case.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

namespace lks::platform {

namespace {

struct NamedColor {
    std::string_view name;
    std::uint32_t value;
};

// ColorToString searches by value and ColorFromString by name, and both take the first match. A
// colour without an entry, such as kDefault, is written as a number: "$20000000".
constexpr std::array<NamedColor, 46> kNamedColors{{
    {"clBlack", colors::kBlack.value()},
    {"clMaroon", colors::kMaroon.value()},
    {"clGreen", colors::kGreen.value()},
    {"clOlive", colors::kOlive.value()},
    {"clNavy", colors::kNavy.value()},
    {"clPurple", colors::kPurple.value()},
    {"clTeal", colors::kTeal.value()},
    {"clGray", colors::kGray.value()},
    {"clSilver", colors::kSilver.value()},
    {"clRed", colors::kRed.value()},
    {"clLime", colors::kLime.value()},
    {"clYellow", colors::kYellow.value()},
    {"clBlue", colors::kBlue.value()},
    {"clFuchsia", colors::kFuchsia.value()},
    {"clAqua", colors::kAqua.value()},
    {"clWhite", colors::kWhite.value()},
    {"clMoneyGreen", colors::kMoneyGreen.value()},
    {"clSkyBlue", colors::kSkyBlue.value()},
    {"clCream", colors::kCream.value()},
    {"clMedGray", colors::kMedGray.value()},
    {"clScrollBar", Color::System(0).value()},
    {"clBackground", Color::System(1).value()},
    {"clActiveCaption", Color::System(2).value()},
    {"clInactiveCaption", Color::System(3).value()},
    {"clMenu", Color::System(4).value()},
    {"clWindow", Color::System(5).value()},
    {"clWindowFrame", Color::System(6).value()},
    {"clMenuText", Color::System(7).value()},
    {"clWindowText", Color::System(8).value()},
    {"clCaptionText", Color::System(9).value()},
    {"clActiveBorder", Color::System(10).value()},
    {"clInactiveBorder", Color::System(11).value()},
    {"clAppWorkSpace", Color::System(12).value()},
    {"clHighlight", Color::System(13).value()},
    {"clHighlightText", Color::System(14).value()},
    {"clBtnFace", Color::System(15).value()},
    {"clBtnShadow", Color::System(16).value()},
    {"clGrayText", Color::System(17).value()},
    {"clBtnText", Color::System(18).value()},
    {"clInactiveCaptionText", Color::System(19).value()},
    {"clBtnHighlight", Color::System(20).value()},
    {"cl3DDkShadow", Color::System(21).value()},
    {"cl3DLight", Color::System(22).value()},
    {"clInfoText", Color::System(23).value()},
    {"clInfoBk", Color::System(24).value()},
    {"clNone", colors::kNone.value()},
}};

// Strips the sign, then the base prefix, and parses the rest as an unsigned magnitude, so the
// minus must come before the prefix: "-$10" gives -16, "$-10" gives nullopt. The 64-bit result
// holds both a full unsigned 32-bit value and a negative one.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // Trailing characters make the whole text invalid: "12a" is not read as 12.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Hexadecimal may spell the full 32 bits; decimal must fit a signed 32-bit number.
    if (base == 16 ? magnitude > 0xFFFFFFFFu : magnitude > 0x80000000u) return std::nullopt;
    // The check above lets decimal 2147483648 through for the sake of the minus; without a minus
    // it is one too large.
    if (base == 10 && !negative && magnitude > 0x7FFFFFFFu) return std::nullopt;
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

}  // namespace

std::string ColorToString(Color color) {
    for (const NamedColor& named : kNamedColors)
        if (named.value == color.value()) return std::string(named.name);
    // Needs 10 bytes: "$", eight digits and the terminating null.
    char text[12];
    std::snprintf(text, sizeof text, "$%08X", color.value());
    return text;
}

std::optional<Color> ColorFromString(std::string_view text) {
    for (const NamedColor& named : kNamedColors)
        if (EqualsIgnoringAsciiCase(named.name, text)) return Color(named.value);
    const auto number = ParseNumber(text);
    if (!number) return std::nullopt;
    // The conversion wraps modulo 2^32, so a negative decimal names a system colour: -2147483643
    // becomes 0x80000005, which is clWindow.
    return Color(static_cast<std::uint32_t>(*number));
}

}  // namespace lks::platform
