#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/font_metrics.h"

#include "richtext/document/rtf_text.h"
#include "richtext/document/text_reader.h"

namespace lks::richtext {

class TRtObjectField;
class TRtNumberingField;
class TRtCustomTextWriter;
struct TRtMMInsertTextContents;

// Which pages print the header and footer texts.
enum class TRtPrintHeaderFooter : uint8_t {
    rtrNever,
    rtrOnAllPages,
    rtrNotOnFirstPage,
    rtrOnlyOnFirstPage,
};

// Layout display flags that pagination reads.
inline constexpr uint16_t kLayoutPageTopSpace = 0x0001;  // top margin and header at each page top
inline constexpr uint16_t kLayoutFillPages = 0x0002;     // each page filled to its full height
inline constexpr uint16_t kLayoutPageGap = 0x0040;       // a page gap between pages
inline constexpr uint16_t kLayoutForcedBreaksOnly = 0x0100;  // only page breaks start pages

// What pagination reads besides the page setup.
struct PaginationSettings {
    TRtPrintHeaderFooter PrintHeaderFooter = TRtPrintHeaderFooter::rtrOnAllPages;
    uint16_t LayoutFlags = 0;  // kLayout*
    bool Suspended = false;    // Paginate answers 0 at once
    bool PageMarksFrozen = false;
    bool NoPageNumbering = false;
};

// (0-based page index, in/out page height, top margin and bottom margin in twips)
using TMeasurePageEvent =
    std::function<void(int pageNr, int32_t& pageH, int32_t& margT, int32_t& margB)>;
// (field, in/out: the handler supplied the text) -> the field's text
using TRtGetFieldTextEvent = std::function<std::u16string(TRtObjectField& field, bool& done)>;
// (field, in/out width, height and base line, twips)
using TRtGetFieldBoundsEvent =
    std::function<void(TRtObjectField& field, int32_t& width, int32_t& height, int32_t& base)>;

// The pages a printer prints: while Active, page fields read these in place of the layout's.
struct PrintedPageList {
    bool Active = false;
    int32_t Page = 1;  // 1-based
    int32_t Count = 0;
};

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
    explicit TRtRTFTextIo(int screenPixelsPerInch = 96);
    ~TRtRTFTextIo() override;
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
    // rightLimit gets the lowest right limit they leave (INT32_MAX: none). parTop, when
    // given, is where par's first line stands (while its lines are being rebuilt).
    int32_t GetObjectIndent(const TParagraph& par, int32_t y, int32_t height, int32_t& rightLimit,
                            std::optional<int32_t> parTop = std::nullopt) const;
    // The object indent of one line, or of the whole paragraph when line is null; 0 for
    // centred and right-aligned paragraphs.
    int32_t GetObjectIndentForLine(const TParagraph& par, const TLine* line) const;
    // The nearest tab stop of par right of x (layout units) and its kind (TTabKind), or the
    // next default stop (a left one); x itself without a default stop.
    int32_t NextTabStop(const TParagraph& par, int32_t x, uint8_t& kind) const;
    // The nearest tab stop of par right of x and its kind, or -1 when there is none.
    int32_t ParagraphTabStop(const TParagraph& par, int32_t x, uint8_t& kind) const;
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
    void ApplyAttrChange(TLine* line, TAttr& attr, uint32_t mask, const TAttr& change, char16_t c);
    // y after the last line.
    int32_t GetTextHeight() const;
    // The colour-table entry lightened to a shading percentage.
    platform::Color GetShadedColor(int index, int percent) const;
    // Recomputes every paragraph's ParNumber (or calls the numbering handler).
    void UpdateNumbering();
    // The numbering label of a numbered or outline paragraph (empty for others); its width
    // is kept in NumberingWidth.
    std::u16string GetNumberingText(TParagraph& par) override;
    // The field that produces numbering labels.
    TRtNumberingField& NumberingField();
    // Outline paragraphs are labelled with hierarchical numbers (such as 2.1.).
    bool OutlineNumbering() const { return outlineNumbering_; }
    void SetOutlineNumbering(bool value) { outlineNumbering_ = value; }

    // ------------------------------------------------ pagination (layout units)
    // Places every line from start (the whole text when null) and decides where pages
    // begin; for the whole text also numbers paragraphs and lines by page and adds the
    // display spacing. Answers the y after the last line.
    virtual int32_t Paginate(TParagraph* start = nullptr);
    // Pages found by the last whole pagination.
    int32_t PageCount() const { return pageCount_; }
    // Whether a pagination has counted the pages yet.
    bool PagesCounted() const { return pagesCounted_; }
    // Where page n (0-based) starts: paragraph, line and the characters before it (each
    // paragraph end one); answers the lines passed. Page 0 is the text's start.
    int32_t FindPageStart(int n, TParagraph*& par, TLine*& line, int32_t& chars) const;
    // 0-based page of the cursor line, counting page starts.
    int GetCursorPage() const;
    // Index of the cursor line within its page.
    int GetCursorLineInPage() const;
    const PaginationSettings& Pagination() const { return pagination_; }
    PaginationSettings& Pagination() { return pagination_; }
    const TMeasurePageEvent& OnMeasurePage() const { return onMeasurePage_; }
    TMeasurePageEvent& OnMeasurePage() { return onMeasurePage_; }
    void SetOnMeasurePage(TMeasurePageEvent value) { onMeasurePage_ = std::move(value); }
    // Footnotes whose marks stand on the line, in the order of their marks (end notes,
    // which gather at the text's end, are not among them).
    std::vector<const FootnoteRec*> FootnotesOnLine(const TLine& line) const;
    // Footnotes whose marks the last pagination put on page n (0-based), in text order.
    std::vector<const FootnoteRec*> FootnotesOnPage(int page) const;
    // Lines of a note at a page's foot. A note too long for the room left at its page's
    // foot shows its first lines there and runs on at the next page's foot, above that
    // page's own notes.
    struct FootnotePiece {
        const FootnoteRec* Note = nullptr;
        int FirstLine = 0;
        int Lines = -1;  // -1: to the note's end
    };
    // What the last pagination put at page n's foot (0-based), top to bottom.
    std::vector<FootnotePiece> FootnotePiecesOnPage(int page) const;
    // Space a page's foot gives to its notes: the notes and the separator line above them.
    int32_t FootnoteAreaHeight(std::span<const FootnoteRec* const> notes);
    int32_t FootnoteAreaHeight(std::span<const FootnotePiece> pieces);
    // Height of the separator line's band above a page's notes.
    int32_t FootnoteSeparatorHeight() const;
    // Where page n's body ends, from the page's top (layout units); 0 before pagination.
    int32_t PageBodyBottom(int page) const;

    // ------------------------------------------------ text fields
    // The page a page field shows (1-based): set by the layout for the page it paints.
    int32_t CurrentPage() const { return currentPage_; }
    void SetCurrentPage(int32_t value) { currentPage_ = value; }
    const PrintedPageList& PrintedPages() const { return printedPages_; }
    PrintedPageList& PrintedPages() { return printedPages_; }
    void SetPrintedPages(PrintedPageList value) { printedPages_ = value; }
    const TRtGetFieldTextEvent& OnTextFieldGetText() const { return onTextFieldGetText_; }
    TRtGetFieldTextEvent& OnTextFieldGetText() { return onTextFieldGetText_; }
    void SetOnTextFieldGetText(TRtGetFieldTextEvent value) {
        onTextFieldGetText_ = std::move(value);
    }
    const TRtGetFieldBoundsEvent& OnTextFieldGetBounds() const { return onTextFieldGetBounds_; }
    TRtGetFieldBoundsEvent& OnTextFieldGetBounds() { return onTextFieldGetBounds_; }
    void SetOnTextFieldGetBounds(TRtGetFieldBoundsEvent value) {
        onTextFieldGetBounds_ = std::move(value);
    }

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
    // With marked cells: clears the marks and deletes the selection; true. Else false.
    bool DeleteMarked();
    // Empties every marked paragraph and forgets the marks.
    void ClearMarkedParagraphs();
    // Splits the marked cells, or the current one (the cursor then moves to the new cell).
    void SplitTableCells();
    // Merges runs of marked cells, or the current cell with its right neighbour.
    void MergeTableCells();
    // Empties the marked cells (or the current one) and merges them away.
    void DeleteTableCells();
    // Each setting: 0 unchanged, 1 set, 2 cleared.
    void SetCellBorders(int left, int top, int inner, int bottom, int right);
    // Moves the cursor into the row above (up) or below; true when it moved.
    bool MoveToAdjacentRow(bool up);
    // Inserts an empty row shaped like cell's row after it.
    void InsertRowCopy(TParagraph* cell);

    // Room between a cell's borders and its text (twips).
    int32_t InnerCellMargin() const { return innerCellMargin_; }
    // Hidden characters take room.
    bool ShowHiddenText() const { return showHiddenText_; }
    void SetShowHiddenText(bool value) { showHiddenText_ = value; }
    // Extra line space split above and below the text.
    bool CenterLines() const { return centerLines_; }
    void SetCenterLines(bool value) { centerLines_ = value; }
    // Lines start at 0 and have no right edge; left indents read as 0.
    bool UnboundedLines() const { return unboundedLines_; }
    void SetUnboundedLines(bool value) { unboundedLines_ = value; }
    // Width of the numbering label last produced (layout units).
    int32_t NumberingWidth() const { return numberingWidth_; }
    // Called in place of the built-in numbering when assigned.
    const std::function<void()>& OnNumbering() const { return onNumbering_; }
    std::function<void()>& OnNumbering() { return onNumbering_; }
    void SetOnNumbering(std::function<void()> value) { onNumbering_ = std::move(value); }
    // A mail merge runs: paragraph numbers stay as they are.
    bool Merging() const { return merging_; }
    void SetMerging(bool value) { merging_ = value; }
    // A merge field is being inserted: attribute changes take its tag and metrics from
    // CurrentAttr.
    bool InsertingMergeField() const { return insertingMergeField_; }
    void SetInsertingMergeField(bool value) { insertingMergeField_ = value; }

    // ------------------------------------------------ copies between engines
    // Replaces this text by a copy of source, a TRtRTFTextIo; other sources throw.
    void Assign(const TPersistent& source) override;
    // Appends the copy source's paragraphs from first on; with a line, only that line.
    void AppendParagraphsFrom(TParagraph* first, TLine* line);
    // Fills the font, tab and colour maps for a copy from source (identities without one).
    void BuildMapsFrom(const TRtRTFTextIo* source);
    // Appends the line at source's cursor and moves that cursor on; false at its end.
    bool AppendLineFrom(TRtRTFTextIo& source);
    // Makes target a copy of this page setup and of the header or footer text of range.
    void CopyHeaderFooterTo(bool isHeader, uint8_t range, TRtRTFTextIo& target);
    // Makes source's text the header or footer text of range (none: the text is dropped).
    void SetHeaderFooterFrom(bool isHeader, uint8_t range, TRtRTFTextIo* source);
    // The engine paragraphs are copied from during one copy.
    const TRtRTFTextIo* CopySource() const { return copySource_; }
    void SetCopySource(const TRtRTFTextIo* value) { copySource_ = value; }
    // While set, copies ignore the display options that hide insert points and automatic
    // text.
    bool CopyAll() const { return copyAll_; }
    // Display options a copy reads (bits of Options().ViewOptions).
    static constexpr uint32_t kViewHideInsertPoints = 0x0001;
    static constexpr uint32_t kViewHideAutomaticText = 0x0002;
    static constexpr uint32_t kViewMarkColors = 0x0004;
    const std::array<int32_t, kFontTableSize>& FontMap() const { return fontMap_; }
    std::array<int32_t, kFontTableSize>& FontMap() { return fontMap_; }
    const std::array<int32_t, kTabTableSize>& TabMap() const { return tabMap_; }
    std::array<int32_t, kTabTableSize>& TabMap() { return tabMap_; }
    const std::array<uint8_t, kColorTableSize>& ColorMap() const { return colorMap_; }
    std::array<uint8_t, kColorTableSize>& ColorMap() { return colorMap_; }

    // ------------------------------------------------ input
    // Reads the stream with the reader TextLoadFormat names ("AUTO" or empty: the one the
    // stream's start asks for): into an empty text as the whole document, else inserted at
    // the cursor. Answers the reader's class name; a reader that fails answers empty with
    // LastIOResult 5 and, for a whole document, an empty text. A format naming no reader
    // throws ERtEngineError.
    std::string LoadFromStream(std::istream& stream) override;
    // The same, but inserted at the cursor also into an empty text: a paste keeps the
    // letter's own page, headers and the empty paragraph's look, and is undone as an insertion.
    std::string InsertFromStream(std::istream& stream);
    // The result code of the last load or save: the reader's or writer's (0 for success); 5
    // for a failure.
    int LastIOResult() const { return lastIOResult_; }
    void SetLastIOResult(int value) { lastIOResult_ = value; }
    // Asked before a read document replaces the text (with its first paragraph) and before a
    // read chain goes in at the cursor (with the chain's first paragraph); answering false in
    // doIt empties the text, or drops the chain. The editor assigns it while it pastes.
    const std::function<void(TParagraph* par, bool& doIt)>& OnBeforeInsert() const {
        return onBeforeInsert_;
    }
    std::function<void(TParagraph* par, bool& doIt)>& OnBeforeInsert() { return onBeforeInsert_; }
    void SetOnBeforeInsert(std::function<void(TParagraph* par, bool& doIt)> value) {
        onBeforeInsert_ = std::move(value);
    }
    // Set by the editor while it pastes: inserted paragraphs take the cursor paragraph's
    // borders, its shading, its indents.
    struct InsertOptions {
        bool Borders = false;
        bool Shading = false;
        bool Indents = false;
    };
    const InsertOptions& PasteOptions() const { return pasteOptions_; }
    InsertOptions& PasteOptions() { return pasteOptions_; }
    void SetPasteOptions(InsertOptions value) { pasteOptions_ = value; }
    // How completely the last load read its stream. A partial load leaves the document
    // marked, so SaveToFile does not write it over the file it came from unasked.
    const ReadStatus& LastReadStatus() const { return lastReadStatus_; }
    bool PartiallyLoaded() const { return !partialSource_.empty(); }
    // Reads the file with the reader its extension (".RTF", ".DOC", ".TXT", ".HTM",
    // ".HTML") names while TextLoadFormat is "AUTO", else as LoadFromStream.
    void LoadFromFile(const std::filesystem::path& fileName);

    // ------------------------------------------------ output
    // Writes the whole text with the writer TextSaveFormat names ("AUTO" or empty: plain
    // text for a text without attributes or without any text, else RTF). A format naming
    // no writer throws ERtEngineError; the writer's result lands in LastIOResult.
    void SaveToStream(std::ostream& stream) override;
    // Writes the selected range (or the selected object's character); nothing without one.
    void SaveSelectionToStream(std::ostream& stream) override;
    // Writes from start to end (a null paragraph: the text's start, or its end) in format.
    void SaveWithFormat(std::string_view format, const TextPosition& start, const TextPosition& end,
                        std::ostream& stream);
    // Writes the whole text, replacing the file atomically; the format follows the file's
    // extension while TextSaveFormat is "AUTO". A partially loaded document is not written
    // over the file it was read from unless overwritePartialSource is set.
    void SaveToFile(const std::filesystem::path& fileName, bool overwritePartialSource = false);
    // The writers' steps over the whole text, a range or the selection; each answers the
    // writer's result code.
    int WriteWithWriter(std::ostream& stream, TRtCustomTextWriter& writer);
    int WriteRangeWithWriter(const TextPosition& start, const TextPosition& end,
                             TRtCustomTextWriter& writer, std::ostream& stream);
    int WriteSelectionWithWriter(std::ostream& stream, TRtCustomTextWriter& writer);
    // Writes the header (or footer) text of range through a temporary engine with this
    // page setup and TextSaveFormat.
    void SaveHeaderFooterToStream(bool isHeader, uint8_t range, std::ostream& stream);
    // Loads stream (in TextLoadFormat) as the header (or footer) text of range.
    void LoadHeaderFooterFromStream(bool isHeader, uint8_t range, std::istream& stream);
    // The stored property "Data": written only for a text that is not empty, as RTF
    // followed by four zero bytes. ReadData replaces the text; a reader's error empties it
    // and passes on.
    bool HasData() const { return !IsEmpty(); }
    void WriteData(std::ostream& stream);
    void ReadData(std::istream& stream);
    // Writer options the editor sets while it copies a selection (kWriterNoShadowWords,
    // kWriterNoBorders).
    uint32_t WriterOptionFlags() const { return writerOptionFlags_; }

    // ------------------------------------------------ mail merge
    // Fills every merge field once through OnMailMergeGetText (mail_merge.cpp).
    void MergeText();
    const std::function<void(const std::string& fieldName, TRtMMInsertTextContents& contents)>&
    OnMailMergeGetText() const {
        return onMailMergeGetText_;
    }
    std::function<void(const std::string& fieldName, TRtMMInsertTextContents& contents)>&
    OnMailMergeGetText() {
        return onMailMergeGetText_;
    }
    void SetOnMailMergeGetText(
        std::function<void(const std::string& fieldName, TRtMMInsertTextContents& contents)>
            value) {
        onMailMergeGetText_ = std::move(value);
    }
    bool MergeRunning() const { return mergeRunning_; }

  protected:
    // Metrics of attr's font and the advance of c in it (layout units); the layout measures
    // through its font cache.
    virtual platform::FontLineMetrics MeasureFont(const TAttr& attr);
    virtual int32_t MeasureChar(const TAttr& attr, char16_t c);
    // Heights of a footnote's lines at the page's foot; the layout measures them.
    virtual std::vector<int32_t> FootnoteLineHeights(const FootnoteRec& note);
    int32_t FootnoteHeight(const FootnoteRec& note);

  private:
    struct PageSet {
        int32_t Header = 0;
        int32_t Footer = 0;
    };
    struct PageMetrics {
        int32_t Body = 0;
        int32_t TopMargin = 0;
        int32_t BottomMargin = 0;
        PageSet Set;
    };
    void ChooseHeaderFooterSets(bool reserve);
    const PageSet& SetForPage(int page) const;
    // Metrics of page n, asked of OnMeasurePage when the page is first started.
    const PageMetrics& StartPage(int page);
    int32_t LayoutToTwipsY(int32_t units) const;
    // Clears the neighbour and cell flags a cell's neighbours do not confirm.
    static void SettleCellFlags(TParagraph& par);
    // Places the lines of one row starting at y; answers the row's height.
    int32_t PlaceRow(TParagraph* first, TParagraph* last, int32_t y);
    void PlaceLine(TParagraph& par, TLine& line, int32_t y);
    // Height the line spacing adds above the line's tallest character.
    int32_t LineSpacingExtra(TParagraph& par, const TLine& line) const;
    int32_t NumberPages(bool hfMode);
    // Height of the lines of the notes among notes that the last pagination broke at their
    // page's foot and that run on at the next page's foot.
    int32_t RunOnHeight(std::span<const FootnoteRec* const> notes);

    void ClearTextSelection();
    // Height and ascent of a line without characters.
    void EmptyLineMetrics(const TParagraph& par, int32_t& height, int32_t& ascent);
    platform::FontRequest FontOf(const TAttr& attr) const;
    int LayoutDpi() const;
    // First and last cell of the cell's row.
    static const TParagraph* RowStart(const TParagraph* cell);
    static TParagraph* RowStart(TParagraph* cell) {
        return const_cast<TParagraph*>(RowStart(static_cast<const TParagraph*>(cell)));
    }
    static TParagraph* RowEnd(TParagraph* cell);
    // Empties par and drops the special styles from its end and first attributes.
    void EmptyParagraph(TParagraph& par);
    void SplitCell(TParagraph& cell);
    // Merges cell with its right neighbour (the last cell of a row with its left one).
    void MergeCell(TParagraph* cell);
    std::vector<TParagraph*> MarkedParagraphs() const;
    void FormatAndPaginate();
    // Width of the text after index up to the next tab, line break or line end; with
    // decimal, only up to the decimal character or a closing bracket.
    int32_t FollowingTextWidth(const TLine& line, int32_t index, bool decimal) const;
    // The next default tab stop after x (layout units); x without a default stop.
    int32_t DefaultTabEnd(int32_t x) const;

    // The record is looked up by id, so a freed record never dangles here.
    uint16_t selectedObjectId_ = 0;
    std::function<void(TTextObj&)> objectSelectionChanged_;
    int markCount_ = 0;

    std::unique_ptr<TRtNumberingField> numberingField_;
    bool mergeRunning_ = false;
    // The writer flags the text's options and the save in progress ask for.
    uint32_t WriterFlags() const;
    // The upper-case extension (".RTF") of the file being loaded or saved.
    std::string fileExtension_;
    bool savingToFile_ = false;
    ReadStatus lastReadStatus_;
    std::string ReadStream(std::istream& stream, bool wholeWhenEmpty);
    std::filesystem::path partialSource_;  // the file a partial load came from
    uint8_t copyOwner_ = 0;                // the text (ooBody, ooHeader, ooFooter) being copied
    int32_t pageCount_ = 1;
    bool pagesCounted_ = false;
    std::vector<PageMetrics> pages_;
    PageSet firstSet_, oddSet_, evenSet_, middleSet_;
    bool middlePages_ = false;  // a last-page text exists: later pages use the middle set

    bool outlineNumbering_ = false;
    PaginationSettings pagination_;
    // Notes the last pagination broke at their page's foot: the lines kept there, by key.
    std::map<uint16_t, int> noteLinesKept_;
    TMeasurePageEvent onMeasurePage_;
    int32_t currentPage_ = 1;
    PrintedPageList printedPages_;
    TRtGetFieldTextEvent onTextFieldGetText_;
    TRtGetFieldBoundsEvent onTextFieldGetBounds_;
    int32_t innerCellMargin_ = 25;
    bool showHiddenText_ = false;
    bool centerLines_ = false;
    bool unboundedLines_ = false;
    int32_t numberingWidth_ = 0;
    std::function<void()> onNumbering_;
    bool merging_ = false;
    bool insertingMergeField_ = false;
    const TRtRTFTextIo* copySource_ = nullptr;
    bool copyAll_ = false;
    std::array<int32_t, kFontTableSize> fontMap_{};
    std::array<int32_t, kTabTableSize> tabMap_{};
    std::array<uint8_t, kColorTableSize> colorMap_{};
    int lastIOResult_ = 0;
    std::function<void(TParagraph* par, bool& doIt)> onBeforeInsert_;
    InsertOptions pasteOptions_;
    uint32_t writerOptionFlags_ = 0;
    std::function<void(const std::string& fieldName, TRtMMInsertTextContents& contents)>
        onMailMergeGetText_;
};

}  // namespace lks::richtext
