#pragma once

#include <string>
#include <vector>

#include "exchange/zip_backup.h"
#include "tests/platform/scratch_folder.h"

namespace lks::exchange::testing {

// A program folder with its kind folders below it.
struct ProgramTree {
    lks::testing::ScratchFolder root;
    BackupFolders folders;
    ProgramTree();
    std::string Put(const std::string& relative, const std::string& contents);
};

// Records what the backup and restore tell; answers from fixed choices.
class RecordingEvents : public ZipBackupEvents, public ZipRestoreEvents {
  public:
    bool go_on = true;
    std::vector<OverwriteAnswer> answers;  // taken in turn; Yes when used up
    std::vector<std::string> started;
    std::vector<std::pair<std::string, SkipReason>> skipped;
    std::vector<std::string> asked;
    int last_percent = -1;

    bool StartZipInfo(int, std::uint64_t) override { return go_on; }
    void StartZip(int, int, const std::string& path) override { started.push_back(path); }
    void TotalPercentDone(int percent) override { last_percent = percent; }
    OverwriteAnswer PromptForOverwrite(const std::string& path) override;
    void StartUnZip(int, int, const std::string& destination) override {
        started.push_back(destination);
    }
    void SkippingFile(const std::string& name, SkipReason reason) override {
        skipped.emplace_back(name, reason);
    }
};

// A zip archive with the given raw entries (name, contents), made with libzip; `link` makes
// the entry with that name a symbolic link.
void WriteRawArchive(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& entries,
                     const std::string& comment, const std::string& link = {});

}  // namespace lks::exchange::testing
