#pragma once

// A main window over a real address table in the scratch data folder, with a file dialog and
// a field-value form that answer from the test.

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/database/table_file_dialog.h"
#include "tests/shell/main_form_support.h"

namespace lks::addresses {
class TDBIDM;
}
namespace lks::tabledb {
class TLksTable;
}

namespace lks::shell::testing {

// Field name -> text of one address record.
using AddressRow = std::map<std::string, std::string>;

// `count` records: LAST "Last000", "Last001"..., lower-case FIRST, CITY and ZIP.
std::vector<AddressRow> NumberedRows(int count);
// Creates the address table of the file with the records.
void MakeAddressTableFile(const std::filesystem::path& file, const std::vector<AddressRow>& rows);
// What another copy of the program sharing the data folder leaves in a table it closes while
// this copy has it open: the table's configuration record, with `tag` in TAG.
void AddConfigRecordAsAnotherCopy(const std::filesystem::path& file, const std::string& tag = {});
// The field of every record of the table file, in storage order.
std::vector<std::string> TableFileColumn(const std::filesystem::path& file,
                                         const std::string& field);

// Answers the table file dialog with the queued names ("" cancels) and records the set-ups.
class ScriptedTableFileDialog final : public TableFileDialog {
  public:
    struct Call {
        std::string title;
        std::string folder;
        std::string fileName;
        FileDialogMode mode;
    };
    std::deque<std::string> answers;
    std::vector<Call> calls;

    std::string Execute(const addresses::TFileDialogSetup& setup, FileDialogMode mode) override;
};

class AddressTableForm {
  public:
    // With `realFieldValueForm` the program's field-value form shows; otherwise the test
    // records its showing. With `viewObjects` the window's filter criteria and grid columns
    // are the address data's, as the program makes them.
    explicit AddressTableForm(const std::vector<AddressRow>& rows,
                              const std::string& tableName = "Clients.dat",
                              bool realFieldValueForm = false, bool viewObjects = false);

    std::filesystem::path DataDir() const { return h.Data() / "Data"; }
    addresses::TDBIDM& Module();
    tabledb::TLksTable& Table();
    // The field of every record of the view in storage order; the position is kept.
    std::vector<std::string> Column(const std::string& field);
    // How many records of the table hold "T" in TAG.
    int TaggedCount();
    std::string Current(const std::string& field);
    // Moves to the record whose LAST is the text.
    void GoTo(const std::string& last);
    // Runs the command of the Database tab's menu item.
    void Choose(const char* item);
    // The message boxes asked since the window was made.
    std::vector<std::string> Messages() const { return MessageTexts(h.dialogs); }

    MainFormHarness h;
    std::filesystem::path tableFile;
    TMainForm* form = nullptr;
    ScriptedTableFileDialog* files = nullptr;
    // The field-value forms shown: true when for the tagged records only.
    std::vector<bool> fieldValueForms;
};

}  // namespace lks::shell::testing
