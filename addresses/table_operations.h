#pragma once

// Operations on the address table as a whole: saving it under another name,
// copying its tagged records into a new table or appending them (or all
// records) to another address table, deleting the tagged records, the letter
// case of the tagged records, the ZIP code report and rearranging the table
// in index order. Each one runs as a bulk operation (busy flag, controls
// stopped, progress shown, nothing re-entered) and tells the user its result.

#include "addresses/bulk_operation.h"
#include "addresses/import_export.h"
#include "addresses/record_case.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform
namespace lks::tabledb {
class TLksTable;
}

namespace lks::addresses {

inline constexpr std::string_view kErrorSavingToNewList = "Error saving to new address List";
inline constexpr std::string_view kErrorMakingNewTable = "Error making new database table";

// The two table components the operations work on and what they report to.
struct AddressTableContext {
    tabledb::TLksTable& address;  // the open address table
    tabledb::TLksTable& spare;    // the second table, for copies and side tables
    platform::Dialogs& dialogs;
    BulkProgress& progress;
    BulkState& state;
    // Where the program keeps its own files (~zip.txt, Temp.dat).
    std::filesystem::path dataFolder;
};

class TableOperations {
  public:
    explicit TableOperations(AddressTableContext context) : context_(std::move(context)) {}

    // Copies the open table to the file name (extension ".DAT"), asking before an
    // existing file is replaced. Reports "<name> saved" only when the copy holds
    // every record, else "<name> was not saved".
    void SaveTableAs(const std::filesystem::path& target);
    // Makes a new address table of the tagged records, their TAG cleared.
    void SaveTaggedToNewTable(const std::filesystem::path& target);
    // Appends the tagged records (TAG cleared) or all records to another address
    // table; errors are reported and passed on.
    void AppendTaggedToTable(const std::filesystem::path& target);
    void AppendAllToTable(const std::filesystem::path& target);
    void DeleteTaggedRecords();
    void SetCaseTaggedRecords(RecordCase letterCase);
    void MixedCaseTaggedRecords();
    // Writes the ZIP code report for the prefix length to ~zip.txt in the data
    // folder and returns its full name.
    std::filesystem::path BuildZipReport(int prefixLength);
    // Rewrites the table in the order of the index and opens it again (also when the
    // rewrite fails, the table then as it was).
    void OptimizeTable(std::string_view indexName);
    // Puts the date fields of every record of the view in order (CheckRecordDates), walking
    // in storage order so that a changed date moves no record past the walk; the table is
    // left on its first record in its own order.
    void ScanDateFields();

    // The import wizard into the table: its controls stopped and the table in natural
    // order meanwhile, then reopened in the order of LAST (also when the import fails).
    void RunImportWizard(AddressImportExport& forms,
                         ImportWizardMode mode = ImportWizardMode::Keep);
    int RunExportWizard(AddressImportExport& forms);
    int ExportToXls(AddressImportExport& forms, const std::filesystem::path& file);
    int ExportToExcel(AddressImportExport& forms, const std::filesystem::path& file);

  private:
    enum class Selection { Tagged, All };
    // The target with the extension ".DAT"; empty when the user declined to replace it.
    std::filesystem::path ConfirmTarget(const std::filesystem::path& target);
    void AppendToTable(const std::filesystem::path& target, Selection selection);
    // Opens the spare table on the file, copies the chosen records into it and closes it,
    // the address table back on its record; raises when not every record arrived.
    void CopyIntoTable(const std::filesystem::path& target, std::string_view index,
                       Selection selection);
    // Copies the chosen records of the address table into the open spare table.
    int CopyRecordsToSpare(Selection selection);
    // Runs the step on every record; the step answers whether it moved on itself.
    template <typename Step>
    void WalkInNaturalOrder(Step step);
    template <typename Change>
    void ForEachTagged(Change change);
    void Tell(std::string text);

    AddressTableContext context_;
};

// Copies every field of the current record by position into the record being edited.
void CopyRecordFields(const tabledb::TLksTable& from, tabledb::TLksTable& to);

// Copies every record of the open table, whatever a filter shows, to the table file `name`.
// Files already there give way only to a whole copy: the copy is made in a folder of its own
// beside them and renamed in. Throws when the copy fails or is short; what was there stays
// as it was, and a new table leaves no files.
void CopyWholeTable(tabledb::TLksTable& table, const std::filesystem::path& name);

// Whether the record's TAG is "T" exactly.
bool IsTagged(const tabledb::TLksTable& table);

}  // namespace lks::addresses
