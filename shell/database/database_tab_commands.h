#pragma once

// The Database tab's grid and record commands, registered on the main window.

#include <QObject>
#include <functional>
#include <memory>

#include "shell/database/database_tab.h"

class QDialog;

namespace lks::shell {

class DatabaseGrid;
class RecordCommands;
class TMainForm;

class DatabaseTabCommands : public QObject {
  public:
    explicit DatabaseTabCommands(TMainForm& form);

    DatabaseGrid& Grid() const { return *grid_; }
    RecordCommands& Records() const { return *records_; }
    // Every dialog the commands show goes through `run` (exec by default).
    void SetModalRunner(const std::function<int(QDialog&)>& run);

  private:
    void Register(TMainForm& form);
    void ConnectButtons(TMainForm& form);

    DatabaseTab tab_;
    DatabaseGrid* grid_;
    RecordCommands* records_;
};

// Adds the commands to the main window, which owns them (find them as "DatabaseTabCommands").
void RegisterDatabaseTabCommands(TMainForm& form);

}  // namespace lks::shell
