#pragma once

// The operation object of the address table: every form reads and writes address records
// through it. It works on the data module's two tables, the address table and the second
// table, and holds the busy flag that silences the after-scroll handler while a bulk
// operation walks or restructures the table.

#include "dataset/dataset.h"
#include "dataset/field_datetime.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lks::platform {
class Clock;
}  // namespace lks::platform

namespace lks::tabledb {
class TLksTable;
}

namespace lks::addresses {

class TDBIDM;

// Removes the table's files (data, ".idx" and ".blb").
void DeleteTableFiles(const std::filesystem::path& tableFile);

// What a file dialog starts with: its folder, title, filter ("description|patterns|" pairs)
// and file name.
struct TFileDialogSetup {
    std::string InitialDir;
    std::string Title;
    std::string Filter;
    std::string FileName;
};

inline constexpr std::string_view kConfigRecordMarker = "~|~Configuration Record";
inline constexpr std::string_view kTagged = "T";

// The table's current record is its configuration record (LAST is the marker exactly). That
// record is never an address; runs over addresses and copies into other tables leave it out.
bool IsConfigRecord(const tabledb::TLksTable& table);

class tAddDbi {
  public:
    explicit tAddDbi(TDBIDM& module);
    tAddDbi(const tAddDbi&) = delete;
    tAddDbi& operator=(const tAddDbi&) = delete;

    // --- The busy flag ---
    bool Busy() const { return busy_ > 0; }
    // Holds the busy flag while it lives; holds nest, so an operation that runs inside
    // another leaves the flag set for the outer one.
    class BusyScope {
      public:
        explicit BusyScope(tAddDbi& dbi) : dbi_(dbi) { ++dbi_.busy_; }
        ~BusyScope() { --dbi_.busy_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

      private:
        tAddDbi& dbi_;
    };
    // Dates set by DuplicateRecord come from this clock (the system clock by default).
    void SetClock(const platform::Clock& clock) { clock_ = &clock; }
    // The clock's local time now, as date fields hold it.
    dataset::TDateTime Now() const;

    // --- Opening, creating and closing (the data module's operations) ---
    // Opens another table; with saveConfig the configuration record is added to the table
    // being left first.
    void OpenAddressTable(const std::string& fileName, bool saveConfig);
    // Opens the table without asking for another when it fails: the failure is raised and
    // the address table is left closed.
    void OpenAddressTableOrThrow(const std::string& fileName);
    // True when a new table was made and opened, false when the user refused to overwrite.
    bool NewAddressTable(const std::string& fileName);
    // ProgramDir + "Blank" + n + ".dat" for the first n whose file does not exist.
    std::string GetBlankTableName() const;
    // Rebuilds a table whose BLOB file is missing from what its data file still holds; the
    // original files are kept under the ".bad" names.
    void ReimportTable(const std::string& fileName);
    void SaveConfigRecord();
    void LoadConfigRecord();
    void CreateTempIndex(const std::string& indexName, const std::string& fields = {});
    std::string FindIndexNameForFields(std::string_view fields);
    void CloseTable();
    void FlushBuffers();
    // Raises the open table to the current shape (NOTE a memo) when it is older than 2.2.
    void UpgradeNoteField();
    bool TableOlderThan(int major, int minor);
    // The file dialogs for new, opened, version-1 and saved tables, starting in DataDir.
    void SetupNewTableDialog(TFileDialogSetup& dialog) const;
    void SetupOpenTableDialog(TFileDialogSetup& dialog) const;
    void SetupOpenV1Dialog(TFileDialogSetup& dialog) const;
    void SetupSaveTableDialog(TFileDialogSetup& dialog) const;
    // The current record's address lines by the current address format; none on an empty
    // or closed table.
    std::vector<std::string> GetAddressLines();

    // --- Fields of the current record ---
    // Empty on any error.
    std::string GetFieldText(std::string_view fieldName);
    std::string GetSpareFieldText(std::string_view fieldName);
    std::int32_t GetSpareFieldInteger(std::string_view fieldName);
    // LAST of the current record; on a closed table `lastName` is returned as passed.
    std::string GetLastName(std::string lastName = {});
    void SetFieldText(std::string_view fieldName, std::string_view text);
    void SetSpareFieldText(std::string_view fieldName, std::string_view text);
    void SetFieldInteger(std::string_view fieldName, std::int32_t value);
    void SetFieldDate(std::string_view fieldName, dataset::TDateTime value);

    // --- Moving, editing and controls ---
    void First();
    // The current record is the table's configuration record. It is never an address, though
    // a table open here may show one: another copy of the program sharing the folder adds it
    // when it closes the table.
    bool AtConfigRecord();
    // First and NextRecord for the runs over addresses (merges, labels, envelopes, e-mail,
    // fax, reports): both step over the configuration record.
    void FirstAddress();
    void NextAddress();
    void FirstSpare();
    void NextRecord();
    void NextSpare();
    bool SpareAtEnd();
    void OpenTable();
    void CloseSpare();
    std::string GetIndexName();
    void SelectIndex(std::string_view indexName);
    void SelectIndexIfPresent(std::string_view indexName);
    void SelectSpareIndex(std::string_view indexName);
    void PostPending();
    void PostRecord() { PostPending(); }
    void PostSpare();
    void EditRecord();
    void EditSpare();
    void AppendRecord();
    void DeleteRecord();
    void DuplicateRecord();
    void DisableControls();
    void EnableControls();
    void DisableSpareControls();
    void EnableSpareControls();
    void SaveBookmark();
    void RestoreBookmark();

    // --- Tags and identifiers (tagged means TAG = "T" exactly) ---
    int CountTagged();
    bool NoRecordsTagged();
    bool AllRecordsTagged();
    bool DeleteByID(std::int32_t id);
    bool TagByID(std::int32_t id);
    bool DeleteSpareByID(std::int32_t id);

    // --- Locating ---
    // The first record whose field named like the current index begins with the text,
    // without regard to case; false on any error.
    bool FindOnIndex(std::string_view text);
    bool LocateByField(std::string_view fieldName, std::string_view text, bool caseSensitive,
                       bool wholeValue);

    // --- Case changes and the clipboard ---
    void MixedCaseRecord();
    // 0 lower case, 1 upper case (ASCII letters, TAG left alone); ZIP in upper case always.
    void SetRecordCase(int upperCase);
    void CopyRecordToClipboard();

    const dataset::TBookmark& SavedPosition() const { return savedPosition_; }

  private:
    tabledb::TLksTable& Address();
    tabledb::TLksTable& Spare();
    bool IsTextField(const dataset::TField& field) const;
    // Whether some record's TAG is exactly the text; the position and index are kept.
    bool AnyRecordWithTag(std::string_view tag);
    bool TableWithID(tabledb::TLksTable& table, std::int32_t id);
    // Points the address table at the file, checks its indexes and opens it; false when
    // that fails.
    bool TryOpen(const std::string& fileName, bool checkIndexes);
    void OpenOrThrow(const std::string& fileName, bool checkIndexes);
    void AfterOpen(const std::string& fileName);

    TDBIDM& module_;
    dataset::TBookmark savedPosition_;
    int busy_ = 0;
    const platform::Clock* clock_;
};

}  // namespace lks::addresses
