// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "addresses/field_names.h"
#include "tabledb/table.h"
#include "tablestore/data_cursor.h"
#include "transfer/address_table_transfer.h"
#include "transfer/contact_import.h"
#include "transfer/spreadsheet_export.h"

#include "shell/database/transfer_forms.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dialogs.h"
#include "platform/scope_guard.h"
#include "shell/address_book/address_book_commands.h"
#include "shell/address_book/address_book_tab.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/core/main_form_services.h"
#include "shell/core/modal_result.h"
#include "shell/core/settings_writers.h"
#include "shell/database/table_commands.h"
#include "shell/main_form.h"
#include "shell/question_routines.h"
#include "shell/shell_dialogs.h"
#include "shell/text_routines.h"
#include "transfer/forms/book_forms.h"
#include "transfer/forms/contact_forms.h"
#include "transfer/forms/export_wizard_form.h"
#include "transfer/forms/import_wizard_form.h"
#include "transfer/forms/spreadsheet_forms.h"
#include "transfer/forms/text_export_form.h"
#include "transfer/forms/text_import_forms.h"

namespace lks::shell {

// Runs the modal forms that bring records into and out of the open address table and the address
// book: text, contact and wizard imports, exports to files and spreadsheets, and conversion
// between book formats. The methods collect what a form needs from the data module, the globals
// and the main window, pass it as options and callbacks, and run the form with exec. The book can
// be absent, so commands that work on it check form_.Booklist() first. Long work on the table is
// bracketed by DisableControls and EnableControls, and table_.Refresh() follows the imports that
// may have changed records.
TransferForms::TransferForms(TMainForm& form, AddressTableDataModule& table, Globals& globals,
                             platform::Dialogs& dialogs)
    : form_(form), table_(table), globals_(globals), dialogs_(dialogs) {}

void TransferForms::NotAvailable(const char* caption) {
    dialogs_.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                          TMainForm::NotAvailableText(caption).toStdString()});
}

// Tells an import form which language the table has and, for a new table that is still empty, how
// to change it. Otherwise remake stays an empty function, so a table with records is not offered
// for remaking. The callback keeps references to this object and the table, so both must outlive
// the form that holds it.
transfer::ImportTableLanguage TransferForms::TableLanguage(tabledb::TLksTable& table,
                                                           bool newTable) {
    transfer::ImportTableLanguage language;
    if (table.Handle() != nullptr) language.language = table.Handle()->GetLanguageId();
    // A table made for the import, still without a record, may take the language its names
    // need: it is made anew in that language.
    if (newTable && table.RecordCount() == 0)
        language.remake = [this, &table](std::uint16_t id) {
            // The file is replaced under the name in globals_.AddressFileName, so the table must
            // let go of it first and must be the one opened from that name.
            table.Close();
            // The table opens again whether or not it took the language.
            std::exception_ptr failure;
            try {
                addresses::WithEngineSession([&](tablestore::TDataSession& session) {
                    addresses::SetEmptyAddressTableLanguage(session, globals_.AddressFileName, id);
                });
            } catch (...) {
                failure = std::current_exception();
            }
            // Reopening comes before the rethrow, so the caller handles the error with an open
            // table. If Open itself throws, its exception goes out instead of the stored one.
            table.Open();
            if (failure) std::rethrow_exception(failure);
        };
    return language;
}

// Two forms run in turn: the wizard collects the choices, then the mapping form reads them from it
// and does the import. The mapping form keeps using the wizard and the target, so both are
// declared before it. Cancelling the wizard returns before the table or its controls are touched.
void TransferForms::ImportTextFile(bool newTable) {
    addresses::TDBIDM& module = table_.Module();
    transfer::TGetImportFieldsForm wizard(dialogs_, globals_.DataDir, &form_);
    if (wizard.exec() != QDialog::Accepted) return;
    transfer::AddressTableImportTarget target(module);
    transfer::TImportMemForm mapping(
        {.dialogs = dialogs_,
         .names = module.FieldNames(),
         .configDir = globals_.ConfigDir,
         .target = target,
         .afterRun = [&module] { module.AddDbi().First(); },
         .tableLanguage = TableLanguage(module.tblAddress(), newTable)},
        wizard, &form_);
    // Controls stay off for as long as the mapping form is open. Pending edits are posted before
    // they come back on, and the refresh is last so that it shows the finished table.
    module.AddDbi().DisableControls();
    mapping.exec();
    module.AddDbi().PostPending();
    module.AddDbi().EnableControls();
    table_.Refresh();
}

// True says that the command was available, not that anything was imported: it is also returned
// when the user cancels the file dialog.
bool TransferForms::ImportContacts() {
    RunContactImport(true);
    return true;
}

// False means there is no address book to import into; a cancelled import still gives true.
bool TransferForms::ImportContactsToBook() {
    if (form_.Booklist() == nullptr) return false;
    RunContactImport(false);
    return true;
}

// The file is read and parsed completely before the user is asked to go on, so the question can
// name the number of contacts. The form learns its destination from the module pointer: null sends
// the contacts to the book. With toTable set, the book pointer is passed as well and may be null.
void TransferForms::RunContactImport(bool toTable) {
    platform::FileRequest request;
    request.title = "Select a Contact File";
    request.folder = globals_.DataDir;
    request.filter = "vCard Files (*.vcf)|*.vcf;*.vcard|All Files (*.*)|*.*|";
    const auto chosen = dialogs_.ChooseFile(request);
    if (!chosen) return;
    // Binary mode hands the parser the file's own line ends on all platforms.
    std::ifstream in(*chosen, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<transfer::ContactRecord> contacts;
    for (const transfer::VCardContact& card : transfer::ReadVCards(text.str()))
        contacts.push_back(transfer::ContactRecordOf(card));
    // A file that can't be opened leaves the stream failed and the text empty, and ends here with
    // the same message as a file without contacts.
    if (!in || contacts.empty()) {
        dialogs_.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                              "No contact information found."});
        return;
    }
    const std::size_t count = contacts.size();
    // The warning starts above 500: 500 contacts get the plain question, 501 get the extra line.
    const std::string question =
        "We found " + std::to_string(count) + " contacts." +
        (count > 500 ? "\r\nIt will take some time to obtain the data for these records." : "") +
        "\r\n\r\nContinue?";
    if (dialogs_.ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                              question}) != platform::DialogResult::Yes)
        return;
    addresses::TDBIDM& module = table_.Module();
    transfer::TOutlookForm window({.dialogs = dialogs_,
                                   .module = toTable ? &module : nullptr,
                                   .book = form_.Booklist(),
                                   .addressFileName = globals_.AddressFileName},
                                  std::move(contacts), &form_);
    window.exec();
    if (toTable) table_.Refresh();
}

// Runs the import wizard in one of two ways. In Replace mode the wizard gets a callback that saves
// a copy of the table's files and then empties the table; in other modes the callback is empty.
// After the wizard closes, the copy is deleted or, if the import broke off, left in place and
// named to the user.
void TransferForms::RunImportWizard(tabledb::TLksTable& table, addresses::ImportWizardMode mode) {
    addresses::TDBIDM& module = table_.Module();
    // A column answers to its field's name and to the name the program shows for it.
    transfer::FieldTitles titles;
    // Each pair is a title and the field it stands for. Field names go in first and display names
    // are added, so three fields of which two have display names give five pairs.
    for (int i = 0; i < table.FieldCount(); ++i)
        titles.emplace_back(table.Fields(i).FieldName(), table.Fields(i).FieldName());
    if (const addresses::TFldObj* names = module.FieldNames())
        for (int i = 0; i < table.FieldCount(); ++i) {
            const std::string& field = table.Fields(i).FieldName();
            std::string shown = names->GetDisplayName(field);
            if (!shown.empty()) titles.emplace_back(std::move(shown), field);
        }
    transfer::AddressTableImportTarget target(module);
    // Replacing keeps a copy of the table's records until the import has run through: an
    // import stopped by its errors or a failure leaves them there and says where.
    std::filesystem::path kept;
    // The callback writes to `kept` by reference while the wizard runs, so `kept` has to be
    // declared before the wizard.
    std::function<void()> emptyTable;
    if (mode == addresses::ImportWizardMode::Replace)
        emptyTable = [this, &table, &kept] {
            const std::filesystem::path copy = MakeSaveCopyName(globals_.AddressFileName);
            // The engine's buffers are written out first, so the files hold every record.
            table.FlushBuffers();
            CopyTableFiles(globals_.AddressFileName, copy);
            try {
                // Emptying needs the table to itself for a moment.
                table.Close();
                // Runs when the try block is left, also by an exception, and then before the catch
                // handler. The table is thus back in shared use and open before the copy is
                // deleted. The mode is changed only between Close and Open.
                const platform::Finally shared([&table] {
                    table.Close();
                    table.SetExclusive(false);
                    table.Open();
                });
                table.SetExclusive(true);
                table.Open();
                table.EmptyTable();
            } catch (...) {
                // Nothing was replaced: the copy is not needed.
                addresses::DeleteTableFiles(copy);
                // The wizard gets the error; `kept` is still empty, so the end of the method
                // neither reports nor deletes a copy.
                throw;
            }
            // Set last, so a name in `kept` means the table really was emptied.
            kept = copy;
        };
    // TableLanguage looks at the record count here, before the wizard runs. A remake is offered
    // only in Keep mode and only if the table is empty at this point; a table being replaced keeps
    // its language.
    transfer::TImportWizardForm wizard(
        {.dialogs = dialogs_,
         .target = target,
         .titles = std::move(titles),
         .initialDir = globals_.ProgramDir,
         .tableFile = globals_.AddressFileName,
         .emptyTable = std::move(emptyTable),
         .tableLanguage = TableLanguage(table, mode == addresses::ImportWizardMode::Keep)},
        &form_);
    wizard.exec();
    // Empty when nothing was replaced: another mode, a wizard closed before the emptying step, or
    // an emptying that failed.
    if (kept.empty()) return;
    const transfer::WizardImportStats& stats = wizard.Stats();
    if (stats.aborted || !stats.failure.empty())
        dialogs_.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok,
             "The records the table had before the import are kept in " + kept.string()});
    else
        addresses::DeleteTableFiles(kept);
}

// Returns the wizard's dialog result. The guards unwind in reverse order, on exceptions too: the
// wizard goes first, then the controls come back, and the busy mark is lifted last. For a file
// Clients.dat the table name offered is "Clients".
int TransferForms::RunExportWizard(tabledb::TLksTable& table) {
    addresses::tAddDbi& dbi = table_.Module().AddDbi();
    const addresses::tAddDbi::BusyScope busy(dbi);
    dbi.DisableControls();
    const platform::Finally enable([&dbi] { dbi.EnableControls(); });
    const std::filesystem::path file = globals_.AddressFileName;
    transfer::TExportWizardForm wizard({.dialogs = dialogs_,
                                        .table = table,
                                        .fileName = file.string(),
                                        .tableName = file.stem().string(),
                                        .initialDir = globals_.ProgramDir},
                                       &form_);
    return wizard.exec();
}

// Writes the file directly, with no spreadsheet application needed.
int TransferForms::ExportToXls(const std::filesystem::path& file, tabledb::TLksTable& table) {
    return WriteSpreadsheet(file, table, false);
}

// Has the spreadsheet application produce the file.
int TransferForms::ExportToExcel(const std::filesystem::path& file, tabledb::TLksTable& table) {
    return WriteSpreadsheet(file, table, true);
}

// Shared by both spreadsheet exports. An exception derived from std::exception becomes a message
// here and doesn't reach the caller, who gets 0, because `count` is assigned only when the export
// returns.
int TransferForms::WriteSpreadsheet(const std::filesystem::path& file, tabledb::TLksTable& table,
                                    bool throughApplication) {
    addresses::tAddDbi& dbi = table_.Module().AddDbi();
    const addresses::tAddDbi::BusyScope busy(dbi);
    dbi.DisableControls();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int count = 0;
    std::string failure;
    try {
        // Only the direct writer is given a limit for memo text.
        count = throughApplication
                    ? transfer::ExportThroughSpreadsheetApplication(table, file)
                    : transfer::WriteSpreadsheet(
                          table, file, {.memoLimit = transfer::kDirectMemoLimit, .fields = {}});
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Qt stacks override cursors, so this pairs with the one set above. Cursor and controls are
    // restored before the message box, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    dbi.EnableControls();
    if (!failure.empty())
        dialogs_.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok, failure});
    return count;
}

// One form serves both sources: a null module tells it to export the book. The field names come
// from the data module in either case.
void TransferForms::SelectFieldsExport(ExportSource source) {
    addresses::TDBIDM& module = table_.Module();
    const bool book = source == ExportSource::AddressBook;
    if (book && form_.Booklist() == nullptr) return NotAvailable("&Export from Address Book");
    transfer::TSelFieldsForm window({.dialogs = dialogs_,
                                     .module = book ? nullptr : &module,
                                     .book = form_.Booklist(),
                                     .names = module.FieldNames(),
                                     .configDir = globals_.ConfigDir,
                                     .dataDir = globals_.DataDir,
                                     .exportDir = globals_.ExportDir,
                                     .view =
                                         [](const std::string& file) {
                                             return QDesktopServices::openUrl(
                                                 QUrl::fromLocalFile(QString::fromStdString(file)));
                                         }},
                                    &form_);
    window.exec();
}

// The form is told whether a spreadsheet application was found, and its dialog result goes back to
// the caller.
int TransferForms::ExcelExportOptions() {
    transfer::TExcelExportOptsForm window(!transfer::SpreadsheetApplication().empty(), &form_);
    return window.exec();
}

// Copies table records to the book through a form. The saveSettings callback writes the copy mode
// and description fields from globals_, so it saves what they hold at the moment the form calls
// it.
void TransferForms::CopyTableToBook(bool allRecords) {
    addresses::TBookList* book = form_.Booklist();
    if (book == nullptr) return NotAvailable("&All addresses to Address Book");
    addresses::TDBIDM& module = table_.Module();
    // Read before the form opens, so it shows the first address line of the record that was
    // current then, or "" when there are no lines.
    const std::vector<std::string> lines = module.AddDbi().GetAddressLines();
    const SettingsFile& settings = form_.Environment().settings;
    transfer::TdBaseToBookForm window({.dialogs = dialogs_,
                                       .module = module,
                                       .book = *book,
                                       .allRecords = allRecords,
                                       .copyMode = globals_.CopyMode,
                                       .descriptionFields = globals_.DescriptionFields,
                                       .currentFirstLine = lines.empty() ? "" : lines.front(),
                                       .saveSettings =
                                           [this, &settings] {
                                               SetIniDatabaseToCopyMode(settings, globals_);
                                               SetIniDatabaseToCopyDescrFields(settings, globals_);
                                           }},
                                      &form_);
    window.exec();
    table_.Refresh();
}

// Converts between the two book formats, with the direction reduced to one flag for the form. The
// form does its asking and progress display through callbacks, which hold references to the
// shell's dialogs and the book tab and are used while exec runs.
void TransferForms::ConvertAddressBook(BookConversion direction, const QString& selectCaption,
                                       const QString& captionSuffix) {
    addresses::TBookList* book = form_.Booklist();
    if (book == nullptr) return NotAvailable("Address Book Conversion...");
    ShellDialogs& shellDialogs = form_.Environment().shellDialogs;
    AddressBookTab& tab = form_.BookCommands().Tab();
    transfer::TConvertAddBkForm window(
        {.dialogs = dialogs_,
         .book = *book,
         .toOlderFormat = direction == BookConversion::LarkspurToWrenfield,
         .booksDir = AddBackslash(QString::fromStdString(globals_.AddBooksDir)).toStdString(),
         .askTarget =
             [&shellDialogs] {
                 // Yes and No stand for the two import choices. Any other result, such as closing
                 // the dialog, counts as cancelled, so no target is taken by default.
                 switch (shellDialogs.ShowThreeButtonDialog(
                     "Import Data", "Import to NEW address book?",
                     "Merge with Current address book?", "")) {
                     case mrYes:
                         return transfer::ConvertTarget::NewBook;
                     case mrNo:
                         return transfer::ConvertTarget::CurrentBook;
                     default:
                         return transfer::ConvertTarget::Cancelled;
                 }
             },
         .askName = [this, &shellDialogs]() -> std::optional<std::string> {
             QString name;
             // No name is handed back when the question is cancelled, which the form can tell
             // apart from a name.
             if (!AskName(shellDialogs, form_.InputDialog(), name, "new Address Book name"))
                 return std::nullopt;
             return name.toStdString();
         },
         .progress =
             [&tab](std::optional<std::string> text) {
                 // A text shows or updates the busy notice; a call without one takes it down.
                 if (text)
                     tab.ShowBookBusy(QString::fromStdString(*text));
                 else
                     tab.HideBookBusy();
             }},
        form_.windowTitle() + captionSuffix, selectCaption, &form_);
    // The file name below is taken over whatever the form's result, so globals_ agrees with the
    // book object after a cancelled conversion too.
    window.exec();
    // A conversion into a new book leaves that book open.
    globals_.AddressBookFileName = book->FileName();
}

}  // namespace lks::shell
