#pragma once

// The Database tab's tag commands ("Ta&gs" menu), the case and clipboard commands of its
// "&Records" menu and the change-values commands, with the messages around them.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::addresses {
class TDBIDM;
class TableOperations;
}  // namespace lks::addresses

namespace lks::shell {

class AddressFormServices;
class RecordTagging;
class ShellDialogs;
class TMainForm;
class TableFileDialog;
struct Globals;

class DatabaseTagCommands {
  public:
    // The form that puts one value into a field of all records, or of the tagged ones only.
    using FieldValueForm = std::function<void(bool taggedOnly)>;

    // The table-wide operations on the open table, sharing its busy state and progress.
    using TableOperationsSource = std::function<addresses::TableOperations()>;

    DatabaseTagCommands(TMainForm& form, addresses::TDBIDM& module, platform::Dialogs& dialogs,
                        ShellDialogs& shellDialogs, Globals& globals,
                        TableOperationsSource tableOperations);
    ~DatabaseTagCommands();
    DatabaseTagCommands(const DatabaseTagCommands&) = delete;
    DatabaseTagCommands& operator=(const DatabaseTagCommands&) = delete;

    // Registers the handlers with the main window.
    void Register();

    RecordTagging& Tagging() { return *tagging_; }
    // Offers a backup copy of the address table (its name + "Bak") before a bulk change.
    void OfferTableBackup();

    void SetFileDialog(std::unique_ptr<TableFileDialog> dialog);
    void SetFieldValueForm(FieldValueForm form) { fieldValueForm_ = std::move(form); }

    // --- "Ta&gs" ---
    void TagCurrentRecord1Click();
    void TagAllRecords1Click();
    void ClearAllTags1Click();
    void TagFromCursor1Click();
    void UnTagFromCursor1Click();
    void InvertallTags1Click();
    void CountTaggedRecords1Click();
    void DeleteAllTaggedRecords1Click();
    void EditTaggedRecords1Click();
    void AllTaggedRecordstoUppercase1Click();
    void AllTaggedRecordstoLowerCase1Click();
    void AllTaggedRecordstoMixedCase1Click();
    void SaveTaggedListtonewList1Click();
    void AppendTaggedRecordstoExistingList1Click();

    // --- "&Records" ---
    void CurrentRecordtoUppercase1Click();
    void CurrectRecordtoLowercase1Click();
    void CurrentRecordtoMixedCase1Click();
    void CopyAllFieldstoClipboard1Click();
    void ChangeValuesinIndividualFieldsofAllRecords1Click();

  private:
    enum class CaseChange { Upper, Lower, Mixed };

    // The tagged records of the view, counted with "Counting..." on the warning panel.
    int CountTagged();
    // "address" below 2, else "addresses".
    static std::string AddressWord(int count);
    // The open table's file name without its folder.
    std::string TableName() const;
    // Whether the file is the open table, by what the file system says and by its name
    // without regard to case.
    bool IsOpenTable(const std::string& fileName) const;
    void Tell(const std::string& text);
    bool Confirm(const std::string& text);
    // Asks for a count of records from the cursor; none when cancelled or left empty.
    std::optional<int> AskRecordCount(const std::string& prompt);
    void ChangeTaggedCase(CaseChange change);
    // Runs a table-wide operation under the walk scope and the busy flag.
    void RunBulk(const std::function<void(addresses::TableOperations&)>& operation);
    void ChangeCurrentRecord(const std::function<void()>& change);
    // The current record's displays after a walk that kept them quiet.
    void ShowCurrentRecord();

    TMainForm& form_;
    addresses::TDBIDM& module_;
    platform::Dialogs& dialogs_;
    ShellDialogs& shellDialogs_;
    Globals& globals_;
    std::unique_ptr<RecordTagging> tagging_;
    TableOperationsSource tableOperations_;
    std::unique_ptr<TableFileDialog> fileDialog_;
    std::unique_ptr<AddressFormServices> formServices_;
    FieldValueForm fieldValueForm_;
};

}  // namespace lks::shell
