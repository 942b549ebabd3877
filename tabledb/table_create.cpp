/*
 * Turns a dataset's field and index definitions into the engine's table definition and has a
 * cursor create the table from it. CreateTable drives the work: it fills FieldDefs from the data
 * fields when none are defined, converts the fields, moves the primary index to the front and then
 * converts the indexes. Field numbers are 1-based positions in FieldDefs and index descriptors
 * refer to fields by those numbers, so both must come from the same list.
 */
#include "platform/dataset_error.h"
#include "platform/scope_guard.h"
#include "tabledb/field_types.h"
#include "tabledb/table.h"
#include "tablestore/table_definition.h"

#include <algorithm>

namespace lks::tabledb {
namespace {

using platform::FieldType;
using platform::IndexOption;

constexpr std::size_t kMaxDescriptionLength = 50;
constexpr std::size_t kMaxValueTextLength = 50;

tablestore::FieldDescriptor FieldDescriptorOf(const platform::TFieldDef& def, int number) {
    const std::optional<EngineFieldType> engine = EngineTypeOf(def.DataType);
    // The lines below dereference engine, so they rely on this call not returning for a type the
    // engine lacks.
    if (!engine) platform::DatabaseErrorFmt(platform::msg::kUnsupportedFieldType, {def.Name});
    tablestore::FieldDescriptor field;
    field.number = number;
    field.name = def.Name.substr(0, tablestore::kMaxFieldNameLength);
    field.type = engine->type;
    field.subtype = static_cast<tablestore::FieldSubtype>(engine->subtype);
    if (def.DataType == FieldType::String || def.DataType == FieldType::Bytes ||
        def.DataType == FieldType::VarBytes)
        field.size = def.Size;
    // For Bcd the definition's Size carries the scale, so field.size keeps its default.
    if (def.DataType == FieldType::Bcd) field.scale = def.Size;
    field.required = def.Required;
    return field;
}

tablestore::IndexDescriptor IndexDescriptorOf(const platform::TIndexDef& def,
                                              const platform::TFieldDefs& fields) {
    tablestore::IndexDescriptor index;
    index.name = def.Name.substr(0, tablestore::kMaxIndexNameLength);
    index.descending = def.Options.Contains(IndexOption::Descending);
    index.fieldDescending.fill(index.descending ? 1 : 0);
    index.caseInsensitive = def.Options.Contains(IndexOption::CaseInsensitive);
    index.unique = def.Options.Contains(IndexOption::Unique);
    std::size_t count = 0;
    std::string_view names = def.Fields;
    while (!names.empty() && count < index.fieldNumbers.size()) {
        const std::size_t semicolon = names.find(';');
        const std::string_view name = names.substr(0, semicolon);
        // The text moves on before the empty check, so that continue cannot loop on the same spot:
        // "A;;B" yields A, an empty name that is skipped, then B, for a fieldCount of 2.
        names =
            semicolon == std::string_view::npos ? std::string_view() : names.substr(semicolon + 1);
        if (name.empty()) continue;
        const int position = fields.IndexOf(name);
        if (position < 0) platform::DatabaseErrorFmt(platform::msg::kFieldNotFound, {name});
        index.fieldNumbers[count++] = static_cast<std::uint16_t>(position + 1);
    }
    index.fieldCount = static_cast<std::uint8_t>(count);
    return index;
}

// The definition marked primary moves to the front; the others keep their order.
void PutPrimaryFirst(platform::TIndexDefs& defs) {
    int primary = -1;
    for (int i = 1; i < defs.Count() && primary < 0; ++i) {
        if (defs[i].Options.Contains(IndexOption::Primary)) primary = i;
    }
    if (primary < 0) return;
    std::vector<platform::TIndexDef> ordered(defs.begin(), defs.end());
    // With the primary at 2, the rotation turns A, B, C, D into C, A, B, D.
    std::rotate(ordered.begin(), ordered.begin() + primary, ordered.begin() + primary + 1);
    defs.Clear();
    for (const platform::TIndexDef& def : ordered) defs.Add(def.Name, def.Fields, def.Options);
}

}  // namespace

void TLksTable::CreateTable() {
    CheckInactive();
    if (FieldDefs().Count() == 0) {
        for (int i = 0; i < FieldCount(); ++i) {
            const platform::TField& field = Fields(i);
            if (field.FieldKind() != platform::FieldOrigin::Data) continue;
            FieldDefs().Add(field.FieldName(), field.DataType(), field.Size(), field.Required());
        }
    }
    SetDBFlag(DBFlag::ClosedTableWork, true);
    // Declared before the cursor, so the flag is cleared only after the cursor is destroyed, also
    // when a step below throws.
    const platform::Finally release([this] { SetDBFlag(DBFlag::ClosedTableWork, false); });
    std::unique_ptr<tablestore::TDataCursor> cursor = MakeCursor(true);
    cursor->SetReadOnly(false);
    tablestore::TableDefinition definition;
    for (int i = 0; i < FieldDefs().Count(); ++i)
        definition.fields.push_back(FieldDescriptorOf(FieldDefs()[i], i + 1));
    PutPrimaryFirst(IndexDefs());
    const bool hasPrimary =
        IndexDefs().Count() > 0 && IndexDefs()[0].Options.Contains(IndexOption::Primary);
    // Entry 0 of definition.indexes is the primary's place. Without a primary it holds a default
    // descriptor, so that the first secondary index still lands at 1.
    definition.indexes.push_back(hasPrimary ? IndexDescriptorOf(IndexDefs()[0], FieldDefs())
                                            : tablestore::IndexDescriptor{});
    for (int i = hasPrimary ? 1 : 0; i < IndexDefs().Count(); ++i)
        definition.indexes.push_back(IndexDescriptorOf(IndexDefs()[i], FieldDefs()));
    definition.userMajorVersion = 1;
    definition.userMinorVersion = 0;
    definition.blobBlockSize = 512;
    cursor->CreateTable(std::move(definition), false);
}

}  // namespace lks::tabledb
