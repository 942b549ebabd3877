/*
 * Presents one engine table as a dataset: it opens the cursor, puts it on the chosen index and
 * limits it to a range. Index and field definitions are read on demand through the open cursor or
 * a temporary one, and stay cached until their Updated flags are cleared. Ranges pass through key
 * buffers: RangeStart and RangeEnd hold what was asked for, CurRangeStart and CurRangeEnd what the
 * cursor has in force, and comparing the pairs decides whether the engine is called. A master link
 * fills the same buffers from the master's fields. Changing the index or range, or closing the
 * table, drops the cached lookup cursor.
 */
#include "tabledb/table.h"

#include "dataset/dataset_error.h"
#include "platform/scope_guard.h"
#include "tabledb/field_types.h"
#include "tabledb/session.h"
#include "tablestore/data_directory.h"
#include "tablestore/file_names.h"

#include <algorithm>

namespace lks::tabledb {
namespace {

using dataset::DataSetState;
using dataset::IndexOption;

}  // namespace

// The restructure lists get loaders, so nothing is read from the table here. These callbacks and
// the master link's capture this, which ties them to the object's address.
TLksTable::TLksTable()
    : masterLink_(*this),
      restructureFields_([this](TRestructureFieldDefs& defs) { LoadRestructureFields(defs); }),
      restructureIndexes_([this](TRestructureIndexDefs& defs) { LoadRestructureIndexes(defs); }) {
    masterLink_.OnMasterChange = [this] { MasterChanged(); };
    masterLink_.OnMasterDisable = [this] { MasterDisabled(); };
}

TLksTable::~TLksTable() {
    try {
        // Closed here rather than left to the base destructor, because by then virtual calls would
        // no longer reach this class's DestroyHandle and the lookup cursor would miss its turn.
        Close();
    } catch (...) {
        // A destructor cannot throw: closing goes as far as it can.
    }
    masterLink_.SetDataSource(nullptr);
}

// ---- Names and modes --------------------------------------------------------------------

void TLksTable::SetTableName(std::string_view name) {
    // Writing the present name is accepted even on an open table; a different one needs the table
    // closed. The comparison uses the whole text, so a name with a folder part goes on to be
    // split.
    if (name == tableName_) return;
    CheckInactive();
    const std::size_t slash = name.rfind(tablestore::kPathSeparator);
    if (slash == std::string_view::npos) {
        tableName_ = std::string(name);
    } else {
        // With "/" as the separator, "data/orders" has its slash at 4: the folder becomes "data/"
        // and the table "orders". An in-memory table drops the folder part.
        if (!inMemory_) StoreDatabaseName(name.substr(0, slash + 1));
        tableName_ = std::string(name.substr(slash + 1));
    }
    // Marks the cached field, index and restructure definitions as out of date, since they
    // described the table of the old name.
    DataEvent(dataset::DataEventKind::PropertyChange, {});
}

void TLksTable::SetDatabaseName(std::string_view name) {
    if (inMemory_) return;
    TLksDBDataSet::SetDatabaseName(name);
}

void TLksTable::SetExclusive(bool value) {
    if (value == exclusive_) return;
    CheckInactive();
    exclusive_ = value;
}

void TLksTable::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    CheckInactive();
    readOnly_ = value;
}

void TLksTable::SetInMemory(bool value) {
    if (value == inMemory_) return;
    CheckInactive();
    // Goes straight to the base setter, past the override here that ignores names for an in-memory
    // table.
    if (value) TLksDBDataSet::SetDatabaseName(kInMemoryDatabaseName);
    inMemory_ = value;
}

bool TLksTable::GetCanModify() {
    return TLksDBDataSet::GetCanModify() && !readOnly_;
}

bool TLksTable::Exists() {
    if (Active()) return true;
    if (tableName_.empty()) return false;
    // Holds the database while its handle is asked, as this table is closed and has no cursor of
    // its own. An open table has already answered true, and an empty name false.
    DBFlagScope hold(*this, DBFlag::ClosedTableWork);
    return Database()->Handle()->TableExists(
        tableName_, inMemory_ ? tablestore::FileKind::Memory : tablestore::FileKind::Disk);
}

// ---- Opening and closing ----------------------------------------------------------------

std::unique_ptr<tablestore::TDataCursor> TLksTable::MakeCursor(bool exclusive) {
    // The cursor is returned unopened, so callers can still choose when to open it. Names beyond
    // 255 characters are cut, and the password handler keeps a pointer to the session, which must
    // outlive the cursor.
    auto cursor = std::make_unique<tablestore::TDataCursor>(*Database()->Handle());
    cursor->SetTableName(std::string_view(tableName_).substr(0, kMaxTableNameLength));
    cursor->SetExclusive(exclusive);
    cursor->SetReadOnly(readOnly_);
    cursor->SetInMemory(inMemory_);
    TLksSession* session = &Database()->Session();
    cursor->SetPasswordHandler([session] { return SessionPasswordHandler(*session); });
    return cursor;
}

CursorHandle TLksTable::CreateHandle() {
    if (tableName_.empty()) dataset::DatabaseError(kMissingTableName);
    // Forces the definitions to be read again, so that a field list is matched against the indexes
    // the table has now. With an index text set, that read uses a temporary shared cursor, gone
    // before the table's own, perhaps exclusive, cursor is opened.
    IndexDefs().Updated = false;
    const std::string indexName = GetIndexParams(indexText_, fieldsIndex_);
    TLksSession& session = Database()->Session();
    session.LockSession();
    // Declared before the cursor so that, if opening or index selection throws, the cursor is
    // destroyed first and the session unlocked after it.
    const platform::Finally unlock([&session] { session.UnlockSession(); });
    std::unique_ptr<tablestore::TDataCursor> cursor = MakeCursor(exclusive_);
    cursor->Open();
    // The cursor's mode after opening is taken back into the property, because GetCanModify
    // decides by readOnly_.
    readOnly_ = cursor->ReadOnly();
    SelectCursorIndex(*cursor, indexName);
    return cursor;
}

void TLksTable::PrepareCursor() {
    // Called for its side effect of refreshing the index definitions; the name it returns is not
    // needed. The master range then goes on before reading starts, without a call to First.
    GetIndexParams(indexText_, fieldsIndex_);
    CheckMasterRange();
}

void TLksTable::DestroyHandle() {
    // The lookup cursor is a clone of the main one, so it goes before its origin.
    DestroyLookupCursor();
    TLksDBDataSet::DestroyHandle();
}

void TLksTable::WithCursor(DBFlag flag, const std::function<void(tablestore::TDataCursor&)>& work) {
    // Declared first so that it is released last: the database stays held until the temporary
    // cursor is destroyed. Calls may nest, as when UpdateIndexDefs needs the field definitions,
    // and the temporary cursors are opened shared so that they can coexist.
    DBFlagScope hold(*this, flag);
    if (tableName_.empty()) dataset::DatabaseError(kMissingTableName);
    if (Handle() != nullptr) {
        work(*Handle());
        return;
    }
    std::unique_ptr<tablestore::TDataCursor> cursor = MakeCursor(false);
    cursor->Open();
    work(*cursor);
}

void TLksTable::InternalInitFieldDefs() {
    WithCursor(DBFlag::FieldDefs, [this](tablestore::TDataCursor& cursor) {
        BuildFieldDefs(cursor, FieldDefs());
        FieldDefs().Updated = true;
    });
}

void TLksTable::DataEvent(dataset::DataEventKind event, const dataset::TDataEventInfo& info) {
    if (event == dataset::DataEventKind::PropertyChange) {
        IndexDefs().Updated = false;
        FieldDefs().Updated = false;
        restructureFields_.SetUpdated(false);
        restructureIndexes_.SetUpdated(false);
    }
    TLksDBDataSet::DataEvent(event, info);
}

// ---- Indexes ----------------------------------------------------------------------------

void TLksTable::SetIndex(std::string_view text, bool fieldsMode) {
    if (Active()) CheckBrowseMode();
    if (text != indexText_ || fieldsMode != fieldsIndex_) {
        if (Active()) {
            // The switch comes before the new text is stored, so a failed lookup or switch leaves
            // the index properties as they were. The master range is built after it, because its
            // values go into the fields of the new index. On a closed table only the text is
            // stored, and CreateHandle resolves it later.
            SwitchToIndex(GetIndexParams(text, fieldsMode));
            CheckMasterRange();
        }
        indexText_ = std::string(text);
        fieldsIndex_ = fieldsMode;
        if (Active()) Resync({});
    }
}

std::string TLksTable::GetIndexParams(std::string_view text, bool fieldsMode) {
    if (text.empty()) return {};
    // Refreshes the definitions in both modes, though only a field list is looked up in them. An
    // index name is returned unchecked; empty text returns before any table access.
    UpdateIndexDefs();
    if (!fieldsMode) return std::string(text);
    return IndexDefs().FindIndexForFields(Name(), text).Name;
}

namespace {

// The slots of the open table's indexes: the primary index (slot 0) only when it has one.
std::vector<int> IndexSlots(const tablestore::TDataCursor& cursor) {
    std::vector<int> slots;
    // The count leaves out slot 0, hence the inclusive end: with a count of 2 the slots are 0, 1,
    // 2, or 1, 2 when there is no primary index.
    for (int slot = cursor.GetNoPrimaryIndex() ? 1 : 0; slot <= cursor.GetIndexCount(); ++slot)
        slots.push_back(slot);
    return slots;
}

dataset::IndexOptions OptionsOf(const tablestore::IndexDescriptor& index, int slot) {
    dataset::IndexOptions options;
    // Being primary follows from the slot alone; the other options come from the descriptor.
    options.Set(IndexOption::Primary, slot == 0);
    options.Set(IndexOption::Unique, index.unique);
    options.Set(IndexOption::Descending, index.descending);
    options.Set(IndexOption::CaseInsensitive, index.caseInsensitive);
    return options;
}

// The ";"-separated names that the index's field numbers give.
std::string KeyFieldNames(const tablestore::IndexDescriptor& index,
                          const std::function<const std::string*(int)>& nameOf) {
    std::string fields;
    for (int i = 0; i < index.ListedFieldCount(); ++i) {
        const std::string* name = nameOf(index.fieldNumbers[static_cast<std::size_t>(i)]);
        // A number without a name is left out along with its separator. Numbers 3 and 1 naming
        // City and Id give "City;Id", in index order rather than field order.
        if (name == nullptr) continue;
        if (!fields.empty()) fields += ';';
        fields += *name;
    }
    return fields;
}

}  // namespace

void TLksTable::UpdateIndexDefs() {
    if (IndexDefs().Updated) return;
    WithCursor(DBFlag::IndexDefs, [this](tablestore::TDataCursor& cursor) {
        // The index stores field numbers only, so the field definitions must be there before names
        // can be given. They are searched by FieldNo, not by position.
        if (!FieldDefs().Updated) InternalInitFieldDefs();
        const auto nameOf = [this](int number) -> const std::string* {
            for (const dataset::TFieldDef& def : FieldDefs()) {
                if (def.FieldNo == number) return &def.Name;
            }
            return nullptr;
        };
        dataset::TIndexDefs& defs = IndexDefs();
        defs.Clear();
        for (const int slot : IndexSlots(cursor)) {
            const tablestore::IndexDescriptor& index =
                cursor.Table().IndexFile().GetIndexDescriptor(slot);
            defs.Add(index.name, KeyFieldNames(index, nameOf), OptionsOf(index, slot));
        }
        // Set last, so that an error during the read leaves the list marked as out of date and the
        // next call reads it again.
        defs.Updated = true;
    });
}

void TLksTable::LoadRestructureFields(TRestructureFieldDefs& defs) {
    WithCursor(DBFlag::FieldDefs, [&defs](tablestore::TDataCursor& cursor) {
        defs.Clear();
        for (int n = 1; n <= cursor.GetFieldCount(); ++n) {
            const tablestore::CursorField& cursorField = cursor.GetFieldDef(n);
            // Hidden fields and those without a dataset type are skipped, while the others keep
            // their engine number n: if field 2 of 3 is hidden, the list holds numbers 1 and 3.
            // AlterTable finds the source of the values by that number.
            if (cursorField.hidden) continue;
            const tablestore::FieldDescriptor& field = cursorField.field;
            const std::optional<DatasetFieldType> type = DatasetTypeOf(field);
            if (!type) continue;
            const bool sized = type->type == dataset::FieldType::String ||
                               type->type == dataset::FieldType::Bytes ||
                               type->type == dataset::FieldType::VarBytes;
            // Size depends on the type: a String of 20 gives 20, a Bcd with scale 4 gives 4, and
            // an Integer gives 0.
            const int size = sized                                   ? field.size
                             : type->type == dataset::FieldType::Bcd ? field.scale
                                                                     : 0;
            TRestructureFieldDef def(field.name, type->type, size, field.required, n);
            def.CharCase = static_cast<std::uint8_t>(field.charCase);
            def.DefaultValue = field.defaultValue;
            def.MinimumValue = field.minValue;
            def.MaximumValue = field.maxValue;
            def.Description = field.description;
            defs.Add(def);
        }
    });
}

void TLksTable::LoadRestructureIndexes(TRestructureIndexDefs& defs) {
    WithCursor(DBFlag::IndexDefs, [this, &defs](tablestore::TDataCursor& cursor) {
        // The field list is brought up to date first, because the index's key names are taken from
        // it.
        restructureFields_.Update();
        const auto nameOf = [this](int number) -> const std::string* {
            if (number < 1 || number > restructureFields_.Count()) return nullptr;
            return &restructureFields_.Items(number - 1).Name;
        };
        defs.Clear();
        for (const int slot : IndexSlots(cursor)) {
            const tablestore::IndexDescriptor& index =
                cursor.Table().IndexFile().GetIndexDescriptor(slot);
            defs.Add({index.name, KeyFieldNames(index, nameOf), OptionsOf(index, slot),
                      index.compression});
        }
    });
}

std::vector<std::string> TLksTable::GetIndexNames() {
    UpdateIndexDefs();
    std::vector<std::string> names;
    for (const dataset::TIndexDef& def : IndexDefs()) {
        // Indexes without a name are left out, so this list can be shorter than IndexDefs.
        if (!def.Name.empty()) names.push_back(def.Name);
    }
    return names;
}

dataset::TField& TLksTable::IndexFields(int index) const {
    // Turns a position in the current index into a field object by matching field numbers. An
    // index field may have no field object in the dataset, which is an error here. Both error
    // calls must throw, as the code after them relies on it.
    const std::vector<int>& numbers = IndexFieldNumbers();
    if (index < 0 || index >= static_cast<int>(numbers.size()))
        dataset::DatabaseError(dataset::msg::kFieldIndexError);
    const int number = numbers[static_cast<std::size_t>(index)];
    for (int i = 0; i < FieldCount(); ++i) {
        if (Fields(i).FieldNo() == number) return Fields(i);
    }
    const std::string name =
        number <= FieldDefs().Count() ? FieldDefs()[number - 1].Name : std::to_string(number);
    dataset::DatabaseErrorFmt(dataset::msg::kIndexFieldMissing, {name});
}

void TLksTable::SwitchToIndex(std::string_view name) {
    // The range belongs to the old index, so it is lifted first. The cursor is then placed on the
    // dataset's current record before the order changes.
    ResetCursorRange();
    UpdateCursorPos();
    SwitchCursorIndex(name);
}

// ---- Ranges -----------------------------------------------------------------------------

template <typename Work>
void TLksTable::InKeyState(KeyIndex index, Work work) {
    // Swaps in the set-key state and the key buffer for the length of the work, then puts both
    // back even if a field write throws. SetKeyFields and SetLinkRanges use it to fill keys
    // without a visible edit.
    const DataSetState saved = SetTempState(DataSetState::SetKey);
    KeyBuffer* savedKey = KeyTarget();
    SetKeyTarget(&Key(index));
    const platform::Finally restore([&] {
        SetKeyTarget(savedKey);
        RestoreState(saved);
    });
    work(Key(index));
}

void TLksTable::EditKey(KeyIndex index) {
    CheckBrowseMode();
    KeyBuffer& key = Key(index);
    // Kept for Cancel. There is one Save buffer for all keys, so only one key can be under edit at
    // a time, which the browse mode check above upholds. The edited key itself starts blank, not
    // with its former values.
    Key(KeyIndex::Save) = key;
    key.modified = false;
    key.fieldCount = 0;
    std::fill(key.record.begin(), key.record.end(), 0);
    Handle()->ClearRecordBuffer(key.record);
    SetKeyTarget(&key);
    SetState(DataSetState::SetKey);
    SetModified(key.modified);
    TLksDBDataSet::DataEvent(dataset::DataEventKind::DataSetChange, {});
}

void TLksTable::Post() {
    if (State() != DataSetState::SetKey) {
        TLksDBDataSet::Post();
        return;
    }
    // Pending edits are brought into the key before Modified is read. A key posted without any
    // field write stays unmodified, and SetCursorRange then passes no bound for that side.
    UpdateRecord();
    KeyTarget()->modified = Modified();
    EndKeyEdit();
}

void TLksTable::Cancel() {
    if (State() != DataSetState::SetKey) {
        TLksDBDataSet::Cancel();
        return;
    }
    *KeyTarget() = Key(KeyIndex::Save);
    EndKeyEdit();
}

void TLksTable::SetKeyFields(KeyIndex index, const std::vector<dataset::Variant>& values) {
    // Values go to the index's fields by position, so more values than index fields raises an
    // error. Two values give a fieldCount of 2; an empty list leaves the key unmodified, meaning
    // no bound on that side.
    if (IndexFieldNumbers().empty()) dataset::DatabaseError(dataset::msg::kNoActiveIndex);
    InKeyState(index, [&](KeyBuffer& key) {
        std::fill(key.record.begin(), key.record.end(), 0);
        Handle()->ClearRecordBuffer(key.record);
        SetModified(false);
        for (std::size_t i = 0; i < values.size(); ++i)
            IndexFields(static_cast<int>(i)).SetAsVariant(values[i]);
        key.fieldCount = static_cast<std::int32_t>(values.size());
        key.modified = Modified();
    });
}

void TLksTable::SetRange(const std::vector<dataset::Variant>& startValues,
                         const std::vector<dataset::Variant>& endValues) {
    CheckBrowseMode();
    // Fills both keys before applying them, so the engine gets one range call. Values {10} and {}
    // set a start key of one field and no end key.
    SetKeyFields(KeyIndex::RangeStart, startValues);
    SetKeyFields(KeyIndex::RangeEnd, endValues);
    ApplyRange();
}

void TLksTable::ApplyRange() {
    CheckBrowseMode();
    // Moves to the first record only when the range really changed; applying the same range again
    // keeps the position.
    if (SetCursorRange()) First();
}

void TLksTable::CancelRange() {
    CheckBrowseMode();
    // The position is settled while the range still holds, so that the resync can stay on the
    // current record. RangeStart and RangeEnd are not cleared, so a later ApplyRange brings the
    // same range back.
    UpdateCursorPos();
    if (ResetCursorRange()) Resync({});
}

namespace {
bool SameKey(const auto& a, const auto& b) {
    // The field count is compared too: equal record bytes with 1 and with 2 fields in use are
    // different bounds.
    return a.modified == b.modified && a.fieldCount == b.fieldCount && a.record == b.record;
}
}  // namespace

bool TLksTable::SetCursorRange() {
    if (SameKey(Key(KeyIndex::RangeStart), Key(KeyIndex::CurRangeStart)) &&
        SameKey(Key(KeyIndex::RangeEnd), Key(KeyIndex::CurRangeEnd)))
        return false;
    const auto source = [](const KeyBuffer& key) -> std::optional<tablestore::KeySource> {
        if (!key.modified) return std::nullopt;
        return tablestore::KeySource{key.record, false, key.fieldCount, 0};
    };
    // The engine call comes before the copies, so if it throws, the CurRange keys still differ
    // from the requested ones and the next attempt is not skipped as unchanged.
    Handle()->SetRange(source(Key(KeyIndex::RangeStart)), source(Key(KeyIndex::RangeEnd)));
    Key(KeyIndex::CurRangeStart) = Key(KeyIndex::RangeStart);
    Key(KeyIndex::CurRangeEnd) = Key(KeyIndex::RangeEnd);
    DestroyLookupCursor();
    ForgetDisplayCursor();
    return true;
}

bool TLksTable::RangeInForce() {
    return Handle() != nullptr &&
           (Key(KeyIndex::CurRangeStart).modified || Key(KeyIndex::CurRangeEnd).modified);
}

bool TLksTable::ResetCursorRange() {
    // Returns false when there was nothing to lift or no cursor is open, which lets CancelRange
    // skip the resync.
    if (!RangeInForce()) return false;
    Handle()->CancelRange();
    for (KeyIndex index : {KeyIndex::CurRangeStart, KeyIndex::CurRangeEnd}) {
        KeyBuffer& key = Key(index);
        key.modified = false;
        key.fieldCount = 0;
        std::fill(key.record.begin(), key.record.end(), 0);
        Handle()->ClearRecordBuffer(key.record);
    }
    DestroyLookupCursor();
    ForgetDisplayCursor();
    return true;
}

// ---- Master/detail ----------------------------------------------------------------------

void TLksTable::SetMasterSource(dataset::TDataSource* source) {
    // A source that leads back to this table would make it its own master. Null is accepted and
    // detaches the link.
    if (source != nullptr && source->IsLinkedTo(this))
        dataset::DatabaseError(dataset::msg::kCircularDataLink);
    masterLink_.SetDataSource(source);
}

void TLksTable::SetLinkRanges(const std::vector<dataset::TField*>& masterFields) {
    InKeyState(KeyIndex::RangeStart, [&](KeyBuffer& key) {
        std::fill(key.record.begin(), key.record.end(), 0);
        Handle()->ClearRecordBuffer(key.record);
        // Set by hand rather than taken from Modified, so the link limits the table whatever
        // values the master holds.
        key.modified = true;
        for (std::size_t i = 0; i < masterFields.size(); ++i)
            IndexFields(static_cast<int>(i)).SetAsVariant(masterFields[i]->AsVariant());
        key.fieldCount = static_cast<std::int32_t>(masterFields.size());
    });
    // Equal bounds select the matching records: a master value of 42 makes both keys 42 with a
    // fieldCount of 1. Master fields pair with index fields by position, not by name.
    Key(KeyIndex::RangeEnd) = Key(KeyIndex::RangeStart);
}

void TLksTable::CheckMasterRange() {
    // Used while opening or switching indexes, where the caller sees to the position;
    // MasterChanged goes through ApplyRange instead, which moves to the first record.
    if (!masterLink_.Active() || masterLink_.Fields().empty()) return;
    SetLinkRanges(masterLink_.Fields());
    SetCursorRange();
}

void TLksTable::MasterChanged() {
    CheckBrowseMode();
    SetLinkRanges(masterLink_.Fields());
    ApplyRange();
}

void TLksTable::MasterDisabled() {
    CancelRange();
}

void TLksTable::DoOnNewRecord() {
    // A new detail record takes the master's values in its link fields, which places it inside the
    // current range. They are written before the base step, so that step already finds them
    // filled.
    if (masterLink_.Active() && !masterLink_.Fields().empty()) {
        const std::vector<dataset::TField*>& masterFields = masterLink_.Fields();
        for (std::size_t i = 0; i < masterFields.size(); ++i)
            IndexFields(static_cast<int>(i)).SetAsVariant(masterFields[i]->AsVariant());
    }
    TLksDBDataSet::DoOnNewRecord();
}

// ---- Lookup cursor ----------------------------------------------------------------------

tablestore::TDataCursor* TLksTable::GetLookupCursor(std::string_view keyFields,
                                                    bool caseInsensitive) {
    // The answer is cached even when it is null, so repeated searches without a fitting index do
    // not look again. lookupAsked_ tells that cached null from a question not yet asked.
    if (lookupAsked_ && keyFields == lookupFields_ && caseInsensitive == lookupCaseInsensitive_)
        return lookupCursor_.get();
    DestroyLookupCursor();
    // No second cursor is offered while a range is in force. Setting or lifting a range drops the
    // cached answer, so this is decided anew each time.
    if (!RangeInForce()) {
        UpdateIndexDefs();
        const dataset::TIndexDef* def = IndexDefs().GetIndexForFields(keyFields, caseInsensitive);
        // The index found must match the requested case handling exactly; otherwise the result is
        // null.
        if (def != nullptr &&
            def->Options.Contains(IndexOption::CaseInsensitive) == caseInsensitive) {
            lookupCursor_ = Handle()->Clone();
            SelectCursorIndex(*lookupCursor_, def->Name);
            ++lookupCursorsMade_;
        }
    }
    // Stored after DestroyLookupCursor, which clears these fields, and also when no cursor was
    // made.
    lookupFields_ = std::string(keyFields);
    lookupCaseInsensitive_ = caseInsensitive;
    lookupAsked_ = true;
    return lookupCursor_.get();
}

void TLksTable::DestroyLookupCursor() {
    lookupCursor_.reset();
    lookupFields_.clear();
    lookupAsked_ = false;
}

}  // namespace lks::tabledb
