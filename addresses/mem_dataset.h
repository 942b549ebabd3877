#pragma once

#include "addresses/mem_index.h"
#include "addresses/mem_record.h"
#include "addresses/mem_record_layout.h"
#include "addresses/mem_table_file.h"
#include "dataset/dataset.h"
#include "platform/small_set.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::addresses {

// The field definitions of an in-memory table.
using TMemFieldDefs = dataset::TFieldDefs;

enum class TMemDatasetOption : std::uint8_t {
    ReleaseAutoIndexes,            // after OrderBy, every other index is deleted
    ValidateFieldsOnLoadDataset,   // fields are validated on every write anyway
    EmptyTableOnClose,             // closing frees all records
    AddIndexOnLocate,              // Locate first creates an order index on its key fields
    UseFieldMappingOnLoadDataset,  // no effect
    SetOrderByDescending,          // order indexes made for OrderBy or Locate are descending
};

using TMemDatasetOptions = platform::SmallSet<TMemDatasetOption, std::uint8_t>;

class TMemBlobStream;

// A dataset that keeps every record of a small table in memory as fixed-size byte images, with
// named indexes, key ranges, a filter order built from OnFilterRecord, Locate and Lookup. The
// return addresses, ZIP tables, fax phone books and the envelope print log use it.
//
// Bookmarks identify records, so a bookmark stays good while other records come and go.
class TMemDataSet : public dataset::TDataSet {
  public:
    TMemDataSet();
    ~TMemDataSet() override;

    // Stored, no effect.
    std::string About;

    TMemFieldDefs& FieldsDefinition() { return fieldsDefinition_; }
    const TMemFieldDefs& FieldsDefinition() const { return fieldsDefinition_; }
    // The definitions as field lines ("DESCRIPT;1;50;0"); setting them first clears them.
    std::vector<std::string> FieldsDefinitionItems() const;
    void SetFieldsDefinitionItems(const std::vector<std::string>& items);

    const TMemDatasetOptions& Options() const { return options_; }
    void SetOptions(const TMemDatasetOptions& options) { options_ = options; }

    // ---- Orders -----------------------------------------------------------------------------
    // The selected index's name; empty for the natural (storage) order.
    const std::string& IndexName() const { return indexName_; }
    // Selects an index by name (empty: storage order). "System index: Internal use only" for
    // the range and filter names, "Index does not exist" for a name no index has.
    void SetIndexName(std::string_view value);
    // Field names separated by ";": makes (or reuses) the index "@ORDERBY_" + names with ";"
    // replaced by "_" and selects it; empty returns to storage order.
    const std::string& OrderBy() const { return orderBy_; }
    void SetOrderBy(std::string_view value);
    // Adds a live index ("Duplicate index name '%s'" when taken).
    TMemIndexDef& AddIndex(std::string_view name, std::string_view fields,
                           dataset::IndexOptions options = {});
    void DeleteIndex(std::string_view name);
    // Re-selects IndexName.
    virtual void RefreshIndex();
    const TMemIndexDefs& IndexDefinitions() const { return liveIndexes_; }
    // What the last loaded file or stream declared; copied into the live list on opening
    // when the dataset has no live index yet.
    TMemIndexDefs& SavedIndexDefinitions() { return savedIndexes_; }

    // ---- Ranges and filter ------------------------------------------------------------------
    // Limits the current order to the records whose keys on the selected index lie between
    // the start and end values (given for the leading index fields), then goes to the first.
    void SetRange(const dataset::Variant::Array& startValues,
                  const dataset::Variant::Array& endValues);
    void CancelRange();
    bool HasRange() { return liveIndexes_.RangeIndex() != nullptr; }
    void SetFiltered(bool value) override;
    void SetOnFilterRecord(TFilterRecordEvent handler) override;

    // ---- Searching --------------------------------------------------------------------------
    // Text keys always compare without regard to the case of a-z; LocateOption::PartialKey matches
    // the start of the text.
    bool Locate(std::string_view keyFields, const dataset::Variant& keyValues,
                dataset::LocateOptions options) override;
    dataset::Variant Lookup(std::string_view keyFields, const dataset::Variant& keyValues,
                            std::string_view resultFields) override;

    // ---- Records ----------------------------------------------------------------------------
    // Frees every record (posting or cancelling a pending edit first when open).
    void EmptyTable();
    virtual void ClearRecords();
    // The record image size, and the total of the field slots (what GetRecordSize reports).
    std::size_t RecordSize() const { return layout_.RecordSize; }
    std::size_t GetRecordSize() const { return layout_.DataSize; }
    const TMemRecordLayout& Layout() const { return layout_; }

    bool BookmarkValid(const dataset::TBookmark& bookmark) override;
    int CompareBookmarks(const dataset::TBookmark& a, const dataset::TBookmark& b) override;
    // Copies the current record into `buffer`; false when there is none.
    bool GetCurrentRecord(dataset::RecordBuffer& buffer);

    void Cancel() override;
    std::unique_ptr<dataset::TBlobStream> CreateBlobStream(dataset::TField& field,
                                                           dataset::BlobStreamMode mode) override;
    bool GetFieldData(const dataset::TField& field, std::span<std::uint8_t> out) override;
    void SetFieldData(dataset::TField& field, std::span<const std::uint8_t> value) override;

    // ---- The table file ----------------------------------------------------------------------
    // Posts or cancels a pending edit and replaces the file with the table (atomically);
    // "Cannot create file %s" when it cannot be written.
    void SaveToFile(const std::filesystem::path& fileName);
    // Writes the table at the stream's position. The dataset must be open.
    void SaveToStream(std::ostream& stream);
    // "Cannot open file %s" when the file cannot be read; then as LoadFromStream.
    void LoadFromFile(const std::filesystem::path& fileName);
    // Loads from the stream's position to its end into the closed dataset and opens it with
    // the file's definitions and records. No order is selected afterwards.
    void LoadFromStream(std::istream& stream);
    void LoadFromBytes(std::string_view bytes);
    // Where loading reports " n of total"; none by default.
    void SetLoadProgress(TMemLoadProgress* progress) { loadProgress_ = progress; }

    // ---- Access for the table file ----------------------------------------------------------
    int StoredRecordCount() const { return static_cast<int>(natural_.size()); }
    std::span<const std::uint8_t> StoredImage(int index) const;
    const std::string& StoredBlob(int index, int blobIndex) const;
    // Appends a record image of RecordSize bytes to the storage order and every live index;
    // its BLOB references are cleared and its BLOB values start empty.
    void AppendStoredRecord(std::span<const std::uint8_t> image);
    void SetStoredBlob(int index, int blobIndex, std::string value);
    // Drops the range and filter orders (loading starts with none).
    void DropRangeAndFilter();
    // While a table is being saved no data events reach the controls.
    void SetSavingTable(bool saving) { savingTable_ = saving; }

  protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return cursorOpen_; }
    void InternalInitFieldDefs() override;
    std::unique_ptr<dataset::RecordBuffer> AllocRecordBuffer() override;
    dataset::GetResult GetRecord(dataset::RecordBuffer& buffer, dataset::GetMode mode,
                                 bool doCheck) override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalInitRecord(dataset::RecordBuffer& buffer) override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalAddRecord(dataset::RecordBuffer& buffer, bool append) override;
    void InternalEdit() override;
    void InternalInsert() override;
    void InternalCancel() override;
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
    bool GetCanModify() override { return true; }
    bool FetchRecordAt(int recNo, dataset::RecordBuffer& buffer) override;
    void ClearCalcFields(dataset::RecordBuffer& buffer) override;
    void DataEvent(dataset::DataEventKind event, const dataset::TDataEventInfo& info = {}) override;
    // Copies the saved index definitions into the live list when it is empty.
    void UpdateIndexDefs();

  private:
    friend class TMemIndexDef;
    friend class TMemBlobStream;
    friend class MemTableFile;

    // Loading: the saved index definitions become a copy of `indexes`; every key field of
    // the live indexes must exist ("Field to index not found").
    void ReplaceSavedIndexes(const TMemIndexDefs& indexes);
    void CheckIndexFields() const;

    struct KeyBuffer {
        bool Modified = false;
        std::int32_t Count = 0;
        dataset::RecordBuffer Key;
    };
    static constexpr int kRangeStartKey = 1;
    static constexpr int kRangeEndKey = 2;

    // Orders.
    const TMemRecordList& CurrentOrder() const {
        return selected_ != nullptr ? selected_->Records() : natural_;
    }
    MemRecord* CurrentRecordPtr() const;
    int PositionInCurrentOrder(const MemRecord* record) const;
    void SwitchToIndex(std::string_view value);
    void SelectBaseOrder();
    void ApplyOrderBy();
    void DropRange();
    void DropFilter();
    void DropSystemIndex(std::string_view name);
    void BuildFilterOrder();
    bool FilterAccepts(MemRecord* record);
    void WriteKey(int key, const dataset::Variant::Array& values);
    void ApplyRange();
    // Searching: the record found and its position in the current order (0 when none).
    MemRecord* Search(std::string_view keyFields, const dataset::Variant& keyValues, bool partial,
                      int& position);

    // Records.
    MemRecord* NewRecord();
    void FreeRecord(MemRecord* record);
    void StoreImage(MemRecord& record, const dataset::RecordBuffer& buffer) const;
    void CopyIntoBuffer(const MemRecord& record, int position, dataset::RecordBuffer& buffer) const;
    dataset::RecordBuffer* StateBuffer();
    int ResolveBookmark(std::uint32_t id, int hint) const;
    static std::uint32_t BookmarkId(const dataset::TBookmark& bookmark);
    std::uint64_t LayoutGeneration() const { return layoutGeneration_; }
    bool PartialKey() const { return partialKey_; }

    TMemFieldDefs fieldsDefinition_;
    TMemDatasetOptions options_{TMemDatasetOption::UseFieldMappingOnLoadDataset};
    std::vector<std::unique_ptr<MemRecord>> storage_;
    TMemRecordList natural_;
    TMemIndexDefs liveIndexes_;
    TMemIndexDefs savedIndexes_;
    TMemIndexDef* selected_ = nullptr;
    std::vector<std::string> selectedFields_;  // at most 16
    std::string indexName_;
    std::string orderBy_;
    std::int32_t position_ = 0;
    TMemRecordLayout layout_;
    std::uint64_t layoutGeneration_ = 0;
    std::array<KeyBuffer, 6> keyBuffers_;
    int currentKey_ = 0;
    bool partialKey_ = false;
    std::int32_t autoIncCounter_ = 0;
    bool drewAutoInc_ = false;
    std::vector<bool> blobChanged_;
    bool cursorOpen_ = false;
    bool savingTable_ = false;
    TMemLoadProgress* loadProgress_ = nullptr;
    std::uint32_t nextRecordId_ = 1;
};

}  // namespace lks::addresses
