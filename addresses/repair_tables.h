#pragma once

// Repairing address tables ("Re Index Database Tables"): the engine checks and rebuilds a
// closed table's data, BLOB and index files. The open address table can be repaired too:
// a blank table takes its place while it is repaired, and it is opened again afterwards,
// whether the repair succeeded or not.

#include <filesystem>
#include <functional>
#include <string_view>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::addresses {

class TOpenAddressTable;

using RepairProgress = std::function<void(int percent)>;
using RepairLogLine = std::function<void(std::string_view line)>;
// Repairs the closed table of the full file name, reporting progress and log lines; throws
// when the table cannot be opened exclusively or repaired.
using RepairRun = std::function<void(const std::filesystem::path& tableFile,
                                     const RepairProgress& progress, const RepairLogLine& log)>;

// The table component's repair of the closed table named by folder and file name.
void RepairTableFile(const std::filesystem::path& tableFile, const RepairProgress& progress,
                     const RepairLogLine& log);

enum class RepairOutcome { Missing, Failed, Repaired };

// One repair with the window's messages. `started` runs once the repair is about to start
// (the log is emptied and the window shows its progress), `finished` when it ended well,
// before its message; `showLog` runs after that message, before the open table is opened
// again.
struct RepairSteps {
    RepairRun run = RepairTableFile;
    std::function<void()> started;
    std::function<void()> finished;
    RepairProgress progress;
    RepairLogLine log;
    std::function<void()> showLog;
};

RepairOutcome RepairAddressTable(const std::filesystem::path& tableFile,
                                 TOpenAddressTable& openTable, platform::Dialogs& dialogs,
                                 const RepairSteps& steps);

}  // namespace lks::addresses
