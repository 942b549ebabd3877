// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_table_files.h"
#include "addresses/table_walk.h"
#include "dataset/field.h"
#include "platform/ini_file.h"
#include "tabledb/table.h"

#include "tests/shell/address_table_form_support.h"

#include <QAction>
#include <cstdio>

#include "shell/address_table_data_module.h"
#include "shell/address_view_objects.h"

namespace lks::shell::testing {

namespace fs = std::filesystem;

// Row 7 gets LAST "Last007" and ZIP "ab1 7". LAST is padded, so its text order follows the numbers
// up to 999; ZIP is not, so "ab1 10" sorts before "ab1 2".
std::vector<AddressRow> NumberedRows(int count) {
    std::vector<AddressRow> rows;
    for (int i = 0; i < count; ++i) {
        char last[16];
        std::snprintf(last, sizeof last, "Last%03d", i);
        rows.push_back({{"LAST", last},
                        {"FIRST", "ann"},
                        {"CITY", "springfield"},
                        {"ZIP", "ab1 " + std::to_string(i)}});
    }
    return rows;
}

// The file is created first and then filled through a table object of its own, which is closed at
// the end so that the window opens the table afresh.
void MakeAddressTableFile(const fs::path& file, const std::vector<AddressRow>& rows) {
    addresses::MakeAddressTable(file);
    tabledb::TLksTable table;
    table.SetTableName(file.string());
    // Exclusive use is requested before Open, while nothing else has the new file open.
    table.SetExclusive(true);
    table.Open();
    for (const AddressRow& row : rows) {
        table.Append();
        // Only the fields named in the row are set; the others stay as Append left them.
        for (const auto& [name, text] : row) table.FieldByName(name).SetAsString(text);
        table.Post();
    }
    table.Close();
}

// Exclusive use is not requested here, because the form under test may hold the same file open.
// The record goes in through a separate table object, so the form's own table takes no part in the
// write.
void AddConfigRecordAsAnotherCopy(const fs::path& file, const std::string& tag) {
    tabledb::TLksTable table;
    table.SetTableName(file.string());
    table.Open();
    table.Append();
    // The marker in LAST is what sets this record apart from an address.
    table.FieldByName("LAST").SetAsString(addresses::kConfigRecordMarker);
    table.FieldByName("NOTE").SetAsString((file.parent_path() / "Other_Fields.cfg").string());
    table.FieldByName("ADDRESS3").SetAsString("3");
    table.FieldByName("TAG").SetAsString(tag);
    table.Post();
    table.Close();
}

std::vector<std::string> TableFileColumn(const fs::path& file, const std::string& field) {
    tabledb::TLksTable table;
    table.SetTableName(file.string());
    table.Open();
    std::vector<std::string> values;
    // This reads the file through its own table object, not through the form's table, so the
    // form's current record does not move.
    for (table.First(); !table.Eof(); table.Next())
        values.push_back(table.FieldByName(field).AsString());
    table.Close();
    return values;
}

std::string ScriptedTableFileDialog::Execute(const addresses::TFileDialogSetup& setup,
                                             FileDialogMode mode) {
    // The call is recorded before the queue is checked, so a dialog without an answer still shows
    // up in the list.
    calls.push_back({setup.Title, setup.InitialDir, setup.FileName, mode});
    // An empty queue means the test did not expect a dialog. It throws here, since returning ""
    // would look like the user cancelling.
    if (answers.empty()) throw std::logic_error("no file dialog answer for " + setup.Title);
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
}

AddressTableForm::AddressTableForm(const std::vector<AddressRow>& rows,
                                   const std::string& tableName, bool realFieldValueForm,
                                   bool viewObjects) {
    // The order matters from here to Create: the table file has to exist and the settings have to
    // name it before the window is made, and the makers have to be in place by then too.
    fs::create_directories(DataDir());
    tableFile = DataDir() / tableName;
    MakeAddressTableFile(tableFile, rows);
    h.settings->Update("test set-up", [&](platform::IniFile& ini) {
        ini.WriteString("ADDRESS FILE", "Address File Name", tableFile.string());
    });
    h.makers.addressTable = [this] {
        return std::make_unique<AddressTableDataModule>(h.globals, *h.settings, h.dialogs);
    };
    if (viewObjects) UseAddressViewObjects(h.makers, h.modules, h.globals, h.dialogs);
    form = &h.Create();
    auto dialog = std::make_unique<ScriptedTableFileDialog>();
    // The plain pointer is taken before ownership moves to the form's tag commands. It lets tests
    // queue answers and is good only while those commands keep this dialog.
    files = dialog.get();
    form->TagCommands()->SetFileDialog(std::move(dialog));
    if (!realFieldValueForm)
        form->TagCommands()->SetFieldValueForm(
            [this](bool taggedOnly) { fieldValueForms.push_back(taggedOnly); });
    form->SelectTab(MainTab::Database);
}

addresses::TDBIDM& AddressTableForm::Module() {
    // A cast to a reference throws std::bad_cast if the window was given another kind of data
    // module.
    return dynamic_cast<AddressTableDataModule&>(*h.modules.addressTable).Module();
}

tabledb::TLksTable& AddressTableForm::Table() {
    return Module().tblAddress();
}

std::vector<std::string> AddressTableForm::Column(const std::string& field) {
    std::vector<std::string> values;
    addresses::WalkInStorageOrder(Table(), nullptr, [&](tabledb::TLksTable& table) {
        values.push_back(table.FieldByName(field).AsString());
    });
    return values;
}

int AddressTableForm::TaggedCount() {
    int count = 0;
    for (const std::string& tag : Column("TAG")) count += tag == "T" ? 1 : 0;
    return count;
}

std::string AddressTableForm::Current(const std::string& field) {
    return Table().FieldByName(field).AsString();
}

void AddressTableForm::GoTo(const std::string& last) {
    // Throwing on a missing name keeps a test from carrying on with whichever record happened to
    // be current.
    if (!Module().AddDbi().LocateByField("LAST", last, true, true))
        throw std::logic_error("no record " + last);
}

void AddressTableForm::Choose(const char* item) {
    QAction* action = form->MenuAction(item);
    if (action == nullptr) throw std::logic_error(std::string("no menu item ") + item);
    action->trigger();
}

}  // namespace lks::shell::testing
