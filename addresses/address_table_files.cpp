/*
 * Locates table files whatever the letter case of their names, and opens, counts, creates and
 * describes tables. ExistingTableFile settles the extension and the case of a name;
 * TableFileExists tests what it returns, and FreeTableName repeats that test until a name is free.
 * The exclusive mode that OpenForAppending may set stays on the component after it returns, so a
 * long append has to be ended with CloseShared or ReopenShared.
 */
#include "addresses/address_table_files.h"

#include "addresses/address_table.h"

#include "platform/file_case.h"
#include "platform/scope_guard.h"
#include "tabledb/field_types.h"
#include "tabledb/session.h"

#include <system_error>

namespace lks::addresses {

namespace fs = std::filesystem;

namespace {

// Only a name without any extension gets one; "ADDR.idx" stays as it is.
fs::path WithDataExtension(fs::path name) {
    if (!name.has_extension()) name += ".DAT";
    return name;
}

}  // namespace

void WithEngineSession(const std::function<void(tablestore::TDataSession&)>& work) {
    tabledb::TLksSession& session = tabledb::Session();
    session.LockSession();
    // Unlocks the session also when the work throws.
    const platform::Finally unlock([&session] { session.UnlockSession(); });
    work(session.GetHandle());
}

fs::path TableFileName(const tabledb::TLksTable& table) {
    return fs::path(table.DatabaseName()) / table.TableName();
}

fs::path CompanionFile(const fs::path& tableFile, std::string_view extension) {
    return platform::ResolveFileCase(fs::path(tableFile).replace_extension(extension));
}

fs::path ExistingTableFile(const fs::path& fileName) {
    return platform::ResolveFileCase(WithDataExtension(fileName));
}

bool TableFileExists(const fs::path& fileName) {
    std::error_code error;
    // The error code form turns a path that cannot be examined into false instead of an exception.
    return fs::is_regular_file(ExistingTableFile(fileName), error);
}

fs::path FreeTableName(const fs::path& source) {
    fs::path name = source;
    name.replace_extension(".dat");
    // The stem is taken once, before the loop, so the numbers do not pile up: after ADDR_1 comes
    // ADDR_2, not ADDR_1_2.
    const fs::path stem = name.parent_path() / name.stem();
    for (int n = 1; TableFileExists(name); ++n)
        name = fs::path(stem.string() + "_" + std::to_string(n) + ".dat");
    return name;
}

int CountTableRecords(const fs::path& fileName) {
    tabledb::TLksTable table;
    table.SetTableName(fileName.string());
    table.Open();
    return table.RecordCount();
}

void OpenForAppending(tabledb::TLksTable& table) {
    table.SetExclusive(true);
    try {
        table.Open();
        return;
    } catch (const std::exception&) {
        table.SetExclusive(false);
    }
    // Reached after any failure of the exclusive opening, whatever its cause; an error of this
    // second attempt goes to the caller.
    table.Open();
}

void CloseShared(tabledb::TLksTable& table) {
    table.Close();
    table.SetExclusive(false);
}

void ReopenShared(tabledb::TLksTable& table) noexcept {
    if (!table.Active() || !table.Exclusive()) return;
    try {
        CloseShared(table);
        table.Open();
    } catch (const std::exception&) {
        // The next opening reports what keeps the table from opening.
    }
}

void MakeAddressTable(const fs::path& fileName) {
    WithEngineSession(
        [&](tablestore::TDataSession& session) { CreateAddressTable(session, fileName); });
}

std::vector<tablestore::FieldDescriptor> TableFields(tabledb::TLksTable& table) {
    tabledb::TRestructureFieldDefs& defs = table.RestructureFieldDefs();
    defs.SetUpdated(false);
    defs.Update();
    std::vector<tablestore::FieldDescriptor> fields;
    for (int i = 0; i < defs.Count(); ++i) {
        tablestore::FieldDescriptor field;
        // Descriptors are numbered from 1, the definitions from 0.
        field.number = i + 1;
        field.name = defs.Items(i).Name;
        // A data type without an engine counterpart leaves the descriptor's default type, but the
        // field is still listed so that later fields keep their positions.
        if (const auto type = tabledb::EngineTypeOf(defs.Items(i).DataType)) {
            field.type = type->type;
            field.subtype = static_cast<tablestore::FieldSubtype>(type->subtype);
        }
        fields.push_back(field);
    }
    return fields;
}

}  // namespace lks::addresses
