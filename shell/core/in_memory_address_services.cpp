/*
 * Stands in for the address book and address table with data held in memory. The book serves rows
 * and lines from its entries, while the table logs its calls by name and can be told to fail
 * chosen ones.
 */
#include "shell/core/in_memory_address_services.h"

#include <algorithm>

namespace lks::shell {

bool InMemoryAddressBook::LoadFromFile() {
    // Counted before the throw, so a failed load is counted too.
    ++loads;
    if (loadThrows) throw std::runtime_error("Damaged address book " + fileName_);
    return true;
}

void InMemoryAddressBook::CreateSampleList() {
    ++samplesCreated;
    entries = samples;
}

std::vector<BookRow> InMemoryAddressBook::Rows() const {
    std::vector<BookRow> rows;
    for (const Entry& e : entries) rows.push_back({e.tagged, e.description, e.key});
    // Rows are in description order, not entry order, so a row's position is no index into the
    // entries; its key leads back through IndexOfKey. Equal descriptions keep their entry order.
    std::stable_sort(rows.begin(), rows.end(), [](const BookRow& a, const BookRow& b) {
        return a.description < b.description;
    });
    return rows;
}

int InMemoryAddressBook::IndexOfKey(const std::string& key) const {
    // With duplicate keys the first entry wins.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].key == key) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> InMemoryAddressBook::GetLines(int index) const {
    std::vector<std::string> lines;
    // An index outside the entries throws from at().
    for (const std::string& line : entries.at(index).lines)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string InMemoryAddressBook::GetDescription(int index) const {
    return entries.at(index).description;
}

std::string InMemoryAddressBook::GetExtraField(int index, int field) const {
    return entries.at(index).extras.at(field);
}

void InMemoryAddressTable::Call(const std::string& name) {
    // Logged before the failure check, so failing calls appear in `calls` as well. The match is on
    // the full text, including the file name for the conversions.
    calls.push_back(name);
    if (std::find(failing.begin(), failing.end(), name) != failing.end())
        throw std::runtime_error(name + " failed");
}

void InMemoryAddressTable::OpenLastDatabase(bool newBlank) {
    Call(newBlank ? "OpenNewBlank" : "OpenLastDatabase");
}

std::vector<std::string> InMemoryAddressTable::GetAddressLines() {
    Call("GetAddressLines");
    if (current < 0 || current >= static_cast<int>(records.size())) return {};
    return records[current];
}

std::string InMemoryAddressTable::ConvertV1Table(const std::string& file) {
    Call("ConvertV1Table " + file);
    return convertedName;
}

std::string InMemoryAddressTable::ConvertDbfTable(const std::string& file) {
    Call("ConvertDbfTable " + file);
    return convertedName;
}

}  // namespace lks::shell
