/*
 * Logs each call before acting on it, so tests can check the order of table operations, with small
 * real files standing for tables.
 */
#include "open_table_support.h"

#include <fstream>
#include <stdexcept>

namespace lks::addresses::testing {

namespace fs = std::filesystem;

void FakeOpenTable::FlushBuffers() {
    calls.push_back("flush");
    if (onFlush) onFlush();
}

bool FakeOpenTable::NewAddressTable(const std::string& fileName) {
    calls.push_back("new " + fileName);
    std::ofstream(fileName, std::ios::binary) << "blank";
    openFile = fileName;
    return true;
}

void FakeOpenTable::OpenAddressTable(const std::string& fileName) {
    calls.push_back("open " + fileName);
    // The failed call is already logged, and openFile keeps its earlier name.
    if (failOpen) throw std::runtime_error("cannot open " + fileName);
    openFile = fileName;
}

void FakeOpenTable::DeleteTableFiles(const std::string& fileName) {
    calls.push_back("delete " + fileName);
    // With an error code, remove does not throw.
    std::error_code ignored;
    fs::remove(fileName, ignored);
}

}  // namespace lks::addresses::testing
