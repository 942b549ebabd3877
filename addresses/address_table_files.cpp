#include "addresses/address_table_files.h"

#include "platform/file_case.h"
#include "platform/scope_guard.h"
#include "tabledb/field_types.h"
#include "tabledb/session.h"

namespace lks::addresses {

namespace fs = std::filesystem;

void WithEngineSession(const std::function<void(tablestore::TDataSession&)>& work) {
    tabledb::TLksSession& session = tabledb::Session();
    session.LockSession();
    const platform::Finally unlock([&session] { session.UnlockSession(); });
    work(session.GetHandle());
}

fs::path TableFileName(const tabledb::TLksTable& table) {
    return fs::path(table.DatabaseName()) / table.TableName();
}

fs::path CompanionFile(const fs::path& tableFile, std::string_view extension) {
    return platform::ResolveFileCase(fs::path(tableFile).replace_extension(extension));
}

std::vector<tablestore::FieldDescriptor> TableFields(tabledb::TLksTable& table) {
    tabledb::TRestructureFieldDefs& defs = table.RestructureFieldDefs();
    defs.SetUpdated(false);
    defs.Update();
    std::vector<tablestore::FieldDescriptor> fields;
    for (int i = 0; i < defs.Count(); ++i) {
        tablestore::FieldDescriptor field;
        field.number = i + 1;
        field.name = defs.Items(i).Name;
        if (const auto type = tabledb::EngineTypeOf(defs.Items(i).DataType)) {
            field.type = type->type;
            field.subtype = static_cast<tablestore::FieldSubtype>(type->subtype);
        }
        fields.push_back(field);
    }
    return fields;
}

}  // namespace lks::addresses
