// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/forms/duplicate_form.h"
#include "addresses/forms/print_grid_form.h"
#include "addresses/forms/quick_search_form.h"
#include "addresses/forms/repair_form.h"
#include "addresses/forms/table_backup_forms.h"
#include "addresses/forms/web_zip_form.h"
#include "addresses/forms/zip_lookup_form.h"
#include "addresses/grid_layout.h"
#include "addresses/open_address_table.h"
#include "addresses/table_backup_commands.h"
#include "addresses/table_operations.h"
#include "addresses/zip_module.h"
#include "exchange/forms/bkup_restore_form.h"
#include "platform/dialogs.h"
#include "tabledb/table.h"

#include "shell/database/database_tool_commands.h"

#include <QAbstractButton>
#include <QObject>
#include <QTableView>
#include <filesystem>
#include <string>
#include <utility>

#include "shell/address_filter_criteria.h"
#include "shell/address_form_services.h"
#include "shell/address_grid_columns.h"
#include "shell/address_table_data_module.h"
#include "shell/browse_for_folder.h"
#include "shell/core/backup_window_services.h"
#include "shell/core/globals.h"
#include "shell/database/database_tab.h"
#include "shell/database/record_form_host.h"
#include "shell/form_placement.h"
#include "shell/main_form.h"

namespace lks::shell {

namespace {

// What "Manage Duplicate Records" asks of the main window.
class DuplicateFormServices final : public addresses::TDuplicateFormServices {
  public:
    // Keeps references only. ManageDuplicateEntries1Click makes the object on its stack, so the
    // window, the services and the module outlive it.
    DuplicateFormServices(TMainForm& form, AddressFormServices& services, addresses::TDBIDM& module)
        : form_(form), services_(services), module_(module) {}

    platform::Dialogs& Dialogs() override { return services_.Dialogs(); }
    void ApplyCharSetToForm(QWidget& form) override { services_.ApplyCharSetToForm(form); }
    void ShowHelpTopic(int context) override { services_.ShowHelpTopic(context); }
    void PaintFormGradient(QPainter& painter, const QSize& client) override {
        services_.PaintFormGradient(painter, client);
    }
    void ShowFormHelp(const QWidget& form) override { services_.ShowFormHelp(form); }
    QWidget* CreateGradientPanel(QWidget& parent) override {
        return services_.CreateGradientPanel(parent);
    }
    // A closed table is not read again, but the status is brought up to date in either case.
    void RefreshMainGrid() override {
        tabledb::TLksTable& table = module_.tblAddress();
        if (table.Active()) table.Refresh();
        form_.RefreshDatabaseStatus();
    }
    void TagAllRecords(bool tagged) override { form_.TagAllRecords(tagged); }
    bool FindOnIndex(std::string_view text) override { return module_.AddDbi().FindOnIndex(text); }
    void PrintGrid(QTableView& grid) override {
        // Modal: the list it prints belongs to the duplicates window.
        addresses::TPrintGridForm printing(services_, grid.window());
        printing.LoadFromDBGrid(grid);
        printing.exec();
    }
    bool FlatButtons() const override { return form_.Environment().globals.ToolBarAppearance; }
    // The "shell::" prefix is needed here and in SaveFormPlacement: inside the class the member of
    // the same name hides the free function, so an unqualified call would not compile.
    void RestoreFormPlacement(QWidget& form) override {
        shell::RestoreFormPlacement(form_.Environment().globals.PlacementFile, form);
    }
    void SaveFormPlacement(const QWidget& form) override {
        shell::SaveFormPlacement(form_.Environment().globals.PlacementFile, form);
    }

  private:
    TMainForm& form_;
    AddressFormServices& services_;
    addresses::TDBIDM& module_;
};

// "Insert in Document" of the ZIP lookup types into the letter window's editor.
class LetterInput final : public addresses::TZipDocumentInput {
  public:
    explicit LetterInput(TMainForm& form) : form_(form) {}
    // Asks the main window for its letter window at each call instead of keeping a pointer to it.
    // With no letter window the text is dropped without a message.
    void InputString(const QString& text) override {
        if (DocumentWindow* letter = form_.MemoForm()) letter->TypeText(text);
    }

  private:
    TMainForm& form_;
};

// Owns the commands, as a child of the main window.
class ToolCommandsOwner final : public QObject {
  public:
    // The window as QObject parent deletes this object, and the commands with it, when the window
    // itself is destroyed.
    explicit ToolCommandsOwner(TMainForm& form) : QObject(&form), commands(form) {}
    DatabaseToolCommands commands;
};

}  // namespace

DatabaseToolCommands::DatabaseToolCommands(TMainForm& form)
    : form_(form), services_(std::make_unique<AddressFormServices>(form)) {}

// Defined here and not in the header, where AddressFormServices and TZipModule are only declared:
// deleting through a unique_ptr needs the complete types.
DatabaseToolCommands::~DatabaseToolCommands() = default;

// The cast gives null both for an empty module slot and for a module of another type, so one test
// covers the two. The user has already been told when null comes back, and callers simply return.
// The caption serves only to name the command in that message.
AddressTableDataModule* DatabaseToolCommands::Table(const char* caption) {
    MainFormEnvironment& env = form_.Environment();
    auto* table = dynamic_cast<AddressTableDataModule*>(env.modules.addressTable.get());
    if (table != nullptr) return table;
    env.dialogs.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok,
                             TMainForm::NotAvailableText(caption).toStdString()});
    return nullptr;
}

// Needs the table, the main window's filter object with its search history, and the field names. A
// missing table was reported by Table(); either of the other two missing gives the same kind of
// message here. Without the field names the form could not be built, as it takes them by
// reference.
void DatabaseToolCommands::searchDibCMDClick() {
    AddressTableDataModule* table = Table("Search");
    auto* criteria = dynamic_cast<AddressFilterCriteria*>(form_.FilterObj());
    if (table == nullptr) return;
    addresses::TDBIDM& module = table->Module();
    if (criteria == nullptr || module.FieldNames() == nullptr) {
        form_.Environment().dialogs.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok,
             TMainForm::NotAvailableText("Search").toStdString()});
        return;
    }
    {
        // The inner block destroys the search form before the current address is worked out again.
        addresses::TQuickSearchForm search(module.tblAddress(), *module.FieldNames(),
                                           criteria->History(), *services_, &form_);
        search.exec();
    }
    // Runs however the search was closed, since the result of exec() is not looked at. The address
    // is rebuilt first, so that the memo shows the record the search left current.
    const DatabaseTab tab(form_);
    tab.RebuildCurrentAddress();
    tab.ShowCurrentAddressInMemo();
}

// The address book's search is reached by its command name, so this class needs no knowledge of
// the code behind it. The quick search is a method of this class and is called directly.
void DatabaseToolCommands::SearchCMDClick() {
    if (form_.Environment().globals.DatabaseMode)
        searchDibCMDClick();
    else
        form_.RunCommand("SearchBkCMDClick");
}

void DatabaseToolCommands::ManageDuplicateEntries1Click() {
    AddressTableDataModule* table = Table("&Manage Duplicate Entries...");
    if (table == nullptr) return;
    // Filled with the default columns of the main grid's table, not with the columns the user has
    // arranged. The list stays empty when the grid object is of another type.
    addresses::TGridColumns columns;
    if (auto* grid = dynamic_cast<AddressGridColumns*>(form_.GridObj()))
        grid->Table().SetDefaultColumns(columns);
    // Declared before the form that refers to it, so that it is destroyed after that form.
    DuplicateFormServices services(form_, *services_, table->Module());
    addresses::TDuplicateForm duplicates(table->TableContext(), columns, services, &form_);
    duplicates.exec();
}

// Unlike the restore below, this one is not followed by a status refresh.
void DatabaseToolCommands::BackupCurrentDatabase1Click() {
    AddressTableDataModule* table = Table("Backup Current Database...");
    if (table == nullptr) return;
    addresses::TBackupCurrentTableForm backup(table->Module().OpenTable(), *services_, &form_);
    backup.exec();
}

void DatabaseToolCommands::RestorefromBackup1Click() {
    AddressTableDataModule* table = Table("Restore from Database Backup...");
    if (table == nullptr) return;
    {
        // The block ends the form's life before the status is refreshed.
        addresses::TRestoreTableForm restore(table->Module().OpenTable(), *services_, &form_);
        restore.exec();
    }
    // A restore may have opened another table.
    form_.RefreshDatabaseStatus();
}

// Does not go through Table(), because this backup also works without an address table: the open
// file's name and the two callbacks that release and reopen it are then left unset. The settings
// pointer and the callbacks refer to locals of this method, so they are valid only until it
// returns.
void DatabaseToolCommands::BackupData1Click() {
    MainFormEnvironment& env = form_.Environment();
    const IniBackupSettings settings(env.settings);
    exchange::BackupFormServices services;
    services.folders = BackupFoldersOf(env.globals);
    services.background = env.globals.GradientBeginColor;
    services.settings = &settings;
    services.dialogs = &env.dialogs;
    // Starts the folder picker at the folder given. A cancelled picker yields no value, which
    // keeps it apart from a chosen folder.
    services.choose_folder = [&env](const std::string& start) -> std::optional<std::string> {
        TBrowseForFolder picker(env.dialogs);
        picker.SetFlags(bf_statustext | bf_ReturnOnlyFSDIRS);
        picker.FolderName = QString::fromStdString(start);
        if (!picker.Execute()) return std::nullopt;
        return picker.FolderName.toStdString();
    };
    // A restored settings file is what the program leaves behind when it ends.
    services.settings_restored = [&env] { env.globals.SettingsFileRestored = true; };
    // A restore over the open table replaces its files while a blank table stands in for it.
    std::string previous;
    // Both names stand outside the block below because the two callbacks share them by reference
    // and run after that block has ended. They stay empty until the release callback fills them.
    std::string blank;
    if (auto* table = dynamic_cast<AddressTableDataModule*>(env.modules.addressTable.get())) {
        addresses::TOpenAddressTable& open = table->Module().OpenTable();
        services.open_address_file = open.AddressFileName();
        // The open file's name must be noted before the blank table takes its place, or the
        // reopening would not know what to open. Buffers are flushed while the old table is still
        // the open one. The result tells the form whether the blank table was opened.
        services.release_address_table = [&open, &previous, &blank] {
            previous = open.AddressFileName();
            blank = open.GetBlankTableName();
            open.FlushBuffers();
            return open.NewAddressTable(blank);
        };
        // A failure to open the old table is shown and not passed on, so the clean-up and the
        // status refresh below still run.
        services.reopen_address_table = [this, &open, &previous, &blank, &env] {
            try {
                open.OpenAddressTable(previous);
            } catch (const std::exception& e) {
                env.dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                                         previous + " could not be opened again: " + e.what()});
            }
            std::error_code error;
            // The blank table's files are deleted only if a release named one, the file exists and
            // it is not the table now open. If reopening failed and the blank table is still open,
            // its files therefore stay. The error_code form of exists() reports a failure as "not
            // there" instead of throwing.
            if (!blank.empty() && std::filesystem::exists(blank, error) &&
                !addresses::SameTableFile(blank, open.AddressFileName()))
                open.DeleteTableFiles(blank);
            form_.RefreshDatabaseStatus();
        };
    }
    // The services are moved into the form and must not be used after this call. The refresh that
    // follows also covers a run in which the reopen callback was not called.
    exchange::ShowBackupRestoreForm(std::move(services), &form_);
    form_.RefreshDatabaseStatus();
}

// The tab, the host and the page are built in this order because each refers to the one before;
// they are destroyed in reverse.
void DatabaseToolCommands::WebZip4Verification1Click() {
    DatabaseTab tab(form_);
    RecordFormHost host(tab);
    addresses::TWebZipForm page(host, &form_);
    host.ShowModal(page);
}

void DatabaseToolCommands::ZipCodeLookUp1Click() {
    DatabaseTab tab(form_);
    RecordFormHost host(tab);
    // The data folder is read only when the module is made, so a later change of LocDataDir does
    // not reach a module that already exists.
    if (!zips_)
        zips_ = std::make_unique<addresses::TZipModule>(form_.Environment().globals.LocDataDir,
                                                        form_.Environment().dialogs);
    LetterInput editor(form_);
    addresses::TZipLookupForm lookup(*zips_, host, editor, &form_);
    host.ShowModal(lookup);
}

void DatabaseToolCommands::PackandReindexCurrentTable1Click() {
    AddressTableDataModule* table = Table("Re Index Database Tables");
    if (table == nullptr) return;
    {
        addresses::TRepairForm repair(table->Module().OpenTable(), *services_,
                                      addresses::RepairTableFile, &form_);
        repair.exec();
    }
    // The open table was set aside and opened again, or another left open in its place.
    form_.RefreshDatabaseStatus();
}

// With the table closed there is nothing to walk, and the command ends without a message.
void DatabaseToolCommands::ScanDateFormats1Click() {
    AddressTableDataModule* table = Table("Check Date Formats");
    if (table == nullptr) return;
    addresses::TDBIDM& module = table->Module();
    if (!module.tblAddress().Active()) return;
    {
        // Both scopes end with this block, the busy flag first, even if the scan throws. They must
        // be over before the after-scroll call below, which would otherwise meet displays that are
        // still held quiet.
        TMainForm::WalkScope walk(form_);
        addresses::tAddDbi::BusyScope busy(module.AddDbi());
        table->TableOps().ScanDateFields();
    }
    // The walk kept the current-record displays quiet.
    module.tblAddressAfterScroll(module.tblAddress());
}

// The owner is made with new and never deleted here, as the window is its parent. The handlers can
// hold a plain reference to the commands for that reason. A new command needs a method and a row
// in the table.
void RegisterDatabaseToolCommands(TMainForm& form) {
    DatabaseToolCommands& commands = (new ToolCommandsOwner(form))->commands;
    const std::pair<const char*, void (DatabaseToolCommands::*)()> handlers[] = {
        {"searchDibCMDClick", &DatabaseToolCommands::searchDibCMDClick},
        {"SearchCMDClick", &DatabaseToolCommands::SearchCMDClick},
        {"ManageDuplicateEntries1Click", &DatabaseToolCommands::ManageDuplicateEntries1Click},
        {"BackupCurrentDatabase1Click", &DatabaseToolCommands::BackupCurrentDatabase1Click},
        {"RestorefromBackup1Click", &DatabaseToolCommands::RestorefromBackup1Click},
        {"BackupData1Click", &DatabaseToolCommands::BackupData1Click},
        {"WebZip4Verification1Click", &DatabaseToolCommands::WebZip4Verification1Click},
        {"ZipCodeLookUp1Click", &DatabaseToolCommands::ZipCodeLookUp1Click},
        {"PackandReindexCurrentTable1Click",
         &DatabaseToolCommands::PackandReindexCurrentTable1Click},
        {"ScanDateFormats1Click", &DatabaseToolCommands::ScanDateFormats1Click},
    };
    // The init-capture copies the method pointer into the lambda, because C++17 does not let a
    // structured binding be captured by name.
    for (const auto& [name, method] : handlers)
        form.SetCommand(name, [&commands, method = method](QAction*) { (commands.*method)(); });
    // The Search buttons: the Database tab's, and those of the Address Book and Envelopes tabs.
    const std::pair<const char*, const char*> buttons[] = {
        {"searchDibCMD", "searchDibCMDClick"},
        {"SearchBkCMD", "SearchCMDClick"},
        {"SearchCMD", "SearchCMDClick"},
    };
    // A button the window does not have is skipped. A click goes through RunCommand by name, so it
    // takes the same path as the menu item. Two of the three buttons share SearchCMDClick, which
    // picks the search by the address source.
    for (const auto& [name, handler] : buttons)
        if (auto* button = form.findChild<QAbstractButton*>(name))
            QObject::connect(button, &QAbstractButton::clicked, &form,
                             [&form, handler = std::string(handler)] { form.RunCommand(handler); });
}

}  // namespace lks::shell
