/*
 * Translates field types between the table engine and the dataset layer, in both directions, and
 * builds a dataset's field definitions from a cursor. An engine type and its subtype together pick
 * one dataset type, and the way back yields the pair again. A type without a counterpart gives
 * nullopt, and the builder leaves such fields out. The builder also skips hidden fields and makes
 * repeated names distinct.
 */
#include "tabledb/field_types.h"

#include "dataset/dataset_error.h"

#include <string>
#include <vector>

namespace lks::tabledb {

using dataset::FieldType;
using EngineType = tablestore::FieldType;

std::optional<DatasetFieldType> DatasetTypeOf(const tablestore::FieldDescriptor& field) {
    // Compared as a raw byte, because the BLOB kinds below mix values of the engine's enum with
    // plain byte constants.
    const auto subtype = static_cast<std::uint8_t>(field.subtype);
    switch (field.type) {
        case EngineType::String:
            return DatasetFieldType{FieldType::String, field.size};
        case EngineType::Date:
            return DatasetFieldType{FieldType::Date};
        case EngineType::Blob:
            switch (subtype) {
                case static_cast<std::uint8_t>(tablestore::FieldSubtype::Memo):
                    return DatasetFieldType{FieldType::Memo};
                case kFormattedMemoSubtype:
                    return DatasetFieldType{FieldType::FmtMemo};
                case kGraphicSubtype:
                    return DatasetFieldType{FieldType::Graphic};
                case kTypedBinarySubtype:
                    return DatasetFieldType{FieldType::TypedBinary};
                // A BLOB of an unlisted subtype still gets a field, as plain binary data.
                default:
                    return DatasetFieldType{FieldType::Blob};
            }
        case EngineType::Boolean:
            return DatasetFieldType{FieldType::Boolean};
        case EngineType::SmallInt:
            return DatasetFieldType{FieldType::Smallint};
        case EngineType::Integer:
            // The engine has one integer type for both; the descriptor tells whether it counts by
            // itself.
            return DatasetFieldType{field.IsAutoIncrement() ? FieldType::AutoInc
                                                            : FieldType::Integer};
        case EngineType::Float:
            return DatasetFieldType{field.subtype == tablestore::FieldSubtype::Money
                                        ? FieldType::Currency
                                        : FieldType::Float};
        case EngineType::Bcd:
            // For a BCD field the size slot carries the number of decimals and not a length: a
            // scale of 4 gives size 4.
            return DatasetFieldType{FieldType::Bcd, field.scale};
        case EngineType::Bytes:
            return DatasetFieldType{FieldType::Bytes, field.size};
        case EngineType::Time:
            return DatasetFieldType{FieldType::Time};
        case EngineType::Timestamp:
            return DatasetFieldType{FieldType::DateTime};
        case EngineType::Word:
            return DatasetFieldType{FieldType::Word};
        // This mapping has no way back: EngineTypeOf turns Integer into the engine's Integer, so a
        // table built from these definitions gets that type.
        case EngineType::Reserved13:
            return DatasetFieldType{FieldType::Integer};
        case EngineType::VarBytes:
            return DatasetFieldType{FieldType::VarBytes, field.size};
        default:
            return std::nullopt;
    }
}

// Gives type and subtype but no length or scale, which the caller must take from its own
// definition. The subtype matters where several dataset types share one engine type: Memo and
// Graphic are both Blob, Float and Currency both Float.
std::optional<EngineFieldType> EngineTypeOf(FieldType type) {
    const auto memo = static_cast<std::uint8_t>(tablestore::FieldSubtype::Memo);
    const auto money = static_cast<std::uint8_t>(tablestore::FieldSubtype::Money);
    const auto autoInc = static_cast<std::uint8_t>(tablestore::FieldSubtype::AutoIncrement);
    switch (type) {
        case FieldType::String:
            return EngineFieldType{EngineType::String};
        case FieldType::Date:
            return EngineFieldType{EngineType::Date};
        case FieldType::Blob:
            return EngineFieldType{EngineType::Blob};
        case FieldType::Memo:
            return EngineFieldType{EngineType::Blob, memo};
        case FieldType::FmtMemo:
            return EngineFieldType{EngineType::Blob, kFormattedMemoSubtype};
        case FieldType::Graphic:
            return EngineFieldType{EngineType::Blob, kGraphicSubtype};
        case FieldType::TypedBinary:
            return EngineFieldType{EngineType::Blob, kTypedBinarySubtype};
        case FieldType::Boolean:
            return EngineFieldType{EngineType::Boolean};
        case FieldType::Smallint:
            return EngineFieldType{EngineType::SmallInt};
        case FieldType::Integer:
            return EngineFieldType{EngineType::Integer};
        case FieldType::AutoInc:
            return EngineFieldType{EngineType::Integer, autoInc};
        case FieldType::Float:
            return EngineFieldType{EngineType::Float};
        case FieldType::Currency:
            return EngineFieldType{EngineType::Float, money};
        case FieldType::Bcd:
            return EngineFieldType{EngineType::Bcd};
        case FieldType::Bytes:
            return EngineFieldType{EngineType::Bytes};
        case FieldType::Time:
            return EngineFieldType{EngineType::Time};
        case FieldType::DateTime:
            return EngineFieldType{EngineType::Timestamp};
        case FieldType::Word:
            return EngineFieldType{EngineType::Word};
        case FieldType::VarBytes:
            return EngineFieldType{EngineType::VarBytes};
        default:
            return std::nullopt;
    }
}

void BuildFieldDefs(std::span<const tablestore::CursorField> fields, dataset::TFieldDefs& defs) {
    // Definitions left from an earlier call would count as taken names and force suffixes, so the
    // list starts empty.
    defs.Clear();
    for (const tablestore::CursorField& cursorField : fields) {
        if (cursorField.hidden) continue;
        const tablestore::FieldDescriptor& field = cursorField.field;
        const std::optional<DatasetFieldType> type = DatasetTypeOf(field);
        if (!type) continue;
        std::string name = field.name;
        // Each try starts from the engine's name, so suffixes do not pile up: three fields called
        // "Name" become "Name", "Name_1" and "Name_2". A suffixed name that is already taken moves
        // on to the next number.
        for (int suffix = 1; defs.Find(name) != nullptr; ++suffix)
            name = dataset::FormatMessage("%s_%d", {field.name, std::to_string(suffix)});
        dataset::TFieldDef& def = defs.Add(name, type->type, type->size, field.required);
        // Keeps the engine's number and not the place in the list. If field 2 of three is hidden,
        // the two definitions carry 1 and 3, and access by number still reaches the right field.
        def.FieldNo = field.number;
        // The size already holds the scale, so the precision is set apart, to one fixed value for
        // every BCD field.
        if (type->type == FieldType::Bcd) def.Precision = kBcdPrecision;
    }
}

void BuildFieldDefs(const tablestore::TDataCursor& cursor, dataset::TFieldDefs& defs) {
    std::vector<tablestore::CursorField> fields;
    // Engine fields are numbered from 1, so the count itself is the last valid number. Hidden
    // fields are collected too; the other overload drops them.
    for (int n = 1; n <= cursor.GetFieldCount(); ++n) fields.push_back(cursor.GetFieldDef(n));
    BuildFieldDefs(fields, defs);
}

}  // namespace lks::tabledb
