#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/small_set.h"
#include "richtext/document/attr.h"
#include "richtext/document/character_attr.h"
#include "richtext/document/footnote.h"
#include "richtext/document/metrics_cache.h"
#include "richtext/document/number_styles.h"
#include "richtext/document/par_objects.h"
#include "richtext/document/par_props.h"
#include "richtext/document/paragraph.h"
#include "richtext/document/persistent.h"
#include "richtext/document/progress_range.h"
#include "richtext/document/protection.h"
#include "richtext/document/rt_list.h"
#include "richtext/document/snapshot_serializer.h"
#include "richtext/document/special_text.h"
#include "richtext/document/text_header.h"
#include "richtext/document/text_object.h"
#include "richtext/document/undo_step.h"

namespace lks::platform {
class Clock;
class FontMetrics;
}  // namespace lks::platform

namespace lks::richtext {

class ControlHost;

enum class TRtMemoryFormat : uint8_t { fmRichText, fmPlainText };
enum class TRtScreenResMode : uint8_t { rmNormal, rm1440 };

// Edit options the document model reads; the editor layers add their own members.
enum class TRtEditOption : uint8_t {
    rtObjectDeletion,
    rtActivateUndo,
    rtStreamUndoOperation,
    rtActivateRedo,
};
using TRtEditOptions = platform::SmallSet<TRtEditOption, uint32_t>;

// Item of the table list: the table's offsets from the text width and the cell gap (twips).
struct TableItem {
    int32_t LeftOffset = 0;
    int32_t RightOffset = 0;
    int32_t Gap = 0;
    bool operator==(const TableItem&) const = default;
};

// Item data of the merge-field list: eight bytes carried along unread.
struct MergeFieldData {
    std::array<uint8_t, 8> Bytes{};
    bool operator==(const MergeFieldData&) const = default;
};

// What the RTF writer writes for objects: their object streams ("standard"), their standard
// RTF forms, both, or what each object's own mode asks.
enum class TRtObjectWriteRTFModeGlobal : uint8_t {
    wobDependingOnObject,
    wobStandard,
    wobRTF,
    wobStandardAndRTF,
};

// How a writer is asked to write bitmaps: as side files, as Windows bitmaps or as
// device-independent bitmaps. The RTF writer writes device-independent bitmaps whatever
// the value; it is kept for the writers that choose.
enum class TRtWriteBitmapMode : uint8_t {
    wbmBMPFile,
    wbmWBitmap,
    wbmDIBBitmap,
};

// Paragraph capacities the model uses.
inline constexpr int32_t kNewTextLineCapacity = 40;
inline constexpr int32_t kClearedTextLineCapacity = 100;
inline constexpr int32_t kDefaultLineHeight = 16;
inline constexpr int32_t kUndoLimitDefault = 1000000;
inline constexpr int32_t kMergeBandLineHeight = 283;  // twips
inline constexpr uint8_t kMergeBandFontSize = 11;     // points
inline constexpr int16_t kNumberingIndent = -360;
// Error code of ReportError when the tab table stays full.
inline constexpr int kErrorTabTableFull = 2;

// What the model's operations read from their owner: edit modes, limits, protection and the
// layout resolution.
struct TextOptions {
    bool Inserting = true;
    bool NoBorderCopy = false;  // one shot: the next inserted paragraph gets no borders
    bool HasLayout = true;
    bool ColorMode256 = false;
    bool KeepFontTable = false;             // Clear keeps the font table
    bool KeepCellWidths = false;            // AppendTableRow does not widen the last cell
    bool UndoForRows = false;               // AppendTableRow records undo steps
    int32_t UndoLimit = kUndoLimitDefault;  // bytes of snapshots in each of the two chains
    int32_t MaxLength = 0;
    int32_t DefaultLineHeight = kDefaultLineHeight;
    TRtEditOptions EditOptions{TRtEditOption::rtObjectDeletion};
    uint32_t ViewOptions = 0;  // display options; the editor layers name the bits
    int16_t NumberingIndent = kNumberingIndent;
    int32_t MergeBandLineHeight = kMergeBandLineHeight;
    uint8_t MergeBandFontSize = kMergeBandFontSize;
    std::string TextSaveFormat = "AUTO";
    std::string TextLoadFormat = "AUTO";
    // The font character set (\fcharset) that 8-bit plain text is read in when it is not
    // UTF-8 and its font's own set is not a national one; 0: Windows-1252.
    int32_t EightBitCharset = 0;
    // Both forms by default, so other programs see pictures our reader takes from the stream.
    TRtObjectWriteRTFModeGlobal ObjectWriteMode = TRtObjectWriteRTFModeGlobal::wobStandardAndRTF;
    // Options the writers and readers read from their text, passed on unchanged: the bitmap
    // form, whether the HTML reader keeps comments and whether the HTML writer makes picture
    // files.
    TRtWriteBitmapMode WriteBitmapMode = TRtWriteBitmapMode::wbmDIBBitmap;
    bool HTMLStoreComment = false;
    bool HTMLCreateImages = false;
    // Held for the owner's background picture; nothing in the text reads them.
    bool BackgroundLoadFromFile = false;
    bool BackgroundSaveToFile = false;
    bool NoPrinter = false;
    bool ProgressOff = false;

    // Layout resolution: while UseLayoutResolution is set, screen pixels convert to layout
    // units at LayoutResolution per inch.
    bool UseLayoutResolution = false;
    int32_t BaseLayoutResolution = 1440;
    int32_t LayoutResolution = 1440;
    TRtScreenResMode ScreenResMode = TRtScreenResMode::rmNormal;

    // Protection.
    TProtectProps ProtectedProp;
    bool ProtectionOff = false;
    bool RelaxProtection = false;  // internal operations may cross protected text
    bool SuppressProtectedReport = false;
    bool HiddenParagraphsEditable = false;
    // InvalidateStyledParagraphs counts only object characters of this id (0: all).
    uint16_t ObjectIdFilter = 0;
};

// What the text reports to its owner, and what it asks of it.
struct TextEvents {
    std::function<void(int kind)> OnUNDOKindChanged;
    // A refused edit: the protected text it met and its tag (merge-field key or 0).
    std::function<void(std::u16string_view text, uint16_t tag)> OnProtectedChange;
    // A full table cell refused input.
    std::function<void()> OnBeep;
    std::function<void(int32_t value)> OnSetGaugeValue;
    std::function<void(int kind, const std::string& text, const std::string& value)>
        OnSetStatusString;
    std::function<void(int code)> OnError;
    // (object, in/out call again)
    std::function<void(TRtObjectBase&, bool&)> OnTextObjectCheckProperties;
    // Every object put into the text, its record just made: (object, in/out call again).
    // A handler that asks OnTextObjectCheckProperties itself marks the object checked.
    std::function<void(TRtObjectBase&, bool&)> OnObjectAttached;
    std::function<void(TRtObjectBase&)> OnTextObjectDestroying;
    // When assigned, answers in place of the built-in protection rules.
    std::function<bool(TParagraph* par, TLine* line, int32_t offset)> ProtectionCheck;
    // Date and time texts of UpdateStatusText; the C library's locale formats by default.
    std::function<std::string(std::chrono::system_clock::time_point)> FormatShortDate;
    std::function<std::string(std::chrono::system_clock::time_point)> FormatTime;
};

// The looks of special text.
struct SpecialTextLooks {
    TCharacterAttr InsertPointAttr{TOneWrtStyle::afsIsInsertpoint};
    TCharacterAttr HiddenTextAttr{TOneWrtStyle::afsHidden};
    TCharacterAttr AutomaticTextAttr{TOneWrtStyle::afsAutomatic};
    TCharacterAttr HyperlinkTextAttr{TOneWrtStyle::afsHyperLink};
    TCharacterAttr ProtectedTextAttr{TOneWrtStyle::afsProtected};
    TCharacterAttr BookmarkTextAttr{TOneWrtStyle::afsBookmark};
    TCharacterAttr FieldObjectTextAttr{TOneWrtStyle::afsIsObject};
};

// The document model: a chain of paragraphs, each a chain of lines whose characters are
// UTF-16 code units (one per character position) with, in the rich memory format, one
// TAttr per character. The text owns its header, keyed lists, footnotes and text objects.
// It has no window: the layout, editing and input/output layers derive from it and fill
// the virtual operations, which do the model's minimum here.
//
// The positions (the cursor and the two selection ends) are private and point into the
// chain; every operation that frees a record moves positions off it.
class TRtRTFText : public TPersistent {
  public:
    explicit TRtRTFText(int screenPixelsPerInch = 96);
    ~TRtRTFText() override;
    TRtRTFText(const TRtRTFText&) = delete;
    TRtRTFText& operator=(const TRtRTFText&) = delete;

    std::string ClassName() const override { return "TRtRTFText"; }

    // ---------------------------------------------------------------- virtual operations
    // Stores attr at index of line with the plain metrics (only without a layout).
    virtual void SetCharAttr(TLine& line, int32_t index, const TAttr& attr, uint32_t changeMask);
    virtual int PaintText() { return 0; }
    virtual std::u16string GetNumberingText(TParagraph& par);
    // Copies attr into CurrentAttr.
    virtual void ApplyAttr(const TAttr& attr, uint32_t changeMask);
    // Breaks the paragraphs marked for reformatting into lines again (layout layer).
    virtual void FormatText(int flag) { (void)flag; }
    virtual void FormatAll() {}
    virtual void TextChanged() {}
    // Empties the document: one empty paragraph, fresh lists and page setup.
    virtual void Clear();
    // Loads a document; answers the name of the reader used (empty: nothing loaded).
    virtual std::string LoadFromStream(std::istream& stream);
    virtual void SaveToStream(std::ostream& stream) { (void)stream; }
    virtual void SaveSelectionToStream(std::ostream& stream) { (void)stream; }
    virtual bool DeleteSelection() { return false; }
    virtual void UpdatePageMetrics() {}
    virtual void SetupCanvas() {}
    virtual void PlaceObjects(TRtObjectBase* object) { (void)object; }
    virtual void SetSelectedObject(TTextObj* record) { (void)record; }
    // Puts the selection start before and/or the end after the object character of id.
    virtual void LocateObject(uint16_t id, bool setStart, bool setEnd);
    virtual bool GetObjectScreenRect(TRtObjectBase& object);
    virtual bool GetObjectRect(TRtObjectBase& object);
    // The host that shows form controls over the text's editor window; null while the text
    // is not shown in such a window.
    virtual ControlHost* EditorControlHost() { return nullptr; }
    // Marks the editor window's whole client area as painted.
    virtual void ValidateEditorArea() {}
    // Records what a change of par is about to alter, as an undo step of internalKind
    // (TUndoStepKind) reported as reportedKind (TRtUndoKind).
    virtual void SaveUndo(TParagraph* par, uint8_t internalKind, uint8_t reportedKind);
    // Tells OnProtectedChange which text a refused edit met: the paragraph's first line, or
    // the protected run around offset (merge marker and value together), leaving offset at
    // the run's end.
    virtual void ReportProtectedText(TParagraph& par, TLine& line, bool wholeParagraph,
                                     int32_t& offset);
    // Inserts text at index of line without an attribute of its own.
    virtual void InsertTextAt(TParagraph* par, TLine* line, int32_t index,
                              std::u16string_view text);
    // Replaces the text of paragraph n (the last one when there is none) by text, every
    // character with attr (CurrentAttr when null).
    virtual void SetParagraphText(int n, std::u16string_view text, const TAttr* attr);
    // Reports a status text of the given kind (TRtStatusKind) through OnSetStatusString.
    virtual void UpdateStatusText(int kind);
    // The clock's date (short format) and time, through the events' formats.
    std::string ShortDateText() const;
    std::string TimeText() const;

    // ---------------------------------------------------------------- structure
    TParagraph* FirstPar() const { return firstPar_.get(); }
    TTextHeader& Header() { return *header_; }
    const TTextHeader& Header() const { return *header_; }

    std::unique_ptr<TParagraph> NewParagraphRecord() const;
    // A paragraph with one line of the given capacity that belongs to no chain yet.
    std::unique_ptr<TParagraph> NewStandaloneParagraph(int32_t capacity);
    // Creates a paragraph after p (which may lie in this text or in a stand-alone chain),
    // copying p's properties, and leaves p referring to it. With p null the text must be
    // empty of paragraphs; the new paragraph becomes FirstPar.
    void InsertParagraph(TParagraph*& p, int32_t capacity);
    std::unique_ptr<TLine> NewLineRecord() const;
    // A line with buffers for n characters: capacity 8 when n < 8, else n + 4.
    std::unique_ptr<TLine> NewLine(int32_t n);
    // Links a new line of capacity for n characters after l in par (first when l is null)
    // and leaves l referring to it.
    void InsertLine(TParagraph& par, TLine*& l, int32_t n);
    void AllocLineChars(TLine& line, int32_t capacity);
    void AllocLineAttrs(TLine& line, int32_t capacity);
    // Resizes the line's buffers to size (rounded up to even), keeping the text.
    bool ReallocLine(TLine& line, int32_t size);
    void FreeLineBuffers(TLine& line);
    void RemoveLine(TParagraph* par, TLine* line);
    // Frees the paragraph and leaves the reference on its successor.
    void DeleteParagraph(TParagraph*& par);
    // Frees a stand-alone chain of paragraphs.
    void FreeParagraphChain(std::unique_ptr<TParagraph> first);
    TLine* GetLastLine(const TParagraph* par) const;
    int CountParagraphs(const TParagraph* from, const TParagraph* to) const;
    // Paragraph n (0-based) or null.
    TParagraph* ParagraphAt(int n) const;

    // ---------------------------------------------------------------- editing
    // Whether an edit at (par, line, offset) is refused; reports refused text.
    bool IsProtectedAt(TParagraph* par, TLine* line, int32_t offset);
    // Types c at offset with CurrentAttr (overwriting unless Inserting). False when refused.
    bool InsertChar(TParagraph* par, TLine* line, char16_t c, int32_t offset);
    // Deletes the character at offset; at a line end joins the next line, at a paragraph
    // end the next paragraph. A protected position deletes nothing. Always true.
    bool DeleteChar(TParagraph* par, TLine* line, int32_t offset);
    // Breaks the paragraph at offset (the Enter key). False when refused.
    bool SplitParagraph(TParagraph* par, TLine* line, int32_t offset);
    // Deletes from (firstPar, firstLine, firstOffset) to (lastPar, lastLine, lastOffset);
    // a null firstPar means the text start, a null lastPar the text end. The cursor keeps
    // its absolute position.
    void DeleteRange(TParagraph* firstPar, TParagraph* lastPar, TLine* firstLine, TLine* lastLine,
                     int32_t firstOffset, int32_t lastOffset);
    // Replaces oldCount characters at index by chars, each with attr (the attribute found at
    // index when null). Answers the change of the line's length.
    int32_t ReplaceText(TParagraph* par, TLine* line, int32_t index, int32_t oldCount,
                        std::u16string_view chars, const TAttr* attr);
    // Inserts a paragraph holding text at n (before the first one for n = 0, else after
    // paragraph n or the last one) and returns it.
    TParagraph* InsertParagraphText(int n, std::u16string_view text, const TAttr* attr);
    void DeleteParagraphAt(int n);
    // Puts text as a line of its own at the cursor; the cursor ends after it.
    void InsertTextAtCursor(std::u16string_view text, const TAttr& attr);
    // Puts text as a line of its own at offset of par (FallbackAttr when attr is null).
    void InsertTextInParagraph(TParagraph& par, int32_t offset, const TAttr* attr,
                               std::u16string_view text);
    // Empties the count characters from offset of par, splitting lines at both ends.
    void DeleteTextInParagraph(TParagraph& par, int32_t offset, int32_t count);
    // Moves the characters from offset into a new line after line and returns it.
    TLine* SplitLineAt(TLine& line, int32_t offset);
    // Moves the cursor and selection ends off par onto a neighbour paragraph.
    void MovePositionsOff(const TParagraph* par) { MovePositionsOffParagraph(par); }
    // Links the stand-alone chain starting at chain after `after` (at the head when null).
    void LinkChainAfter(TParagraph* after, std::unique_ptr<TParagraph> chain) {
        LinkParagraphChainAfter(after, std::move(chain));
    }
    // Inserts the stand-alone chain starting at first at (par, line, offset), which end up
    // after the inserted text.
    bool InsertParagraphChain(TParagraph*& par, TLine*& line, std::unique_ptr<TParagraph> first,
                              int32_t& offset);
    // Adds a line holding the description's text to par.
    void AppendTextToParagraph(TParagraph& par, const TParProps& props);
    // Appends a paragraph built from the description after par (after par's row when par is
    // a cell); par ends on it. An object in the description gets its text-object record.
    void AppendParagraph(TParagraph*& par, TParProps& props);
    // Marks the paragraphs holding characters with the styles selected by styleMask
    // (kStyled*); answers whether there was one.
    bool InvalidateStyledParagraphs(uint32_t styleMask);

    // ---------------------------------------------------------------- undo and redo
    void SaveUndoSnapshot(uint8_t reportedKind);
    // A command that changes the text in many places (paste, drop, objects, tables) is undone
    // as a whole: BeginCommandUndo records the whole text as one step reported as
    // reportedKind, in a group of its own, and keeps the command's own steps out until the
    // matching EndCommandUndo. A command run inside another belongs to the outer one.
    void BeginCommandUndo(uint8_t reportedKind);
    void EndCommandUndo();
    bool InCommandUndo() const { return commandDepth_ > 0; }
    // Copies of the records of the positioned objects, and those copies put back into the text
    // after a snapshot was loaded (a copy whose id is taken gets a new one).
    std::vector<TTextObj> PositionedObjects() const;
    void PutBackPositionedObjects(std::vector<TTextObj> records);
    void ClearSnapshotBlock() { snapshotBlock_ = false; }
    bool SnapshotBlocked() const { return snapshotBlock_; }
    void NextUndoGroup();
    int32_t UndoGroup() const { return undoGroup_; }
    // Undoes every step of the newest group.
    void Undo();
    // Redo: puts back the text as it was before the last undo.
    void RestoreSavedState();
    // The newest step's reported kind; ukNone when there is none.
    uint8_t GetUndoKind() const;
    // Frees from and all older steps; null (or the newest) frees everything with the redo
    // stack and resets the group counter.
    void FreeUndoSteps(const UndoStep* from = nullptr);
    void FreeRedoStates(const RedoState* from = nullptr);
    const std::deque<UndoStep>& UndoSteps() const { return undoSteps_; }     // newest first
    const std::deque<RedoState>& RedoStates() const { return redoStates_; }  // newest first
    // The whole text into stream, and back (the text is cleared first; a null stream leaves
    // it empty).
    void SaveToRTFStream(std::string& stream);
    void LoadFromRTFStream(const std::string* stream);
    void SetSnapshotSerializer(std::unique_ptr<SnapshotSerializer> serializer);
    // The clock undo steps and status texts read; not owned.
    void SetClock(const platform::Clock& clock) { clock_ = &clock; }
    const platform::Clock& GetClock() const { return *clock_; }

    // ---------------------------------------------------------------- header and footer texts
    TRtSpecialTextProperty* AddHeaderFooter();
    // The first header (or footer) text of range, created when missing.
    TRtSpecialTextProperty* GetHeaderFooter(uint8_t range, bool isHeader);
    TRtSpecialTextProperty* FindHeaderFooter(uint8_t range, bool isHeader) const;
    TRtSpecialTextProperty* GetHeaderFooterText(int n) const;
    int GetHeaderFooterCount() const { return static_cast<int>(headerFooters_.size()); }
    // The header (or footer) printed on page (0-based), or null.
    TRtSpecialTextProperty* FindHeaderFooterForPage(int page, bool isHeader, bool isLastPage);
    bool HasHeaderFooterText() const;
    // Edits the body (ooBody), or the header or footer text of EditedHFRange.
    void SelectEditedText(uint8_t kind);
    void FreeHeaderFooterTexts();
    // Set while a locked header or footer text stands in place of the body.
    bool Locked() const { return locked_; }

    // ---------------------------------------------------------------- progress
    // Opens a nested progress range of steps steps; answers how many steps to take between
    // StepProgress calls (-1 for a range without steps).
    int32_t BeginProgress(int32_t steps);
    void StepProgress(int32_t step);
    void EndProgress();
    void SetProgressShare(int32_t percent);
    void ClearProgress();
    const std::vector<ProgressRange>& ProgressRanges() const { return progress_; }

    // ---------------------------------------------------------------- memory format
    void SetMemoryFormat(TRtMemoryFormat format);
    TRtMemoryFormat MemoryFormat() const;
    bool AttrBuffersMissing() const { return attrBuffersMissing_; }
    void SetupMetricsCache(int n);
    void InitPlainMetrics();
    TMetricsCache& MetricsCache() { return metrics_; }
    const MetricRecord& PlainMetrics() const { return metrics_.Plain(); }

    // ---------------------------------------------------------------- positions, queries
    int32_t GetCursorAbsPos() const;
    void SetCursorCharPos(int32_t position);
    bool CursorAtEnd() const;
    bool IsEmpty() const;
    int GetParagraphCount() const;
    int32_t GetParagraphLength(const TParagraph* par) const;
    int32_t GetParagraphLengthAt(int n) const;
    // Copies paragraph n into buffer (at most size - 2 characters, then a 0); answers the
    // number of characters copied.
    int32_t GetParagraphTextBuf(int n, std::span<char16_t> buffer) const;
    // Copies the visible characters with their attributes; paragraphs are separated by CR,
    // or CR LF when no attribute buffer is given. A buffer with a null data pointer is not
    // given; with neither given the characters are only counted.
    int32_t CopyText(std::span<char16_t> chars, std::span<TAttr> attrs) const;
    int CountWords() const;
    int CountPages() const;
    bool IsLastPage(int page);
    void InvalidatePageCount() { pageCountValid_ = false; }
    int32_t ScreenToLayout(int32_t n) const;
    int32_t LayoutToScreen(int32_t n) const;
    bool SingleDecimalTab(const TParagraph& par, const TLine& line) const;
    // Whether the character at index of line is a TAB that ends at the paragraph's left
    // indent: the first character of the first line of a paragraph with a hanging indent.
    bool IsHangingIndentTab(const TParagraph& par, const TLine& line, int32_t index) const;

    // ---------------------------------------------------------------- lists
    TRtList<TableItem>& TableList() { return tableList_; }
    const TRtList<TableItem>& TableList() const { return tableList_; }
    TRtList<MergeFieldData>& MergeFieldList() { return mergeFieldList_; }
    TRtNumberStyleList& NumberStyles() { return numberStyles_; }
    const std::array<NumberStyleRec, kOutlineLevels>& OutlineStyles() const {
        return outlineStyles_;
    }
    const std::array<int16_t, kOutlineLevels>& OutlineIndents() const { return outlineIndents_; }
    // Replaces the number style of an outline level (1..9).
    void SetOutlineStyle(int level, const NumberStyleRec& style);
    // Bookmark names; a bookmark character's tag is the index of its name here.
    std::vector<std::string>& Bookmarks() { return bookmarks_; }
    const std::vector<std::string>& Bookmarks() const { return bookmarks_; }
    // The page background picture as a bitmap file; empty for none.
    std::string& BackgroundBitmap() { return backgroundBitmap_; }
    const std::string& BackgroundBitmap() const { return backgroundBitmap_; }
    // Paragraph style names in lower case; a paragraph's StyleNr is the index + 1 of its
    // style's name here (0: none).
    std::vector<std::string>& StyleNames() { return styleNames_; }
    const std::vector<std::string>& StyleNames() const { return styleNames_; }
    // The number style that labels par: its outline level's built-in style, or the style
    // its NumberStyle names.
    const NumberStyleRec& GetParNumberStyle(const TParagraph& par);
    int32_t AddTable(std::string_view name, int32_t gap, int32_t leftOffset, int32_t rightOffset);
    void SetTable(int32_t key, std::string_view name, int32_t gap, int32_t leftOffset,
                  int32_t rightOffset);
    FootnoteRec* AddFootnote(char16_t mark, int32_t number, std::string_view name);
    FootnoteRec* FindFootnote(uint16_t key);
    void ClearFootnotes() { footnotes_.clear(); }
    const std::list<FootnoteRec>& Footnotes() const { return footnotes_; }
    // Rows of tables inside table cells; answers the new row's key.
    uint16_t AddNestedRow(std::vector<int32_t> cellRights, std::vector<uint8_t> cellBorders = {});
    const NestedRowRec* FindNestedRow(uint16_t key) const;
    void ClearNestedRows() { nestedRows_.clear(); }
    // Frees the tab-table entries that no body paragraph uses (the header's OnTabTableFull).
    void CompactTabTable();
    void ReportError(int code);

    // ---------------------------------------------------------------- cells and rows
    // The paragraph's cell data, created at the head of its chain when missing.
    TParObjectTable* GetParTable(TParagraph& par);
    // The paragraph's cell data, or null.
    static TParObjectTable* CellDataOf(const TParagraph& par);
    TParObjectTable* CurrentCellData() const { return currentCellData_; }
    TParBandObject* GetParBand(TParagraph& par) const;
    void FreeParObjects(TParagraph& par);
    // Appends a row of cells after p (after p's row when p is a cell); p ends on the last
    // cell. Answers the previous value of the building flag.
    bool AppendTableRow(TParagraph*& p, std::span<TParProps> cells);
    bool Building() const { return building_; }

    // ---------------------------------------------------------------- text objects
    TTextObj* AddTextObject(std::shared_ptr<TRtObjectBase> object);
    TTextObj* FindTextObject(uint16_t id);
    TTextObj* FindTextObjectByName(std::string_view name);
    bool DeleteTextObject(uint16_t id);
    void FreeTextObject(TRtObjectBase* object);
    void FreeAllTextObjects();
    void ResetTextObjectMarks();
    void DeleteUnusedTextObjects();
    void UpdateTextObjectSize(TTextObj& record);
    void PositionTextObject(TTextObj* record, uint8_t mode, int32_t anchor, int32_t x, int32_t y,
                            uint8_t wrap);
    void ShiftObjectAnchors(int32_t parIndex, bool inserted);
    void DeleteParagraphObjects(int32_t parIndex);
    void CheckTextObjects();
    const std::list<TTextObj>& TextObjects() const { return textObjects_; }
    // Calls fn with every text-object record; fn must not add or free records.
    template <typename Fn>
    void ForEachTextObject(Fn fn) {
        for (TTextObj& record : textObjects_) fn(record);
    }

    // ---------------------------------------------------------------- options and events
    TextOptions& Options() { return options_; }
    const TextOptions& Options() const { return options_; }
    TextEvents& Events() { return events_; }
    const TextEvents& Events() const { return events_; }
    SpecialTextLooks& Looks() { return looks_; }
    const SpecialTextLooks& Looks() const { return looks_; }

    // ---------------------------------------------------------------- cursor and selection
    const TextPosition& Cursor() const { return cursor_; }
    // Places the cursor; position must point into the text's chain.
    void SetCursor(const TextPosition& position);
    const TextSelection& Selection() const { return selection_; }
    void SetSelectionEnds(const TextSelection& selection);
    // Whether position names a line of this text's chain and an offset within that line.
    bool PointsIntoChain(const TextPosition& position) const;
    // Whether the paragraph chain holds together: each paragraph and line links back to the
    // one before it, every paragraph has a line, every line keeps its terminator within its
    // buffer, and the cursor and the selection's ends stand in the chain. Asserted at the
    // entry of the edits that relink paragraphs.
    bool ChainIsSound() const;

    // ---------------------------------------------------------------- attributes
    TAttr& CurrentAttr() { return currentAttr_; }
    const TAttr& CurrentAttr() const { return currentAttr_; }
    // Font, size and styles reset by Clear.
    const TAttr& DefaultAttr() const { return defaultAttr_; }
    // Used when text is inserted without an attribute.
    void SetFallbackAttr(const TAttr& attr) { fallbackAttr_ = attr; }

    // ---------------------------------------------------------------- owner state
    // A structural operation is running.
    bool Busy() const { return busy_; }
    void SetBusy(bool busy) { busy_ = busy; }
    // A saved state is being loaded.
    bool Restoring() const { return restoring_; }
    void SetRestoring(bool restoring) { restoring_ = restoring; }
    // The owning editor is being destroyed or loaded.
    void SetOwnerDestroying(bool destroying) { ownerDestroying_ = destroying; }
    void SetOwnerLoading(bool loading) { ownerLoading_ = loading; }
    // Which text is being edited (ooBody, ooHeader, ooFooter).
    uint8_t EditedText() const { return editedText_; }
    // The range SelectEditedText switches to.
    void SetEditedHFRange(uint8_t range) { editedHFRange_ = range; }
    // While suspended, no undo step is recorded.
    void SuspendUndo() { ++undoSuspendCount_; }
    void ResumeUndo() {
        if (undoSuspendCount_ > 0) --undoSuspendCount_;
    }
    void SetCaret(int32_t x, int32_t y) {
        caretX_ = x;
        caretY_ = y;
    }
    int32_t ScrollY() const { return scrollY_; }
    void SetScroll(int32_t x, int32_t y) {
        scrollX_ = x;
        scrollY_ = y;
    }
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    // Lines kept with the text and emptied by Clear.
    std::vector<std::string>& Strings() { return strings_; }
    const std::vector<std::string>& Strings() const { return strings_; }
    // Measures text for the layout layer; not owned.
    void SetFontMetrics(const platform::FontMetrics* metrics) { fontMetrics_ = metrics; }
    const platform::FontMetrics* GetFontMetrics() const { return fontMetrics_; }
    int ScreenPixelsPerInch() const { return screenPpi_; }

  private:
    friend class TRtSpecialTextProperty;

    void InitOutlineLevels();
    void CreateEmptyParagraph(int32_t capacity);
    bool IsRich() const { return header_->Formatted(); }
    TAttr LineEndAttr(const TLine& line) const;
    void FillLine(TLine& line, std::u16string_view text, const TParProps& props,
                  const TTextObj* object);
    // Takes p out of the text's chain, moving positions off it.
    std::unique_ptr<TParagraph> DetachParagraph(TParagraph* p);

  protected:
    // Told of every paragraph taken out of the chain, before it may be freed: whoever keeps
    // its address forgets it.
    virtual void ParagraphDetached(const TParagraph& par) { (void)par; }

  private:
    std::unique_ptr<TLine> DetachLine(TParagraph& par, TLine* line);
    void MovePositionsOffParagraph(const TParagraph* p);
    void MovePositionsOffLine(const TLine* line);
    void DestroyObject(const std::shared_ptr<TRtObjectBase>& object, bool checkOwner);
    void EraseTextObject(std::list<TTextObj>::iterator it);
    uint16_t NextTextObjectId() const;
    // The record made for a description's object (sized to its natural size unless set).
    TTextObj* PlaceDescribedObject(TParProps& props);

    // Editing helpers (rtf_text_editing.cpp).
    bool AttrProtects(const TAttr& attr) const;
    void ForgetObjectChar(const TAttr& attr);
    void EraseChar(TLine& line, int32_t index);
    void TruncateLine(TLine& line, int32_t length);
    void JoinNextLine(TParagraph& par, TLine& line);
    void JoinNextParagraph(TParagraph& par, TLine& line, int32_t offset);
    std::unique_ptr<TLine> MakeTextLine(std::u16string_view text, const TAttr& attr);
    // Positions on par move to target, keeping their lines.
    void RetargetPositions(const TParagraph* par, TParagraph* target);
    // Positions on line from offset `from` on move to target, shifted by delta.
    void MovePositionsInLine(const TLine* line, int32_t from, TParagraph* targetPar,
                             TLine* targetLine, int32_t delta);
    void ClampPositionsInLine(const TLine* line);
    void LinkParagraphChainAfter(TParagraph* after, std::unique_ptr<TParagraph> chain);

    // Undo helpers (rtf_text_undo.cpp).
    int32_t IndexOfParagraph(const TParagraph* par) const;
    int32_t CursorOffsetInParagraph() const;
    void PlaceCursorAt(int32_t parIndex, int32_t offset);
    UndoStep* NewUndoStep(uint8_t kind, uint8_t reportedKind, int32_t parIndex);
    // The undo step of the current group that records the deletion of the paragraph the
    // object is anchored to; null without one.
    UndoStep* StepKeepingObject(uint16_t id);
    // False when the step's state could not be saved.
    bool FillUndoStep(UndoStep& step, TParagraph& par, int32_t parIndex);
    void CopyParagraphToStep(UndoStep& step, TParagraph& par);
    void RestoreParagraphFromStep(TParagraph& target, UndoStep& step, bool withProperties);
    // Puts back the records of the object characters of line that the text lost.
    void RestoreStepObjects(TLine& line, std::vector<TTextObj>& records);
    // Anchors the objects of a paragraph put back by undo that stayed in the text (with the
    // rest of it that joined another paragraph) to it again, at index.
    void ReanchorStayingObjects(const UndoStep& step, int32_t index);
    // The key of the table list entry a restored cell belongs to; present is the key of the
    // table the paragraph is in now, as a cell or beside one of its row (0 when none).
    int32_t TableIdFor(const SavedCell& cell, int32_t present);
    void UndoOneStep();
    void PushRedoState();
    template <typename Chain>
    void TrimSnapshots(Chain& chain);

    // Header and footer helpers (rtf_text_header_footer.cpp).
    void LeaveHeaderFooterEditing();

    std::unique_ptr<TTextHeader> header_;
    std::unique_ptr<TParagraph> firstPar_;
    TRtList<TableItem> tableList_;
    // Counts the table lists built anew (each clearing of the text starts one); the keys an
    // undo gave to tables of an earlier list, by that list and the table's key there.
    uint32_t tableListGeneration_ = 0;
    uint32_t restoredKeysGeneration_ = 0;
    std::map<std::pair<uint32_t, int32_t>, int32_t> restoredTableKeys_;
    // The objects the undo being replayed has put back so far.
    std::vector<uint16_t> undoRestoredObjects_;
    TRtList<MergeFieldData> mergeFieldList_;
    TRtNumberStyleList numberStyles_;
    std::array<NumberStyleRec, kOutlineLevels> outlineStyles_;
    std::array<int16_t, kOutlineLevels> outlineIndents_{};
    std::vector<std::string> bookmarks_;
    std::string backgroundBitmap_;
    std::vector<std::string> styleNames_;
    std::list<FootnoteRec> footnotes_;
    std::vector<NestedRowRec> nestedRows_;
    std::list<TTextObj> textObjects_;
    TMetricsCache metrics_;
    TParObjectTable* currentCellData_ = nullptr;
    int screenPpi_;
    bool attrBuffersMissing_ = false;
    bool building_ = false;
    bool pageCountValid_ = false;
    int lastPageIndex_ = 0;
    bool rangeDeletion_ = false;

    std::deque<UndoStep> undoSteps_;
    std::deque<RedoState> redoStates_;
    int32_t undoGroup_ = 0;
    bool snapshotBlock_ = false;
    bool recordingSnapshot_ = false;
    bool forceSnapshot_ = false;  // record a snapshot even without rtStreamUndoOperation
    int commandDepth_ = 0;        // commands running between BeginCommandUndo and its end
    std::unique_ptr<SnapshotSerializer> serializer_;
    const platform::Clock* clock_;

    std::vector<std::unique_ptr<TRtSpecialTextProperty>> headerFooters_;
    bool locked_ = false;
    // The body while a header or footer text is edited.
    std::unique_ptr<TParagraph> bodyFirst_;
    TParagraph* bodyCursorPar_ = nullptr;
    TLine* bodyCursorLine_ = nullptr;
    int32_t bodyCursorPos_ = 0;

    std::vector<ProgressRange> progress_;

    TextOptions options_;
    TextEvents events_;
    SpecialTextLooks looks_;
    TextPosition cursor_;
    TextSelection selection_;
    TAttr currentAttr_;
    TAttr defaultAttr_;
    TAttr fallbackAttr_;
    bool busy_ = false;
    bool restoring_ = false;
    bool ownerDestroying_ = false;
    bool ownerLoading_ = false;
    uint8_t editedText_ = ooBody;
    uint8_t editedHFRange_ = hfAllPages;
    int undoSuspendCount_ = 0;
    int32_t caretX_ = 0;
    int32_t caretY_ = 0;
    int32_t scrollX_ = 0;
    int32_t scrollY_ = 0;
    std::string fileName_;
    std::vector<std::string> strings_;
    const platform::FontMetrics* fontMetrics_ = nullptr;
};

// The object of the text's first placement named name (ignoring case), or null.
TRtObjectBase* FindObjectByName(TRtRTFText& text, std::string_view name);

}  // namespace lks::richtext
