#pragma once

// The table component: a dataset on one engine table named by folder and
// file name, in the order of an index chosen by name or by key fields, with
// ranges on that index, an optional master dataset whose current record
// limits the range, and a cached second cursor for indexed searches.

#include "dataset/data_link.h"
#include "dataset/data_source.h"
#include "tabledb/db_dataset.h"
#include "tabledb/restructure_defs.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tabledb {

inline constexpr std::string_view kMissingTableName = "Missing table name.";
inline constexpr std::string_view kInMemoryDatabaseName = "Memory";
inline constexpr std::size_t kMaxTableNameLength = 255;

class TLksTable : public TLksDBDataSet {
  public:
    TLksTable();
    ~TLksTable() override;

    static constexpr std::string_view EngineVersion() { return "2.12"; }

    const std::string& TableName() const { return tableName_; }
    // A name with a folder part sets DatabaseName to the folder (with its trailing "/")
    // unless the table is in memory; the table keeps the file name.
    void SetTableName(std::string_view name);
    // An in-memory table keeps the "Memory" database whatever is written.
    void SetDatabaseName(std::string_view name) override;
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool InMemory() const { return inMemory_; }
    void SetInMemory(bool value);
    // Open, or present in the database's folder.
    bool Exists();

    // The index text is an index name or a ";"-separated field list, by the mode.
    std::string IndexName() const { return fieldsIndex_ ? std::string() : indexText_; }
    void SetIndexName(std::string_view name) { SetIndex(name, false); }
    std::string IndexFieldNames() const { return fieldsIndex_ ? indexText_ : std::string(); }
    void SetIndexFieldNames(std::string_view names) { SetIndex(names, !names.empty()); }
    void UpdateIndexDefs();
    // The names of the table's named indexes.
    std::vector<std::string> GetIndexNames();
    int IndexFieldCount() const { return static_cast<int>(IndexFieldNumbers().size()); }
    dataset::TField& IndexFields(int index) const;

    // Ranges on the current index: the range start and end keys are edited in set-key
    // state (SetRangeStart, SetRangeEnd, then field writes, then ApplyRange).
    void SetRangeStart() { EditKey(KeyIndex::RangeStart); }
    void SetRangeEnd() { EditKey(KeyIndex::RangeEnd); }
    void ApplyRange();
    void SetRange(const std::vector<dataset::Variant>& startValues,
                  const std::vector<dataset::Variant>& endValues);
    void CancelRange();
    // Set-key state keeps (Post) or restores (Cancel) the key being edited.
    void Post() override;
    void Cancel() override;

    // Master/detail: the master's fields named in MasterFields limit the range on the
    // current index to the master's current record.
    dataset::TDataSource* MasterSource() const { return masterLink_.DataSource(); }
    void SetMasterSource(dataset::TDataSource* source);
    const std::string& MasterFields() const { return masterLink_.FieldNames(); }
    void SetMasterFields(std::string_view names) { masterLink_.SetFieldNames(names); }
    dataset::TDataSource* GetDataSource() const override { return MasterSource(); }

    // Creates the table from FieldDefs (or the persistent data fields) and IndexDefs, the
    // primary index moved first; an existing table fails with engine error 13060.
    void CreateTable();

    // Maintenance. AlterTable, DeleteTable, OptimizeTable and RepairTable need the table
    // closed and work on a cursor of their own opened exclusively; EmptyTable, CopyTable,
    // AddIndex, DeleteIndex and the version readers use the table's cursor while it is open.
    // Engine failures raise tablestore::ELksEngineError and leave the table as it was.

    // Restructures the table to RestructureFieldDefs and RestructureIndexDefs; each field
    // takes the values of the existing field its FieldNo names. A lastAutoIncValue of -1
    // keeps the counter; suppressBackups deletes the old files instead of keeping them.
    void AlterTable(std::uint16_t languageId, std::uint16_t sortId, std::uint16_t userMajorVersion,
                    std::uint16_t userMinorVersion, bool encrypted, std::string_view password,
                    std::string_view description, std::uint16_t blobBlockSize,
                    std::int32_t lastAutoIncValue, bool suppressBackups);
    void EmptyTable();
    void DeleteTable();
    // Copies records, BLOBs and index definitions to the new name, which may name a folder.
    void CopyTable(std::string_view newName);
    // Rewrites the table in the order of the index (empty: the primary index).
    void OptimizeTable(std::string_view indexName, bool suppressBackups);
    void RepairTable();
    // Fields are ";"-separated names of field definitions.
    void AddIndex(std::string_view name, std::string_view fields, dataset::IndexOptions options);
    void DeleteIndex(std::string_view name);
    // The format version text of the table's files, such as "2.00".
    std::string GetTableVersion();
    std::uint16_t GetUserMajorVersion();
    std::uint16_t GetUserMinorVersion();

    // Progress of the maintenance operations: the record reached and the percentage done.
    // The operations go on whatever a handler does.
    using TProgressEvent = std::function<void(TLksTable&, int currentRecord, int percentDone)>;
    using TLogEvent = std::function<void(TLksTable&, std::string_view logMessage)>;
    // A value the new structure cannot hold: clearing continueRestructure stops the
    // restructure (the table stays as it was); setting stopAsking answers every later
    // loss the same way.
    using TDataLostEvent = std::function<void(TLksTable&, int cause, std::string_view contextInfo,
                                              bool& continueRestructure, bool& stopAsking)>;
    TProgressEvent OnIndexProgress, OnRepairProgress, OnCopyProgress, OnOptimizeProgress,
        OnRestructureProgress;
    TLogEvent OnRepairLog;
    TDataLostEvent OnDataLost;

    // What a restructure makes of the table; loaded from the table on Update.
    TRestructureFieldDefs& RestructureFieldDefs() { return restructureFields_; }
    TRestructureIndexDefs& RestructureIndexDefs() { return restructureIndexes_; }

    // How many second cursors searches have had made, for the callers that watch reuse.
    int LookupCursorsMade() const { return lookupCursorsMade_; }

  protected:
    CursorHandle CreateHandle() override;
    void DestroyHandle() override;
    void PrepareCursor() override;
    void InternalInitFieldDefs() override;
    bool GetCanModify() override;
    void DoOnNewRecord() override;
    void DataEvent(dataset::DataEventKind event, const dataset::TDataEventInfo& info = {}) override;
    tablestore::TDataCursor* GetLookupCursor(std::string_view keyFields,
                                             bool caseInsensitive) override;
    void DestroyLookupCursor() override;

    // A cursor on the table made as the table's own (not opened).
    std::unique_ptr<tablestore::TDataCursor> MakeCursor(bool exclusive);

  private:
    // Runs the work on the open cursor, or holding the database on a temporary shared one.
    void WithCursor(DBFlag flag, const std::function<void(tablestore::TDataCursor&)>& work);
    // Runs the work holding the database on a temporary exclusive cursor, opened or not;
    // the table must be closed.
    void WithClosedTableCursor(bool open,
                               const std::function<void(tablestore::TDataCursor&)>& work);
    // Runs the work on the open cursor in browse mode, or holding the database (with the
    // flag) on a temporary cursor opened exclusively.
    void WithOpenOrExclusiveCursor(DBFlag flag,
                                   const std::function<void(tablestore::TDataCursor&)>& work);
    // Runs the work on the open cursor, or on a temporary cursor not opened.
    void WithVersionCursor(const std::function<void(tablestore::TDataCursor&)>& work);
    void LoadRestructureFields(TRestructureFieldDefs& defs);
    void LoadRestructureIndexes(TRestructureIndexDefs& defs);
    void SetIndex(std::string_view text, bool fieldsMode);
    std::string GetIndexParams(std::string_view text, bool fieldsMode);
    void SwitchToIndex(std::string_view name);
    void EditKey(KeyIndex index);
    void SetKeyFields(KeyIndex index, const std::vector<dataset::Variant>& values);
    bool SetCursorRange();
    bool ResetCursorRange();
    bool RangeInForce();
    void SetLinkRanges(const std::vector<dataset::TField*>& masterFields);
    void CheckMasterRange();
    void MasterChanged();
    void MasterDisabled();
    // Runs the work with field writes going to the key buffer, the controls not told.
    template <typename Work>
    void InKeyState(KeyIndex index, Work work);

    std::string tableName_;
    std::string indexText_;
    bool fieldsIndex_ = false;
    bool exclusive_ = false;
    bool readOnly_ = false;
    bool inMemory_ = false;
    dataset::TLksMasterDataLink masterLink_;
    std::unique_ptr<tablestore::TDataCursor> lookupCursor_;
    std::string lookupFields_;
    bool lookupCaseInsensitive_ = false;
    bool lookupAsked_ = false;
    int lookupCursorsMade_ = 0;
    TRestructureFieldDefs restructureFields_;
    TRestructureIndexDefs restructureIndexes_;
};

}  // namespace lks::tabledb
