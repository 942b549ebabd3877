#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/color.h"
#include "richtext/document/attr.h"
#include "richtext/document/number_styles.h"
#include "richtext/document/paragraph.h"
#include "richtext/editor/text_input.h"

namespace lks::richtext {

// The paragraph values the tools show, copied from the current paragraph.
struct ParagraphState {
    int16_t IndentFirst = 0;
    int16_t IndentLeft = 0;
    int16_t IndentRight = 0;
    int16_t SpaceBefore = 0;
    int16_t SpaceAfter = 0;
    int16_t LineSpacing = 0;
    uint8_t NumberStyle = 0;
    uint8_t OutlineLevel = 0;
    uint8_t ShadingColor = 0;
    uint8_t ShadingValue = 0;
    TParAlign Alignment = TParAlign::paralLeft;
    int32_t StyleNr = 0;
    int32_t ParId = 0;
    TTabSet TabSet;
    TBorder Border;
    uint32_t ParFlags = 0;
    uint16_t ParNumber = 0;
};

ParagraphState ParagraphStateOf(const TParagraph& par);
// Equal in what the tools show (the paragraph number aside).
bool SameDisplay(const ParagraphState& a, const ParagraphState& b);

// The current character attribute and paragraph properties of one editor as properties:
// reading gives the caret's values, writing collects a pending value and a change-mask bit;
// the changes are applied in one engine call at once, or at the outermost EndUpdate.
class TRtSetModeControl {
  public:
    // Paragraph change-mask bits (the engine's ApplyParagraphProps reads them).
    enum ParBit : int {
        pbIndentLeft = 0,
        pbIndentRight = 1,
        pbIndentFirst = 2,
        pbSpaceBefore = 3,
        pbMultSpacing = 4,
        pbSpaceBetween = 5,
        pbSpaceAfter = 6,
        pbBorderSides = 8,
        pbBorder = 10,
        pbAlignment = 11,
        pbParColor = 12,
        pbParShading = 13,
        pbNumberStyle = 15,
        pbOutlineLevel = 16,
        pbOutlineDeeper = 17,
        pbOutlineHigher = 18,
        pbOutlineOn = 19,
        pbOutlineOff = 20,
        pbParId = 21,
        pbKeep = 25,
        pbProtect = 26,
        pbStyle = 27,
    };
    // Attribute change-mask bits.
    static constexpr uint32_t kAttrFont = 1u << 0;
    static constexpr uint32_t kAttrSize = 1u << 1;
    static constexpr uint32_t kAttrColor = 1u << 4;
    static constexpr uint32_t kAttrBackColor = 1u << 5;
    static constexpr uint32_t kAttrInclude = 1u << 6;
    static constexpr uint32_t kAttrWhole = 1u << 7;
    static constexpr uint32_t kAttrExclude = 1u << 10;
    // The bullet of bulleted paragraphs: character 108 of "WingDings".
    static constexpr char16_t kBulletChar = 108;
    static constexpr const char* kBulletFont = "WingDings";

    explicit TRtSetModeControl(TRtRTFTextInput& engine);
    ~TRtSetModeControl();
    TRtSetModeControl(const TRtSetModeControl&) = delete;
    TRtSetModeControl& operator=(const TRtSetModeControl&) = delete;

    // ------------------------------------------------------------ character values
    TWrtStyle Style() const;
    void SetStyle(TWrtStyle style);
    void IncludeStyle(TWrtStyle styles);
    void ExcludeStyle(TWrtStyle styles);
    int Color() const;
    void SetColor(int index);
    int BKColor() const;
    void SetBKColor(int index);
    std::string FontName() const;
    void SetFontName(std::string_view name);
    int FontNr() const;
    void SetFontNr(int number);
    int Size() const;
    void SetSize(int points);

    // ------------------------------------------------------------ paragraph values
    TParAlign Alignment() const { return par_.Alignment; }
    void SetAlignment(TParAlign alignment);
    int OutlineLevel() const { return par_.OutlineLevel & 0x0F; }
    void SetOutlineLevel(int level);
    TRtNumberStyle OutlineStyle() const;
    void SetOutlineStyle(TRtNumberStyle style);
    int NumberStyle() const { return par_.NumberStyle; }
    void SetNumberStyle(int key);
    bool OutlineMode() const { return (par_.ParFlags & kParContentsEntry) != 0; }
    void SetOutlineMode(bool on);
    int ParColor() const;
    void SetParColor(int index);
    int ParShading() const { return par_.ShadingValue; }
    void SetParShading(int percent);
    int IndentLeft() const { return par_.IndentLeft; }
    void SetIndentLeft(int twips);
    int IndentRight() const { return par_.IndentRight; }
    void SetIndentRight(int twips);
    int IndentFirst() const { return par_.IndentFirst; }
    void SetIndentFirst(int twips);
    int SpaceBefore() const { return par_.SpaceBefore; }
    void SetSpaceBefore(int twips);
    int SpaceAfter() const { return par_.SpaceAfter; }
    void SetSpaceAfter(int twips);
    int SpaceBetween() const { return par_.LineSpacing; }
    void SetSpaceBetween(int twips);
    bool MultSpaceBetween() const { return (par_.ParFlags & kParLineSpacingMultiple) != 0; }
    void SetMultSpaceBetween(bool multiple);
    int ParId() const { return par_.ParId; }
    void SetParId(int id);
    bool ParProtect() const { return (par_.ParFlags & kParProtected) != 0; }
    void SetParProtect(bool on);
    bool ParKeep() const { return (par_.ParFlags & kParKeepTogether) != 0; }
    void SetParKeep(bool on);
    const TBorder& Border() const { return par_.Border; }
    void SetBorderRecord(const TBorder& border);
    // side 0 left, 1 right, 2 top, 3 bottom.
    void SetBorderSide(int side, bool on);
    void IncOutlineLevel();
    void DecOutlineLevel();
    void SetTableIndents(int left, int right);
    // The paragraph style by name (the editor's style names; 0 and empty: none).
    std::string StyleName() const;
    void SetStyleName(std::string_view name);
    // The caret cell's name, command and format (empty and 0 outside tables); writing sets
    // them on the selected cells at once.
    std::string CellName() const;
    void SetCellName(std::string_view name);
    std::string CellCommand() const;
    void SetCellCommand(std::string_view command);
    int CellFormat() const;
    void SetCellFormat(int format);
    // Stores a character set for the font's entry in the document font table.
    void SetFontCharset(std::string_view fontName, int32_t charset);
    // The colour of a document colour-table entry (black for an index outside it).
    platform::Color GetPaletteColor(int index) const;
    // Adds a tab stop (kind 4 is taken as left) to the selected paragraphs; ClearTabStops
    // removes all of theirs. The editor supplies TabStopWriter (position, kind, remove).
    void SetTabStop(int position, int kind);
    void ClearTabStops();
    using TabStopWriterFn = std::function<bool(int32_t twips, uint8_t kind, bool remove)>;
    void SetTabStopWriter(TabStopWriterFn writer) { tabStopWriter_ = std::move(writer); }
    // Fills the tab list, unless it is still valid: the document's tab-table entries the
    // current paragraph uses, in the order of their positions.
    void CollectTabs();
    // The entries CollectTabs found (indexes into the header's tab table).
    const std::vector<int>& TabList() const { return tabList_; }
    bool TabListValid() const { return tabListValid_; }

    // ------------------------------------------------------------ batching
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    // Copies the paragraph and character values of another control (not the styles, the
    // shading or the tab stops) in one update.
    void Assign(const TRtSetModeControl& source);

    // ------------------------------------------------------------ refresh
    const ParagraphState& ShownParagraph() const { return par_; }
    const TAttr& ShownAttr() const { return attr_; }
    bool InTable() const { return inTable_; }
    bool SelectionFlag() const { return selectionFlag_; }
    void SetSelectionFlag(bool on) { selectionFlag_ = on; }
    // Skips the tool display (not the events).
    bool NoDisplay() const { return noDisplay_; }
    void SetNoDisplay(bool on) { noDisplay_ = on; }
    // Re-reads the current paragraph; shows it when it changed or a refresh is forced.
    void RefreshParagraph();
    // Re-reads the current attribute; shows it when it changed or a refresh is forced.
    void RefreshCharacter();
    void ForceRefresh() { forcePar_ = forceChar_ = true; }

    // The tool display of the paragraph values, then the paragraph event.
    void SetShowParagraph(std::function<void()> show) { showParagraph_ = std::move(show); }
    // The position-dependent tool states (in a table or not).
    void SetShowPosition(std::function<void()> show) { showPosition_ = std::move(show); }
    // The tool display of the character values, then the character event.
    void SetShowCharacter(std::function<void()> show) { showCharacter_ = std::move(show); }
    // Called after an application changed the text (the editor repaints and marks itself
    // changed).
    void SetAfterApply(std::function<void()> after) { afterApply_ = std::move(after); }
    // Counts the engine calls the applications made (for diagnostics and tests).
    int ApplyCalls() const { return applyCalls_; }
    uint32_t LastParagraphMask() const { return lastParMask_; }
    uint32_t LastAttrMask() const { return lastAttrMask_; }

  private:
    void SetParBit(int bit) { parMask_ |= uint32_t{1} << bit; }
    void Changed();
    void Apply();
    void UnpackSides();
    bool ColorMode256() const { return engine_.Options().ColorMode256; }

    TRtRTFTextInput& engine_;
    TAttr attr_;
    ParagraphState par_;
    std::unique_ptr<TParagraph> pending_;
    TAttr pendingAttr_;
    std::array<TRtRTFTextInput::BorderSide, 4> sides_{};
    uint32_t parMask_ = 0;
    uint32_t attrMask_ = 0;
    int updateCount_ = 0;
    bool applying_ = false;
    bool sidesUnpacked_ = false;
    bool forcePar_ = true;
    bool forceChar_ = true;
    bool inTable_ = false;
    int applyCalls_ = 0;
    uint32_t lastParMask_ = 0;
    uint32_t lastAttrMask_ = 0;
    bool selectionFlag_ = false;
    bool noDisplay_ = false;
    TabStopWriterFn tabStopWriter_;
    std::vector<int> tabList_;
    bool tabListValid_ = false;
    std::function<void()> showParagraph_;
    std::function<void()> showPosition_;
    std::function<void()> showCharacter_;
    std::function<void()> afterApply_;
};

}  // namespace lks::richtext
