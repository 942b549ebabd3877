// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "shell/database/database_tag_commands.h"

#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_table_files.h"
#include "addresses/table_backup_commands.h"
#include "addresses/table_operations.h"
#include "platform/dialogs.h"
#include "platform/scope_guard.h"
#include "platform/text_case.h"
#include "tabledb/table.h"

#include "shell/address_form_services.h"
#include "shell/core/globals.h"
#include "shell/database/field_value_form.h"
#include "shell/database/table_file_dialog.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/record_tagging.h"
#include "shell/shell_dialogs.h"

#include <filesystem>

#include <utility>

namespace lks::shell {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

namespace {

// The questions of the bulk commands end in line feed, carriage return, twice.
constexpr std::string_view kQuestionEnd = "\n\r\n\r";

}  // namespace

// The form, module, dialogs and globals are held by reference and must outlive this object. The
// tagging helper, the file dialog and the form services are owned here.
DatabaseTagCommands::DatabaseTagCommands(TMainForm& form, addresses::TDBIDM& module,
                                         platform::Dialogs& dialogs, ShellDialogs& shellDialogs,
                                         Globals& globals, TableOperationsSource tableOperations)
    : form_(form),
      module_(module),
      dialogs_(dialogs),
      shellDialogs_(shellDialogs),
      globals_(globals),
      tagging_(std::make_unique<RecordTagging>(form, module, dialogs)),
      tableOperations_(std::move(tableOperations)),
      fileDialog_(std::make_unique<QtTableFileDialog>(&form)),
      formServices_(std::make_unique<AddressFormServices>(form)),
      fieldValueForm_([this](bool taggedOnly) {
          // Nothing runs at construction: the form is opened when an edit command calls this, with
          // true to limit it to tagged records.
          RunFieldValueForm(module_, *formServices_, taggedOnly, &form_);
      }) {}

// Defined here because destroying the unique_ptr members needs their complete types, which this
// file includes.
DatabaseTagCommands::~DatabaseTagCommands() = default;

void DatabaseTagCommands::SetFileDialog(std::unique_ptr<TableFileDialog> dialog) {
    // Must not be null: the save and append commands call the dialog without checking it.
    fileDialog_ = std::move(dialog);
}

void DatabaseTagCommands::Register() {
    const std::pair<const char*, void (DatabaseTagCommands::*)()> handlers[] = {
        {"TagCurrentRecord1Click", &DatabaseTagCommands::TagCurrentRecord1Click},
        {"TagAllRecords1Click", &DatabaseTagCommands::TagAllRecords1Click},
        {"ClearAllTags1Click", &DatabaseTagCommands::ClearAllTags1Click},
        {"TagFromCursor1Click", &DatabaseTagCommands::TagFromCursor1Click},
        {"UnTagFromCursor1Click", &DatabaseTagCommands::UnTagFromCursor1Click},
        {"InvertallTags1Click", &DatabaseTagCommands::InvertallTags1Click},
        {"CountTaggedRecords1Click", &DatabaseTagCommands::CountTaggedRecords1Click},
        {"DeleteAllTaggedRecords1Click", &DatabaseTagCommands::DeleteAllTaggedRecords1Click},
        {"EditTaggedRecords1Click", &DatabaseTagCommands::EditTaggedRecords1Click},
        {"AllTaggedRecordstoUppercase1Click",
         &DatabaseTagCommands::AllTaggedRecordstoUppercase1Click},
        {"AllTaggedRecordstoLowerCase1Click",
         &DatabaseTagCommands::AllTaggedRecordstoLowerCase1Click},
        {"AllTaggedRecordstoMixedCase1Click",
         &DatabaseTagCommands::AllTaggedRecordstoMixedCase1Click},
        {"SaveTaggedListtonewList1Click", &DatabaseTagCommands::SaveTaggedListtonewList1Click},
        {"AppendTaggedRecordstoExistingList1Click",
         &DatabaseTagCommands::AppendTaggedRecordstoExistingList1Click},
        {"CurrentRecordtoUppercase1Click", &DatabaseTagCommands::CurrentRecordtoUppercase1Click},
        {"CurrectRecordtoLowercase1Click", &DatabaseTagCommands::CurrectRecordtoLowercase1Click},
        {"CurrentRecordtoMixedCase1Click", &DatabaseTagCommands::CurrentRecordtoMixedCase1Click},
        {"CopyAllFieldstoClipboard1Click", &DatabaseTagCommands::CopyAllFieldstoClipboard1Click},
        {"ChangeValuesinIndividualFieldsofAllRecords1Click",
         &DatabaseTagCommands::ChangeValuesinIndividualFieldsofAllRecords1Click},
    };
    // Each command holds this object and a member pointer, so the object has to live as long as
    // the form may run the commands.
    for (const auto& [name, handler] : handlers)
        form_.SetCommand(name, [this, handler = handler](QAction*) { (this->*handler)(); });
}

// --- Helpers ---

int DatabaseTagCommands::CountTagged() {
    TMainForm::WalkScope walk(form_);
    addresses::TAddressModuleHost& host = module_.Host();
    host.ShowWarning("Counting...");
    // The message is taken down on every way out, also when the count throws. The count is
    // finished before that, as the return value is worked out before the locals are destroyed.
    const platform::Finally hide([&host] { host.HideWarning(); });
    return module_.AddDbi().CountTagged();
}

std::string DatabaseTagCommands::AddressWord(int count) {
    // 0 also gives "address", which does not show, because the commands that use the word return
    // earlier when nothing is tagged.
    return count < 2 ? "address" : "addresses";
}

std::string DatabaseTagCommands::TableName() const {
    // Leaves out the folder, so the questions name a table in "lists/Friends.dat" as
    // "Friends.dat".
    return fs::path(globals_.AddressFileName).filename().string();
}

bool DatabaseTagCommands::IsOpenTable(const std::string& fileName) const {
    // The names are compared as text first, which needs no file on disk. The second test compares
    // the files they lead to and so catches one table written in two ways.
    if (platform::EqualsIgnoringAsciiCase(fileName, globals_.AddressFileName)) return true;
    return addresses::SameTableFile(addresses::ExistingTableFile(fileName),
                                    addresses::ExistingTableFile(globals_.AddressFileName));
}

void DatabaseTagCommands::Tell(const std::string& text) {
    dialogs_.ShowMessage({MessageKind::Plain, Buttons::Ok, text});
}

bool DatabaseTagCommands::Confirm(const std::string& text) {
    // Only Yes agrees. Any other result, such as closing the box, counts as a refusal.
    return dialogs_.ShowMessage({MessageKind::Confirmation, Buttons::YesNo, text}) ==
           DialogResult::Yes;
}

std::optional<int> DatabaseTagCommands::AskRecordCount(const std::string& prompt) {
    TInputDlg input;
    input.LabelCaption = QString::fromStdString(prompt);
    input.SetValidInput(TValidInput::inInteger);
    input.CharSet = globals_.InternationalCharSet;
    // A cancelled or empty input gives no value, and the callers then stop.
    if (!shellDialogs_.ExecuteInput(input) || input.InputString.isEmpty()) return std::nullopt;
    bool number = false;
    const int count = input.InputString.trimmed().toInt(&number);
    // Text that is no int gives 0, which the callers treat as an entered count. So " 25 " gives
    // 25, while "3000000000" does not fit in an int and gives 0.
    return number ? count : 0;
}

// Runs one operation over the table under the walk and busy scopes, with operations taken afresh
// from the source. If it throws, the scopes still end but the current record is not shown again.
void DatabaseTagCommands::RunBulk(
    const std::function<void(addresses::TableOperations&)>& operation) {
    {
        TMainForm::WalkScope walk(form_);
        addresses::tAddDbi::BusyScope busy(module_.AddDbi());
        addresses::TableOperations operations = tableOperations_();
        operation(operations);
    }
    // Stands outside the block so that the walk and busy scopes have ended before the after-scroll
    // handler runs.
    ShowCurrentRecord();
}

void DatabaseTagCommands::ShowCurrentRecord() {
    tabledb::TLksTable& table = module_.tblAddress();
    // The handler is called directly because the record may have changed without the table moving,
    // in which case no scroll would bring the display up to date.
    if (table.Active()) module_.tblAddressAfterScroll(table);
}

void DatabaseTagCommands::ChangeCurrentRecord(const std::function<void()>& change) {
    tabledb::TLksTable& table = module_.tblAddress();
    // A closed or empty table has no record to change. Active is asked first, so IsEmpty is not
    // asked of a closed table.
    if (!table.Active() || table.IsEmpty()) return;
    change();
    ShowCurrentRecord();
}

void DatabaseTagCommands::OfferTableBackup() {
    const fs::path open(globals_.AddressFileName);
    // The copy goes into the same folder under a name made from the stem: "Friends.dat" is backed
    // up to "FriendsBak.dat".
    const fs::path backup = open.parent_path() / (open.stem().string() + "Bak.dat");
    // The copy holds the whole table, whatever a filter shows: the question says so.
    const bool filtered = module_.tblAddress().Filtered();
    if (!Confirm("Do you want to backup the database first?\r\n\r\nEvery record of " +
                 open.filename().string() + " is copied to " + backup.filename().string() +
                 (filtered ? ", also those the filter hides." : ".")))
        return;
    // Capturing the local path by reference works because RunBulk finishes the operation before it
    // returns.
    RunBulk([&backup](addresses::TableOperations& operations) { operations.SaveTableAs(backup); });
}

// --- "Ta&gs" ---

void DatabaseTagCommands::TagCurrentRecord1Click() {
    // A toggle: the new state is true exactly when the field does not hold the tag mark now.
    tagging_->SetCurrentTag(module_.AddDbi().GetFieldText("TAG") != addresses::kTagged);
}

void DatabaseTagCommands::TagAllRecords1Click() {
    tagging_->TagAllRecords(true);
}

void DatabaseTagCommands::ClearAllTags1Click() {
    tagging_->TagAllRecords(false);
}

void DatabaseTagCommands::TagFromCursor1Click() {
    const std::optional<int> count = AskRecordCount("How many records from cursor to tag?");
    if (!count || !module_.tblAddress().Active()) return;
    // The question is asked only when tags exist. Answering No keeps them, and the new ones are
    // added to them.
    if (!module_.AddDbi().NoRecordsTagged() &&
        Confirm("Do you want to remove any existing tags first?\r\n"))
        tagging_->TagAllRecords(false);
    // Comes after the clearing, which would otherwise remove the tags set here as well.
    tagging_->TagRecordsFromCursor(*count, true);
}

void DatabaseTagCommands::UnTagFromCursor1Click() {
    const std::optional<int> count = AskRecordCount("How many records from cursor to un-tag?");
    if (!count) return;
    tagging_->TagRecordsFromCursor(*count, false);
}

void DatabaseTagCommands::InvertallTags1Click() {
    tagging_->InvertAllTags();
}

void DatabaseTagCommands::CountTaggedRecords1Click() {
    const int count = CountTagged();
    // Only 1 takes the singular, so an empty result reads "0 Records are Tagged".
    Tell(std::to_string(count) + (count == 1 ? " Record is Tagged" : " Records are Tagged"));
}

void DatabaseTagCommands::DeleteAllTaggedRecords1Click() {
    // Counting first lets the question name the number. Three tagged records in Friends.dat give
    // "Permanently delete 3 tagged addresses from: Friends.dat?".
    const int count = CountTagged();
    if (count == 0) {
        Tell("No tagged addresses to delete");
        return;
    }
    const std::string question = "Permanently delete " + std::to_string(count) + " tagged " +
                                 AddressWord(count) + " from: " + TableName() + "?" +
                                 std::string(kQuestionEnd);
    // Asked as a warning and not through Confirm, because the deletion is permanent.
    if (dialogs_.ShowMessage({MessageKind::Warning, Buttons::YesNo, question}) != DialogResult::Yes)
        return;
    RunBulk([](addresses::TableOperations& operations) { operations.DeleteTaggedRecords(); });
    // The deletion changes the number of records, so the window's database status is refreshed as
    // well as the current record.
    form_.RefreshDatabaseStatus();
}

void DatabaseTagCommands::EditTaggedRecords1Click() {
    const int count = CountTagged();
    if (count == 0) {
        Tell("no records tagged");
        return;
    }
    if (!Confirm("You can insert a value into a field In all " + std::to_string(count) +
                 " tagged records.\r\n\r\nContinue?"))
        return;
    // The backup is offered only once the user has agreed to go on, and before the form can change
    // a value.
    OfferTableBackup();
    // Calling an empty std::function would throw, so it is tested first.
    if (fieldValueForm_) fieldValueForm_(true);
    ShowCurrentRecord();
}

// The three case commands share this path and differ only in the wording of the question and the
// operation run, so a new CaseChange value needs a branch in both places.
void DatabaseTagCommands::ChangeTaggedCase(CaseChange change) {
    const int count = CountTagged();
    if (count == 0) {
        Tell("There are no tagged addresses");
        return;
    }
    const char* target = change == CaseChange::Upper   ? " to Uppercase?"
                         : change == CaseChange::Lower ? " to Lowercase?"
                                                       : " to Mixed Case?";
    if (!Confirm("Change all text in " + std::to_string(count) + " tagged " + AddressWord(count) +
                 " from " + TableName() + target + std::string(kQuestionEnd)))
        return;
    RunBulk([change](addresses::TableOperations& operations) {
        switch (change) {
            case CaseChange::Upper:
                operations.SetCaseTaggedRecords(addresses::RecordCase::Upper);
                break;
            case CaseChange::Lower:
                operations.SetCaseTaggedRecords(addresses::RecordCase::Lower);
                break;
            case CaseChange::Mixed:
                // Mixed case is an operation of its own and not a RecordCase value.
                operations.MixedCaseTaggedRecords();
                break;
        }
    });
}

void DatabaseTagCommands::AllTaggedRecordstoUppercase1Click() {
    ChangeTaggedCase(CaseChange::Upper);
}

void DatabaseTagCommands::AllTaggedRecordstoLowerCase1Click() {
    ChangeTaggedCase(CaseChange::Lower);
}

void DatabaseTagCommands::AllTaggedRecordstoMixedCase1Click() {
    ChangeTaggedCase(CaseChange::Mixed);
}

void DatabaseTagCommands::SaveTaggedListtonewList1Click() {
    const int count = CountTagged();
    if (count == 0) {
        Tell("No tagged addresses to save");
        return;
    }
    if (!Confirm("Save " + std::to_string(count) + " tagged " + AddressWord(count) + " from " +
                 TableName() + " to new list?" + std::string(kQuestionEnd)))
        return;
    addresses::TFileDialogSetup setup;
    module_.AddDbi().SetupNewTableDialog(setup);
    setup.Title = "Select a Name for new Database";
    const std::string chosen = fileDialog_->Execute(setup, FileDialogMode::Save);
    // An empty name means that no file was chosen, and nothing has been written by then.
    if (chosen.empty()) return;
    // The copy is written under the name with ".DAT": that is the name to compare.
    if (IsOpenTable(chosen) || IsOpenTable(fs::path(chosen).replace_extension(".DAT").string())) {
        Tell(chosen + " is the current list name, please select another name");
        return;
    }
    RunBulk([&chosen](addresses::TableOperations& operations) {
        operations.SaveTaggedToNewTable(chosen);
    });
}

void DatabaseTagCommands::AppendTaggedRecordstoExistingList1Click() {
    const int count = CountTagged();
    if (count == 0) {
        Tell("No tagged addresses to save");
        return;
    }
    addresses::TFileDialogSetup setup;
    module_.AddDbi().SetupOpenTableDialog(setup);
    setup.Title = "Select Destination List";
    // The suggested name is cleared so that the destination has to be picked.
    setup.FileName.clear();
    const std::string chosen = fileDialog_->Execute(setup, FileDialogMode::Open);
    if (chosen.empty()) return;
    if (!Confirm("Save " + std::to_string(count) + " tagged " + AddressWord(count) + " from " +
                 TableName() + " to " + chosen + "?" + std::string(kQuestionEnd)))
        return;
    // Tested before the bulk run, so the open table is not appended to itself while its tagged
    // records are being read.
    if (IsOpenTable(chosen)) {
        Tell(chosen + " is the current list name, please select another name");
        return;
    }
    RunBulk([&chosen](addresses::TableOperations& operations) {
        operations.AppendTaggedToTable(chosen);
    });
    // Loading is offered only when the destination is there after the run.
    if (!addresses::TableFileExists(chosen)) return;
    if (!Confirm("Do you want to load " + chosen + " now?\r\n\r\n")) return;
    // From here on the destination is the open table, so the status has to be refreshed to
    // describe it.
    module_.AddDbi().OpenAddressTable(chosen, true);
    form_.RefreshDatabaseStatus();
}

// --- "&Records" ---

void DatabaseTagCommands::CurrentRecordtoUppercase1Click() {
    // The argument picks the case: 1 here, 0 in the lowercase command. ChangeCurrentRecord
    // supplies the check for an empty table and the redisplay.
    ChangeCurrentRecord([this] { module_.AddDbi().SetRecordCase(1); });
}

void DatabaseTagCommands::CurrectRecordtoLowercase1Click() {
    ChangeCurrentRecord([this] { module_.AddDbi().SetRecordCase(0); });
}

void DatabaseTagCommands::CurrentRecordtoMixedCase1Click() {
    ChangeCurrentRecord([this] { module_.AddDbi().MixedCaseRecord(); });
}

void DatabaseTagCommands::CopyAllFieldstoClipboard1Click() {
    // With the table closed the clipboard keeps what it holds.
    if (module_.tblAddress().Active()) module_.AddDbi().CopyRecordToClipboard();
}

void DatabaseTagCommands::ChangeValuesinIndividualFieldsofAllRecords1Click() {
    tabledb::TLksTable& table = module_.tblAddress();
    // This command works on all records, so it checks for an empty table where the tagged commands
    // check their count.
    if (!table.Active() || table.IsEmpty()) {
        Tell("no records in Database");
        return;
    }
    OfferTableBackup();
    // false opens the same form as the tagged edit but without the limit to tagged records, which
    // is why the backup is offered first here too.
    if (fieldValueForm_) fieldValueForm_(false);
    ShowCurrentRecord();
}

}  // namespace lks::shell
