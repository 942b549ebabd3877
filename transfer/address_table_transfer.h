#pragma once

// The address table as the target of an import and the source of an export.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "transfer/import_run.h"
#include "transfer/text_export.h"

namespace lks::addresses {
class TDBIDM;
class TFldObj;
}  // namespace lks::addresses
namespace lks::dataset {
class TField;
}  // namespace lks::dataset
namespace lks::tablestore {
class TDataDirectory;
}

namespace lks::transfer {

// The fields the export offers, in the order of its list.
inline constexpr std::array<std::string_view, 33> kExportFields = {
    "PREFIX",   "FIRST",     "INIT",     "LAST",     "SUFFIX", "TITLE",   "ORG",
    "ADDRESS1", "ADDRESS2",  "ADDRESS3", "CITY",     "STATE",  "ZIP",     "COUNTRY",
    "PHONE1",   "PHONE2",    "PHONE3",   "FAX",      "FAX2",   "EMAIL",   "WEBSITE",
    "KEYWORDS", "NOTE",      "NOTE2",    "CATEGORY", "TAG",    "ENTDATE", "LASTUSED",
    "MISCDATE", "MISCDATE2", "DATA1",    "DATA2",    "DATA3"};

inline constexpr std::string_view kExportFieldListName = "txtexprt.cfg";

// The records an import posts between two commits: the most the engine's bulk changes take
// between two. The index pages a batch changes stay in memory and are written once per batch.
inline constexpr int kImportCommitInterval = 8191;
// The memory the import's transaction holds in the table's caches and journal
// (tablestore::TransactionMemory::Within) before it lets go of changes: with 26 compressed
// indexes the import peaks under 60 MB, and fewer index pages are written twice than with less.
inline constexpr std::size_t kImportTransactionMemory = std::size_t{26} << 20;

// Appends records to the open address table; a text longer than its field is cut to it.
// A run is one transaction of the table's database, committed every so many records and at
// its end (also when it fails: what was posted stays), so the engine writes and flushes its
// files once per batch instead of once per record. Within a transaction that the caller
// already holds, the records join it.
class AddressTableImportTarget final : public ImportTarget {
  public:
    explicit AddressTableImportTarget(addresses::TDBIDM& module) : module_(module) {}
    ~AddressTableImportTarget() override;
    void Append() override;
    void SetText(std::string_view field, std::string_view text) override;
    void SetDate(std::string_view field, int year, int month, int day) override;
    bool IsDateField(std::string_view field) override;
    void MarkImported() override;
    void Post() override;
    void Cancel() override;
    void BeginRun() override;
    void EndRun(bool completed) override;

  private:
    // The table's field of that name; during a run the fields found are kept.
    dataset::TField& Field(std::string_view name);

    addresses::TDBIDM& module_;
    bool running_ = false;
    std::vector<std::pair<std::string, dataset::TField*>> fields_;
    // Whether the current record carries the marks of an imported record already.
    bool marked_ = false;
    // The database whose transaction the run started; null outside a run of its own.
    tablestore::TDataDirectory* batch_ = nullptr;
    int commitInterval_ = 0;
    int posted_ = 0;
};

// Writes the fields (internal names) of every record the table shows, in its current order
// and filter, to the file; the record count. Throws when the file cannot be made.
int ExportAddressTable(addresses::TDBIDM& module, const addresses::TFldObj* names,
                       std::span<const std::string> fields, ExportSeparator separator,
                       const std::filesystem::path& file);

// The saved export field list: internal names, one a line, CR LF.
void SaveExportFieldList(const std::filesystem::path& file, std::span<const std::string> fields);
// Names that are not export fields are dropped; empty when there is no file.
std::vector<std::string> LoadExportFieldList(const std::filesystem::path& file);

}  // namespace lks::transfer
