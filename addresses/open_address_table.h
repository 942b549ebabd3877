#pragma once

// What work on the files of address tables needs of the data module that keeps the open
// address table: its name, flushing it, and putting a blank table in its place while its
// files are repaired or replaced, then opening it again.

#include <string>

namespace lks::addresses {

class TOpenAddressTable {
  public:
    virtual ~TOpenAddressTable() = default;

    // The full file name of the open address table; empty when none is open.
    virtual std::string AddressFileName() const = 0;
    // Writes everything the open table holds in memory to its files.
    virtual void FlushBuffers() = 0;
    // The full file name of the next free blank table ("Blank" + n + ".dat").
    virtual std::string GetBlankTableName() const = 0;
    // Makes a new empty address table of that name and opens it in place of the open one;
    // false when none was made.
    virtual bool NewAddressTable(const std::string& fileName) = 0;
    // Opens the table as the address table. Throws when it cannot be opened.
    virtual void OpenAddressTable(const std::string& fileName) = 0;
    // Removes the table's files (data, ".idx" and ".blb").
    virtual void DeleteTableFiles(const std::string& fileName) = 0;
    // The main window's status after the open table changed.
    virtual void RefreshStatus() {}
};

}  // namespace lks::addresses
