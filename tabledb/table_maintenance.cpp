/*
 * Creates, restructures, empties, deletes, copies, optimizes and repairs a table, adds and drops
 * its indexes and reads its version values. The helpers at the top turn dataset or restructure
 * definitions into engine descriptors, and most operations pass their work as a callback to a
 * function that picks the cursor. WithClosedTableCursor demands an inactive table, while
 * WithOpenOrExclusiveCursor and WithVersionCursor use the open table's own cursor if there is one
 * and otherwise a temporary one. AlterTable, AddIndex and DeleteIndex finish by clearing Updated
 * flags, because the definitions held in memory may no longer match the table.
 */
#include "dataset/dataset_error.h"
#include "platform/scope_guard.h"
#include "tabledb/field_types.h"
#include "tabledb/table.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_file.h"
#include "tablestore/table_definition.h"

#include <algorithm>

namespace lks::tabledb {
namespace {

using dataset::FieldType;
using dataset::IndexOption;

constexpr std::size_t kMaxDescriptionLength = 50;
constexpr std::size_t kMaxValueTextLength = 50;

tablestore::FieldDescriptor FieldDescriptorOf(const dataset::TFieldDef& def, int number) {
    const std::optional<EngineFieldType> engine = EngineTypeOf(def.DataType);
    // Must not return for an unsupported type, since engine is dereferenced from here on.
    if (!engine) dataset::DatabaseErrorFmt(dataset::msg::kUnsupportedFieldType, {def.Name});
    tablestore::FieldDescriptor field;
    field.number = number;
    field.name = def.Name.substr(0, tablestore::kMaxFieldNameLength);
    field.type = engine->type;
    field.subtype = static_cast<tablestore::FieldSubtype>(engine->subtype);
    // Only these three types take their length from the definition; for others field.size keeps
    // the descriptor's default, and Bcd uses Size as its scale.
    if (def.DataType == FieldType::String || def.DataType == FieldType::Bytes ||
        def.DataType == FieldType::VarBytes)
        field.size = def.Size;
    if (def.DataType == FieldType::Bcd) field.scale = def.Size;
    field.required = def.Required;
    return field;
}

// Goes through a plain TFieldDef so that the type check and the size and scale rules are the same
// for a create and a restructure, then adds what only a restructure definition carries.
// Descriptions and value texts over 50 characters are cut, not refused. The caller passes a number
// from RestructureNumberOf, which need not follow the field's position.
tablestore::FieldDescriptor FieldDescriptorOf(const TRestructureFieldDef& def, int number) {
    dataset::TFieldDef plain;
    plain.Name = def.Name;
    plain.DataType = def.DataType;
    plain.Size = def.Size;
    plain.Required = def.Required;
    tablestore::FieldDescriptor field = FieldDescriptorOf(plain, number);
    field.description = def.Description.substr(0, kMaxDescriptionLength);
    field.charCase = static_cast<tablestore::CharCase>(def.CharCase);
    field.defaultValue = def.DefaultValue.substr(0, kMaxValueTextLength);
    field.minValue = def.MinimumValue.substr(0, kMaxValueTextLength);
    field.maxValue = def.MaximumValue.substr(0, kMaxValueTextLength);
    return field;
}

// An index over ";"-separated field names, each looked up by the position function
// (0-based, -1 when absent).
template <typename PositionOf>
tablestore::IndexDescriptor IndexDescriptorOf(std::string_view indexName, std::string_view fields,
                                              dataset::IndexOptions options,
                                              PositionOf positionOf) {
    tablestore::IndexDescriptor index;
    index.name = std::string(indexName.substr(0, tablestore::kMaxIndexNameLength));
    index.descending = options.Contains(IndexOption::Descending);
    // The Descending option holds for the whole index, so every entry gets the same direction.
    index.fieldDescending.fill(index.descending ? 1 : 0);
    index.caseInsensitive = options.Contains(IndexOption::CaseInsensitive);
    index.unique = options.Contains(IndexOption::Unique);
    // Stands for indexes made by CreateTable and AddIndex; the restructure overload below replaces
    // it with the definition's own Compression.
    index.compression = tablestore::kOwnIndexCompression;
    std::size_t count = 0;
    std::string_view names = fields;
    // The bound on count keeps the writes inside fieldNumbers; names past its capacity are not
    // looked at.
    while (!names.empty() && count < index.fieldNumbers.size()) {
        const std::size_t semicolon = names.find(';');
        const std::string_view name = names.substr(0, semicolon);
        // Step past this name before testing it, or the continue below would meet the same empty
        // name forever. For "A;;B" the rest goes from ";B" to "B" to empty, and two fields are
        // stored.
        names =
            semicolon == std::string_view::npos ? std::string_view() : names.substr(semicolon + 1);
        if (name.empty()) continue;
        const int position = positionOf(name);
        if (position < 0) dataset::DatabaseErrorFmt(dataset::msg::kFieldNotFound, {name});
        // Stored numbers are 1-based, so position 0 becomes 1, the same i + 1 that CreateTable
        // gives its fields.
        index.fieldNumbers[count++] = static_cast<std::uint16_t>(position + 1);
    }
    index.fieldCount = static_cast<std::uint8_t>(count);
    return index;
}

tablestore::IndexDescriptor IndexDescriptorOf(const dataset::TIndexDef& def,
                                              const dataset::TFieldDefs& fields) {
    return IndexDescriptorOf(def.Name, def.Fields, def.Options,
                             [&fields](std::string_view name) { return fields.IndexOf(name); });
}

// A restructure names each field by the number of the existing field whose values it
// takes, and its indexes name fields by those numbers. A new field gets a number no
// existing field has, so that it starts empty and can be a key.
int RestructureNumberOf(const TRestructureFieldDefs& fields, int position) {
    // A FieldNo of 0 marks a new field. At position 2 it gets kMaxFieldCount + 3, and because the
    // position is part of the sum, two new fields never share a number.
    const int fieldNo = fields.Items(position).FieldNo;
    return fieldNo != 0 ? fieldNo : tablestore::TDataFile::kMaxFieldCount + 1 + position;
}

tablestore::IndexDescriptor IndexDescriptorOf(const TRestructureIndexDef& def,
                                              const TRestructureFieldDefs& fields) {
    tablestore::IndexDescriptor index =
        IndexDescriptorOf(def.Name, def.Fields, def.Options,
                          [&fields](std::string_view name) { return fields.IndexOf(name); });
    // The shared overload stored position + 1, so subtract 1 to get the position back and swap in
    // the restructure number. A field at position 1 with FieldNo 5 is first stored as 2, then
    // looked up at 1 and stored as 5. Without this step the index would name fields by their place
    // in the new layout.
    for (std::size_t i = 0; i < index.fieldCount; ++i)
        index.fieldNumbers[i] =
            static_cast<std::uint16_t>(RestructureNumberOf(fields, index.fieldNumbers[i] - 1));
    index.compression = def.Compression;
    return index;
}

// The definition marked primary moves to the front; the others keep their order.
void PutPrimaryFirst(TRestructureIndexDefs& defs) {
    int primary = -1;
    // The search starts at 1 because a primary already in front needs no move; if no later one is
    // found, primary stays -1 and the list is left alone.
    for (int i = 1; i < defs.Count() && primary < 0; ++i) {
        if (defs.Items(i).Options.Contains(IndexOption::Primary)) primary = i;
    }
    if (primary < 0) return;
    std::vector<TRestructureIndexDef> ordered;
    ordered.reserve(static_cast<std::size_t>(defs.Count()));
    for (int i = 0; i < defs.Count(); ++i) ordered.push_back(defs.Items(i));
    // Only the range up to the primary turns: with primary 2, A, B, C, D becomes C, A, B, D.
    std::rotate(ordered.begin(), ordered.begin() + primary, ordered.begin() + primary + 1);
    // The reordering is no change of content, so the flag is put back to its earlier value
    // whatever Clear and Add do to it.
    const bool updated = defs.Updated();
    defs.Clear();
    for (const TRestructureIndexDef& def : ordered) defs.Add(def);
    defs.SetUpdated(updated);
}

// The component's progress events go to the engine as handlers that always go on.
tablestore::TDataCursor::ProgressHandler ProgressTo(TLksTable& table,
                                                    const TLksTable::TProgressEvent& event) {
    // The handler holds references to the table and to its event member, so both must outlive it.
    // The event is tested at each call, which makes an unassigned event harmless and lets one
    // assigned later take effect.
    return [&table, &event](std::int32_t position, int percent) {
        if (event) event(table, position, percent);
    };
}

// The definition marked primary moves to the front; the others keep their order.
void PutPrimaryFirst(dataset::TIndexDefs& defs) {
    int primary = -1;
    for (int i = 1; i < defs.Count() && primary < 0; ++i) {
        if (defs[i].Options.Contains(IndexOption::Primary)) primary = i;
    }
    if (primary < 0) return;
    // Work on a copy, since Clear empties the list that the definitions are added back to.
    std::vector<dataset::TIndexDef> ordered(defs.begin(), defs.end());
    std::rotate(ordered.begin(), ordered.begin() + primary, ordered.begin() + primary + 1);
    defs.Clear();
    for (const dataset::TIndexDef& def : ordered) defs.Add(def.Name, def.Fields, def.Options);
}

}  // namespace

void TLksTable::CreateTable() {
    CheckInactive();
    // Field definitions given by the caller win. Only when there are none are they derived from
    // the field objects, leaving out those whose kind is not Data.
    if (FieldDefs().Count() == 0) {
        for (int i = 0; i < FieldCount(); ++i) {
            const dataset::TField& field = Fields(i);
            if (field.FieldKind() != dataset::FieldOrigin::Data) continue;
            FieldDefs().Add(field.FieldName(), field.DataType(), field.Size(), field.Required());
        }
    }
    DBFlagScope hold(*this, DBFlag::ClosedTableWork);
    std::unique_ptr<tablestore::TDataCursor> cursor = MakeCursor(true);
    cursor->SetReadOnly(false);
    tablestore::TableDefinition definition;
    for (int i = 0; i < FieldDefs().Count(); ++i)
        definition.fields.push_back(FieldDescriptorOf(FieldDefs()[i], i + 1));
    // Reorders the table's own IndexDefs, so callers see the new order afterwards. It must run
    // before hasPrimary, which looks at the first definition only.
    PutPrimaryFirst(IndexDefs());
    const bool hasPrimary =
        IndexDefs().Count() > 0 && IndexDefs()[0].Options.Contains(IndexOption::Primary);
    // The first descriptor is reserved for the primary index; a default one fills the place when
    // there is none, and the loop then starts at 0 instead of 1 so no definition is skipped.
    definition.indexes.push_back(hasPrimary ? IndexDescriptorOf(IndexDefs()[0], FieldDefs())
                                            : tablestore::IndexDescriptor{});
    for (int i = hasPrimary ? 1 : 0; i < IndexDefs().Count(); ++i)
        definition.indexes.push_back(IndexDescriptorOf(IndexDefs()[i], FieldDefs()));
    definition.userMajorVersion = 1;
    definition.userMinorVersion = 0;
    definition.blobBlockSize = 512;
    cursor->CreateTable(std::move(definition), false);
}

// ---- Maintenance ------------------------------------------------------------------------

void TLksTable::WithClosedTableCursor(bool open,
                                      const std::function<void(tablestore::TDataCursor&)>& work) {
    CheckInactive();
    if (tableName_.empty()) dataset::DatabaseError(kMissingTableName);
    // Constructed before the cursor and therefore destroyed after it, so the cursor's whole life
    // falls within the flag's scope.
    DBFlagScope hold(*this, DBFlag::ClosedTableWork);
    std::unique_ptr<tablestore::TDataCursor> cursor = MakeCursor(true);
    // EmptyTable asks for an open cursor; restructure, delete, optimize and repair get one that
    // has not been opened here.
    if (open) cursor->Open();
    work(*cursor);
}

// Lets index work run on an open table as well as a closed one. With the table active, the
// callback gets the table's own cursor, which lives on after the call, so whatever the callback
// hooks to it must be taken off again. Otherwise it gets a temporary cursor that is opened first
// and destroyed on return.
void TLksTable::WithOpenOrExclusiveCursor(
    DBFlag flag, const std::function<void(tablestore::TDataCursor&)>& work) {
    if (Active()) {
        DBFlagScope hold(*this, flag);
        // Pending edits and the cursor position are settled before the engine works on the same
        // cursor.
        CheckBrowseMode();
        CursorPosChanged();
        work(*Handle());
        return;
    }
    if (tableName_.empty()) dataset::DatabaseError(kMissingTableName);
    DBFlagScope hold(*this, flag);
    std::unique_ptr<tablestore::TDataCursor> cursor = MakeCursor(true);
    cursor->Open();
    work(*cursor);
}

void TLksTable::AlterTable(std::uint16_t languageId, std::uint16_t sortId,
                           std::uint16_t userMajorVersion, std::uint16_t userMinorVersion,
                           bool encrypted, std::string_view password, std::string_view description,
                           std::uint16_t blobBlockSize, std::int32_t lastAutoIncValue,
                           bool suppressBackups) {
    WithClosedTableCursor(false, [&](tablestore::TDataCursor& cursor) {
        cursor.SetReadOnly(false);
        // No unhooking is needed here: the cursor is destroyed when WithClosedTableCursor returns,
        // and its handlers go with it.
        cursor.SetRestructureProgressHandler(ProgressTo(*this, OnRestructureProgress));
        cursor.SetDataLostHandler(
            [this](int reason, std::string_view name, bool& dontAskAgain, bool& continueWork) {
                // The engine passes dontAskAgain before continueWork, the event takes them the
                // other way round. Both are bool references, so a mix-up would compile without
                // complaint. With no event assigned, both keep the values the engine set.
                if (OnDataLost) OnDataLost(*this, reason, name, continueWork, dontAskAgain);
            });
        tablestore::TableDefinition definition;
        definition.languageId = languageId;
        definition.sortId = sortId;
        definition.userMajorVersion = userMajorVersion;
        definition.userMinorVersion = userMinorVersion;
        definition.encrypted = encrypted;
        definition.password = std::string(password);
        definition.description = std::string(description.substr(0, kMaxDescriptionLength));
        definition.blobBlockSize = blobBlockSize;
        definition.lastRecordId = lastAutoIncValue;
        // Fields and indexes must both take their numbers from RestructureNumberOf over the same
        // unchanged list, or the index descriptors would point at the wrong fields.
        for (int i = 0; i < restructureFields_.Count(); ++i)
            definition.fields.push_back(FieldDescriptorOf(
                restructureFields_.Items(i), RestructureNumberOf(restructureFields_, i)));
        PutPrimaryFirst(restructureIndexes_);
        const bool hasPrimary = restructureIndexes_.Count() > 0 &&
                                restructureIndexes_.Items(0).Options.Contains(IndexOption::Primary);
        definition.indexes.push_back(
            hasPrimary ? IndexDescriptorOf(restructureIndexes_.Items(0), restructureFields_)
                       : tablestore::IndexDescriptor{});
        for (int i = hasPrimary ? 1 : 0; i < restructureIndexes_.Count(); ++i)
            definition.indexes.push_back(
                IndexDescriptorOf(restructureIndexes_.Items(i), restructureFields_));
        cursor.AlterTable(std::move(definition), suppressBackups);
    });
    // Reached only when the restructure did not throw; after a failure the flags stay as they
    // were.
    IndexDefs().Updated = false;
    FieldDefs().Updated = false;
}

void TLksTable::EmptyTable() {
    if (Active()) {
        CheckBrowseMode();
        Handle()->EmptyTable();
        // The buffers may still hold rows from before the emptying, so they are cleared before the
        // change is announced to whatever shows the data.
        ClearBuffers();
        DataEvent(dataset::DataEventKind::DataSetChange);
        return;
    }
    WithClosedTableCursor(true, [](tablestore::TDataCursor& cursor) { cursor.EmptyTable(); });
}

void TLksTable::DeleteTable() {
    WithClosedTableCursor(false, [](tablestore::TDataCursor& cursor) { cursor.DeleteTable(); });
}

void TLksTable::CopyTable(std::string_view newName) {
    const auto copy = [this, newName](tablestore::TDataCursor& cursor) {
        cursor.SetCopyProgressHandler(ProgressTo(*this, OnCopyProgress));
        // On an active table this is the table's own cursor, so the handler is removed on every
        // way out, exceptions included, and does not linger into later work.
        const platform::Finally unhook([&cursor] { cursor.SetCopyProgressHandler({}); });
        cursor.CopyTable(newName.substr(0, kMaxTableNameLength), true);
    };
    if (Active()) {
        CheckBrowseMode();
        copy(*Handle());
        return;
    }
    WithCursor(DBFlag::ClosedTableWork, copy);
}

void TLksTable::OptimizeTable(std::string_view indexName, bool suppressBackups) {
    WithClosedTableCursor(false, [&](tablestore::TDataCursor& cursor) {
        cursor.SetReadOnly(false);
        cursor.SetOptimizeProgressHandler(ProgressTo(*this, OnOptimizeProgress));
        cursor.OptimizeTable(indexName, suppressBackups);
    });
}

void TLksTable::RepairTable() {
    WithClosedTableCursor(false, [this](tablestore::TDataCursor& cursor) {
        cursor.SetReadOnly(false);
        cursor.SetRepairProgressHandler(ProgressTo(*this, OnRepairProgress));
        cursor.SetRepairLogHandler([this](std::string_view line) {
            if (OnRepairLog) OnRepairLog(*this, line);
        });
        cursor.RepairTable(false, true);
    });
}

void TLksTable::AddIndex(std::string_view name, std::string_view fields,
                         dataset::IndexOptions options) {
    // The lookup below turns field names into positions in FieldDefs, so the list has to be
    // current first.
    if (!FieldDefs().Updated) InternalInitFieldDefs();
    // Built before any cursor is touched, so an unknown field name raises its error with the table
    // unchanged.
    const tablestore::IndexDescriptor index =
        IndexDescriptorOf(name, fields, options,
                          [this](std::string_view field) { return FieldDefs().IndexOf(field); });
    WithOpenOrExclusiveCursor(DBFlag::IndexDefs, [&](tablestore::TDataCursor& cursor) {
        cursor.SetIndexProgressHandler(ProgressTo(*this, OnIndexProgress));
        const platform::Finally unhook([&cursor] { cursor.SetIndexProgressHandler({}); });
        // The descriptor does not carry the Primary option, so it is the choice of call that makes
        // the index primary.
        if (options.Contains(IndexOption::Primary))
            cursor.AddPrimaryIndex(index);
        else
            cursor.AddSecondaryIndex(index);
    });
    // Both the dataset's index definitions and the restructure list now lack the new index. An
    // exception above skips these lines.
    IndexDefs().Updated = false;
    restructureIndexes_.SetUpdated(false);
}

void TLksTable::DeleteIndex(std::string_view name) {
    // The name is captured as a view, which is fine because the callback runs before this call
    // returns.
    WithOpenOrExclusiveCursor(DBFlag::IndexDefs, [name](tablestore::TDataCursor& cursor) {
        cursor.DeleteIndex(name, false);
    });
    IndexDefs().Updated = false;
    restructureIndexes_.SetUpdated(false);
}

std::string TLksTable::GetTableVersion() {
    std::string version;
    // The callback has finished when WithVersionCursor returns, so it can write its result to a
    // local by reference. The two getters below work the same way.
    WithVersionCursor(
        [&version](tablestore::TDataCursor& cursor) { version = cursor.GetVersionText(); });
    return version;
}

std::uint16_t TLksTable::GetUserMajorVersion() {
    std::uint16_t version = 0;
    WithVersionCursor(
        [&version](tablestore::TDataCursor& cursor) { version = cursor.GetUserMajorVersion(); });
    return version;
}

std::uint16_t TLksTable::GetUserMinorVersion() {
    std::uint16_t version = 0;
    WithVersionCursor(
        [&version](tablestore::TDataCursor& cursor) { version = cursor.GetUserMinorVersion(); });
    return version;
}

// Reading version values needs no browse mode and does not move the cursor, so an active table's
// cursor is used as it stands. For a closed table the temporary cursor is handed over without an
// Open here, and an empty table name is an error.
void TLksTable::WithVersionCursor(const std::function<void(tablestore::TDataCursor&)>& work) {
    if (Active()) {
        work(*Handle());
        return;
    }
    if (tableName_.empty()) dataset::DatabaseError(kMissingTableName);
    DBFlagScope hold(*this, DBFlag::ClosedTableWork);
    std::unique_ptr<tablestore::TDataCursor> cursor = MakeCursor(false);
    work(*cursor);
}

}  // namespace lks::tabledb
