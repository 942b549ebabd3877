#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/color.h"
#include "platform/font_metrics.h"

#include "richtext/document/rtf_text.h"

namespace lks::richtext {

// Parts of an attribute change (ApplyAttrChange).
inline constexpr uint32_t kAttrChangeFont = 0x001;
inline constexpr uint32_t kAttrChangeSize = 0x002;
inline constexpr uint32_t kAttrChangeGrow = 0x004;
inline constexpr uint32_t kAttrChangeShrink = 0x008;
inline constexpr uint32_t kAttrChangeColor = 0x010;
inline constexpr uint32_t kAttrChangeBackColor = 0x020;
inline constexpr uint32_t kAttrChangeAddStyles = 0x040;
inline constexpr uint32_t kAttrChangeAllStyles = 0x080;
inline constexpr uint32_t kAttrChangeTextStyles = 0x100;
inline constexpr uint32_t kAttrChangeFontStyles = 0x200;
inline constexpr uint32_t kAttrChangeRemoveStyles = 0x400;

// Where a position stands in the whole text.
struct TPositionInfo {
    int32_t AbsolutePos = 0;  // characters from the text's start, each paragraph end one
    int32_t LinesBefore = 0;  // lines before the position's line
    int32_t ParOffset = 0;    // offset in the paragraph
    int32_t ParNumber = 0;    // 0-based
    bool operator==(const TPositionInfo&) const = default;
};

// What FindPosition looks for: an absolute position (above 0), else a line number (above 0),
// else a paragraph number with an offset in it.
struct TPositionQuery {
    int32_t AbsolutePos = 0;
    int32_t LineNumber = 0;
    int32_t ParNumber = 0;
    int32_t ParOffset = 0;
};

// The document engine as the editor control addresses it: conversions between positions
// (paragraph, line, offset) and absolute positions, line and paragraph numbers, copying the
// selected characters, and the selected text object.
class TRtRTFTextIo : public TRtRTFText {
  public:
    using TRtRTFText::TRtRTFText;
    std::string ClassName() const override { return "TRtRTFTextIo"; }

    int32_t GetCursorCharPos() const;
    // Where (par, line, offset) stands; a paragraph outside the text gives the text's totals.
    TPositionInfo GetPositionInfo(const TParagraph* par, const TLine* line, int32_t offset) const;
    virtual TPositionInfo GetCursorPosition() const;
    // The position query names; nothing matching gives the last line examined at its end.
    // Always true.
    bool FindPosition(const TPositionQuery& query, TextPosition& position) const;
    virtual void SetCursorPosition(const TPositionQuery& query);

    // A range (both ends set) or an object is selected.
    bool HasSelection() const;
    // Copies the selected characters, earlier end first, and their attributes (CurrentAttr
    // in the plain memory format) while fewer than limit are copied (no limit without a
    // character buffer); a paragraph end gives CR. The characters are closed with a 0 where
    // the buffer has room. Answers how many were copied.
    int32_t CopySelection(std::span<char16_t> chars, std::span<TAttr> attrs, int32_t limit) const;

    // Puts the selection start before and/or the end after the object character of id.
    void LocateObject(uint16_t id, bool setStart, bool setEnd) override;
    // Selects that object alone (a field placed in line is selected as text), or none.
    void SetSelectedObject(TTextObj* record) override;
    // The layout draws the selection and object frames; nothing here.
    virtual void SetSelection() {}
    virtual void SelectObject(TTextObj* record, bool selected) {
        (void)record;
        (void)selected;
    }

    // The selected object's record, or null.
    TTextObj* SelectedObject() { return FindTextObject(selectedObjectId_); }
    uint16_t SelectedObjectId() const { return selectedObjectId_; }
    // Called with every record whose selected mark changed.
    void SetObjectSelectionNotification(std::function<void(TTextObj&)> notify) {
        objectSelectionChanged_ = std::move(notify);
    }

    // ------------------------------------------------ line metrics (layout units)
    int32_t TwipsToLayoutX(int32_t twips) const;
    int32_t TwipsToLayoutY(int32_t twips) const;
    // The left indent, plus the first-line indent on a paragraph's first line.
    int32_t GetLeftIndent(const TParagraph& par, const TLine* line) const;
    // The right indent; a negative one is reset to 0 in the paragraph.
    int32_t GetRightIndent(TParagraph& par) const;
    // y of paragraph n's first line; 0 when there is none.
    int32_t GetParagraphY(int n) const;
    // Where the paragraph's lines start and end; raw leaves the border spacing out.
    int32_t GetLineStartX(const TParagraph& par, bool raw) const;
    int32_t GetLineEndX(const TParagraph& par, bool raw) const;
    // The tab stops around x (twips, from the text area's left edge); GetPrevTabPos answers
    // -1 before the first one.
    int32_t GetNextTabPos(int32_t x, const TParagraph& par) const;
    int32_t GetPrevTabPos(int32_t x, const TParagraph& par) const;
    // Width that positioned objects take from the left of the band y..y+height of par;
    // rightLimit gets the lowest right limit they leave (INT32_MAX: none).
    int32_t GetObjectIndent(const TParagraph& par, int32_t y, int32_t height,
                            int32_t& rightLimit) const;
    // The object indent of one line, or of the whole paragraph when line is null; 0 for
    // centred and right-aligned paragraphs.
    int32_t GetObjectIndentForLine(const TParagraph& par, const TLine* line) const;
    // Where the tab character at index of line ends when it starts at x (from the line
    // start).
    int32_t CalcTabWidth(const TParagraph& par, const TLine& line, int32_t x, int32_t index) const;
    // Sets the tab widths and the justification values of every line of par.
    void CalcJustification(TParagraph& par);
    // Applies the paragraph's line spacing to a line's height and ascent; answers the
    // height added (negative for an exact height below the text).
    int32_t ApplyLineSpacing(TParagraph& par, int32_t& height, int32_t& ascent) const;
    // Sets the line's height and ascent; true when the height changed.
    bool CalcLineHeight(TParagraph& par, TLine& line);
    // Applies the parts of change that mask selects (kAttrChange*) to attr; with a
    // character c (not 0) also measures attr, raising line's height and ascent as needed.
    void ApplyAttrChange(TLine* line, TAttr& attr, uint32_t mask, const TAttr& change,
                         char16_t c) const;
    // y after the last line.
    int32_t GetTextHeight() const;
    // The colour-table entry lightened to a shading percentage.
    platform::Color GetShadedColor(int index, int percent) const;
    // Recomputes every paragraph's ParNumber (or calls the numbering handler).
    void UpdateNumbering();

    // ------------------------------------------------ table cells and rows
    // First cell of the previous or next row, or null.
    TParagraph* GetCellAbove(const TParagraph* cell) const;
    TParagraph* GetCellBelow(const TParagraph* cell) const;
    // Cell n (0-based) of the cell's row, or null.
    TParagraph* GetCellInRow(const TParagraph* cell, int n) const;
    // 0-based column, -1 for a non-cell.
    int GetCellColumn(const TParagraph* cell) const;
    // Cells of the row, 0 for a non-cell.
    int GetRowCellCount(const TParagraph* cell) const;
    // Rows of the cell's table, 0 for a non-cell.
    int GetTableRowCount(const TParagraph* cell) const;
    // 0-based row of the cell, -1 for a non-cell.
    int GetTableRowIndex(const TParagraph* cell) const;
    // First cell of row n of the cell's table, or null.
    TParagraph* GetTableRow(const TParagraph* cell, int n) const;
    // Marks the block of cells between a and b; false when either is not a cell or they do
    // not lie in one run of cells.
    bool MarkCellRange(TParagraph* a, TParagraph* b);
    void UnmarkAllParagraphs();
    int MarkCount() const { return markCount_; }
    // Left x and width (layout units) of a cell, or of the text area for other paragraphs.
    void GetCellRange(const TParagraph& par, int32_t& left, int32_t& width) const;

    // Room between a cell's borders and its text (twips).
    int32_t InnerCellMargin = 25;
    // Hidden characters take room.
    bool ShowHiddenText = false;
    // Extra line space split above and below the text.
    bool CenterLines = false;
    // Lines start at 0 and have no right edge; left indents read as 0.
    bool UnboundedLines = false;
    // Width of the numbering label last produced (layout units).
    int32_t NumberingWidth = 0;
    // Called in place of the built-in numbering when assigned.
    std::function<void()> OnNumbering;

  private:
    void ClearTextSelection();
    // Height and ascent of a line without characters.
    void EmptyLineMetrics(const TParagraph& par, int32_t& height, int32_t& ascent) const;
    platform::FontRequest FontOf(const TAttr& attr) const;
    int LayoutDpi() const;
    platform::FontLineMetrics MeasureFont(const TAttr& attr) const;
    int32_t MeasureChar(const TAttr& attr, char16_t c) const;
    // First cell of the cell's row.
    static const TParagraph* RowStart(const TParagraph* cell);
    // Width of the text after index up to the next tab, line break or line end; with
    // decimal, only up to the decimal character or a closing bracket.
    int32_t FollowingTextWidth(const TLine& line, int32_t index, bool decimal) const;

    // The record is looked up by id, so a freed record never dangles here.
    uint16_t selectedObjectId_ = 0;
    std::function<void(TTextObj&)> objectSelectionChanged_;
    int markCount_ = 0;
};

}  // namespace lks::richtext
