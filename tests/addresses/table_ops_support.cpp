/*
 * Builds address tables on disk for tests and reads tables and files back as plain values.
 * MakeAddressTable creates the file, fills it through AddRows and closes it, so OpenAddressTable
 * can then open it with its own handle. Column and ReadBytes return whole values that a test can
 * compare in one step.
 */
#include "table_ops_support.h"

#include "addresses/address_table_files.h"
#include "dataset/field.h"

#include <fstream>
#include <iterator>

namespace lks::addresses::testing {

namespace fs = std::filesystem;

void AddRows(tabledb::TLksTable& table, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        table.Append();
        for (const auto& [name, text] : row) table.FieldByName(name).SetAsString(text);
        table.Post();
    }
}

void MakeAddressTable(const fs::path& file, const std::vector<Row>& rows) {
    tabledb::TLksTable table;
    // The qualified name reaches the function of the outer namespace, which makes the file that
    // Open below needs.
    addresses::MakeAddressTable(file);
    table.SetTableName(file.string());
    table.SetExclusive(true);
    table.Open();
    AddRows(table, rows);
    table.Close();
}

std::unique_ptr<tabledb::TLksTable> OpenAddressTable(const fs::path& file, std::string_view index) {
    auto table = std::make_unique<tabledb::TLksTable>();
    table->SetTableName(file.string());
    table->SetIndexName(index);
    table->Open();
    return table;
}

std::vector<std::string> Column(tabledb::TLksTable& table, std::string_view field) {
    std::vector<std::string> values;
    // Reading moves the caller's cursor and leaves it at the end.
    table.First();
    while (!table.Eof()) {
        values.push_back(table.FieldByName(field).AsString());
        table.Next();
    }
    return values;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace lks::addresses::testing
