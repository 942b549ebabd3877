/*
 * Turns short field specifications into stored descriptors, reads and writes field values straight
 * in record images, and writes a data file's pending changes. The descriptors from MakeFields
 * serve twice: a table is created from them, and PutString, PutInt32 and GetString take their
 * offsets and widths from them. An image must therefore belong to a table made from the same
 * descriptors.
 */
#include "table_files_support.h"

#include "tablestore/engine_error.h"
#include "tablestore/stored_bytes.h"

#include <algorithm>
#include <cstring>

namespace lks::tablestore::testing {

std::vector<StoredFieldDescriptor> MakeFields(const std::vector<FieldSpec>& definitions) {
    std::vector<FieldDescriptor> fields;
    for (const FieldSpec& definition : definitions) {
        FieldDescriptor field;
        field.name = definition.name;
        field.type = definition.type;
        field.subtype = definition.subtype;
        field.size = definition.size;
        field.scale = definition.scale;
        field.required = definition.required;
        field.minValue = definition.minValue;
        field.maxValue = definition.maxValue;
        field.defaultValue = definition.defaultValue;
        fields.push_back(field);
    }
    std::vector<StoredFieldDescriptor> stored;
    // Field numbers, physical sizes and offsets are not set above; they come from RecordLayout,
    // which is why the result is built from its fields and not from the input.
    const RecordLayout layout = RecordLayout::FromFields(std::move(fields));
    for (const FieldDescriptor& field : layout.Fields())
        stored.push_back(StoredFieldDescriptor::FromFieldDescriptor(field));
    return stored;
}

std::vector<FieldSpec> AddressFields() {
    return {
        {"ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement},
        {"NAME", FieldType::String, 40},
        {"CITY", FieldType::String, 30},
        {"ZIP", FieldType::String, 10},
        {"BORN", FieldType::Date},
        {"NOTES", FieldType::Blob, 0, FieldSubtype::Memo},
    };
}

void PutString(std::span<std::byte> image, const StoredFieldDescriptor& field,
               std::string_view text) {
    const std::size_t at = field.RecordOffset();
    const std::size_t width = field.PhysicalSize();
    // Text longer than the width is cut and shorter text is padded with zeros, so no old bytes
    // remain. For NAME, at 9 with width 41, "Name" fills 10 to 13 and zeros run on to 50.
    image[at] = std::byte{1};
    for (std::size_t i = 0; i < width; ++i)
        image[at + 1 + i] = i < text.size() ? static_cast<std::byte>(text[i]) : std::byte{0};
}

void PutInt32(std::span<std::byte> image, const StoredFieldDescriptor& field, std::int32_t value) {
    image[field.RecordOffset()] = std::byte{1};
    StoreLE(image, field.RecordOffset() + 1u, value);
}

std::string GetString(std::span<const std::byte> image, const StoredFieldDescriptor& field) {
    // An absent value reads as empty text, the same as a present but empty one.
    if (image[field.RecordOffset()] == std::byte{0}) return {};
    const char* text = reinterpret_cast<const char*>(image.data() + field.RecordOffset() + 1);
    // The limit matters for text that fills the field and leaves no closing zero.
    return std::string(text, strnlen(text, field.PhysicalSize()));
}

void WriteAll(TDataFile& file) {
    // Covers the data file only; callers with BLOB values write that file's blocks and header
    // themselves.
    file.WriteChangedRecords(false);
    file.WriteHeader(false, false);
    file.WriteDescriptors();
}

int EngineCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const ELksEngineError& e) {
        // Exceptions of other types pass through to the caller.
        return e.Code();
    }
    return 0;
}

std::vector<std::byte> BytesOf(std::string_view text) {
    const auto bytes = AsBytes(text);
    return {bytes.begin(), bytes.end()};
}

std::string TextOf(std::span<const std::byte> bytes) {
    // Built from the length, so zero bytes inside the data are kept.
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace lks::tablestore::testing
