/*
 * Logs the table's calls through Call, which also throws for the names a test wants to fail.
 */
#include "tests/doubles/shell/in_memory_address_services.h"

#include <algorithm>

namespace lks::shell {

void InMemoryAddressTable::Call(const std::string& name) {
    // Logged before the check, so a failing call is in the list too.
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
    // The file is part of the name, so an entry in failing must include it to match.
    Call("ConvertV1Table " + file);
    return convertedName;
}

std::string InMemoryAddressTable::ConvertDbfTable(const std::string& file) {
    Call("ConvertDbfTable " + file);
    return convertedName;
}

}  // namespace lks::shell
