#pragma once

// The commands that change what the address grid shows without changing records: the
// filters and the grid's columns.

namespace lks::shell {

class TMainForm;

// Registers the filter and column commands with their menu items, toolbar buttons and the
// column menu on the main window; they live as long as the window.
void RegisterDatabaseViewCommands(TMainForm& form);

}  // namespace lks::shell
