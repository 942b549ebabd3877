#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lks::platform {

// A colour as the program's settings and layout files store it: 0x00BBGGRR for red,
// green and blue components, or 0x800000nn for system colour number nn (painted with the
// matching palette role).
class Color {
  public:
    constexpr Color() = default;
    constexpr explicit Color(std::uint32_t value) : value_(value) {}

    static constexpr Color Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return Color(red | (green << 8) | (std::uint32_t{blue} << 16));
    }
    static constexpr Color System(std::uint8_t index) { return Color(kSystemFlag | index); }

    constexpr std::uint32_t value() const { return value_; }
    constexpr bool IsSystem() const { return (value_ & 0xFF000000u) == kSystemFlag; }
    constexpr std::uint8_t SystemIndex() const { return value_ & 0xFF; }
    constexpr std::uint8_t Red() const { return value_ & 0xFF; }
    constexpr std::uint8_t Green() const { return (value_ >> 8) & 0xFF; }
    constexpr std::uint8_t Blue() const { return (value_ >> 16) & 0xFF; }

    friend constexpr bool operator==(Color, Color) = default;

  private:
    static constexpr std::uint32_t kSystemFlag = 0x80000000u;
    std::uint32_t value_ = 0;
};

namespace colors {
inline constexpr Color kBlack = Color::Rgb(0, 0, 0);
inline constexpr Color kMaroon = Color::Rgb(128, 0, 0);
inline constexpr Color kGreen = Color::Rgb(0, 128, 0);
inline constexpr Color kOlive = Color::Rgb(128, 128, 0);
inline constexpr Color kNavy = Color::Rgb(0, 0, 128);
inline constexpr Color kPurple = Color::Rgb(128, 0, 128);
inline constexpr Color kTeal = Color::Rgb(0, 128, 128);
inline constexpr Color kGray = Color::Rgb(128, 128, 128);
inline constexpr Color kSilver = Color::Rgb(192, 192, 192);
inline constexpr Color kRed = Color::Rgb(255, 0, 0);
inline constexpr Color kLime = Color::Rgb(0, 255, 0);
inline constexpr Color kYellow = Color::Rgb(255, 255, 0);
inline constexpr Color kBlue = Color::Rgb(0, 0, 255);
inline constexpr Color kFuchsia = Color::Rgb(255, 0, 255);
inline constexpr Color kAqua = Color::Rgb(0, 255, 255);
inline constexpr Color kWhite = Color::Rgb(255, 255, 255);
inline constexpr Color kMoneyGreen = Color::Rgb(192, 220, 192);
inline constexpr Color kSkyBlue = Color::Rgb(166, 202, 240);
inline constexpr Color kCream = Color::Rgb(255, 251, 240);
inline constexpr Color kMedGray = Color::Rgb(160, 160, 164);
inline constexpr Color kWindow = Color::System(5);
inline constexpr Color kWindowText = Color::System(8);
inline constexpr Color kHighlight = Color::System(13);
inline constexpr Color kHighlightText = Color::System(14);
inline constexpr Color kBtnFace = Color::System(15);
inline constexpr Color kBtnShadow = Color::System(16);
inline constexpr Color kGrayText = Color::System(17);
inline constexpr Color kBtnText = Color::System(18);
inline constexpr Color kBtnHighlight = Color::System(20);
inline constexpr Color kInfoText = Color::System(23);
inline constexpr Color kInfoBk = Color::System(24);
inline constexpr Color kNone = Color(0x1FFFFFFF);
inline constexpr Color kDefault = Color(0x20000000);
}  // namespace colors

// The stored text of a colour: its name ("clBlack", "clBtnFace") when it has one, else
// "$" and eight hexadecimal digits.
std::string ColorToString(Color color);

// A colour name (any case) or an integer (decimal, "$" or "0x" hexadecimal, with an
// optional minus); nullopt when the text is neither.
std::optional<Color> ColorFromString(std::string_view text);

}  // namespace lks::platform
