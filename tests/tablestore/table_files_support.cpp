#include "table_files_support.h"

#include "tablestore/engine_error.h"
#include "tablestore/stored_bytes.h"

#include <algorithm>
#include <cstring>

namespace lks::tablestore::testing {

int PhysicalSizeOf(std::uint8_t type, std::uint8_t size) {
    switch (type) {
        case 1:
            return size + 1;
        case 2:
        case 6:
        case 10:
        case 13:
            return 4;
        case 3:
        case 7:
        case 8:
        case 11:
            return 8;
        case 4:
        case 5:
        case 12:
            return 2;
        case 14:
            return 10;
        default:
            return size;
    }
}

std::vector<StoredFieldDescriptor> MakeFields(const std::vector<FieldSpec>& specs) {
    std::vector<StoredFieldDescriptor> fields;
    int offset = 9;
    std::uint16_t number = 1;
    for (const FieldSpec& spec : specs) {
        StoredFieldDescriptor field;
        field.SetNumber(number++);
        field.SetName(spec.name);
        field.SetTypeCode(spec.type);
        field.SetSubtype(spec.subtype);
        field.SetDeclaredSize(spec.size);
        field.SetDeclaredScale(spec.scale);
        field.SetPhysicalSize(static_cast<std::uint8_t>(PhysicalSizeOf(spec.type, spec.size)));
        field.SetPhysicalScale(spec.scale);
        if (field.IsAutoIncrement()) {
            field.SetRecordOffset(5);
        } else {
            field.SetRecordOffset(static_cast<std::uint16_t>(offset));
            offset += field.RecordWidth();
        }
        fields.push_back(field);
    }
    return fields;
}

std::vector<FieldSpec> AddressFields() {
    return {
        {"ID", ftype::Integer, 0, ftype::AutoIncrement},
        {"NAME", ftype::String, 40},
        {"CITY", ftype::String, 30},
        {"ZIP", ftype::String, 10},
        {"BORN", ftype::Date},
        {"NOTES", ftype::Blob, 0, ftype::Memo},
    };
}

void PutString(std::span<std::byte> image, const StoredFieldDescriptor& field,
               std::string_view text) {
    const std::size_t at = field.RecordOffset();
    const std::size_t width = field.PhysicalSize();
    image[at] = std::byte{1};
    for (std::size_t i = 0; i < width; ++i)
        image[at + 1 + i] = i < text.size() ? static_cast<std::byte>(text[i]) : std::byte{0};
}

void PutInt32(std::span<std::byte> image, const StoredFieldDescriptor& field, std::int32_t value) {
    image[field.RecordOffset()] = std::byte{1};
    StoreLE(image, field.RecordOffset() + 1u, value);
}

std::string GetString(std::span<const std::byte> image, const StoredFieldDescriptor& field) {
    if (image[field.RecordOffset()] == std::byte{0}) return {};
    const char* text = reinterpret_cast<const char*>(image.data() + field.RecordOffset() + 1);
    return std::string(text, strnlen(text, field.PhysicalSize()));
}

void WriteAll(TDataFile& file) {
    file.WriteChangedRecords(false);
    file.WriteHeader(false, false);
    file.WriteDescriptors();
}

int EngineCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const ELksEngineError& e) {
        return e.Code();
    }
    return 0;
}

std::vector<std::byte> BytesOf(std::string_view text) {
    const auto bytes = AsBytes(text);
    return {bytes.begin(), bytes.end()};
}

std::string TextOf(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace lks::tablestore::testing
