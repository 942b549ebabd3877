/*
 * Turns a requested table definition into one that files can be made from, changing it in place
 * and raising an engine error at the first fault. CheckTableDefinition handles settings, then
 * fields, then indexes, because index key sizes are summed from the physical sizes that the field
 * pass sets. Index lists refer to fields by number, not by position, and FieldNumbered resolves
 * them. NumberFieldsByPosition rewrites both sides together, so the references stay intact.
 * CreateValuesOf packs the fields and settings, without the indexes, for the directory.
 */
#include "tablestore/table_definition.h"

#include "platform/text_case.h"
#include "tablestore/engine_error.h"
#include "tablestore/engine_text.h"
#include "tablestore/field_value_text.h"
#include "tablestore/file_names.h"
#include "tablestore/index_header_check.h"
#include "tablestore/index_key.h"
#include "tablestore/stored_field_descriptor.h"
#include "tablestore/table_language.h"

#include <algorithm>
#include <cstddef>

namespace lks::tablestore {
namespace {

constexpr int kMaxFields = 1024;
constexpr const char* kPrimaryName = "Primary";

// The result points into the given vector, so it is valid only while that vector is not resized;
// null when no field has the number.
const FieldDescriptor* FieldNumbered(const std::vector<FieldDescriptor>& fields, int number) {
    const auto it = std::find_if(fields.begin(), fields.end(),
                                 [number](const FieldDescriptor& f) { return f.number == number; });
    return it == fields.end() ? nullptr : &*it;
}

void CheckSettings(const TableDefinition& d, std::string_view table) {
    if (d.encrypted) {
        // The length is judged on a trimmed copy while the definition keeps its own text, so
        // CreateValuesOf has to trim again.
        const std::string password = TrimName(d.password);
        if (password.empty() || password.size() >= 16)
            SignalEngineError(err::InvalidPassword, table);
    }
    if (d.languageId != 0 && TableLanguage::Find(d.languageId, d.sortId) == nullptr)
        SignalEngineError(err::LanguageNotAvailable, table);
    if (d.fields.size() > static_cast<std::size_t>(kMaxFields) || d.lastRecordId < -1)
        SignalEngineError(err::FieldLimits, table);
    // The primary index takes one entry beside the 32 secondary ones, so 33 entries pass and 34
    // are refused.
    if (d.indexes.size() > static_cast<std::size_t>(kMaxSecondaryDefinitions) + 1)
        SignalEngineError(err::IndexLimits, table);
    if (d.blobBlockSize < kMinBlobBlockSize) SignalEngineError(err::BlobFieldsOrBlockSize, table);
}

void CheckFields(std::vector<FieldDescriptor>& fields, const DefinitionCheck& check,
                 const LanguageSettings& settings, std::string_view table) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        FieldDescriptor& field = fields[i];
        // The name is cut before the duplicate test below, so two names that differ only after
        // their 30th character count as the same. Earlier fields have already been through this
        // step.
        field.name = TrimName(field.name).substr(0, kMaxFieldNameLength);
        if (field.name.empty() || !IsIdentStartChar(static_cast<std::uint8_t>(field.name[0])))
            SignalEngineError(err::InvalidFieldName, table, field.name);
        for (std::size_t j = 0; j < i; ++j) {
            if (platform::EqualsIgnoringAsciiCase(fields[j].name, field.name))
                SignalEngineError(err::InvalidFieldName, table, field.name);
            if (fields[j].number == field.number)
                SignalEngineError(err::InvalidFieldDefinition, table, field.name);
        }
        if (field.type == FieldType::None)
            SignalEngineError(err::InvalidFieldDefinition, table, field.name);
        if (HasDeclaredLength(field.type)) {
            if (field.size < 0 || field.size > kMaxFieldSize)
                SignalEngineError(err::InvalidFieldDefinition, table, field.name);
        } else {
            field.size = 0;
        }
        for (const std::string* text : {&field.defaultValue, &field.minValue, &field.maxValue})
            if (!IsValidFieldValueText(*text, field.type, settings))
                SignalEngineError(err::InvalidCheck, table, field.name);
        // Size and scale are cleared where the type does not use them before the physical values
        // are derived, so leftovers cannot affect the record.
        if (field.type != FieldType::Bcd) field.scale = 0;
        SetPhysicalSize(field);
        SetPhysicalScale(field);
        if (!check.resultTable) field.notStored = false;
    }
    // Record offsets, as a layout lays them out.
    const RecordLayout layout = RecordLayout::FromFields(fields);
    // Offsets wait until the loop has sized every field. Layout entries and fields are paired by
    // position.
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i].offset = layout.Fields()[i].offset;
}

void CheckIndex(IndexDescriptor& index, bool primary, const std::vector<FieldDescriptor>& fields,
                const DefinitionCheck& check, std::string_view table) {
    if (primary) {
        index.name.clear();
        index.unique = true;
    }
    const std::string name = primary ? std::string(kPrimaryName) : index.name;
    int count = 0;
    int bytes = 0;
    // The list ends at the first 0. For a primary index with allowNoPrimary set it also ends at a
    // missing field; otherwise a missing field is an error. Later code dereferences the field, so
    // it relies on SignalEngineError not returning.
    for (; count < kMaxKeyFields; ++count) {
        const int number = index.fieldNumbers[static_cast<std::size_t>(count)];
        if (number == 0) break;
        const FieldDescriptor* field = FieldNumbered(fields, number);
        if (field == nullptr && primary && check.allowNoPrimary) break;
        if (field == nullptr)
            SignalEngineError(err::InvalidIndexField, table, std::to_string(number), name);
        if (field->type == FieldType::Blob)
            SignalEngineError(err::InvalidIndexFieldType, table, {}, name);
        // One presence byte precedes each value in the key: fields of physical size 4 and 20 give
        // 5 + 21 = 26.
        bytes += field->physicalSize + 1;
    }
    // Drops whatever followed the end of the list: 3, 9, 2 with field 9 missing becomes 3, 0, 0
    // with a count of 1.
    std::fill(index.fieldNumbers.begin() + count, index.fieldNumbers.end(), 0);
    // The record-ID suffix of a non-unique key must fit the key buffers too.
    const int keySize = bytes + (index.unique ? 0 : kRecordIdKeySize);
    // A key without fields passes only as the primary index of a table allowed to have none, and
    // is then stored with key size 0. A secondary index without fields is always refused.
    if (keySize > kMaxKeySize || (bytes == 0 && (!primary || !check.allowNoPrimary)))
        SignalEngineError(err::InvalidKeySize, table, {}, name);
    index.keySize = static_cast<std::int16_t>(bytes == 0 ? 0 : keySize);
    index.fieldCount = static_cast<std::uint8_t>(count);
    index.root = 0;
    index.freeHead = 0;
}

void CheckIndexes(std::vector<IndexDescriptor>& indexes, const std::vector<FieldDescriptor>& fields,
                  const DefinitionCheck& check, std::string_view table) {
    // Entry 0 is the primary index by position, so an empty list gets a default entry there.
    if (indexes.empty()) indexes.emplace_back();
    // Starts at 1 because the primary index has no name of its own; CheckIndex clears it.
    for (std::size_t i = 1; i < indexes.size(); ++i) {
        if (!BeginsLikeIdentifier(indexes[i].name))
            SignalEngineError(err::InvalidIndexName, table, {}, indexes[i].name);
        for (std::size_t j = 1; j < i; ++j)
            if (SameIndexName(indexes[j].name, indexes[i].name))
                SignalEngineError(err::IndexExists, table, {}, indexes[i].name);
    }
    for (std::size_t i = 0; i < indexes.size(); ++i)
        CheckIndex(indexes[i], i == 0, fields, check, table);
}

}  // namespace

// An error can leave the definition partly changed, with some names already cut or sizes already
// set, so a caller that needs the original must keep a copy.
void CheckTableDefinition(TableDefinition& definition, const DefinitionCheck& check,
                          std::string_view tableName) {
    CheckSettings(definition, tableName);
    const TableLanguage* language = TableLanguage::Find(definition.languageId, definition.sortId);
    CheckFields(definition.fields, check, language->Settings(), tableName);
    CheckIndexes(definition.indexes, definition.fields, check, tableName);
}

// Unlike the stored keySize, this leaves out the record-ID suffix. A result of 0 means no fields
// are listed, which -1 keeps apart from a missing field.
int IndexFieldBytes(const IndexDescriptor& index, const std::vector<FieldDescriptor>& fields) {
    int bytes = 0;
    for (int i = 0; i < index.ListedFieldCount(); ++i) {
        const FieldDescriptor* field =
            FieldNumbered(fields, index.fieldNumbers[static_cast<std::size_t>(i)]);
        if (field == nullptr) return -1;
        bytes += field->physicalSize + 1;
    }
    return bytes;
}

// Fields numbered 5, 2, 9 become 1, 2, 3, and an index list 9, 5, 7, 2 becomes 3, 1, 0, 0: once 7
// is not found, the rest is zeroed, even the known 2.
void NumberFieldsByPosition(TableDefinition& definition) {
    std::vector<int> oldNumbers;
    for (std::size_t i = 0; i < definition.fields.size(); ++i) {
        // The old number is saved before it is overwritten, as the index lists still use it; its
        // place in oldNumbers gives the new number.
        oldNumbers.push_back(definition.fields[i].number);
        definition.fields[i].number = static_cast<int>(i) + 1;
    }
    for (IndexDescriptor& index : definition.indexes) {
        bool ended = false;
        for (std::uint16_t& number : index.fieldNumbers) {
            const auto it = std::find(oldNumbers.begin(), oldNumbers.end(), number);
            if (number == 0 || it == oldNumbers.end()) ended = true;
            number = ended ? 0 : static_cast<std::uint16_t>(it - oldNumbers.begin() + 1);
        }
    }
}

// Physical sizes and offsets are copied, not derived, so CheckTableDefinition must have run first.
// Fields keep the definition's order, which must already be field-number order.
TableCreateValues CreateValuesOf(const TableDefinition& definition) {
    TableCreateValues values;
    for (const FieldDescriptor& field : definition.fields)
        values.fields.push_back(StoredFieldDescriptor::FromFieldDescriptor(field));
    values.blobBlockSize = definition.blobBlockSize;
    values.languageId = definition.languageId;
    values.sortId = definition.sortId;
    values.description = definition.description;
    values.password = TrimName(definition.password);
    values.encrypted = definition.encrypted;
    values.userMajorVersion = definition.userMajorVersion;
    values.userMinorVersion = definition.userMinorVersion;
    return values;
}

}  // namespace lks::tablestore
