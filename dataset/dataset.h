#pragma once

#include "dataset/dataset_blob_stream.h"
#include "dataset/dataset_error.h"
#include "dataset/dataset_index_def.h"
#include "dataset/dataset_record_buffer.h"
#include "dataset/field.h"
#include "dataset/field_def.h"
#include "platform/small_set.h"
#include "platform/text_codec.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::dataset {

class TDataSource;
class TDataLink;

enum class DataSetState : std::uint8_t {
    Inactive,
    Browse,
    Edit,
    Insert,
    SetKey,
    CalcFields,
    Filter,
    NewValue,
    OldValue,
    CurValue,
    Opening,
};

enum class DataEventKind : std::uint8_t {
    FieldChange,
    RecordChange,
    DataSetChange,
    DataSetScroll,
    LayoutChange,
    UpdateRecord,
    UpdateState,
    CheckBrowseMode,
    PropertyChange,
    FieldListChange,
    FocusControl,
};

// What travels with a data event: the field for field changes and focus requests, the number
// of buffer positions the window moved for scroll events.
struct TDataEventInfo {
    TField* Field = nullptr;
    int Distance = 0;
};

enum class GetMode : std::uint8_t { Current, Next, Prior };
enum class GetResult : std::uint8_t { Ok, Bof, Eof, Error };
enum class BookmarkFlag : std::uint8_t { Current, Bof, Eof, Inserted };
enum class DataAction : std::uint8_t { Fail, Abort, Retry };
enum class LocateOption : std::uint8_t { CaseInsensitive, PartialKey };
using LocateOptions = platform::SmallSet<LocateOption, std::uint8_t>;
enum class FilterOption : std::uint8_t { CaseInsensitive, NoPartialCompare };
using FilterOptions = platform::SmallSet<FilterOption, std::uint8_t>;
enum class ResyncMode : std::uint8_t { Exact, Center };
using ResyncModes = platform::SmallSet<ResyncMode, std::uint8_t>;

// A record's bookmark as the subclass encodes it; empty means none.
using TBookmark = std::vector<std::uint8_t>;

// Raised by an error handler's DataAction::Abort: a silent exception that ends the operation.
class EAbort : public std::exception {
  public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// The dataset: a cursor over records with states (browse, edit, insert, set-key, calc-fields,
// filter), a window of record buffers around the current record, bookmarks, fields and data
// events for the data sources and links attached to it.
//
// Subclasses supply record access through the protected hooks below (buffer layout, fetching
// the current, next or prior record, posting, deleting, bookmarks and field data); this class
// runs the state machine and the buffer window on top of them.
class TDataSet {
  public:
    using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
    using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;
    using TDataSetErrorEvent =
        std::function<void(TDataSet&, const EDatabaseError&, DataAction& action)>;

    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // Component name, used in some messages ("%s: Field '%s' not found").
    const std::string& Name() const { return name_; }
    void SetName(std::string_view name) { name_ = std::string(name); }

    // Opening and closing.
    bool Active() const { return state_ != DataSetState::Inactive; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    DataSetState State() const { return state_; }

    // Navigation.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return recordCount_ == 0 && state_ != DataSetState::Insert; }
    void Refresh();
    // -1 when the dataset cannot tell.
    int RecordCount() {
        CheckActive();
        return GetRecordCount();
    }
    // 1-based position of the current record; -1 when the dataset cannot tell.
    int RecNo() { return GetRecNo(); }
    void SetRecNo(int value) { DoSetRecNo(value); }

    // Editing.
    void Edit();
    void Insert();
    void Append();
    virtual void Post();
    virtual void Cancel();
    void Delete();
    // Inserts or appends a whole record from values in field order (null leaves a field null).
    void AppendRecord(const std::vector<Variant>& values) { InsertOrAppendRecord(values, true); }
    void InsertRecord(const std::vector<Variant>& values) { InsertOrAppendRecord(values, false); }
    // Posts a pending edit when something changed, cancels it otherwise; ends key editing.
    void CheckBrowseMode();
    // Asks the attached controls to write their pending edits into the fields.
    void UpdateRecord();
    void ClearFields();
    bool Modified() const { return modified_; }
    bool CanModify() { return GetCanModify(); }

    // Bookmarks.
    bool BookmarkAvailable() const;
    TBookmark GetBookmark();
    void GotoBookmark(const TBookmark& bookmark);
    virtual bool BookmarkValid(const TBookmark& bookmark);
    // 0 equal, -1 when a comes first, 1 when b comes first.
    virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);

    // Fields and definitions.
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }
    TIndexDefs& IndexDefs() { return indexDefs_; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index) const { return *fields_.at(static_cast<std::size_t>(index)); }
    TField* FindField(std::string_view name) const;
    // Raises "%s: Field '%s' not found" (or "Field '%s' not found" for an unnamed dataset).
    TField& FieldByName(std::string_view name) const;
    // The fields of a ";"-separated list, raising for a missing one.
    std::vector<TField*> GetFieldList(std::string_view names) const;
    std::vector<std::string> GetFieldNames() const;
    // Adds a persistent field before opening (for example a calculated field). Data fields
    // added this way replace the default fields made from the definitions.
    TField& AddField(std::string_view name, FieldType type, int size = 0,
                     FieldOrigin kind = FieldOrigin::Data);
    // Values of several fields at once: one value, or an array for a ";"-separated list.
    Variant FieldValues(std::string_view names) const;
    bool DefaultFields() const { return defaultFields_; }
    bool AutoCalcFields = true;

    // Searching. The base walks the records and compares field values; subclasses with
    // indexes override.
    virtual bool Locate(std::string_view keyFields, const Variant& keyValues,
                        LocateOptions options);
    virtual Variant Lookup(std::string_view keyFields, const Variant& keyValues,
                           std::string_view resultFields);

    // Record searches through the filters: FindFirst and FindLast start over, FindNext and
    // FindPrior go on from the current record. Found tells whether the last one succeeded.
    bool FindFirst() { return FindRecord(true, true); }
    bool FindNext() { return FindRecord(false, true); }
    bool FindLast() { return FindRecord(true, false); }
    bool FindPrior() { return FindRecord(false, false); }
    bool Found() const { return found_; }
    // The base finds nothing; datasets that filter override it.
    virtual bool FindRecord(bool restart, bool goForward);

    // Filtering; how records are filtered is the subclass's.
    bool Filtered() const { return filtered_; }
    virtual void SetFiltered(bool value);
    const TFilterRecordEvent& OnFilterRecord() const { return onFilterRecord_; }
    virtual void SetOnFilterRecord(TFilterRecordEvent handler);
    const std::string& Filter() const { return filterText_; }
    virtual void SetFilter(std::string_view text);
    dataset::FilterOptions FilterOptions() const { return filterOptions_; }
    virtual void SetFilterOptions(dataset::FilterOptions options);

    // Controls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ != 0; }

    // BLOB access for the field's record in the current state's buffer.
    virtual std::unique_ptr<TBlobStream> CreateBlobStream(TField& field, BlobStreamMode mode);

    // Field values in native buffer form, from the buffer the state selects (browse: the active
    // record; edit and insert: the record being edited; set-key: the key being edited;
    // calc-fields: the record being calculated; filter: the record being tested). GetFieldData
    // answers whether the value is present; `out` may be empty to ask only that.
    virtual bool GetFieldData(const TField& field, std::span<std::uint8_t> out) = 0;
    // Stores a value (empty span = null); raises "Dataset not in edit or insert mode" outside
    // the writing states. Implementations run field.Validate first and send
    // DataEventKind::FieldChange after.
    virtual void SetFieldData(TField& field, std::span<const std::uint8_t> value) = 0;

    // How field texts are shown and read, and the character set of stored text.
    const TFormatSettings& FormatSettings() const { return formatSettings_; }
    void SetFormatSettings(const TFormatSettings& settings) { formatSettings_ = settings; }
    const platform::TextCodec& Codec() const { return codec_; }
    void SetCodePage(int codePage) { codec_ = platform::TextCodec(codePage); }

    // Reads the record at position recNo (1-based in the current order) into a scratch buffer
    // without moving the dataset, so that grids can show any row, also while the current record
    // is being edited. While a DisplayScope lives, fields show that record; nothing may change
    // the dataset meanwhile. Ok() is false when the position holds no record or the dataset
    // cannot read by position.
    class DisplayScope {
      public:
        DisplayScope(TDataSet& dataSet, int recNo);
        ~DisplayScope();
        DisplayScope(const DisplayScope&) = delete;
        DisplayScope& operator=(const DisplayScope&) = delete;
        bool Ok() const { return ok_; }

      private:
        TDataSet& dataSet_;
        DataSetState saved_ = DataSetState::Inactive;
        bool ok_ = false;
    };

    // Events.
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;

    // Data sources attached to this dataset (maintained by TDataSource).
    const std::vector<TDataSource*>& DataSources() const { return dataSources_; }
    // The data source this dataset follows as a detail, if any.
    virtual TDataSource* GetDataSource() const { return nullptr; }

  protected:
    // ---- Hooks for record access ----------------------------------------------------------
    virtual void InternalOpen() = 0;  // open the cursor; build definitions and fields
    virtual void InternalClose() = 0;
    virtual bool IsCursorOpen() const = 0;
    virtual void InternalInitFieldDefs() {}
    // A new empty buffer of the subclass's layout.
    virtual std::unique_ptr<RecordBuffer> AllocRecordBuffer() = 0;
    // Fetches the current, next or prior record into the buffer and moves the cursor there;
    // fills the buffer's bookmark and flag. With `doCheck` failures raise, else give
    // GetResult::Error.
    virtual GetResult GetRecord(RecordBuffer& buffer, GetMode mode, bool doCheck) = 0;
    virtual void InternalFirst() = 0;                           // cursor before the first record
    virtual void InternalLast() = 0;                            // cursor after the last record
    virtual void InternalInitRecord(RecordBuffer& buffer) = 0;  // empty new record
    virtual void InternalPost() = 0;    // store the active buffer (edit or insert)
    virtual void InternalDelete() = 0;  // delete the record under the cursor
    virtual void InternalAddRecord(RecordBuffer& buffer, bool append) = 0;
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    virtual void InternalCancel() {}
    virtual void InternalRefresh() {}
    virtual void InternalHandleException();
    // Opening and closing around InternalOpen/InternalClose; overrides call the base.
    virtual void OpenCursor();
    virtual void CloseCursor();
    // A new record: InternalInitRecord, calculated area cleared, flag BookmarkFlag::Inserted.
    virtual void InitRecord(RecordBuffer& buffer);
    // Runs OnNewRecord; overrides may fill the new record first.
    virtual void DoOnNewRecord();
    // Whether a field is a key field of the current order.
    virtual bool GetIsIndexField(const TField& /*field*/) const { return false; }
    // Bookmarks kept inside buffers.
    virtual TBookmark GetBookmarkData(const RecordBuffer& buffer) const = 0;
    virtual void SetBookmarkData(RecordBuffer& buffer, const TBookmark& bookmark) = 0;
    virtual BookmarkFlag GetBookmarkFlag(const RecordBuffer& buffer) const = 0;
    virtual void SetBookmarkFlag(RecordBuffer& buffer, BookmarkFlag flag) = 0;
    virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
    virtual void InternalSetToRecord(RecordBuffer& buffer) = 0;
    // Counts and positions; -1 when unknown.
    virtual int GetRecordCount() { return -1; }
    virtual int GetRecNo() { return -1; }
    virtual void DoSetRecNo(int /*value*/) {}
    virtual bool GetCanModify() { return true; }
    // Reads the record at a position without moving the cursor (see DisplayScope).
    virtual bool FetchRecordAt(int /*recNo*/, RecordBuffer& /*buffer*/) { return false; }
    // Zero-fills the calculated-fields area of a buffer.
    virtual void ClearCalcFields(RecordBuffer& /*buffer*/) {}
    // Every event goes through here; subclasses may hold events back.
    virtual void DataEvent(DataEventKind event, const TDataEventInfo& info = {});

    // ---- Services for subclasses ------------------------------------------------------------
    void CheckActive() const;
    void CheckInactive() const;
    void SetState(DataSetState value);
    // Enters a state for internal work without telling the controls; RestoreState leaves it.
    DataSetState SetTempState(DataSetState value);
    void RestoreState(DataSetState value);
    void SetModified(bool value) { modified_ = value; }
    // Re-reads the buffer window around the cursor; ResyncMode::Exact raises "Record not found"
    // when the cursor's record is gone, ResyncMode::Center centres the record in the window.
    void Resync(ResyncModes mode);
    void CursorPosChanged() { currentRecord_ = -1; }
    void UpdateCursorPos();
    void ClearBuffers();
    // New buffers of the subclass's (changed) layout, the window emptied; Resync refills it.
    void RecreateBuffers();
    void SetFound(bool value) { found_ = value; }
    RecordBuffer& ActiveBuffer();
    RecordBuffer& TempBuffer() { return *tempBuffer_; }
    RecordBuffer* CalcBuffer() const { return calcBuffer_; }
    RecordBuffer* FilterBuffer() const { return filterBuffer_; }
    void SetFilterBuffer(RecordBuffer* buffer) { filterBuffer_ = buffer; }
    int BufferCount() const { return bufferCount_; }
    int ActiveRecordIndex() const { return activeRecord_; }
    int BufferedRecordCount() const { return recordCount_; }
    // Creates fields from the definitions when the dataset has none; binds fields to
    // definitions and lays out the calculated fields.
    void CreateFields();
    void BindFields(bool binding);
    void DestroyDefaultFields();
    std::size_t CalcFieldsSize() const { return calcFieldsSize_; }
    // Fills the calculated fields of a buffer (OnCalcFields) in the calc-fields state.
    void GetCalcFields(RecordBuffer& buffer);
    // Reads or writes a calculated field inside a calculated-fields area.
    static bool ReadCalcField(std::span<const std::uint8_t> area, const TField& field,
                              std::span<std::uint8_t> out);
    static void WriteCalcField(std::span<std::uint8_t> area, const TField& field,
                               std::span<const std::uint8_t> value);
    // Runs an operation with the dataset's error event: retry, abort or fail.
    void CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& onError);
    void DoBeforeScroll();
    void DoAfterScroll();
    // Assigns key values to fields: one value to one field, else element i to field i.
    static void AssignKeyValues(const std::vector<TField*>& fields, const Variant& values);
    bool IsDisplaying() const { return displaying_; }

  private:
    friend class TDataSource;
    friend class TDataLink;
    friend class TField;
    friend class DisplayScope;

    void SetBufferCount(int value);
    void UpdateBufferCount();
    void MoveBuffer(int curIndex, int newIndex);
    void ActivateBuffers();
    bool GetNextRecord();
    bool GetPriorRecord();
    int GetNextRecords();
    int GetPriorRecords();
    void SetCurrentRecord(int index);
    void BeginInsertAppend();
    void EndInsertAppend();
    void InsertOrAppendRecord(const std::vector<Variant>& values, bool append);
    void FreeFieldBuffers() {}
    void CheckCanModify();
    void UpdateCalcFields();
    bool RecordMatches(const std::vector<TField*>& fields, const Variant& keyValues,
                       LocateOptions options);
    bool ScanForRecord(std::string_view keyFields, const Variant& keyValues, LocateOptions options);
    static void Notify(const TDataSetNotifyEvent& event, TDataSet& self) {
        if (event) event(self);
    }

    std::string name_;
    DataSetState state_ = DataSetState::Inactive;
    bool modified_ = false;
    bool bof_ = true;
    bool eof_ = true;
    std::vector<std::unique_ptr<RecordBuffer>> buffers_;  // bufferCount_ + 1, last is spare
    int bufferCount_ = 0;
    int recordCount_ = 0;
    int activeRecord_ = 0;
    int currentRecord_ = -1;
    std::unique_ptr<RecordBuffer> tempBuffer_;
    std::unique_ptr<RecordBuffer> displayBuffer_;
    bool displaying_ = false;
    RecordBuffer* calcBuffer_ = nullptr;
    RecordBuffer* filterBuffer_ = nullptr;
    int disableCount_ = 0;
    std::vector<bool> tempModified_;
    DataSetState disableState_ = DataSetState::Inactive;
    DataEventKind enableEvent_ = DataEventKind::DataSetChange;
    TFieldDefs fieldDefs_;
    TIndexDefs indexDefs_;
    std::vector<std::unique_ptr<TField>> fields_;
    bool defaultFields_ = false;
    std::size_t calcFieldsSize_ = 0;
    bool filtered_ = false;
    TFilterRecordEvent onFilterRecord_;
    std::string filterText_;
    dataset::FilterOptions filterOptions_;
    bool found_ = false;
    std::vector<TDataSource*> dataSources_;
    TFormatSettings formatSettings_;
    platform::TextCodec codec_;
};

}  // namespace lks::dataset
