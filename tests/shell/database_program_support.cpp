// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/table_walk.h"
#include "dataset/field.h"
#include "tabledb/table.h"

#include "tests/shell/database_program_support.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shell/address_table_data_module.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/popup_form.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell::testing {

namespace fs = std::filesystem;

// Only registers the answer with OnModal, so call it before the step that opens the form. The text
// is copied into the handler, but seen is kept as a pointer and must outlive the form.
QPointer<QObject> AnswerInputForm(bool ok, const QString& text, InputSeen* seen) {
    return OnModal<TInputDlgForm>([ok, text, seen](TInputDlgForm& input) {
        // Read before setText below, so start holds the program's own text. The text is entered
        // even when Cancel follows.
        if (seen != nullptr) *seen = {input.Label1->text(), input.Edit1->text()};
        input.Edit1->setText(text);
        (ok ? input.BitBtn1 : input.BitBtn2)->click();
    });
}

QPointer<QObject> AnswerFileDialog(const fs::path& file, FileDialogSeen* seen) {
    return OnModal<QFileDialog>([file, seen](QFileDialog& dialog) {
        if (seen != nullptr) {
            seen->title = dialog.windowTitle();
            seen->save = dialog.acceptMode() == QFileDialog::AcceptSave;
            // Adds up across dialogs that share one seen, while title and save keep only the
            // latest. A dialog about to be cancelled is counted too.
            ++seen->shown;
        }
        if (file.empty()) {
            dialog.reject();
            return;
        }
        dialog.selectFile(QString::fromStdString(file.string()));
        // Through the dialog: the override is protected.
        static_cast<QDialog&>(dialog).accept();
    });
}

// Runs before the base destructor, so the popup is closed while the program still exists.
DatabaseProgramTest::~DatabaseProgramTest() {
    ClosePopup();
    program.reset();
}

TMainForm& DatabaseProgramTest::StartOn(const std::vector<AddressRow>& rows,
                                        const std::string& tableName) {
    if (program) {
        // Once more on a table of its own: the program is closed first, and what it showed
        // before is forgotten.
        ClosePopup();
        program.reset();
        // Must come after the program is gone and before tableFile is reassigned below, since it
        // still names the previous table.
        addresses::DeleteTableFiles(tableFile);
        // Answers queued before a repeated call are lost here.
        dialogs = platform::ScriptedDialogs();
    }
    fs::create_directories(DataDir());
    tableFile = DataDir() / tableName;
    // Table and settings must both be on disk before Start, which opens the table the settings
    // name.
    MakeAddressTableFile(tableFile, rows);
    lks::testing::WriteText(Ini(),
                            "[ADDRESS FILE]\nAddress File Name=" + tableFile.string() + "\n");
    form = &Start();
    ClosePopup();
    form->SelectTab(MainTab::Database);
    QApplication::processEvents();
    return *form;
}

void DatabaseProgramTest::ClosePopup() {
    // Does nothing when no popup is set, so callers need not check first.
    if (PopupForm) PopupForm->close();
}

Globals& DatabaseProgramTest::G() {
    return Form().Environment().globals;
}

// Needs a started program, as do Table and the helpers built on it.
addresses::TDBIDM& DatabaseProgramTest::Module() {
    return program->AddressTable().Module();
}

tabledb::TLksTable& DatabaseProgramTest::Table() {
    return Module().tblAddress();
}

std::vector<std::string> DatabaseProgramTest::Column(const std::string& field) {
    std::vector<std::string> values;
    addresses::WalkInStorageOrder(Table(), nullptr, [&](tabledb::TLksTable& table) {
        values.push_back(table.FieldByName(field).AsString());
    });
    return values;
}

int DatabaseProgramTest::TaggedCount() {
    int count = 0;
    // Only an exact "T" counts: tags "T", "" and "T" give 2.
    for (const std::string& tag : Column("TAG")) count += tag == "T" ? 1 : 0;
    return count;
}

std::string DatabaseProgramTest::Current(const std::string& field) {
    return Table().FieldByName(field).AsString();
}

// Throws when no record matches, so a test can't carry on at the wrong record.
void DatabaseProgramTest::GoTo(const std::string& last) {
    if (!Module().AddDbi().LocateByField("LAST", last, true, true))
        throw std::logic_error("no record " + last);
}

void DatabaseProgramTest::Choose(const char* item) {
    QAction* action = Form().MenuAction(item);
    if (action == nullptr) throw std::logic_error(std::string("no menu item ") + item);
    // Qt ignores a trigger on a disabled action, so such an item does nothing and raises no error
    // here.
    action->trigger();
}

}  // namespace lks::shell::testing
