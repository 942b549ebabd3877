#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/color.h"
#include "richtext/document/class_registry.h"
#include "richtext/document/color_table.h"
#include "richtext/document/page_sizes.h"
#include "richtext/document/reader_writer.h"
#include "richtext/document/reference_printer.h"

namespace lks::richtext {

using EngineStringLoaderFn = std::function<std::string(int id)>;
using PageSizeLookupFn = PageSizeMatch (*)(int32_t widthTwips, int32_t heightTwips);

// The engine-wide settings and services, set up once at engine start.
struct EngineState {
    EngineState();
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;

    platform::Color AutoColor = platform::colors::kBlack;
    char16_t MergeOpenChar = 171;   // drawn before a merge field
    char16_t MergeCloseChar = 187;  // and after it
    platform::Color HighlightColor = platform::colors::kRed;
    PageSizeLookupFn PageSizeLookup = &FindPageSizeEntry;
    TDefaultReaderWriter DefaultReaderWriter;
    char16_t EngineDecimalChar = u'.';  // the system decimal separator at start
    // Loads engine messages; an application may replace it. Defaults to LoadEngineString.
    EngineStringLoaderFn EngineStringLoader;
    int LanguageOffset = 0;
    int MetricsCacheSize = 50;
    int DefaultFontSize = 10;
    char16_t BulletChar = u'l';
    std::string BulletFont = "WingDings";
    TClassRegistry ClassRegistry;
    // File extensions of text-object data: ".EXT=ClassName", searched last to first.
    std::vector<std::string> ObjectExtensions;
    TReferencePrinter ReferencePrinter;
    // The word beside "1", ".T.", "TRUE", "YES" and "X" that checks a check box.
    std::string CheckBoxYesWord = "JA";
};

// The engine state. It exists from the first use (or EngineStartup) until the last
// EngineShutdown.
EngineState& Engine();
// Counts a user of the engine; the first one sets the state up.
void EngineStartup();
// Releases a user; the last one closes the reference printer and drops the state.
void EngineShutdown();

// Holds the engine for its lifetime.
class EngineUse {
  public:
    EngineUse() { EngineStartup(); }
    ~EngineUse() { EngineShutdown(); }
    EngineUse(const EngineUse&) = delete;
    EngineUse& operator=(const EngineUse&) = delete;
};

// Word and search delimiters: characters below 'A' that are not digits.
constexpr bool IsDelimiter(char16_t c) {
    return c < u'A' && !(c >= u'0' && c <= u'9');
}

// 1 << i for i = 0..31.
inline constexpr std::array<uint32_t, 32> kBitMasks = [] {
    std::array<uint32_t, 32> masks{};
    for (int i = 0; i < 32; ++i) masks[i] = uint32_t{1} << i;
    return masks;
}();

constexpr bool IsHexDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// The value 0..15 of a hexadecimal digit; 0 for other characters.
constexpr int HexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

constexpr int32_t MaxInteger(int32_t a, int32_t b) {
    return a > b ? a : b;
}

// A group-box caption: blanks trimmed, trailing colons removed, one blank added on each side.
std::string FormatGroupCaption(std::string_view caption);

// The colour-table entries a colour chooser offers: those in use (0..15 always).
std::vector<int> UsedColorIndexes(const TColorTable& table);

}  // namespace lks::richtext
