#pragma once

// The dataset over one engine cursor: record buffers laid out around the
// engine's record image, engine keys as bookmarks, field values read and
// written through the cursor, edits under the engine's record lock, filters,
// searches and BLOB streams.
//
// Record buffer layout (RecordBuffer::Data):
//   OFFSET                      | SIZE          | MEANING
//   0                           | record size   | the engine's record image
//   record size                 | calc size     | calculated fields (has-value byte + data each)
//   record size + calc size     | 4             | sequence number (int32, -1 for a new record)
//   + 4                         | 1             | bookmark flag (0 current, 1 bof, 2 eof, 3 new)
//   + 5                         | key size      | the record's key in the current order

#include "dataset/dataset.h"
#include "tabledb/cursor_filters.h"
#include "tablestore/data_cursor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tabledb {

class TLksBlobStream;

// Puts the cursor in the order of the named index; the empty name is the primary order, or
// natural order on a table without a primary index.
void SelectCursorIndex(tablestore::TDataCursor& cursor, std::string_view name);

inline constexpr std::string_view kErrorCreatingHandle = "Error creating table handle.";

// A dataset's cursor: one it owns, or one another object keeps (a query's result).
class CursorRelease {
  public:
    CursorRelease() = default;
    CursorRelease(std::default_delete<tablestore::TDataCursor>) {}
    static CursorRelease Kept() {
        CursorRelease release;
        release.owned_ = false;
        return release;
    }
    bool Owned() const { return owned_; }
    void operator()(tablestore::TDataCursor* cursor) const {
        if (owned_) std::default_delete<tablestore::TDataCursor>()(cursor);
    }

  private:
    bool owned_ = true;
};
using CursorHandle = std::unique_ptr<tablestore::TDataCursor, CursorRelease>;

class TLksDataSet : public dataset::TDataSet {
  public:
    TLksDataSet();
    ~TLksDataSet() override;

    // The open cursor; nullptr while closed.
    tablestore::TDataCursor* Handle() const { return cursor_.get(); }

    bool AutoDisplayLabels() const { return autoDisplayLabels_; }
    void SetAutoDisplayLabels(bool value);
    bool CopyOnAppend = false;

    // Writes the buffered changes of an exclusive table and has the system flush the files.
    void FlushBuffers();
    // Copies the active record (no lock) into the buffer; false when there is none.
    bool GetCurrentRecord(std::span<std::uint8_t> buffer);
    bool IsSequenced() const { return !Filtered(); }
    // Text passes unchanged in both directions.
    static std::string Translate(std::string_view text) { return std::string(text); }

    bool GetFieldData(const dataset::TField& field, std::span<std::uint8_t> out) override;
    void SetFieldData(dataset::TField& field, std::span<const std::uint8_t> value) override;
    bool BookmarkValid(const dataset::TBookmark& bookmark) override;
    int CompareBookmarks(const dataset::TBookmark& a, const dataset::TBookmark& b) override;
    std::unique_ptr<dataset::TBlobStream> CreateBlobStream(dataset::TField& field,
                                                           dataset::BlobStreamMode mode) override;

    // Filters and searches.
    void SetFiltered(bool value) override;
    void SetFilter(std::string_view text) override;
    void SetFilterOptions(dataset::FilterOptions options) override;
    void SetOnFilterRecord(TFilterRecordEvent handler) override;
    bool FindRecord(bool restart, bool goForward) override;
    bool Locate(std::string_view keyFields, const dataset::Variant& keyValues,
                dataset::LocateOptions options) override;
    dataset::Variant Lookup(std::string_view keyFields, const dataset::Variant& keyValues,
                            std::string_view resultFields) override;

    // The state's record image, for the BLOB stream; nullptr when the state has none.
    std::uint8_t* StateRecord();
    // BLOB fields changed in the record being edited (left open until post or cancel).
    bool BlobModified(int fieldNumber) const { return modifiedBlobs_.contains(fieldNumber); }
    void SetBlobModified(int fieldNumber) { modifiedBlobs_.insert(fieldNumber); }
    void NotifyFieldChanged(dataset::TField& field);

  protected:
    // A new open cursor; nullptr here.
    virtual CursorHandle CreateHandle() { return nullptr; }
    // Closes and frees the cursor the dataset owns.
    virtual void DestroyHandle();
    virtual void DestroyLookupCursor() {}
    // A cursor on an index that serves the key fields; nullptr here.
    virtual tablestore::TDataCursor* GetLookupCursor(std::string_view /*keyFields*/,
                                                     bool /*caseInsensitive*/) {
        return nullptr;
    }
    // Called once the cursor is open.
    virtual void PrepareCursor() {}

    void OpenCursor() override;
    void CloseCursor() override;
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return cursor_ != nullptr; }
    void InternalInitFieldDefs() override;
    std::unique_ptr<dataset::RecordBuffer> AllocRecordBuffer() override;
    dataset::GetResult GetRecord(dataset::RecordBuffer& buffer, dataset::GetMode mode,
                                 bool doCheck) override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalInitRecord(dataset::RecordBuffer& buffer) override;
    void InitRecord(dataset::RecordBuffer& buffer) override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalAddRecord(dataset::RecordBuffer& buffer, bool append) override;
    void InternalEdit() override;
    void InternalInsert() override;
    void InternalCancel() override;
    void InternalRefresh() override;
    void DoOnNewRecord() override;
    bool GetIsIndexField(const dataset::TField& field) const override;
    dataset::TBookmark GetBookmarkData(const dataset::RecordBuffer& buffer) const override;
    void SetBookmarkData(dataset::RecordBuffer& buffer,
                         const dataset::TBookmark& bookmark) override;
    dataset::BookmarkFlag GetBookmarkFlag(const dataset::RecordBuffer& buffer) const override;
    void SetBookmarkFlag(dataset::RecordBuffer& buffer, dataset::BookmarkFlag flag) override;
    void InternalGotoBookmark(const dataset::TBookmark& bookmark) override;
    void InternalSetToRecord(dataset::RecordBuffer& buffer) override;
    int GetRecordCount() override;
    int GetRecNo() override;
    void DoSetRecNo(int value) override;
    bool GetCanModify() override { return canModify_; }
    bool FetchRecordAt(int recNo, dataset::RecordBuffer& buffer) override;
    void ClearCalcFields(dataset::RecordBuffer& buffer) override;

    // The six key buffers: a modified flag, a field count and a record image each.
    enum class KeyIndex : std::uint8_t {
        Lookup,
        RangeStart,
        RangeEnd,
        CurRangeStart,
        CurRangeEnd,
        Save
    };
    struct KeyBuffer {
        bool modified = false;
        std::int32_t fieldCount = 0;
        std::vector<std::uint8_t> record;
    };
    KeyBuffer& Key(KeyIndex index) { return keyBuffers_.at(static_cast<std::size_t>(index)); }
    // Set-key state on one key buffer: field writes go to its record image.
    void BeginKeyEdit(KeyIndex index);
    void EndKeyEdit();

    // Reads the current index's fields, case flag and key size from the cursor.
    void ReadIndexDescription();
    // Field numbers of the current index's key fields; empty in natural order.
    const std::vector<int>& IndexFieldNumbers() const { return indexFields_; }
    // The key buffer that field writes go to in set-key state.
    void SetKeyTarget(KeyBuffer* key) { currentKey_ = key; }
    KeyBuffer* KeyTarget() const { return currentKey_; }
    // Switches the cursor to the named index and lays the buffers out for its key; a
    // failure closes the dataset and passes on.
    void SwitchCursorIndex(std::string_view name);
    CursorFilters& Filters() { return *filters_; }
    // Drops the copy of the cursor that reads by position: a change of the order, the range
    // or the filters gives the rows other places.
    void ForgetDisplayCursor() {
        displayCursor_.reset();
        displayRow_ = 0;
    }

  private:
    std::span<std::uint8_t> Image(dataset::RecordBuffer& buffer) const;
    std::span<const std::uint8_t> Image(const dataset::RecordBuffer& buffer) const;
    std::size_t InfoAt() const { return recordSize_ + CalcFieldsSize(); }
    std::size_t BookmarkAt() const { return InfoAt() + 5; }
    void SetSequence(dataset::RecordBuffer& buffer, std::int32_t n) const;
    std::int32_t Sequence(const dataset::RecordBuffer& buffer) const;
    // The buffer field access works on in the current state.
    std::uint8_t* FieldRecord();
    dataset::RecordBuffer* StateBuffer();
    int ReadRecord(std::span<std::uint8_t> image, dataset::GetMode mode);
    // Whether record numbers must be counted over the shown records: the engine numbers
    // index entries, hidden ones included.
    bool PositionsByWalking() const;
    // The copy of the cursor that reads by position, with the current filters.
    tablestore::TDataCursor& PositionCursor();
    // Puts the position cursor on the record at a place among the shown records.
    bool StepToPosition(int recNo);
    // The place among the shown records of the record of that key, counted back to the
    // first or to the place the position cursor stands on, which it is left on; -1 when
    // the record is gone.
    int CountShownPlace(const dataset::TBookmark& key);
    void ApplyDisplayLabels();
    void ApplyDefaults(std::span<std::uint8_t> image);
    void CopyCurrentRecordInto(std::span<std::uint8_t> image);

    // Runs the work in filter state with the buffer as the filter buffer.
    void InFilterState(dataset::RecordBuffer& buffer, const std::function<void()>& work);
    // Filters and searches (dataset_search.cpp).
    void MakeFilters();
    FilterId MakeTextFilter(std::string_view text, dataset::FilterOptions options);
    FilterId MakeRecordFilter();
    void ReplaceFilter(FilterId& slot, FilterId replacement);
    bool RecordFilterCallback(std::span<const std::uint8_t> record);
    bool LocateRecord(std::string_view keyFields, const dataset::Variant& keyValues,
                      dataset::LocateOptions options, bool syncCursor);
    bool IndexServes(const std::vector<dataset::TField*>& fields, bool caseInsensitive) const;
    std::vector<SearchTerm> SearchTerms(const std::vector<dataset::TField*>& fields,
                                        const dataset::Variant& keyValues,
                                        dataset::LocateOptions options);

    CursorHandle cursor_;
    std::unique_ptr<tablestore::TDataCursor> displayCursor_;
    std::uint64_t displayGeneration_ = 0;
    int displayRow_ = 0;  // where the position cursor stands; 0 unknown
    std::unique_ptr<CursorFilters> filters_;
    FilterId textFilter_ = 0;
    FilterId recordFilter_ = 0;
    std::vector<int> indexFields_;
    bool indexCaseInsensitive_ = false;
    bool canModify_ = false;
    int indexKeySize_ = 0;
    std::vector<std::uint8_t> oldRecord_;
    std::vector<KeyBuffer> keyBuffers_;
    KeyBuffer* currentKey_ = nullptr;
    std::size_t recordSize_ = 0;
    std::size_t keySize_ = 0;
    bool autoDisplayLabels_ = false;
    std::set<int> modifiedBlobs_;
    std::unique_ptr<dataset::RecordBuffer> filterRecord_;
};

}  // namespace lks::tabledb
