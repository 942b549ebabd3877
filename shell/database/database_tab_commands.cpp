/*
 * Ties the grid and the record commands of the Database tab to the main window. The constructor
 * builds both halves on one shared DatabaseTab, enters their handlers in the form's command table
 * by name, and then connects the page's buttons to those names. A click on a button therefore goes
 * through the form's RunCommand to the registered handler, and from there to the grid or record
 * object. The edit command is also handed to the grid, which runs it for Enter and a double click.
 */
#include "shell/database/database_tab_commands.h"

#include <QAbstractButton>
#include <QAction>

#include "shell/database/database_grid.h"
#include "shell/database/record_commands.h"
#include "shell/main_form.h"

namespace lks::shell {

// tab_ is declared before the two objects that refer to it, so it is ready when they are built.
// Both are children of this object, which is itself a child of the form.
DatabaseTabCommands::DatabaseTabCommands(TMainForm& form)
    : QObject(&form),
      tab_(form),
      grid_(new DatabaseGrid(tab_, this)),
      records_(new RecordCommands(tab_, this)) {
    setObjectName("DatabaseTabCommands");
    grid_->EditRecord = [this] { records_->EditCMDClick(); };
    Register(form);
    ConnectButtons(form);
}

void DatabaseTabCommands::SetModalRunner(const std::function<int(QDialog&)>& run) {
    // The grid and the record commands each keep their own runner, so both have to be set or some
    // dialogs would still use the earlier one.
    grid_->RunModal = run;
    records_->SetModalRunner(run);
}

void DatabaseTabCommands::Register(TMainForm& form) {
    // The handlers outlive this function, so they capture these pointers by value. The objects
    // pointed to live as long as this one.
    RecordCommands* r = records_;
    DatabaseGrid* g = grid_;
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"NewCMDClick", [r] { r->NewCMDClick(); }},
        {"EditCMDClick", [r] { r->EditCMDClick(); }},
        {"editNoteCMDClick", [r] { r->editNoteCMDClick(); }},
        {"CopyCMDClick", [r] { r->CopyCMDClick(); }},
        {"DeleteCMDClick", [r] { r->DeleteCMDClick(); }},
        {"First1Click", [r] { r->First1Click(); }},
        {"Prior1Click", [r] { r->Prior1Click(); }},
        {"Next1Click", [r] { r->Next1Click(); }},
        {"Last2Click", [r] { r->Last2Click(); }},
        {"UseDatabaseAddressCMDClick", [r] { r->UseDatabaseAddressCMDClick(); }},
        {"CurrentAddresstoClipboard1Click", [r] { r->CurrentAddresstoClipboard1Click(); }},
        {"VoiceDialCMDClick", [r] { r->VoiceDialCMDClick(); }},
        {"EditCategoryList1Click", [r] { r->EditCategoryList1Click(); }},
        {"TitleList1Click", [r] { r->TitleList1Click(); }},
        {"CustomizeFieldNames1Click", [r] { r->CustomizeFieldNames1Click(); }},
        {"AddressFormats1Click", [r] { r->AddressFormats1Click(); }},
        {"Sort1Click", [g] { g->Sort1Click(); }},
        {"AlphaTabsVisible1Click", [g] { g->AlphaTabsVisible1Click(); }},
        // Run at start-up and by the commands that open a table or load a grid set-up.
        {"SortByLastName", [g] { g->SortByLastName(); }},
    };
    for (const auto& [name, command] : commands)
        form.SetCommand(name, [command = command](QAction*) { command(); });
}

void DatabaseTabCommands::ConnectButtons(TMainForm& form) {
    const std::pair<const char*, const char*> buttons[] = {
        {"NewCMD", "NewCMDClick"},
        {"EditCMD", "EditCMDClick"},
        {"CopyCMD", "CopyCMDClick"},
        {"DeleteCMD", "DeleteCMDClick"},
        {"VoiceDialCMD", "VoiceDialCMDClick"},
        {"editNotesCMD", "editNoteCMDClick"},
        {"UseDatabaseAddressCMD", "UseDatabaseAddressCMDClick"},
        {"DBNav1First", "First1Click"},
        {"DBNav1Prior", "Prior1Click"},
        {"DBNav1Next", "Next1Click"},
        {"DBNav1Last", "Last2Click"},
    };
    // The search starts at the Database page, so a button of the same name on another page is not
    // connected by mistake.
    QWidget* page = form.findChild<QWidget*>("DatabaseSheet");
    for (const auto& [button, handler] : buttons) {
        auto* control = page != nullptr ? page->findChild<QAbstractButton*>(button) : nullptr;
        // A button that is missing is passed over, and its command can still be run by name.
        if (control == nullptr) continue;
        connect(control, &QAbstractButton::clicked, this,
                [&form, handler = std::string(handler)] { form.RunCommand(handler); });
    }
}

void RegisterDatabaseTabCommands(TMainForm& form) {
    new DatabaseTabCommands(form);
}

}  // namespace lks::shell
