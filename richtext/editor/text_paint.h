#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/font_metrics.h"
#include "platform/small_set.h"
#include "richtext/document/rt_object.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/editor/editor_window.h"
#include "richtext/editor/font_cache.h"

namespace lks::richtext {

class TRtObjectField;

// Paragraph flags the layout reads beyond the model's named ones.
inline constexpr uint32_t kParJustifyLastLine = 0x10;
inline constexpr uint32_t kParKeepLineLengths = 0x4000;
inline constexpr uint32_t kParHasFieldObjects = 0x8000;
inline constexpr uint32_t kParOneAttribute = 0x400000;

// Line flags written by line breaking.
inline constexpr uint16_t kLineHoldsWindowObject = 0x10;
inline constexpr uint16_t kLineInSelection = 0x40;
inline constexpr uint16_t kLineSelectedWithEnd = 0x80;

// The paragraph shows its number in the left margin (the same bit keeps the first-line indent
// off the text).
inline constexpr uint32_t kParNumberInMargin = kParNoFirstIndent;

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

// Output-mode bits of the page view, painting and scrolling.
inline constexpr uint32_t kOutFixedWidth = 0x4;
inline constexpr uint32_t kOutFixedResolution = 0x8;
inline constexpr uint32_t kOutNoHitTest = 0x10;
inline constexpr uint32_t kOutNoScrolling = 0x20;
inline constexpr uint32_t kOutTransparent = 0x40;
inline constexpr uint32_t kOutNoHorzOffset = 0x800;
inline constexpr uint32_t kOutNoSelection = 0x1000;
inline constexpr uint32_t kOutPaintEverything = 0x4000;
inline constexpr uint32_t kOutOpenBackground = 0x10000;
inline constexpr uint32_t kOutOnePageOnly = 0x40000;
inline constexpr uint32_t kOutIgnoreShading = 0x2000000;

// What a print run leaves out; only printing reads them.
enum class TRtPrintOption : uint8_t {
    rtIgnoreBorders,
    rtIgnoreShading,
    rtIgnoreText,
    rtIgnoreGraphics
};
using TRtPrintOptions = platform::SmallSet<TRtPrintOption, uint8_t>;

// Layout flags of the page view.
inline constexpr uint16_t kLayGapAbovePage = 1;
inline constexpr uint16_t kLayFullPage = 2;
inline constexpr uint16_t kLayLeftMargin = 4;
inline constexpr uint16_t kLayRightMargin = 8;
inline constexpr uint16_t kLayHeaderTexts = 16;
inline constexpr uint16_t kLayFooterTexts = 32;
inline constexpr uint16_t kLayPageGap = 64;
inline constexpr uint16_t kLayPaperFrame = 128;
inline constexpr uint16_t kLayManualBreaksOnly = 256;

// The editor's LayoutMode: each value is its set of layout flags.
enum class TRtLayoutMode : uint16_t {
    rtlayNormal = 0,
    rtlayPageGap = 64,
    rtlayLayout = 143,
    rtlayFullLayout = 191,
    rtlayShowManualPageBreaks = 320,
};

// Deferred update kinds posted to the editor window.
inline constexpr int kUpdateFormatted = 1;
inline constexpr int kUpdateCaretMoved = 3;
inline constexpr int kUpdateSelection = 4;
inline constexpr int kUpdateHorzScroll = 8;

// Scroll-bar request codes.
enum TRtScrollCode : int {
    sbLineUp = 0,
    sbLineDown = 1,
    sbPageUp = 2,
    sbPageDown = 3,
    sbThumbPosition = 4,
    sbThumbTrack = 5,
    sbTop = 6,
    sbBottom = 7,
    sbEndScroll = 8,
};

// What the view shows besides the text.
struct ViewOptions {
    bool GrayTables = false;
    bool ShowGridlines = false;
    bool ShowCR = false;
    bool ShowTAB = false;
    bool ShowSPC = false;
    bool ShowHardSPC = false;
    bool ShowNL = false;
    bool ShowPageNRinGap = false;
    bool DrawFineUnderlines = false;
    bool NoEndOfDocumentLine = false;
    bool HideSelection = false;
    bool DontGrayHeaderFooterInLayout = false;
    // A selected object gets no sizing frame; the frame is drawn thin (no hatched border, a
    // dotted outline).
    bool HideObjectFrame = false;
    bool ThinObjectFrames = false;
};

// What the engine tells the editor control.
struct PaintNotifications {
    std::function<void()> OnHideCaret;
    std::function<void()> OnShowCaret;
    std::function<void(int32_t caretBottom)> OnCaretMoved;
    std::function<void()> OnVertScrollBar;
    std::function<void()> OnHorzScrollBar;
    std::function<void()> OnXPosChanged;
    std::function<void()> OnYPosChanged;
    // The view's content scrolled by dx, dy screen pixels (positive: to the right, down).
    std::function<void(int dx, int dy)> OnScrolled;
    // The text of the page-end mark of page (1-based); assigned when the editor has
    // OnGetPageGapText.
    std::function<void(int page, std::u16string& text)> OnGetPageGapText;
    // After the background of a rectangle of the window was painted: the canvas, the
    // rectangle (canvas units) and the scroll positions.
    std::function<void(platform::Canvas&, const platform::PixelRect&, int32_t, int32_t)>
        OnDrawBackground;
};

// The caret in layout units, window coordinates.
struct CaretBox {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 1;
    int32_t Height = 0;
    bool Shown = false;
};

// Settings of the layout layer.
struct LayoutSettings {
    bool ShowInvisibleText = false;      // nothing is hidden
    bool UseAbsoluteFontHeight = false;  // line height = 120 % of the nominal size
    bool HideInsertpoints = false;
    bool KeepStoredLineBreaks = false;  // set while pages are printed
    bool ScreenCanvas = true;           // misspelled marks are drawn only on screens
    int FontZoom = 100;                 // percent, font heights only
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
    uint32_t OutputMode() const { return outputMode_; }
    void SetOutputModeFlags(uint32_t value) { outputMode_ = value; }
    const LayoutSettings& Settings() const { return settings_; }
    LayoutSettings& Settings() { return settings_; }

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
    void SetHotParagraph(const TParagraph* value) { hotParagraph_ = value; }

    // ------------------------------------------------------------ formatting
    void UpdateHiddenMask();
    TWrtStyle HiddenMask() const { return hiddenMask_; }
    // Widths, heights and ascents of every character of par; answers 777 when the following
    // empty paragraph was measured too.
    int MeasureParagraph(TParagraph* par);
    // Rebuilds the lines of par; with compare, result tells what changed (0 nothing, 1 text or
    // attributes, 2 a line's height, 3 the line count or the paragraph's height).
    void BreakParagraph(TParagraph* par, bool compare, int& result);
    // Whether positioned objects of the edited text make the text flow around them.
    bool ObjectsWrapText() const;
    // Breaks again the paragraphs after par that lie beside a positioned object.
    void ReflowAroundObjects(TParagraph* par);
    // Width reserved for the bullet or number on line, the first line of par.
    virtual int32_t GetNumberingWidth(TParagraph& par, const TLine& line);
    void FormatText(int flag) override;
    void FormatAll() override;
    void ReformatAll(bool measure);
    // Measures the in-line fields of par again (all its lines, or only that one) and, when a
    // size changed, recomputes its tab widths and justification; true when a size changed.
    // Only paragraphs that hold measured fields (kParHasFieldObjects) are looked at.
    bool MeasureFieldObjects(TParagraph* par, TLine* only = nullptr);
    // Marks the paragraphs in the window for formatting and formats them, measured afresh.
    void ReformatVisible();
    // Line y positions, page starts and page numbers; answers the text height.
    int32_t Paginate(TParagraph* start = nullptr) override;
    int32_t TextHeight() const { return textHeight_; }
    // Suspends formatting while a text is built.
    bool SuspendFormatting() const { return suspendFormatting_; }
    void SetSuspendFormatting(bool value) { suspendFormatting_ = value; }

    // ------------------------------------------------------------ live word check
    const TSpellCheckWordEvent& OnSpellCheckWord() const { return onSpellCheckWord_; }
    TSpellCheckWordEvent& OnSpellCheckWord() { return onSpellCheckWord_; }
    void SetOnSpellCheckWord(TSpellCheckWordEvent value) { onSpellCheckWord_ = std::move(value); }
    bool DeferCursorWord() const { return deferCursorWord_; }
    void SetDeferCursorWord(bool value) { deferCursorWord_ = value; }
    // Scans par's words; true when a misspelled mark changed.
    bool ScanWords(TParagraph* par, bool force);
    bool ScanWordsOfParagraph(TParagraph* par) { return ScanWords(par, false); }
    // Checks the cursor paragraph again (with force, the word at the cursor first).
    void CheckParagraphWords(bool force);
    // Clears the checked mark around the cursor so that its word is checked again.
    void CheckCursorWord();
    // Called after CheckParagraphWords changed a mark (repaint of the paragraph).

    // ------------------------------------------------------------ zoom and page view
    int Zoom() const { return zoom_; }
    // Values below 1 are ignored.
    void SetZoom(int percent);
    TRtScreenResMode ResolutionMode() const { return Options().ScreenResMode; }
    void SetResolutionMode(TRtScreenResMode mode);
    // Layout resolution for the current mode and zoom, and the page metrics after it.
    void UpdateResolution();
    // Logical units per device inch of the canvas in the twips mode.
    int32_t CanvasExtent() const { return canvasExtent_; }
    // Re-reads the resolution and paginates once a canvas is handed over.
    void InitCanvas();
    void SetLayoutMode(TRtLayoutMode mode);
    uint16_t LayoutFlags() const { return layoutFlags_; }
    // The client area in screen pixels.
    void SetClientSize(int32_t width, int32_t height);
    int32_t ClientWidth() const { return clientWidth_; }
    int32_t ClientHeight() const { return clientHeight_; }
    // Lines break at the window's width instead of the page's.
    void SetWrapToWindow(bool wrap);
    bool WrapToWindow() const { return wrapToWindow_; }
    // Lines break where the printed page breaks them: the break decisions are taken on the
    // widths the print layout (twips) measures, the screen keeps its own widths.
    bool Wysiwyg() const { return wysiwyg_; }
    void SetWysiwyg(bool on);
    // Page offsets and the text width; with reformat, everything is formatted again.
    void UpdatePageMetrics(bool reformat);
    void UpdatePageMetrics() override { UpdatePageMetrics(false); }
    int32_t LeftPageOffset() const { return leftPageOffset_; }
    int32_t RightPageOffset() const { return rightPageOffset_; }
    int32_t TextWidthScreen() const { return textWidthScreen_; }
    int32_t TextWidthTwips() const { return textWidthTwips_; }
    int32_t TextHeightScreen() const { return textHeightScreen_; }
    // The window colour, white while printing.
    platform::Color WindowColour() const;
    // Entry index (0 to 254) of the colour table as RGB; black for other indexes.
    platform::Color GetPaletteColor(int index) const;
    // Paginates and publishes the text height (layout units and screen pixels).
    int32_t PaginateView();
    // The horizontal offset of the page in the window (screen pixels).
    void SetXOffset(int32_t value) { xOffset_ = value; }

    // ------------------------------------------------------------ painting
    void SetEditorWindow(EditorWindow* window) { window_ = window; }
    const ViewOptions& View() const { return view_; }
    ViewOptions& View() { return view_; }
    const PaintNotifications& Notify() const { return notify_; }
    PaintNotifications& Notify() { return notify_; }
    void SetNotify(PaintNotifications value) { notify_ = std::move(value); }
    const platform::Color& ColorDesktop() const { return colorDesktop_; }
    platform::Color& ColorDesktop() { return colorDesktop_; }
    void SetColorDesktop(platform::Color value) { colorDesktop_ = value; }
    const platform::Color& HighLightColor() const { return highLightColor_; }
    platform::Color& HighLightColor() { return highLightColor_; }
    void SetHighLightColor(platform::Color value) { highLightColor_ = value; }
    const platform::Color& HighLightTextColor() const { return highLightTextColor_; }
    platform::Color& HighLightTextColor() { return highLightTextColor_; }
    void SetHighLightTextColor(platform::Color value) { highLightTextColor_ = value; }
    // A picture tiled under the text (screen pixels, copied 1:1); with BackgroundScrolling
    // it moves with the text.
    const platform::Image& BackgroundImage() const { return backgroundImage_; }
    platform::Image& BackgroundImage() { return backgroundImage_; }
    bool BackgroundScrolling() const { return backgroundScrolling_; }
    void SetBackgroundScrolling(bool value) { backgroundScrolling_ = value; }
    // Tiles the background picture into rect (canvas units); true when the background is
    // taken care of (a picture drawn, or nothing to draw in the transparent modes).
    bool PaintText(platform::Canvas& canvas, const platform::PixelRect& rect);
    using TRtRTFText::PaintText;
    // When set, bordered paragraphs also take the grid-line look.
    void SetGridLinesOverBorders(bool value) { gridLinesOverBorders_ = value; }
    // What printing leaves out (the printer engine's PrintOptions).
    TRtPrintOptions PrintOptions() const { return printOptions_; }
    void SetPrintOptions(TRtPrintOptions value) { printOptions_ = value; }
    // Repaints the whole client area through the window, or on the canvas without one.
    void PaintAll();
    // Forgets the painted objects and repaints.
    void TextChanged() override;
    void Clear() override;
    // An object painted last time: where it lies (document y, x without the horizontal
    // scroll position, layout units).
    struct PaintedObject {
        const TTextObj* Record = nullptr;
        int32_t Y = 0;
        int32_t X = 0;
        int32_t Width = 0;
        int32_t Height = 0;
    };
    static constexpr int kMaxPaintedObjects = 30;
    const std::vector<PaintedObject>& PaintedObjects() const { return paintedObjects_; }
    // The painted object at a document position, or null.
    TTextObj* PaintedObjectAt(int32_t x, int32_t y);
    // Paints one object into rect (canvas units) and records it; an object that fails while
    // painting is detached from its record.
    void PaintObject(const platform::PixelRect& rect, TTextObj& record);
    // Records where an object (or an in-line field) was painted: rect in canvas units.
    void NotePaintedObject(const platform::PixelRect& rect, const TTextObj& record);
    // Paints the objects anchored to a paragraph or a page of the edited text; transparent
    // ones that the text does not flow around show what lies under them. With cutOut their
    // rectangles are also cut out of the canvas clip (see-through ones excepted), so that text
    // painted afterwards leaves them whole. Without all only the objects painted over the text
    // are taken: the see-through ones, or every one with NoTransparentFloatingObjects.
    // onlyPage (0-based), when not negative, keeps to the objects anchored on that page.
    void PaintFloatingObjects(bool cutOut = false, bool all = true, int onlyPage = -1);
    // Positioned objects that are transparent are painted over a filled box all the same.
    void SetNoTransparentFloatingObjects(bool value) { noTransparentFloatingObjects_ = value; }
    // Set while pages are rendered small: runs of characters lower than this (layout units)
    // are shown as grey blocks instead of text; 0 writes every run.
    void SetMinimumTextHeight(int32_t value) { minimumTextHeight_ = value; }
    int32_t MinimumTextHeight() const { return minimumTextHeight_; }
    // Draws the lines of the text from line index start on (0-based, over all paragraphs) onto
    // canvas, the start line's top-left at (x, y) in layout units: up to the text's end, up to
    // line index last when it is not 0, and while the next line's bottom stays within
    // heightLimit when that is above 0. Answers the index of the next line to draw, 0 when
    // the text is finished, -1 when start does not exist; bottom gets the y just below the
    // last line drawn. Canvas, offsets, scroll position and output mode are restored.
    int32_t PrintLines(platform::Canvas& canvas, int32_t x, int32_t y, int32_t start, int32_t last,
                       int32_t heightLimit, int32_t& bottom);
    // One page of the layout as printed: where its header, body and footer went.
    struct PrintedPage {
        int32_t BodyTop = 0;     // layout units from the paper's top edge
        int32_t HeaderTop = -1;  // -1: no header printed
        int32_t FooterTop = -1;  // -1: no footer printed
        bool MoreFollows = false;
        // The baseline of every body line drawn, from the paper's top edge.
        std::vector<int32_t> Baselines;
    };
    // The first paragraph holding a line of each page (null for a page without one) and the
    // last page's number, of the layout as it is: valid while the layout does not change.
    struct PageIndex {
        std::vector<TParagraph*> Starts;
        int LastPage = 0;
    };
    PageIndex IndexPages() const;
    // Draws page (0-based) onto canvas with the paper's top-left at (0, 0): the body lines of
    // the page below the top margin (pushed down by a header that does not fit above it), the
    // text area's left edge at left (layout units), and the page's header and footer when
    // withHeader and withFooter allow them. Canvas, offsets and output mode are restored.
    // With an index of the layout, the page's lines are found from the index's start, so a
    // run over every page takes time in proportion to the text, not to its square.
    // Printed pages leave the selection out, unless this is set (a preview that shows it).
    bool PrintShowsSelection() const { return printShowsSelection_; }
    void SetPrintShowsSelection(bool show) { printShowsSelection_ = show; }
    PrintedPage PrintPage(platform::Canvas& canvas, int page, int32_t left, bool withHeader,
                          bool withFooter, const PageIndex* index = nullptr);
    // Paints a rectangle of the client area (screen pixels) on the canvas.
    void PaintRect(int32_t x, int32_t y, int32_t height, int32_t width);
    // The page-end mark style of a line's gap below (0 none, 1 dotted, 2 dashed, 3 solid,
    // 5 not drawn).
    int PageEndMarkStyle(const TParagraph& par, const TLine& line) const;
    std::u16string GetParagraphNumber(const TParagraph& par) const;
    // The paragraph's text: its numbering label and a blank first when it is numbered.
    std::u16string GetParagraphText(TParagraph& par);
    // Shows the drag-and-drop insertion marker at character index of line (a bar 2 units
    // wide, as high as the line), or hides it with no line.
    void SetInsertMarker(TParagraph* par, TLine* line, platform::Color colour, int32_t index);

    // ------------------------------------------------------------ form controls
    // The editor window's control host: form controls painted on screen are shown there as
    // live controls at their place; printing and windows without a host paint pictures.
    ControlHost* EditorControlHost() override;
    void ValidateEditorArea() override;
    // ControlRect of the object's current placement, from where it is being placed or was
    // painted last; true when it lies in the client area.
    bool GetObjectScreenRect(TRtObjectBase& object) override;
    // The canvas and rectangle of the placement being placed; false at any other time.
    bool GetObjectRect(TRtObjectBase& object) override;

    // ------------------------------------------------------------ caret, hit testing, scrolling
    // The line at a document position; nothing matching gives the last line.
    bool FindLineAt(TParagraph*& par, TLine*& line, int32_t x, int32_t y) const;
    int32_t GetLineY(const TLine* line) const { return line != nullptr ? line->Y() : 0; }
    // x (layout units, text-area coordinates) of the left edge of character index.
    int32_t GetCharX(TParagraph& par, const TLine& line, int32_t index);
    int32_t GetCharScreenX(TParagraph& par, const TLine& line, int32_t index);
    int32_t GetFreeWidth(TParagraph& par, const TLine& line);
    int32_t GetTextWidth(const TLine& line) const;
    int32_t GetCharIndexAt(TParagraph& par, const TLine& line, int32_t x);
    int32_t GetCaretIndexAt(TParagraph& par, const TLine& line, int32_t x);
    // Moves the cursor to a point of the window (layout units); false only while printing.
    bool CaretFromPoint(int32_t x, int32_t y, bool keepVisible, bool dropObjectSelection);
    // While extending a selection backwards the trail of a surrogate pair resolves back.
    void SetExtendingBackwards(bool value) { extendingBackwards_ = value; }
    void ShowCaret();
    void UpdateCaret();
    void UpdateCaretMetrics();
    const CaretBox& Caret() const { return caret_; }
    void ScrollDown(int32_t amount);
    void ScrollUp(int32_t amount);
    void ScrollRight(int32_t amount);
    void ScrollLeft(int32_t amount);
    void VertScrollCommand(int kind, int32_t position);
    void HorzScrollCommand(int kind, int32_t position);
    // Scroll positions in layout units: the document y at the window top (0 or more) and
    // the text's shift across (0 or less).
    int32_t VertScrollPos() const { return scrollY_; }
    int32_t HorzScrollPos() const { return scrollX_; }
    bool SelectRange(int32_t start, int32_t length);
    void SetSelStart(int32_t start);
    void SetSelLength(int32_t length);
    bool GetSelectionRange(int32_t& start, int32_t& length) const;
    void PostUpdateRequest(int kind);
    void PostUpdate() { PostUpdateRequest(kUpdateSelection); }
    // Reads and clears the pending update kinds (the editor's handler of the message).
    uint32_t TakePendingUpdates();
    // The screen top of the document in the window (page views leave it 0).
    int32_t PageTopOffset() const { return pageTopOffset_; }
    void SetPageTopOffset(int32_t value) { pageTopOffset_ = value; }

    // ------------------------------------------------------------ attributes of the selection
    // Applies the parts of attr that mask selects (kAttrChange*) to the marked cells or the
    // selected characters, and always to the insert attribute; reformats and repaints.
    void ApplyAttr(const TAttr& attr, uint32_t mask) override;
    // Applies the change to character index of line, measuring it again (mask 0 stores attr
    // whole); indexes outside the buffer are ignored.
    void SetCharAttr(TLine& line, int32_t index, const TAttr& attr, uint32_t mask) override;
    // Sets (kind 1) or clears (other kinds) the style bits of value on the selection; value
    // empty clears the character-style group.
    void ApplyAttrAndReformat(TWrtStyle value, int kind);
    // Moves the cursor past zero-width characters.
    void SkipZeroWidth();
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    // The editor's SaveForUNDO, fired when ApplyAttrAndReformat meets another paragraph.
    void SetOnSaveForUNDO(std::function<void()> value) { onSaveForUNDO_ = std::move(value); }

  protected:
    // Fonts are measured through the font cache.
    platform::FontLineMetrics MeasureFont(const TAttr& attr) override;
    int32_t MeasureChar(const TAttr& attr, char16_t c) override;
    // The note's lines as the page's foot shows them.
    std::vector<int32_t> FootnoteLineHeights(const FootnoteRec& note) override;

  private:
    struct LineGeometry;
    int32_t ToLayoutX(int32_t twips) const;
    int32_t ToLayoutY(int32_t twips) const;
    bool IsHidden(const TAttr& attr) const { return (attr.Style & hiddenMask_).Bits() != 0; }
    void MeasureTableFor(TFontMetrics& entry, const TAttr& attr);
    // The widths of a paragraph's characters in the print layout (twips).
    std::vector<int32_t> PrintWidthsOf(std::span<const char16_t> chars,
                                       std::span<const TAttr> attrs);
    void MeasureObjectChar(TParagraph& par, TLine& line, int32_t index, TAttr& attr);
    // Sizes an in-line field from its text (or the bounds the program gives).
    void MeasureField(TTextObj& record, TRtObjectField& field, TAttr& attr);
    // After a pagination that changed the page count: fields that show it are measured again
    // and their paragraphs broken again.
    void UpdatePageFields();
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
    bool reflowing_ = false;        // the paragraphs beside objects are being broken in order
    bool formattingChain_ = false;  // a header's or footer's paragraphs are being broken
    bool measuringFieldObject_ = false;
    bool updatingFields_ = false;
    int32_t fieldsPageCount_ = -1;  // the page count the fields were last measured for
    bool recheckRequested_ = false;
    int32_t textHeight_ = 0;

    // Page view, painting and caret (text_paint_view.cpp, text_paint_paint.cpp,
    // text_paint_caret.cpp).
    struct LinePaint;
    void PublishTextHeight();
    TRtSpecialTextProperty* ShownHeaderFooter(int page, bool isHeader, bool lastPage);
    void FormatChain(TParagraph* first);
    int32_t LineStartX(const TParagraph& par) const;
    int32_t LineEndX(const TParagraph& par) const;
    int32_t TextLeftInWindow() const;
    // The selected part of a painted line: characters [From, To), and whether the
    // selection goes on past the line's end.
    struct LineSelection {
        bool Selected = false;
        int32_t From = 0;
        int32_t To = 0;
        bool WithEnd = false;
    };
    // Follows the selection (or the marked cells) line by line in text order.
    class SelectionWalk {
      public:
        SelectionWalk(const TRtRTFTextPaint& text, bool shown);
        // The selected part of the next line; lines come in text order.
        LineSelection Next(const TParagraph& par, const TLine& line);

      private:
        const TRtRTFTextPaint& text_;
        bool shown_;
        bool selection_ = false;
        TextPosition first_;
        TextPosition last_;
        bool inside_ = false;
    };
    void PaintLine(TParagraph& par, TLine& line, const LineSelection& selection);
    // The selected part of every line the selection (or the cell marking) touches.
    std::unordered_map<const TLine*, LineSelection> SelectedLines() const;
    void PaintLineGaps(LinePaint& lp);
    void PaintRuns(LinePaint& lp);
    void PaintBorders(LinePaint& lp);
    // The lines a cell's paragraph has of its own, inside the cell's.
    void PaintOwnCellBorder(const LinePaint& lp);
    void PaintBarTabs(const LinePaint& lp, int32_t boxLeft, int32_t boxRight, bool bottomDrawn);
    void PaintNumberInMargin(const LinePaint& lp);
    void PaintBandDecoration(const LinePaint& lp);
    void PaintHeaderFooterInGap(bool isHeader, LinePaint& body);
    // Paints the lines of a header's or footer's chain as page's, top down from top: the
    // cells of a table row side by side from the row's top, the row as high as its first
    // cell.
    void PaintChainLines(TParagraph* first, int page, int32_t top);

    // Footnotes at the page's foot (text_paint_footnotes.cpp). A note is laid out as
    // paragraphs of its own in the body's width, its label before the first.
    struct NoteBlock {
        std::u16string Source;              // label and text it was laid out from
        std::array<int32_t, 4> Geometry{};  // resolution and text width it was laid out in
        std::unique_ptr<TParagraph> First;
        std::vector<int32_t> LineHeights;
    };
    NoteBlock& NoteLayout(const FootnoteRec& note);
    // Where the cell after the line break at j of a table inside a cell starts, from the
    // outer cell's text start (layout units); -1 when the break ends no such cell or its row.
    int32_t NestedCellEdge(std::span<const TAttr> attrs, int32_t j) const;
    // Draws the border lines of the cells of the inner rows the line holds: its text starts
    // at textLeft, its band runs from top to bottom.
    void PaintNestedCellBorders(const TLine& line, int32_t textLeft, int32_t top, int32_t bottom);
    // Paints the page's notes under their separator line so that they end at bottom (in
    // the paint's coordinates, the text area's left edge at TextLeftInWindow).
    void PaintFootnotes(int page, int32_t bottom);
    void PaintFootnotesInGap(const LinePaint& body);
    void FillLayout(int32_t left, int32_t top, int32_t right, int32_t bottom, platform::Color c);
    // The window's background: the picture when one is set, else the window colour.
    void FillWindow(int32_t left, int32_t top, int32_t right, int32_t bottom);
    bool HasBackgroundPicture() const;
    void DottedLine(int32_t x1, int32_t x2, int32_t y, int style, platform::Color c);
    void DottedVertical(int32_t x, int32_t y1, int32_t y2, platform::Color c);
    bool SelectionShown() const;
    void ScrollBy(int dx, int dy, int32_t amountScreen);
    int32_t ToLayoutPx(int32_t screen) const { return ScreenToLayout(screen); }
    int32_t ToScreenPx(int32_t layout) const { return LayoutToScreen(layout); }

    // Live form controls (text_paint_controls.cpp).
    TRtObject* LiveControlObject(const TTextObj& record);
    // Places the object's control over rect (canvas units) through its UpdateControl.
    void PlaceControl(TRtObject& object, TTextObj& record, const platform::PixelRect& rect);
    // Controls shown in the host, with their placements.
    std::vector<std::pair<TRtObject*, TTextObj*>> ShownControls();
    // After a scroll: moves the shown controls with the text, hiding those out of view.
    void MoveShownControls();
    // After a paint of area (window pixels): hides the shown controls in it whose objects
    // were not placed there.
    void HideStrayControls(const platform::PixelRect& area);

    int zoom_ = 100;
    int32_t canvasExtent_ = 1440;
    int32_t zoomedScreenPpi_ = 96;
    uint16_t layoutFlags_ = 0;
    int32_t clientWidth_ = 0;
    int32_t clientHeight_ = 0;
    bool wrapToWindow_ = false;
    int32_t leftPageOffset_ = 0;
    int32_t rightPageOffset_ = 0;
    int32_t textWidthLayout_ = 0;
    int32_t textWidthTwips_ = 0;
    int32_t textWidthScreen_ = 0;
    int32_t textHeightScreen_ = 0;
    int32_t scrollX_ = 0;
    int32_t scrollY_ = 0;
    EditorWindow* window_ = nullptr;
    bool painting_ = false;
    bool headerFooterPass_ = false;
    std::map<uint16_t, NoteBlock> noteBlocks_;  // by note key
    CaretBox caret_;
    int32_t lastReportedCaretX_ = -1;
    int32_t lastReportedCaretY_ = -1;
    bool printShowsSelection_ = false;
    uint32_t pendingUpdates_ = 0;
    bool updatePosted_ = false;
    int32_t pendingSelStart_ = 0;
    int32_t pendingSelLength_ = 0;
    bool selStartGiven_ = false;
    bool selLengthGiven_ = false;
    const TParagraph* lastAttrParagraph_ = nullptr;
    std::vector<PaintedObject> paintedObjects_;
    // The placement whose control is being placed, and its rectangle (canvas units).
    struct ControlPlacing {
        const TTextObj* Record = nullptr;
        platform::PixelRect Rect;
    } placing_;
    std::vector<const TTextObj*> placedControls_;  // by the paint under way
    // Kept as a paragraph and an offset in it, so that re-breaking lines keeps it in place.
    struct InsertMarker {
        bool Shown = false;
        const TParagraph* Par = nullptr;
        platform::Color Colour;
        int32_t Offset = 0;
    } insertMarker_;

  private:
    uint32_t outputMode_ = 0;
    LayoutSettings settings_;
    const TParagraph* hotParagraph_ = nullptr;
    bool suspendFormatting_ = false;
    TSpellCheckWordEvent onSpellCheckWord_;
    bool suspendWordCheck_ = false;  // while text is built
    bool deferCursorWord_ = false;   // while the word at the cursor is typed
    bool checkSuspended_ = false;
    std::function<void(TParagraph&)> onRepaintParagraph_;
    int32_t xOffset_ = 4;
    ViewOptions view_;
    PaintNotifications notify_;
    platform::Color colorDesktop_ = platform::colors::kBtnShadow;
    platform::Color highLightColor_ = platform::colors::kHighlight;
    platform::Color highLightTextColor_ = platform::colors::kHighlightText;
    platform::Image backgroundImage_;
    bool backgroundScrolling_ = true;
    bool gridLinesOverBorders_ = true;
    TRtPrintOptions printOptions_;
    bool wysiwyg_ = false;
    bool noTransparentFloatingObjects_ = false;
    int32_t minimumTextHeight_ = 0;
    bool extendingBackwards_ = false;
    int32_t caretWidthSetting_ = 0;  // screen pixels, 0 = 1 unit
    bool topRequest_ = false;
    bool vertScrollEnabled_ = true;
    bool horzScrollEnabled_ = true;
    int32_t pageTopOffset_ = 0;
    bool readOnly_ = false;
    std::function<void()> onSaveForUNDO_;
};

}  // namespace lks::richtext
