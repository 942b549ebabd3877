#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/font_metrics.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/editor/font_cache.h"

namespace lks::richtext {

// Paragraph flags the layout reads beyond the model's named ones.
inline constexpr uint32_t kParJustifyLastLine = 0x10;
inline constexpr uint32_t kParKeepLineLengths = 0x4000;
inline constexpr uint32_t kParHasFieldObjects = 0x8000;
inline constexpr uint32_t kParOneAttribute = 0x400000;

// Line flags written by line breaking.
inline constexpr uint16_t kLineHoldsWindowObject = 0x10;
inline constexpr uint16_t kLineInSelection = 0x40;
inline constexpr uint16_t kLineSelectedWithEnd = 0x80;

// Output-mode bits that formatting and the canvas font read.
inline constexpr uint32_t kOutPrinting = 0x2;
inline constexpr uint32_t kOutShowHidden = 0x200;
inline constexpr uint32_t kOutLocked = 0x400;
inline constexpr uint32_t kOutPaintOnWhite = 0x8000;
inline constexpr uint32_t kOutNoNumbering = 0x800000;
inline constexpr uint32_t kOutNoBackgroundPicture = 0x1000000;

// Answer bits of OnSpellCheckWord.
inline constexpr uint8_t kSpellLeaveUnchanged = 0x1;
inline constexpr uint8_t kSpellMisspelled = 0x2;
inline constexpr uint8_t kSpellHyphenation = 0x4;
using TSpellCheckResult = uint8_t;
// Indexes within the word of characters that get a hyphenation point before them.
using TSpellCheckHyphen = std::array<uint8_t, 8>;
// (word, in/out result, out hyphenation points)
using TSpellCheckWordEvent =
    std::function<void(std::u16string_view word, TSpellCheckResult& res, TSpellCheckHyphen& hypen)>;

// The longest word the word check gathers.
inline constexpr int kMaxCheckedWord = 250;

// What SetCanvasFont put on the canvas, kept for painting.
struct CanvasFontState {
    platform::FontRequest Font;
    platform::Color TextColor{};
    bool ClearBrush = false;
    platform::Color Brush{};
    platform::Color PenColor{};
    bool Underline = false;
    bool DoubleUnderline = false;
    bool Raised = false;
    bool Lowered = false;
    bool MisSpelled = false;
    bool BackgroundOverridden = false;
    TRtTextEffect HotEffect = TRtTextEffect::rteffNone;
    platform::Color HotEffectColor{};
};

// Settings of the layout layer.
struct LayoutSettings {
    bool ShowInvisibleText = false;      // nothing is hidden
    bool UseAbsoluteFontHeight = false;  // line height = 120 % of the nominal size
    bool HideInsertpoints = false;
    bool KeepStoredLineBreaks = false;  // set while pages are printed
    bool EmptyParagraphNumbering = false;
    bool ScreenCanvas = true;  // misspelled marks are drawn only on screens
    int FontZoom = 100;        // percent, font heights only
    platform::Color WindowColor = platform::colors::kWhite;
};

// The layout layer of the text engine: measures characters through the font cache, breaks
// paragraphs into lines, keeps cursor and selection on their characters, and checks words
// while paragraphs are broken.
class TRtRTFTextPaint : public TRtRTFTextIo {
  public:
    explicit TRtRTFTextPaint(int screenPixelsPerInch = 96);

    std::string ClassName() const override { return "TRtRTFTextPaint"; }

    // ------------------------------------------------------------ resolution and canvas
    // Sets the layout units per inch across and down (values below 1 become 1) and forgets
    // the measured fonts.
    void SetResolution(int32_t x, int32_t y);
    void SetCanvas(platform::Canvas* canvas) { canvas_ = canvas; }
    platform::Canvas* Canvas() const { return canvas_; }
    uint32_t OutputMode = 0;
    LayoutSettings Settings;

    // ------------------------------------------------------------ font cache
    // Makes the cached metrics of attr's font current.
    const TFontMetrics& SelectFont(const TAttr& attr);
    const FontCache& Fonts() const { return fonts_; }
    // Advance of c in the current font (layout units).
    int32_t CurrentCharWidth(char16_t c) const;
    // Puts the font, colours and pen of attr on the canvas (when there is one); par decides
    // the hot look. A font number of 100 or more resets attr to font 0, size 10.
    const CanvasFontState& SetCanvasFont(TAttr* attr, const TParagraph* par = nullptr);
    const CanvasFontState& CanvasFont() const { return canvasFont_; }
    // The look that overrides attr's characters, or null.
    const TCharacterAttr* GetSpecialTextAttr(const TAttr& attr) const;
    // The paragraph under the mouse.
    const TParagraph* HotParagraph = nullptr;

    // ------------------------------------------------------------ formatting
    void UpdateHiddenMask();
    TWrtStyle HiddenMask() const { return hiddenMask_; }
    // Widths, heights and ascents of every character of par; answers 777 when the following
    // empty paragraph was measured too.
    int MeasureParagraph(TParagraph* par);
    // Rebuilds the lines of par; with compare, result tells what changed (0 nothing, 1 text or
    // attributes, 2 a line's height, 3 the line count or the paragraph's height).
    void BreakParagraph(TParagraph* par, bool compare, int& result);
    // Width reserved for the bullet or number on line, the first line of par.
    virtual int32_t GetNumberingWidth(TParagraph& par, const TLine& line);
    void FormatText(int flag) override;
    void FormatAll() override;
    void ReformatAll(bool measure);
    // Line y positions, page starts and page numbers; answers the text height.
    int32_t Paginate(TParagraph* start = nullptr) override;
    int32_t TextHeight() const { return textHeight_; }
    // Suspends formatting while a text is built.
    bool SuspendFormatting = false;

    // ------------------------------------------------------------ live word check
    TSpellCheckWordEvent OnSpellCheckWord;
    bool SuspendWordCheck = false;  // while text is built
    bool DeferCursorWord = false;   // while the word at the cursor is typed
    bool CheckSuspended = false;
    // Scans par's words; true when a misspelled mark changed.
    bool ScanWords(TParagraph* par, bool force);
    bool ScanWordsOfParagraph(TParagraph* par) { return ScanWords(par, false); }
    // Checks the cursor paragraph again (with force, the word at the cursor first).
    void CheckParagraphWords(bool force);
    // Clears the checked mark around the cursor so that its word is checked again.
    void CheckCursorWord();
    // Called after CheckParagraphWords changed a mark (repaint of the paragraph).
    std::function<void(TParagraph&)> OnRepaintParagraph;

  protected:
    // Fonts are measured through the font cache.
    platform::FontLineMetrics MeasureFont(const TAttr& attr) override;
    int32_t MeasureChar(const TAttr& attr, char16_t c) override;

  private:
    struct LineGeometry;
    int32_t ToLayoutX(int32_t twips) const;
    int32_t ToLayoutY(int32_t twips) const;
    bool IsHidden(const TAttr& attr) const { return (attr.Style & hiddenMask_).Bits() != 0; }
    void MeasureTableFor(TFontMetrics& entry, const TAttr& attr);
    void MeasureObjectChar(TParagraph& par, TLine& line, int32_t index, TAttr& attr);
    void SettleTabs(TParagraph& par, TLine& line, int32_t startX) const;
    bool ReportWord(struct WordScan& scan, bool force);

    platform::Canvas* canvas_ = nullptr;
    FontCache fonts_;
    const TFontMetrics* current_ = nullptr;
    TFontMetrics plain_;
    CanvasFontState canvasFont_;
    TWrtStyle hiddenMask_;
    bool measuring_ = false;
    bool formatting_ = false;
    bool measuringFieldObject_ = false;
    bool recheckRequested_ = false;
    int32_t textHeight_ = 0;
};

}  // namespace lks::richtext
