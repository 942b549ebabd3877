#pragma once

// The program as shipped (its own start-up wiring, in this process) started on an address
// table the test makes in the scratch data folder, and answers for the program's own input
// form and the system's file dialog.

#include <QPointer>
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/shell/address_table_form_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::addresses {
class TDBIDM;
}
namespace lks::tabledb {
class TLksTable;
}

namespace lks::shell::testing {

// What the input form showed: its label and the text its edit started with.
struct InputSeen {
    QString label;
    QString start;
};

// Answers the next input form: its edit takes the text, then OK (ok) or Cancel closes it.
QPointer<QObject> AnswerInputForm(bool ok, const QString& text, InputSeen* seen = nullptr);

// What the file dialog showed: its title and whether it saves.
struct FileDialogSeen {
    QString title;
    bool save = false;
    int shown = 0;
};

// Answers the next file dialog with the file; an empty name cancels it.
QPointer<QObject> AnswerFileDialog(const std::filesystem::path& file,
                                   FileDialogSeen* seen = nullptr);

class DatabaseProgramTest : public ProgramTest {
  protected:
    ~DatabaseProgramTest() override;

    // Makes the address table of that name in the data folder's "Data" folder with the rows,
    // names it as the address file in the settings and starts the program on it, on the
    // Database tab, the first start's greeting closed. Called again, it closes the program,
    // deletes that table and starts afresh.
    TMainForm& StartOn(const std::vector<AddressRow>& rows,
                       const std::string& tableName = "Clients.dat");

    // The first start's greeting, shown over the sample table.
    static void ClosePopup();

    std::filesystem::path DataDir() const { return Data() / "Data"; }
    Globals& G();
    addresses::TDBIDM& Module();
    tabledb::TLksTable& Table();
    // The field of every record of the view in storage order; the position is kept.
    std::vector<std::string> Column(const std::string& field);
    // How many records of the table hold "T" in TAG.
    int TaggedCount();
    std::string Current(const std::string& field);
    // Moves to the record whose LAST is the text.
    void GoTo(const std::string& last);
    // Chooses the menu item of the main window.
    void Choose(const char* item);

    std::filesystem::path tableFile;
    TMainForm* form = nullptr;
};

}  // namespace lks::shell::testing
