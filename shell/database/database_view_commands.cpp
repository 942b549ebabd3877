/*
 * Ties the filter and column commands to the main window by name. One registration call creates an
 * owner object as a child of the window, then walks tables that pair command names with methods
 * and stores a small lambda for each pair. Toolbar buttons do not call the methods but run the
 * command of that name, so menu and button share one path. The lambdas hold references into the
 * owner and to the column commands, both of which have the window as parent.
 */
#include "shell/database/database_view_commands.h"

#include "shell/address_form_services.h"
#include "shell/database/database_filter_commands.h"
#include "shell/database/grid_column_commands.h"
#include "shell/main_form.h"

#include <QObject>
#include <QToolButton>

#include <memory>

namespace lks::shell {

namespace {

// Owns the commands, as a child of the main window.
class DatabaseViewCommands final : public QObject {
  public:
    // The members are initialised in the order they are declared, so services must stay first:
    // filters and columns both take a reference to it. The column commands are a raw pointer
    // because their own constructor makes the window their parent, which deletes them; deleting
    // them here as well would free them twice.
    explicit DatabaseViewCommands(TMainForm& form)
        : QObject(&form),
          services(std::make_unique<AddressFormServices>(form)),
          filters(form, *services),
          columns(new GridColumnCommands(form, *services)) {}

    std::unique_ptr<AddressFormServices> services;
    DatabaseFilterCommands filters;
    GridColumnCommands* columns;
};

}  // namespace

void RegisterDatabaseViewCommands(TMainForm& form) {
    auto* commands = new DatabaseViewCommands(form);
    DatabaseFilterCommands& filters = commands->filters;
    GridColumnCommands& columns = *commands->columns;

    // UpdateFilterButtons is no menu click; being registered lets other code ask for it by name.
    const std::pair<const char*, void (DatabaseFilterCommands::*)()> filterCommands[] = {
        {"SetFilterCMDClick", &DatabaseFilterCommands::SetFilterCMDClick},
        {"QuickFilterCMDClick", &DatabaseFilterCommands::QuickFilterCMDClick},
        {"CancelFilterCMDClick", &DatabaseFilterCommands::CancelFilterCMDClick},
        {"UpdateFilterButtons", &DatabaseFilterCommands::UpdateFilterButtons},
    };
    for (const auto& [name, method] : filterCommands)
        form.SetCommand(name, [&filters, method = method](QAction*) { (filters.*method)(); });
    // The toolbar's filter buttons run the commands of their menu items.
    const std::pair<const char*, const char*> buttons[] = {
        {"SetFilterCMD", "SetFilterCMDClick"},
        {"EditFilterCMD", "SetFilterCMDClick"},
        {"QuickFilterCMD", "QuickFilterCMDClick"},
        {"CancelFilterCMD", "CancelFilterCMDClick"},
    };
    // Buttons that are not found are skipped.
    for (const auto& [name, handler] : buttons)
        if (auto* button = form.findChild<QToolButton*>(name))
            QObject::connect(button, &QToolButton::clicked, commands,
                             [&form, handler = std::string(handler)] { form.RunCommand(handler); });

    // The last row, AddressGridBound, has no menu item: running it attaches the columns to the
    // grid and shows them.
    const std::pair<const char*, void (GridColumnCommands::*)()> columnCommands[] = {
        {"GridConfiguration1Click", &GridColumnCommands::GridConfiguration1Click},
        {"ChangeFieldforthisColumn1Click", &GridColumnCommands::ChangeFieldforthisColumn1Click},
        {"InsertFieldBeforethisColumn1Click",
         &GridColumnCommands::InsertFieldBeforethisColumn1Click},
        {"DeletethisColumn1Click", &GridColumnCommands::DeletethisColumn1Click},
        {"RestoreDefaultColumns1Click", &GridColumnCommands::RestoreDefaultColumns1Click},
        {"EditGridCaption1Click", &GridColumnCommands::EditGridCaption1Click},
        {"RestoreDefaultGridCaptions1Click", &GridColumnCommands::RestoreDefaultGridCaptions1Click},
        {"SavethisGridSetup1Click", &GridColumnCommands::SavethisGridSetup1Click},
        {"LoadNewGridSetup1Click", &GridColumnCommands::LoadNewGridSetup1Click},
        {"FreezeColumnLocations1Click", &GridColumnCommands::FreezeColumnLocations1Click},
        {"PrintGrid1Click", &GridColumnCommands::PrintGrid1Click},
        {"AddressGridBound", &GridColumnCommands::ShowColumns},
    };
    for (const auto& [name, method] : columnCommands)
        form.SetCommand(name, [&columns, method = method](QAction*) { (columns.*method)(); });
}

}  // namespace lks::shell
