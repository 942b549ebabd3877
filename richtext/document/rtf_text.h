#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <list>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "richtext/document/attr.h"
#include "richtext/document/character_attr.h"
#include "richtext/document/footnote.h"
#include "richtext/document/metrics_cache.h"
#include "richtext/document/number_styles.h"
#include "richtext/document/par_objects.h"
#include "richtext/document/par_props.h"
#include "richtext/document/paragraph.h"
#include "richtext/document/persistent.h"
#include "richtext/document/rt_list.h"
#include "richtext/document/small_set.h"
#include "richtext/document/text_header.h"
#include "richtext/document/text_object.h"

namespace lks::platform {
class FontMetrics;
}

namespace lks::richtext {

enum class TRtMemoryFormat : uint8_t { fmRichText, fmPlainText };
enum class TRtScreenResMode : uint8_t { rmNormal, rm1440 };

// Edit options the document model reads; the editor layers add their own members.
enum class TRtEditOption : uint8_t {
    rtObjectDeletion,
    rtActivateUndo,
    rtStreamUndoOperation,
    rtActivateRedo,
};
using TRtEditOptions = SmallSet<TRtEditOption, uint32_t>;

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

// The document model: a chain of paragraphs, each a chain of lines whose characters are
// UTF-16 code units (one per character position) with, in the rich memory format, one
// TAttr per character. The text owns its header, keyed lists, footnotes and text objects.
// It has no window: the layout, editing and input/output layers derive from it and fill
// the virtual operations, which do the model's minimum here.
//
// Positions (CursorPar/CursorLine/CursorPos and the two selection ends) point into the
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
    virtual void LocateObject(uint16_t tag, bool select, bool scroll);
    virtual bool GetObjectScreenRect(TRtObjectBase& object);
    virtual bool GetObjectRect(TRtObjectBase& object);
    // Records an undo step before a change; the model itself keeps no undo data.
    virtual void SaveUndo(TParagraph* par, uint8_t internalKind, uint8_t reportedKind);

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

    // ---------------------------------------------------------------- memory format
    void SetMemoryFormat(TRtMemoryFormat format);
    TRtMemoryFormat MemoryFormat() const;
    bool AttrBuffersMissing() const { return attrBuffersMissing_; }
    void SetupMetricsCache(int n);
    void InitPlainMetrics();
    TMetricsCache& MetricsCache() { return metrics_; }
    const TMetricRecord& PlainMetrics() const { return metrics_.Plain(); }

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

    // ---------------------------------------------------------------- lists
    TRtList<TableItem>& TableList() { return tableList_; }
    TRtList<MergeFieldData>& MergeFieldList() { return mergeFieldList_; }
    TRtNumberStyleList& NumberStyles() { return numberStyles_; }
    const std::array<NumberStyleRec, kOutlineLevels>& OutlineStyles() const {
        return outlineStyles_;
    }
    const std::array<int16_t, kOutlineLevels>& OutlineIndents() const { return outlineIndents_; }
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
    // Frees the tab-table entries that no body paragraph uses (the header's OnTabTableFull).
    void CompactTabTable();
    void ReportError(int code);

    // ---------------------------------------------------------------- cells and rows
    // The paragraph's cell data, created at the head of its chain when missing.
    TParObjectTable* GetParTable(TParagraph& par);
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

    // ---------------------------------------------------------------- state
    TParagraph* CursorPar = nullptr;
    TLine* CursorLine = nullptr;
    int32_t CursorPos = 0;
    TTextPosition SelectionA;
    TTextPosition SelectionB;
    bool SelectionAFirst = true;

    TAttr CurrentAttr;
    TAttr DefaultAttr;   // font, size and styles reset by Clear
    TAttr FallbackAttr;  // used when text is inserted without an attribute
    int32_t DefaultLineHeight = kDefaultLineHeight;
    bool Inserting = true;
    bool NoBorderCopy = false;  // one shot: the next inserted paragraph gets no borders
    bool HasLayout = true;
    bool ColorMode256 = false;
    bool KeepFontTable = false;    // Clear keeps the font table
    bool KeepCellWidths = false;   // AppendTableRow does not widen the last cell
    bool UndoForRows = false;      // AppendTableRow records undo steps
    bool Restoring = false;        // a saved state is being loaded
    bool Busy = false;             // a structural operation is running
    bool OwnerDestroying = false;  // the owning editor is being destroyed
    uint8_t EditedText = ooBody;   // which text is being edited
    int32_t UndoLimit = kUndoLimitDefault;
    int32_t MaxLength = 0;
    TRtEditOptions EditOptions{TRtEditOption::rtObjectDeletion};
    uint32_t ViewOptions = 0;  // display options; the editor layers name the bits
    int16_t NumberingIndent = kNumberingIndent;
    int32_t MergeBandLineHeight = kMergeBandLineHeight;
    uint8_t MergeBandFontSize = kMergeBandFontSize;
    std::string TextSaveFormat = "AUTO";
    std::string TextLoadFormat = "AUTO";
    std::string FileName;
    int32_t CaretX = 0;
    int32_t CaretY = 0;
    int32_t ScrollX = 0;
    int32_t ScrollY = 0;
    std::vector<std::string> Strings;
    bool NoPrinter = false;
    // Measures text for the layout layer; not owned.
    const platform::FontMetrics* FontMetrics = nullptr;

    // Layout resolution: while UseLayoutResolution is set, screen pixels convert to layout
    // units at LayoutResolution per inch.
    bool UseLayoutResolution = false;
    int32_t BaseLayoutResolution = 1440;
    int32_t LayoutResolution = 1440;
    TRtScreenResMode ScreenResMode = TRtScreenResMode::rmNormal;
    int ScreenPixelsPerInch() const { return screenPpi_; }

    // The looks of special text.
    TCharacterAttr InsertPointAttr{TOneWrtStyle::afsIsInsertpoint};
    TCharacterAttr HiddenTextAttr{TOneWrtStyle::afsHidden};
    TCharacterAttr AutomaticTextAttr{TOneWrtStyle::afsAutomatic};
    TCharacterAttr HyperlinkTextAttr{TOneWrtStyle::afsHyperLink};
    TCharacterAttr ProtectedTextAttr{TOneWrtStyle::afsProtected};
    TCharacterAttr BookmarkTextAttr{TOneWrtStyle::afsBookmark};
    TCharacterAttr FieldObjectTextAttr{TOneWrtStyle::afsIsObject};

    // ---------------------------------------------------------------- events
    std::function<void(int kind)> OnUNDOKindChanged;
    std::function<void(int code)> OnError;
    // (object, in/out call again)
    std::function<void(TRtObjectBase&, bool&)> OnTextObjectCheckProperties;
    std::function<void(TRtObjectBase&)> OnTextObjectDestroying;

  private:
    void InitOutlineLevels();
    void CreateEmptyParagraph(int32_t capacity);
    bool IsRich() const { return header_->Formatted; }
    TAttr LineEndAttr(const TLine& line) const;
    void FillLine(TLine& line, std::u16string_view text, const TParProps& props,
                  const TTextObj* object);
    // Takes p out of the text's chain, moving positions off it.
    std::unique_ptr<TParagraph> DetachParagraph(TParagraph* p);
    std::unique_ptr<TLine> DetachLine(TParagraph& par, TLine* line);
    void MovePositionsOffParagraph(const TParagraph* p);
    void MovePositionsOffLine(const TLine* line);
    void DestroyObject(const std::shared_ptr<TRtObjectBase>& object, bool checkOwner);
    void EraseTextObject(std::list<TTextObj>::iterator it);
    uint16_t NextTextObjectId() const;

    std::unique_ptr<TTextHeader> header_;
    std::unique_ptr<TParagraph> firstPar_;
    TRtList<TableItem> tableList_;
    TRtList<MergeFieldData> mergeFieldList_;
    TRtNumberStyleList numberStyles_;
    std::array<NumberStyleRec, kOutlineLevels> outlineStyles_;
    std::array<int16_t, kOutlineLevels> outlineIndents_{};
    std::list<FootnoteRec> footnotes_;
    std::list<TTextObj> textObjects_;
    TMetricsCache metrics_;
    TParObjectTable* currentCellData_ = nullptr;
    int screenPpi_;
    bool attrBuffersMissing_ = false;
    bool building_ = false;
    bool pageCountValid_ = false;
    int lastPageIndex_ = 0;
};

// The object of the text's first placement named name (ignoring case), or null.
TRtObjectBase* FindObjectByName(TRtRTFText& text, std::string_view name);

}  // namespace lks::richtext
