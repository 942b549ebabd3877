// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "shell/database/table_commands.h"

#include "addresses/address_data_module.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "addresses/import_export.h"
#include "addresses/repair_tables.h"
#include "addresses/table_backup_commands.h"
#include "addresses/table_operations.h"
#include "addresses/zip_report.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/owner_only_file.h"
#include "platform/path_text.h"
#include "platform/scope_guard.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/core/modal_result.h"
#include "shell/exchange_forms.h"
#include "shell/main_form.h"
#include "shell/question_routines.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_file_op.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include <vector>

namespace lks::shell {

namespace {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

// Shown while a table is opened, both by OpenTable and by the conversion of an old table.
constexpr const char* kLoadingText = "Loading...";
constexpr const char* kImportQuestion = "Import Data";
constexpr const char* kImportToNew = "Import to NEW file?";

// Used for messages, where the name without its folder is enough.
std::string FileNameOf(const std::string& file) {
    return fs::path(file).filename().string();
}

// The overload with an error code is used so that an unreadable folder counts as "not there"
// instead of throwing out of a command.
bool Exists(const fs::path& file) {
    std::error_code error;
    return fs::exists(file, error);
}

// The main window's notice panel while it lives.
class NoticeScope {
  public:
    // The notice is hidden by the destructor, so it also goes when the work throws. The object
    // must have a name: a temporary would hide the notice at once.
    NoticeScope(addresses::TAddressModuleHost& host, std::string_view text) : host_(host) {
        host_.ShowWarning(text);
    }
    ~NoticeScope() { host_.HideWarning(); }
    // A copy would hide the notice a second time, possibly while other work still shows its own.
    NoticeScope(const NoticeScope&) = delete;
    NoticeScope& operator=(const NoticeScope&) = delete;

  private:
    addresses::TAddressModuleHost& host_;
};

bool OpenWithDesktop(const std::string& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
}

}  // namespace

// Counts up until a name is free. For friends.dat the first try is friends_Sav_0.dat; if that
// exists the next is friends_Sav_1.dat. Earlier backups are thus never replaced.
fs::path MakeSaveCopyName(const fs::path& tableFile) {
    const std::string base = fs::path(tableFile).replace_extension().string();
    for (int n = 0;; ++n) {
        fs::path name = base + "_Sav_" + std::to_string(n) + ".dat";
        if (!addresses::TableFileExists(name)) return name;
    }
}

// Copies the data, index and notes files under the new name. With friends.dat and
// friends_Sav_0.dat, the notes friends.blb go to friends_Sav_0.blb. The files are copied byte for
// byte, so the caller must have flushed and closed the table if it is open.
void CopyTableFiles(const fs::path& dataFile, const fs::path& copy) {
    // A copy that cannot be finished (a full disk) leaves none of its files behind.
    std::vector<fs::path> made;
    const auto removeMade = [&made] {
        std::error_code ignored;
        for (const fs::path& file : made) fs::remove(file, ignored);
    };
    for (const char* extension : {".dat", ".idx", ".blb"}) {
        const fs::path from = addresses::CompanionFile(dataFile, extension);
        // A missing companion is passed over, so a table that has lost its index or its notes can
        // still be copied.
        if (!Exists(from)) continue;
        const fs::path to = fs::path(copy).replace_extension(extension);
        std::error_code error;
        // Noted before the copy starts, so that a half-written file is removed too. A file that
        // was there already is not noted, and a failure does not delete it.
        if (!fs::exists(to, error)) made.push_back(to);
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
        if (error) {
            // The files made so far go before the error is thrown; the error code of the failed
            // copy is kept, since removeMade uses its own.
            removeMade();
            throw platform::FileWriteError(to, error, "copy");
        }
        // The copy holds the same addresses as the table, so its access is narrowed to the owner
        // as soon as it is made.
        platform::MakeFilePrivate(to);
    }
}

TableCommands::TableCommands(TMainForm& form, AddressTableDataModule& table, Globals& globals,
                             platform::Dialogs& dialogs, ShellDialogs& shellDialogs)
    : form_(form),
      table_(table),
      g_(globals),
      dialogs_(dialogs),
      shellDialogs_(shellDialogs),
      viewer_(OpenWithDesktop) {}

// Asked for at each use and not kept, so the commands work with the object the data module has at
// that moment.
addresses::tAddDbi& TableCommands::Dbi() {
    return table_.Module().AddDbi();
}

void TableCommands::Say(const std::string& text) {
    dialogs_.ShowMessage({MessageKind::Plain, Buttons::Ok, text});
}

// Only Yes counts as consent; closing the question is the same as No.
bool TableCommands::Confirm(const std::string& text) {
    return dialogs_.ShowMessage({MessageKind::Confirmation, Buttons::YesNo, text}) ==
           DialogResult::Yes;
}

// An empty string means the user cancelled. Each caller tests for that before it does anything.
std::string TableCommands::ChooseFile(const addresses::TFileDialogSetup& setup, bool save) {
    platform::FileRequest request;
    request.save = save;
    request.title = setup.Title;
    request.folder = setup.InitialDir;
    request.filter = setup.Filter;
    request.file_name = setup.FileName;
    return dialogs_.ChooseFile(request).value_or(std::string());
}

// Both names go through ExistingTableFile before they are compared, so two spellings of one table
// count as the same. With no table open the answer is false, whatever the file.
bool TableCommands::IsOpenTable(const std::string& file) const {
    return !g_.AddressFileName.empty() &&
           addresses::SameTableFile(addresses::ExistingTableFile(file),
                                    addresses::ExistingTableFile(g_.AddressFileName));
}

// Returns true when the file may be opened: it is the open table, it is sound, or it was damaged
// and has been repaired. A file that is no address table, a refused repair and a failed one give
// false, and the caller then has to stop.
bool TableCommands::RepairDamaged(const fs::path& dataFile) {
    // The open table opened: it is not damaged, and it is not opened a second time to see.
    if (IsOpenTable(dataFile.string())) return true;
    // Two different failures are told apart here: a damaged table can be offered for repair, while
    // a file of another kind is only refused with a message.
    if (!addresses::IsDamagedTableFile(dataFile)) {
        if (addresses::IsAddressTableFile(dataFile)) return true;
        Say(addresses::NotALarkspurDatabaseMessage(dataFile.string()));
        return false;
    }
    if (!Confirm(addresses::DamagedTableQuestion(dataFile.string()))) return false;
    const addresses::RepairOutcome outcome =
        addresses::RepairAddressTable(dataFile, table_.Module().OpenTable(), dialogs_, {});
    // The status is refreshed whatever the outcome, since the repair is handed the open table and
    // may have touched it.
    form_.RefreshDatabaseStatus();
    // The repair's own word is not enough: the file is also tested once more before it is let
    // through.
    return outcome == addresses::RepairOutcome::Repaired && addresses::IsAddressTableFile(dataFile);
}

std::string TableCommands::AskDatabaseFileName() {
    addresses::TFileDialogSetup setup;
    Dbi().SetupOpenTableDialog(setup);
    return ChooseFile(setup, false);
}

std::string TableCommands::AskVersion1FileName() {
    addresses::TFileDialogSetup setup;
    Dbi().SetupOpenV1Dialog(setup);
    return ChooseFile(setup, false);
}

// The gate before a chosen table is opened: true means go on, false means the command ends. It
// checks in turn that the file exists, that it is a table or can be repaired, and that its notes
// file is there.
bool TableCommands::CheckExtendedNotes(const std::string& file) {
    const fs::path dataFile = addresses::ExistingTableFile(file);
    // Any other file is refused before anything changes: the open table stays open.
    if (!Exists(dataFile)) {
        Say(dataFile.string() + " doesn't exist");
        return false;
    }
    const fs::path notes = addresses::CompanionFile(dataFile, ".blb");
    // A table without its notes file does not open either: the question below is about that.
    const bool table = addresses::IsAddressTableFile(dataFile);
    // A sound table that only lacks its notes skips the repair and goes to the question below.
    // With the notes present the file is checked for damage, and one that is not recognised as a
    // table is checked in either case.
    if ((!table || Exists(notes)) && !RepairDamaged(dataFile)) return false;
    if (Exists(notes)) return true;
    const std::string question = "The extended note file for this database (" +
                                 notes.filename().string() + ") doesn't exist.\r\n" +
                                 "Do you want to load " + dataFile.filename().string() +
                                 " without any extended notes?";
    if (Confirm(question)) {
        // The table is imported again from its data file, which leaves one that can be opened
        // without the lost notes.
        Dbi().ReimportTable(dataFile.string());
        return true;
    }
    // On No a new table with the blank name is made in place of the chosen one. The status has to
    // be refreshed here, because false ends the caller before its own refresh.
    Dbi().NewAddressTable(Dbi().GetBlankTableName());
    form_.RefreshDatabaseStatus();
    return false;
}

// Errors pass through to the caller after the notice is taken down. MRUdbiClick catches them; the
// other commands let them end the command.
void TableCommands::OpenTable(const std::string& file) {
    const NoticeScope notice(table_.Module().Host(), kLoadingText);
    Dbi().OpenAddressTable(file, true);
}

void TableCommands::AddRecent(const std::string& file) {
    // The main window may have no list of recent tables. The menu is redrawn in either case.
    if (addresses::RecentTables* recent = form_.RecentDatabases()) recent->Add(file);
    form_.ShowRecentTables();
}

// The steps shared by the commands that open a table. The name added to the recent list is the one
// in the globals, so after a failed opening it is the table that is really open and not the one
// asked for.
void TableCommands::AfterOpen() {
    form_.RefreshDatabaseStatus();
    AddRecent(g_.AddressFileName);
    table_.SortByLastName();
}

void TableCommands::OpenAddressList1Click() {
    // The question goes through the main window, on which RegisterTableCommands has set
    // AskDatabaseFileName as the prompt.
    const std::string file = form_.AskDatabaseFileName();
    if (file.empty()) return;
    if (!CheckExtendedNotes(file)) return;
    OpenTable(file);
    AfterOpen();
}

void TableCommands::MRUdbiClick(int index) {
    const addresses::RecentTables* recent = form_.RecentDatabases();
    // The index comes from the name of a menu item and is not trusted to fit the list: the list
    // may be absent or shorter than the menu.
    if (recent == nullptr || index < 0 || index >= static_cast<int>(recent->Names().size())) return;
    // Copied, because AddRecent changes the list the name is taken from while the name is still
    // needed for opening.
    const std::string file = recent->Names()[index];
    if (!addresses::TableFileExists(file)) {
        Say(file + " doesn't exist");
        return;
    }
    if (!CheckExtendedNotes(file)) return;
    // Added before the opening, so the chosen table moves in the list even when it then fails to
    // open.
    AddRecent(file);
    try {
        OpenTable(file);
    } catch (const std::exception&) {
        // The data module has said what went wrong and opened another table.
    }
    AfterOpen();
}

void TableCommands::NewAddressList1Click() {
    // Set up first, so the status is refreshed on each way out: after a cancelled dialog, a new
    // table or an error.
    const platform::Finally refresh([this] { form_.RefreshDatabaseStatus(); });
    addresses::TFileDialogSetup setup;
    Dbi().SetupNewTableDialog(setup);
    // The title is set after the setup call, which fills the same structure and could otherwise
    // replace it. The other commands with a title of their own keep this order.
    setup.Title = "Enter Name for New Database";
    const std::string file = ChooseFile(setup, true);
    if (!file.empty()) Dbi().NewAddressTable(file);
}

// The old file is converted first and the result is opened as a table. An empty name from either
// step, the dialog or the conversion, ends the command with the present table still open.
void TableCommands::OpenVersion1xDatabase1Click() {
    const std::string file = AskVersion1FileName();
    if (file.empty()) return;
    const std::string converted = form_.ConvertOldTable(file);
    if (converted.empty()) return;
    {
        // The inner block takes the notice down before the status is refreshed.
        const NoticeScope notice(table_.Module().Host(), kLoadingText);
        Dbi().OpenAddressTable(converted, false);
    }
    form_.RefreshDatabaseStatus();
    AddRecent(g_.AddressFileName);
}

void TableCommands::SaveAddressFileAs1Click() {
    addresses::TFileDialogSetup setup;
    Dbi().SetupSaveTableDialog(setup);
    setup.Title = "Save Address List As";
    setup.FileName = g_.AddressFileName;
    const std::string file = ChooseFile(setup, true);
    if (file.empty()) return;
    table_.TableOps().SaveTableAs(file);
}

void TableCommands::DeleteAddressList1Click() {
    addresses::TFileDialogSetup setup;
    Dbi().SetupOpenTableDialog(setup);
    setup.Title = "Select an Address List to delete";
    const std::string file = ChooseFile(setup, false);
    if (file.empty()) return;
    // The open table's files are in use, so it is refused before any question is asked.
    if (IsOpenTable(file)) {
        Say(" You can't delete the current address list.");
        return;
    }
    const fs::path dataFile = addresses::ExistingTableFile(file);
    const fs::path index = addresses::CompanionFile(dataFile, ".idx");
    const fs::path notes = addresses::CompanionFile(dataFile, ".blb");
    // The warning that names all three files is shown for this kind of database only; for the
    // others the command goes straight on to the deletion.
    if (g_.DatabaseKind == 2) {
        const std::string warning = "Larkspur databases consist of three files\r\n" +
                                    dataFile.string() + "\r\n" + index.string() + "\r\n" +
                                    notes.string() +
                                    "\r\n\r\nThis will delete all three files\r\nContinue?";
        if (dialogs_.ShowMessage({MessageKind::Warning, Buttons::YesNo, warning}) !=
            DialogResult::Yes)
            return;
    }
    TShellFileOp files(dialogs_, &form_);
    files.AddFile(QString::fromStdString(dataFile.string()));
    // Only companions that exist are added, so the file operation is not asked to delete what is
    // not there. The data file goes in unchecked, as the one the user chose.
    for (const fs::path& companion : {index, notes})
        if (Exists(companion)) files.AddFile(QString::fromStdString(companion.string()));
    files.Delete();
}

// Renames by copying: the table is copied to the new name, the copy is opened, and only then are
// the old files removed. Until that last step an error leaves the old table whole.
void TableCommands::RenameCurrentDatabase1Click() {
    const fs::path current = addresses::ExistingTableFile(g_.AddressFileName);
    // Only the stem is offered for editing; folder and extension are put back below.
    // /data/friends.dat shows "friends", and the answer "family" gives /data/family.dat.
    QString name = QString::fromStdString(current.stem().string());
    if (!AskName(shellDialogs_, form_.InputDialog(), name, "Database")) return;
    // A name, never a path: the table stays in its folder.
    if (!platform::NamesFileInItsFolder(name.toStdString())) {
        Say("\"" + name.toStdString() + "\" is not a valid file name");
        return;
    }
    const fs::path target = (current.parent_path() / name.toStdString()).replace_extension(".dat");
    // Renaming a table to its own name leaves it untouched.
    if (IsOpenTable(target.string())) return;
    // The copy would replace another table of that name: only when the user says so.
    if (addresses::TableFileExists(target)) {
        const DialogResult answer = dialogs_.ShowMessage(
            {MessageKind::Error, Buttons::YesNo,
             "Do you want to overwrite " + target.string() + "?", "File Exists!"});
        if (answer != DialogResult::Yes) return;
    }
    // The old files as they are now; afterwards a companion of the new name could answer too.
    std::vector<fs::path> oldFiles = {current};
    for (const char* extension : {".blb", ".idx"}) {
        const fs::path companion = addresses::CompanionFile(current, extension);
        if (Exists(companion)) oldFiles.push_back(companion);
    }
    // The copy comes first: when it fails its error ends the command and the table stays open.
    Dbi().FlushBuffers();
    // Flushing and leaving edit mode come before the copy, so that the record being edited is in
    // the table when it is read.
    table_.Module().tblAddress().CheckBrowseMode();
    addresses::CopyWholeTable(table_.Module().tblAddress(), target);

    OpenTable(target.string());
    AddRecent(g_.AddressFileName);
    table_.SortByLastName();
    form_.RefreshDatabaseStatus();
    // The old table goes only once its copy is the open table.
    if (!IsOpenTable(target.string())) return;
    for (const fs::path& file : oldFiles) {
        std::error_code ignored;
        // A file that cannot be removed is left behind without a message: the renamed table is
        // complete and open by now.
        fs::remove(file, ignored);
    }
}

void TableCommands::AppendCurrentDatabaseto1Click() {
    // Counted once and used both for the refusal and in the question. One record reads "1
    // address", two read "2 addresses"; zero never gets that far.
    const int count = table_.RecordCount();
    if (count == 0) {
        Say("No addresses to save");
        return;
    }
    addresses::TFileDialogSetup setup;
    Dbi().SetupOpenTableDialog(setup);
    setup.Title = "Select Destination List";
    setup.FileName.clear();
    const std::string destination = ChooseFile(setup, false);
    if (destination.empty()) return;
    const std::string question =
        "Save " + std::to_string(count) + " " + (count < 2 ? "address" : "addresses") + " from " +
        FileNameOf(g_.AddressFileName) + " to " + destination + "?\n\r\n\r";
    if (!Confirm(question)) return;
    // A table cannot be appended to itself. The open one is recognised under another spelling of
    // its name too.
    if (IsOpenTable(destination)) {
        Say(destination + " is the current list name, please select another name");
        return;
    }
    table_.TableOps().AppendAllToTable(destination);
    // Without a file at the destination there is nothing to load, so the offer is left out.
    if (!addresses::TableFileExists(destination)) return;
    if (!Confirm("Do you want to load " + FileNameOf(destination) + " now?\r\n\r\n")) return;
    OpenTable(destination);
    form_.RefreshDatabaseStatus();
}

// Explains, asks for the table, offers a backup and then imports the table again from its data
// file. Cancel at any of the first three questions ends the command before anything is changed.
void TableCommands::RebuildDatabase1Click() {
    const std::string explanation =
        "This routine will attempt to build a new database from the raw data in the data "
        "file.\r\nIf the Expanded Note file is intact, that data will be included also.\r\n"
        "A new index will be created\r\n\r\nUse this routine if the database isn't functioning "
        "properly, if you are getting database errors, or if either the index file or the "
        "Expanded Note file are missing or corrupted.\r\n\r\nYou will be asked if you want to "
        "make a backup prior to rebuilding.";
    if (dialogs_.ShowMessage({MessageKind::Information, Buttons::OkCancel, explanation}) !=
        DialogResult::Ok)
        return;
    addresses::TFileDialogSetup setup;
    Dbi().SetupOpenTableDialog(setup);
    setup.Title = "Select an Address List to rebuild";
    const std::string chosen = ChooseFile(setup, false);
    if (chosen.empty()) return;
    const fs::path dataFile = addresses::ExistingTableFile(chosen);
    const DialogResult backup =
        dialogs_.ShowMessage({MessageKind::Confirmation, Buttons::YesNoCancel,
                              "Do you want to back up this database before rebuilding?"});
    if (backup == DialogResult::Cancel) return;
    if (backup == DialogResult::Yes) {
        // The name is chosen before the table is closed and is new, so the copy cannot replace an
        // earlier backup.
        const fs::path copy = MakeSaveCopyName(dataFile);
        {
            // The files are copied as they are, so a table the engine can no longer open is
            // kept too; the open table is closed meanwhile.
            tabledb::TLksTable& address = table_.Module().tblAddress();
            // Remembered before closing, so that a table which was not open is not opened
            // afterwards.
            const bool wasOpen = address.Active();
            // The flush comes before the close and the close before the copy; otherwise the files
            // could be copied while changes are still in memory.
            Dbi().FlushBuffers();
            Dbi().CloseTable();
            // Runs at the end of the block and also when the copy throws. A failed backup
            // therefore reopens the table and ends the command before the rebuild. The error is
            // caught inside because one thrown while another is under way would end the program.
            const platform::Finally reopen([&] {
                try {
                    if (wasOpen) address.Open();
                } catch (const std::exception&) {
                    // The table opened after the rebuild takes its place.
                }
            });
            CopyTableFiles(dataFile, copy);
        }
        Say("Database backed up to:" + copy.string());
    }
    // A copy taken before the rebuild, so that a No to the last question leads back to the table
    // that was open, whatever the import does to the global name.
    const std::string previous = g_.AddressFileName;
    Dbi().ReimportTable(dataFile.string());
    const bool loadRebuilt =
        Confirm("Do you want to load the newly rebuilt \r\n" + dataFile.filename().string() + "?");
    OpenTable(loadRebuilt ? dataFile.string() : previous);
    AfterOpen();
}

void TableCommands::OptimizeTable1Click() {
    const std::string question =
        "Optimizing the database will take a few minutes.\r\n\r\nNormal operations may work "
        "faster after optimization.\r\n\r\nDo you want to optimize the table now?";
    if (!Confirm(question)) return;
    addresses::TAddressModuleHost& host = table_.Module().Host();
    // Both scopes end with the function, the notice first and the hourglass after it, also when
    // the work fails.
    const addresses::HourglassScope hourglass(host);
    const NoticeScope notice(host, addresses::kArrangingDataText);
    table_.TableOps().OptimizeTable("LAST");
}

void TableCommands::NotAvailable(const char* caption) {
    Say(TMainForm::NotAvailableText(caption).toStdString());
}

// True only when a new table has been made and the import may go into it. A cancelled dialog and
// an error both give false, so the records cannot end up in the current table by mistake.
bool TableCommands::ImportToNewTable() {
    addresses::TFileDialogSetup setup;
    Dbi().SetupNewTableDialog(setup);
    setup.Title = "Name for new Database";
    const std::string file = ChooseFile(setup, true);
    if (file.empty()) return false;
    try {
        return Dbi().NewAddressTable(file);
    } catch (const std::exception&) {
        // The data module has said so.
        return false;
    }
}

void TableCommands::ImportFromTextFile1Click() {
    if (importExport_ == nullptr) return NotAvailable("Import From &Text File");
    const int answer = shellDialogs_.ShowThreeButtonDialog(kImportQuestion, kImportToNew,
                                                           "Merge with Current File?", "");
    // Yes is the first button, the new table, and No the second, the merge. Anything else means
    // the question was closed and nothing is imported.
    if (answer != mrYes && answer != mrNo) return;
    const bool newTable = answer == mrYes;
    if (newTable && !ImportToNewTable()) return;
    // Set up only after the questions, so that an import that fails halfway still refreshes the
    // status: some records may have arrived.
    const platform::Finally refresh([this] { form_.RefreshDatabaseStatus(); });
    importExport_->ImportTextFile(newTable);
}

// Outlook contacts come through Outlook's own automation, which Linux does not have; its
// contacts come in as vCard files instead, into a new table or the current one.
void TableCommands::ImportAddressesFromOutlook1Click() {
    if (importExport_ == nullptr) return SayOutlookIsMissing();
    const int answer = shellDialogs_.ShowThreeButtonDialog(kImportQuestion, kImportToNew,
                                                           "Merge with Current File?", "");
    if (answer != mrYes && answer != mrNo) return;
    if (answer == mrYes && !ImportToNewTable()) return;
    const platform::Finally refresh([this] { form_.RefreshDatabaseStatus(); });
    // False from the import means it had no way to fetch contacts, which is answered with the same
    // message as having no importer at all.
    if (!importExport_->ImportContacts()) SayOutlookIsMissing();
}

void TableCommands::SayOutlookIsMissing() {
    Say("Importing contacts from Outlook needs Microsoft Outlook, which is not available on "
        "Linux.");
}

void TableCommands::Import1Click() {
    if (importExport_ == nullptr || !importExport_->HasOtherFormats())
        return NotAvailable("Import From Other &Formats");
    const int answer = shellDialogs_.ShowThreeButtonDialog(kImportQuestion, kImportToNew,
                                                           "Append to Current File?",
                                                           "Replace Contents of Current File");
    // Keep is the mode for a new table, which has no records to append to or replace. The three
    // buttons come back as Yes for new, No for append and Cancel for replace.
    addresses::ImportWizardMode mode = addresses::ImportWizardMode::Keep;
    if (answer == mrNo)
        mode = addresses::ImportWizardMode::Append;
    else if (answer == mrCancel)
        mode = addresses::ImportWizardMode::Replace;
    else if (answer != mrYes)
        return;
    // The new table is made while the main window is still visible, because this step asks for a
    // file name.
    if (answer == mrYes && !ImportToNewTable()) return;
    // The question answers Cancel also when it is closed: the records go only when the user
    // says so once more.
    if (mode == addresses::ImportWizardMode::Replace && !ConfirmReplace()) return;
    const platform::Finally refresh([this] { form_.RefreshDatabaseStatus(); });
    // The main window stays hidden while the wizard imports, and comes back also on failure.
    const bool shown = form_.isVisible();
    form_.hide();
    // Lets the window really disappear before the wizard takes over. User input is held back, so a
    // waiting click cannot start a second command in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Declared after refresh and therefore run before it: the window is shown again first and its
    // status is refreshed next.
    const platform::Finally showAgain([this, shown] {
        if (shown) form_.show();
    });
    table_.TableOps().RunImportWizard(*importExport_, mode);
}

bool TableCommands::ConfirmReplace() {
    const int count = table_.RecordCount();
    const std::string text = "This will replace all " + std::to_string(count) + " " +
                             (count < 2 ? "address" : "addresses") + " in " +
                             FileNameOf(g_.AddressFileName) +
                             " with the imported records.\r\n\r\nContinue?";
    return dialogs_.ShowMessage({MessageKind::Warning, Buttons::YesNo, text}) == DialogResult::Yes;
}

void TableCommands::ExporttoTextFile1Click() {
    if (exchangeForms_ == nullptr) return NotAvailable("Export to &Text File");
    exchangeForms_->SelectFieldsExport(ExportSource::AddressTable);
}

void TableCommands::ExportDataClick() {
    if (importExport_ == nullptr || !importExport_->HasOtherFormats())
        return NotAvailable("Export To &Other Formats...");
    table_.TableOps().RunExportWizard(*importExport_);
}

void TableCommands::ExporttoExcelFile1Click() {
    if (importExport_ == nullptr || exchangeForms_ == nullptr ||
        !importExport_->HasSpreadsheetWriters())
        return NotAvailable("Export to E&xcel File");
    // Only the two known answers go on; cancelling or any other value ends the command.
    const int how = exchangeForms_->ExcelExportOptions();
    if (how != ExchangeForms::kWriteXlsFile && how != ExchangeForms::kThroughSpreadsheet) return;
    // The direct writer writes workbooks (.xlsx); the spreadsheet application also writes the
    // older Excel files and OpenDocument spreadsheets.
    const bool direct = how == ExchangeForms::kWriteXlsFile;
    addresses::TFileDialogSetup setup;
    setup.InitialDir = g_.ProgramDir;
    setup.Filter = direct ? "Excel File    *.[xlsx]|*.xlsx|"
                          : "Excel File    *.[xlsx]|*.xlsx|Excel 97-2003 File    *.[xls]|*.xls|"
                            "OpenDocument Spreadsheet    *.[ods]|*.ods|";
    setup.Title = "Select a name for the Excel File";
    // The suggestion is the table's name without its folder: /data/friends.dat gives friends.xlsx.
    setup.FileName = fs::path(g_.AddressFileName).filename().replace_extension(".xlsx").string();
    std::string file = ChooseFile(setup, true);
    if (file.empty()) return;
    // The direct writer makes one format, so the extension is forced: list.xls becomes list.xlsx.
    // This comes before the check for an existing file, so the question names the file that will
    // be written. For the other way the user's extension is kept, as it may choose the format.
    if (direct) file = fs::path(file).replace_extension(".xlsx").string();
    if (Exists(file)) {
        const DialogResult answer =
            dialogs_.ShowMessage({MessageKind::Confirmation, Buttons::YesNo,
                                  file + " already exists.\r\n\r\nOverwrite?"});
        if (answer != DialogResult::Yes) return;
    }
    const int written = how == ExchangeForms::kWriteXlsFile
                            ? table_.TableOps().ExportToXls(*importExport_, file)
                            : table_.TableOps().ExportToExcel(*importExport_, file);
    // The message goes by the file on disk and not by the count, so an export of zero records that
    // left a file still counts as saved.
    if (Exists(file))
        Say(std::to_string(written) + " records converted to: " + file);
    else
        Say("Unable to save " + file);
}

// The digits say how much of the postal code is grouped on. The report is written to a fixed file
// in the program folder, and that file being there afterwards is the only sign of success.
void TableCommands::PostalCodeCount(int digits) {
    const fs::path report = fs::path(g_.ProgramDir) / addresses::kZipReportFileName;
    std::error_code ignored;
    // An earlier report must not stand in for one that could not be written.
    fs::remove(report, ignored);
    try {
        table_.TableOps().BuildZipReport(digits);
    } catch (const std::exception&) {
        // Said below.
    }
    if (!Exists(report)) {
        Say("couldn't make zip report");
        return;
    }
    // The viewer is a member that starts out as OpenWithDesktop, and its false answer means the
    // report exists but could not be shown.
    if (!viewer_(report.string())) Say("Can't start Notepad");
}

// Each handler holds its own share of the commands, so they live as long as the main window keeps
// at least one of them and the caller may drop its pointer.
void RegisterTableCommands(TMainForm& form, const std::shared_ptr<TableCommands>& commands) {
    form.SetDatabaseFilePrompt([commands] { return commands->AskDatabaseFileName(); });
    // The names must match the main window's command names exactly. They are plain strings, so a
    // misspelt one compiles and its menu item never reaches the method.
    const std::pair<const char*, void (TableCommands::*)()> handlers[] = {
        {"OpenAddressList1Click", &TableCommands::OpenAddressList1Click},
        {"NewAddressList1Click", &TableCommands::NewAddressList1Click},
        {"OpenVersion1xDatabase1Click", &TableCommands::OpenVersion1xDatabase1Click},
        {"SaveAddressFileAs1Click", &TableCommands::SaveAddressFileAs1Click},
        {"DeleteAddressList1Click", &TableCommands::DeleteAddressList1Click},
        {"RenameCurrentDatabase1Click", &TableCommands::RenameCurrentDatabase1Click},
        {"AppendCurrentDatabaseto1Click", &TableCommands::AppendCurrentDatabaseto1Click},
        {"RebuildDatabase1Click", &TableCommands::RebuildDatabase1Click},
        {"OptimizeTable1Click", &TableCommands::OptimizeTable1Click},
        {"ImportFromTextFile1Click", &TableCommands::ImportFromTextFile1Click},
        {"ImportAddressesFromOutlook1Click", &TableCommands::ImportAddressesFromOutlook1Click},
        {"Import1Click", &TableCommands::Import1Click},
        {"ExporttoTextFile1Click", &TableCommands::ExporttoTextFile1Click},
        {"ExportDataClick", &TableCommands::ExportDataClick},
        {"ExporttoExcelFile1Click", &TableCommands::ExporttoExcelFile1Click},
    };
    // The init capture is needed because a structured binding is not a variable that a lambda may
    // portably capture by name. The loop over counts does the same with digits.
    for (const auto& [name, method] : handlers)
        form.SetCommand(name, [commands, method = method](QAction*) { ((*commands).*method)(); });
    form.SetCommand("MRUdbiClick", [commands](QAction* sender) {
        // The place in the list is the last character of the menu item's object name, so a name
        // ending in 3 opens entry 3. One digit allows for the entries 0 to 9; MRUdbiClick checks
        // it against the list.
        if (sender != nullptr) commands->MRUdbiClick(sender->objectName().right(1).toInt());
    });
    // Four menu items share one method and differ only in the number passed, so another length
    // needs just one more row here.
    const std::pair<const char*, int> counts[] = {{"N5DigitZipCode1Click", 5},
                                                  {"N4DigitCodes1Click", 4},
                                                  {"N6DigitCodes1Click", 6},
                                                  {"N7DigitCodes1Click", 7}};
    for (const auto& [name, digits] : counts)
        form.SetCommand(
            name, [commands, digits = digits](QAction*) { commands->PostalCodeCount(digits); });
}

}  // namespace lks::shell
