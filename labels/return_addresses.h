#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "addresses/mem_dataset.h"

namespace lks::labels {

// The file of return addresses, "RETURN.DTA" in the program folder.
inline constexpr const char* kReturnAddressFile = "RETURN.DTA";
inline constexpr const char* kSampleReturnAddress = "Sample Return Address";
// A return address holds at most this many lines.
inline constexpr int kReturnAddressLines = 6;

// The return-address store: an in-memory table (DESCRIPT and LINE1 to LINE6, strings of 50)
// kept whole in memory for the run and saved whole to RETURN.DTA after each change.
class TDMReturn {
  public:
    // Loads the file when it exists and orders the table by DESCRIPT; without it the table
    // starts empty. A file that cannot be read leaves the table empty, is reported by
    // LoadError, and is moved aside to RETURN.DTA.bad (.bad1... when taken) before the table
    // is first saved; the save fails rather than write over it.
    explicit TDMReturn(std::filesystem::path file);

    addresses::TMemDataSet& tblReturn() { return table_; }
    const std::filesystem::path& FileName() const { return file_; }
    // Why the file could not be read; empty when it was read or did not exist.
    const std::string& LoadError() const { return loadError_; }

    // Writes the whole table to the file. What another program (a second session) changed in
    // the file since this store last read or wrote it is taken into the table first, so that
    // its return addresses are kept beside this store's changes.
    void Save();

  private:
    // DESCRIPT and LINE1 to LINE6 of one record.
    using Row = std::array<std::string, 7>;

    void DefineFields();
    static std::vector<Row> RowsOf(addresses::TMemDataSet& table);
    void TakeChangesOnDisk();

    std::filesystem::path file_;
    addresses::TMemDataSet table_;
    std::string loadError_;
    // The records of the file as this store last read or wrote it.
    std::optional<std::vector<Row>> known_;
};

// The operations on the return addresses. Descriptions compare exactly (case and whole value).
class tRT {
  public:
    explicit tRT(TDMReturn& store) : store_(store) {}

    bool IsEmpty();
    // Appends "Sample Return Address" (500 Broadway, Anytown) in memory only; the caller makes
    // it the default.
    void CreateSampleEntry();
    void ListDescriptions(std::vector<std::string>& list);
    bool Exists(const std::string& description);
    // The non-empty lines of the return address; the list is left as it is when none has that
    // description.
    void GetLines(const std::string& description, std::vector<std::string>& lines);
    // Appends a return address with the first six of the lines (an empty line leaves its field
    // empty) and saves the file.
    void AddEntry(const std::string& description, std::span<const std::string> lines);
    // Replaces the lines of the return address and saves the file; nothing when it is missing.
    void ReplaceLines(const std::string& description, std::span<const std::string> lines);
    // Deletes the return address and saves the file; nothing when it is missing.
    void DeleteEntry(const std::string& description);
    // Renames the return address when it exists; saves the file in any case.
    void Rename(const std::string& oldDescription, const std::string& newDescription);

  private:
    // Moves to the record with the description; false when there is none.
    bool Find(const std::string& description);
    void StoreLines(std::span<const std::string> lines);

    TDMReturn& store_;
};

}  // namespace lks::labels
