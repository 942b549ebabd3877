// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"

// The record form's notice holds a label.
#include <QLabel>

#include "addresses/forms/edit_notes_form.h"
#include "addresses/forms/fields_form.h"
#include "addresses/forms/rec_vu_form.h"

#include "shell/database/record_commands.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <filesystem>

#include "platform/dialogs.h"
#include "platform/scope_guard.h"
#include "shell/core/globals.h"
#include "shell/database/database_tab.h"
#include "shell/database/record_form_host.h"
#include "shell/main_form.h"

namespace lks::shell {

namespace {

using addresses::TRecVuForm;
using dataset::DataSetState;

// Counted in QString's UTF-16 units, not in bytes.
constexpr int kMaxDialerText = 255;

// Lets the clean-up guards call Cancel only while an entry is still open; after a post the state
// is neither of these.
bool Editing(const tabledb::TLksTable& table) {
    return table.State() == DataSetState::Edit || table.State() == DataSetState::Insert;
}

// FIRST, INIT and LAST joined by single blanks, the empty ones left out.
std::string WholeName(addresses::tAddDbi& dbi) {
    // The blank goes in only once there is text before it: "Ann", "" and "Lee" give "Ann Lee", and
    // "Lee" alone gets no leading blank. Three empty fields give an empty string, which the
    // dialler takes as its cue to use ORG.
    std::string name;
    for (const char* field : {"FIRST", "INIT", "LAST"}) {
        const std::string part = dbi.GetFieldText(field);
        if (part.empty()) continue;
        if (!name.empty()) name += ' ';
        name += part;
    }
    return name;
}

// Converts first and cuts afterwards, so the limit never splits a UTF-8 sequence.
QString DialerText(const std::string& text) {
    return QString::fromStdString(text).left(kMaxDialerText);
}

void ShowNotAvailable(DatabaseTab& tab, const char* caption) {
    tab.Dialogs().ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok,
                               TMainForm::NotAvailableText(caption).toStdString()});
}

}  // namespace

RecordCommands::RecordCommands(DatabaseTab& tab, QObject* parent)
    : QObject(parent),
      tab_(tab),
      recordHost_(std::make_unique<RecordFormHost>(tab)),
      fieldsHost_(std::make_unique<FieldsFormHost>(tab)) {
    setObjectName("RecordCommands");
    // Goes through the setter, not straight to the member, so that the record form's host gets the
    // runner as well; recordHost_ must exist by now. The host callbacks below capture this, which
    // holds because this object owns the host.
    SetModalRunner([](QDialog& dialog) { return dialog.exec(); });
    recordHost_->OnCustomizeFieldNames = [this] { CustomizeFieldNames1Click(); };
    recordHost_->OnAddressFormats = [this] { AddressFormats1Click(); };
}

RecordCommands::~RecordCommands() = default;

// The host keeps its own copy, so a runner replaced here is replaced in both places. An empty
// function would make RunModal throw.
void RecordCommands::SetModalRunner(std::function<int(QDialog&)> run) {
    runModal_ = std::move(run);
    recordHost_->RunModal = runModal_;
}

int RecordCommands::RunModal(QDialog& dialog) {
    return runModal_(dialog);
}

// Runs the work with the main window out of sight and brings the window back even when the work
// throws. A window that was hidden beforehand stays hidden, but the grid gets the focus in either
// case.
void RecordCommands::WithMainWindowHidden(const std::function<void()>& work) {
    TMainForm& form = tab_.Form();
    const bool shown = form.isVisible();
    const platform::Finally restore([&] {
        if (shown) {
            // Clears only the minimized bit, so a maximized window comes back maximized.
            form.setWindowState(form.windowState() & ~Qt::WindowMinimized);
            form.show();
        }
        tab_.Grid().setFocus();
    });
    form.hide();
    work();
}

// --- New, edit, copy, delete ---

void RecordCommands::NewCMDClick() {
    addresses::TDBIDM* module = tab_.Module();
    if (module == nullptr) return;
    addresses::tAddDbi& dbi = module->AddDbi();
    tabledb::TLksTable& table = module->tblAddress();
    dbi.AppendRecord();
    // Declared before the window is hidden, so it runs last: the form is destroyed first, then the
    // window is restored, then the table is settled.
    const platform::Finally settle([&] {
        // A form that raised leaves nothing half-entered behind.
        if (Editing(table)) table.Cancel();
        // Next and Prior settle the grid on the record; at the end Next does not move.
        table.Next();
        // On row 3 of 5, Next goes to 4 and Prior returns to 3. On row 5, Next only sets Eof, and
        // a Prior would end on row 4, so it is skipped.
        if (!table.Eof()) table.Prior();
    });
    WithMainWindowHidden([&] {
        TRecVuForm form(*module, *recordHost_, &tab_.Form());
        form.SaveRecord = [&dbi] {
            dbi.PostRecord();
            dbi.FlushBuffers();
        };
        if (auto* cancel = form.findChild<QPushButton*>("CancelCMD")) cancel->setText("&Cancel");
        const int result = RunModal(form);
        // The tab's category box takes over the form's list whatever the result, so categories
        // added in a cancelled entry are kept too. It has to happen here, while the form still
        // exists.
        if (const auto* categories = form.findChild<QComboBox*>("DBComboBox1")) {
            QComboBox& box = tab_.CategoryBox();
            box.clear();
            for (int i = 0; i < categories->count(); ++i) box.addItem(categories->itemText(i));
        }
        // The post comes first so that the address is rebuilt from the saved record. Closing the
        // form in any other way counts as cancelling.
        if (result == QDialog::Accepted) {
            form.SaveRecord();
            tab_.RebuildCurrentAddress();
            dbi.PostPending();
        } else {
            table.Cancel();
        }
    });
}

// Edits the record the grid is on, opening at the notes page when asked; if the page or tab
// control is not found, the form opens where it normally does. Does nothing on an empty table.
void RecordCommands::EditCurrentRecord(bool notesPage) {
    addresses::TDBIDM* module = tab_.Module();
    if (module == nullptr || module->tblAddress().IsEmpty()) return;
    addresses::tAddDbi& dbi = module->AddDbi();
    tabledb::TLksTable& table = module->tblAddress();
    TRecVuForm form(*module, *recordHost_, &tab_.Form());
    if (notesPage) {
        auto* pages = form.findChild<QTabWidget*>("PageControl1");
        auto* notes = form.findChild<QWidget*>("NoteSheet");
        if (pages != nullptr && notes != nullptr) pages->setCurrentWidget(notes);
    }
    dbi.EditRecord();
    // Declared after the form, so an entry left open is cancelled while the form is still alive.
    const platform::Finally settle([&] {
        if (Editing(table)) table.Cancel();
    });
    form.SaveRecord = [this, &dbi, &table] {
        // The date must be set before the post and only while the record is open, since a field
        // cannot be written in browse state. A second save after the post therefore leaves
        // LASTUSED alone.
        if (tab_.G().UpdateRefDateOnEdit && Editing(table)) dbi.SetFieldDate("LASTUSED", dbi.Now());
        dbi.PostRecord();
        dbi.FlushBuffers();
    };
    WithMainWindowHidden([&] {
        if (auto* save = form.findChild<QPushButton*>("SaveCMD")) save->hide();
        if (auto* saveExit = form.findChild<QPushButton*>("SaveExitCMD"))
            saveExit->setText("&Save");
        if (RunModal(form) == QDialog::Accepted) {
            form.SaveRecord();
            tab_.RebuildCurrentAddress();
        } else {
            table.Cancel();
        }
    });
}

// Duplicates the current record and opens the duplicate for editing, leaving the source record as
// it was.
void RecordCommands::CopyCMDClick() {
    addresses::TDBIDM* module = tab_.Module();
    if (module == nullptr || module->tblAddress().IsEmpty()) return;
    addresses::tAddDbi& dbi = module->AddDbi();
    tabledb::TLksTable& table = module->tblAddress();
    dbi.DuplicateRecord();
    // The copy is posted already: the form edits it, and Cancel takes it away again.
    const dataset::TBookmark copy = table.GetBookmark();
    const platform::Finally settle([&] {
        if (Editing(table)) table.Cancel();
        table.Next();
        if (!table.Eof()) table.Prior();
    });
    WithMainWindowHidden([&] {
        dbi.EditRecord();
        TRecVuForm form(*module, *recordHost_, &tab_.Form());
        form.SaveRecord = [&dbi] { dbi.PostRecord(); };
        if (RunModal(form) == QDialog::Accepted) {
            tab_.RebuildCurrentAddress();
            form.SaveRecord();
        } else {
            // The order matters: the open edit is dropped first, then the table goes back to the
            // copy, so that the delete removes the copy and not some other record.
            table.Cancel();
            table.GotoBookmark(copy);
            dbi.DeleteRecord();
        }
    });
}

// Relies on a non-null Dbi() meaning that Module() is there too. Any answer but Yes keeps the
// record, and the status is refreshed either way.
void RecordCommands::DeleteCMDClick() {
    addresses::tAddDbi* dbi = tab_.Dbi();
    if (dbi == nullptr || tab_.Module()->tblAddress().IsEmpty()) return;
    const std::string question =
        "Do you want to delete the record for " + dbi->GetFieldText("LAST") + "?";
    if (tab_.Dialogs().ShowMessage({platform::MessageKind::Error, platform::Buttons::YesNo,
                                    question, "DELETE RECORD?"}) == platform::DialogResult::Yes)
        dbi->DeleteRecord();
    tab_.Form().RefreshDatabaseStatus();
}

// --- Moving ---

void RecordCommands::Move(void (*step)(DatabaseTab&)) {
    // The step is a plain function pointer, so the lambdas passed in cannot capture and get the
    // tab as an argument. They may use Module() unchecked because the test here comes first.
    addresses::TDBIDM* module = tab_.Module();
    if (module == nullptr || !module->tblAddress().Active()) return;
    step(tab_);
}

void RecordCommands::First1Click() {
    Move([](DatabaseTab& tab) { tab.Module()->tblAddress().First(); });
}
void RecordCommands::Prior1Click() {
    Move([](DatabaseTab& tab) { tab.Module()->tblAddress().Prior(); });
}
void RecordCommands::Next1Click() {
    Move([](DatabaseTab& tab) { tab.Module()->tblAddress().Next(); });
}
void RecordCommands::Last2Click() {
    Move([](DatabaseTab& tab) { tab.Module()->tblAddress().Last(); });
}

// --- The current address ---

void RecordCommands::UseDatabaseAddressCMDClick() {
    tab_.ShowCurrentAddressInMemo();
}

void RecordCommands::CurrentAddresstoClipboard1Click() {
    // Refills the memo first, so the clipboard gets the current address and not text left there
    // earlier. The copy takes only what is selected, hence selectAll, and the text stays selected
    // afterwards.
    tab_.ShowCurrentAddressInMemo();
    QTextEdit& memo = tab_.AddressMemo();
    memo.selectAll();
    memo.copy();
}

// --- Dialling ---

void RecordCommands::VoiceDialCMDClick() {
    addresses::tAddDbi* dbi = tab_.Dbi();
    if (dbi == nullptr) return;
    std::string name = WholeName(*dbi);
    // A record with no personal name is dialled under its organisation.
    if (name.empty()) name = dbi->GetFieldText("ORG");
    ShowDialer(DialerText(name), DialerText(dbi->GetFieldText("PHONE1")),
               DialerText(dbi->GetFieldText("PHONE2")));
}

// Hands over to the Dialer hook when one is set; otherwise the user is told that dialling is not
// available.
void RecordCommands::ShowDialer(const QString& name, const QString& phone1, const QString& phone2) {
    // There is no telephony library here: the modem dialer is always the one.
    if (Dialer)
        Dialer(name, phone1, phone2);
    else
        ShowNotAvailable(tab_, "Dial Phone");
}

// --- Lists and settings ---

void RecordCommands::EditCategoryList1Click() {
    const Globals& g = tab_.G();
    // Both list commands build the same editor over the same three files and differ only in the
    // window title, which is set before the editor runs.
    addresses::TEditNotesForm editor(
        *recordHost_, {g.NoteListFile, g.PrefixesFile, g.CategoriesFile}, &tab_.Form());
    editor.setWindowTitle(addresses::TEditNotesForm::kCategoryListCaption);
    RunModal(editor);
    // Reloaded however the editor was closed.
    tab_.Form().LoadCategories();
}

void RecordCommands::TitleList1Click() {
    const Globals& g = tab_.G();
    addresses::TEditNotesForm editor(
        *recordHost_, {g.NoteListFile, g.PrefixesFile, g.CategoriesFile}, &tab_.Form());
    editor.setWindowTitle(addresses::TEditNotesForm::kPrefixListCaption);
    RunModal(editor);
    // With an error code, a failed check counts as a missing file instead of throwing, and the
    // titles already loaded stay.
    std::error_code error;
    if (std::filesystem::exists(g.PrefixesFile, error)) tab_.Form().LoadTitleList();
}

// Also reached from inside the record form, through the host's callback.
void RecordCommands::CustomizeFieldNames1Click() {
    addresses::TFldObj* names = tab_.FieldNames();
    if (names == nullptr) {
        ShowNotAvailable(tab_, "Customize Field Names...");
        return;
    }
    addresses::TFieldsForm form(*names, *fieldsHost_, &tab_.Form());
    RunModal(form);
}

void RecordCommands::AddressFormats1Click() {
    if (AddressFormatPreferences)
        AddressFormatPreferences();
    else
        ShowNotAvailable(tab_, "Address Formats...");
    // Runs as soon as the hook returns, so the hook must not return before the preferences are
    // closed if the address is to show the new format.
    tab_.RebuildCurrentAddress();
    tab_.ShowCurrentAddressInMemo();
}

}  // namespace lks::shell
