#include "table_definition_support.h"

namespace lks::tablestore::testing {

FieldDescriptor Field(int number, std::string name, FieldType type, int size,
                      FieldSubtype subtype) {
    FieldDescriptor f;
    f.number = number;
    f.name = std::move(name);
    f.type = type;
    f.size = size;
    f.subtype = subtype;
    return f;
}

IndexDescriptor Index(std::string name, std::vector<int> fields, bool unique) {
    IndexDescriptor d;
    d.name = std::move(name);
    d.unique = unique;
    for (std::size_t i = 0; i < fields.size(); ++i)
        d.fieldNumbers[i] = static_cast<std::uint16_t>(fields[i]);
    return d;
}

TableDefinition PeopleDefinition() {
    TableDefinition d;
    d.fields = {Field(kId, "ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement),
                Field(kName, "NAME", FieldType::String, 12),
                Field(kCity, "CITY", FieldType::String, 8), Field(kN, "N", FieldType::Integer),
                Field(kNotes, "NOTES", FieldType::Blob, 0, FieldSubtype::Memo)};
    d.indexes = {Index("", {kId}), Index("ByCity", {kCity})};
    return d;
}

}  // namespace lks::tablestore::testing
