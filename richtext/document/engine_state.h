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
class EngineState {
  public:
    EngineState();
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;

    platform::Color AutoColor() const { return autoColor_; }
    char16_t MergeOpenChar() const { return mergeOpenChar_; }
    char16_t MergeCloseChar() const { return mergeCloseChar_; }
    platform::Color HighlightColor() const { return highlightColor_; }
    PageSizeLookupFn PageSizeLookup() const { return pageSizeLookup_; }
    const TDefaultReaderWriter& DefaultReaderWriter() const { return defaultReaderWriter_; }
    TDefaultReaderWriter& DefaultReaderWriter() { return defaultReaderWriter_; }
    char16_t EngineDecimalChar() const { return engineDecimalChar_; }
    // Loads engine messages; an application may replace it. Defaults to LoadEngineString.
    const EngineStringLoaderFn& EngineStringLoader() const { return engineStringLoader_; }
    EngineStringLoaderFn& EngineStringLoader() { return engineStringLoader_; }
    void SetEngineStringLoader(EngineStringLoaderFn value) {
        engineStringLoader_ = std::move(value);
    }
    int LanguageOffset() const { return languageOffset_; }
    void SetLanguageOffset(int value) { languageOffset_ = value; }
    int MetricsCacheSize() const { return metricsCacheSize_; }
    int DefaultFontSize() const { return defaultFontSize_; }
    char16_t BulletChar() const { return bulletChar_; }
    const std::string& BulletFont() const { return bulletFont_; }
    std::string& BulletFont() { return bulletFont_; }
    const TClassRegistry& ClassRegistry() const { return classRegistry_; }
    TClassRegistry& ClassRegistry() { return classRegistry_; }
    // File extensions of text-object data: ".EXT=ClassName", searched last to first.
    const std::vector<std::string>& ObjectExtensions() const { return objectExtensions_; }
    std::vector<std::string>& ObjectExtensions() { return objectExtensions_; }
    void SetObjectExtensions(std::vector<std::string> value) {
        objectExtensions_ = std::move(value);
    }
    const TReferencePrinter& ReferencePrinter() const { return referencePrinter_; }
    TReferencePrinter& ReferencePrinter() { return referencePrinter_; }
    // The word beside "1", ".T.", "TRUE", "YES" and "X" that checks a check box.
    const std::string& CheckBoxYesWord() const { return checkBoxYesWord_; }
    std::string& CheckBoxYesWord() { return checkBoxYesWord_; }
    void SetCheckBoxYesWord(std::string value) { checkBoxYesWord_ = std::move(value); }

  private:
    platform::Color autoColor_ = platform::colors::kBlack;
    char16_t mergeOpenChar_ = 171;   // drawn before a merge field
    char16_t mergeCloseChar_ = 187;  // and after it
    platform::Color highlightColor_ = platform::colors::kRed;
    PageSizeLookupFn pageSizeLookup_ = &FindPageSizeEntry;
    TDefaultReaderWriter defaultReaderWriter_;
    char16_t engineDecimalChar_ = u'.';  // the system decimal separator at start
    EngineStringLoaderFn engineStringLoader_;
    int languageOffset_ = 0;
    int metricsCacheSize_ = 50;
    int defaultFontSize_ = 10;
    char16_t bulletChar_ = u'l';
    std::string bulletFont_ = "WingDings";
    TClassRegistry classRegistry_;
    std::vector<std::string> objectExtensions_;
    TReferencePrinter referencePrinter_;
    std::string checkBoxYesWord_ = "JA";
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
