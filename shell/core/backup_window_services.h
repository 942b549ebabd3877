#pragma once

#include "exchange/backup_folders.h"
#include "exchange/backup_settings.h"

namespace lks::shell {

class SettingsFile;
struct Globals;

// The program's folders as the backup window's file groups take them.
exchange::BackupFolders BackupFoldersOf(const Globals& globals);

// The backup window's settings in section "BACK UP" of the settings file.
class IniBackupSettings final : public exchange::BackupSettingsStore {
  public:
    explicit IniBackupSettings(const SettingsFile& file) : file_(file) {}

    exchange::TBkUpConfigRec Load() const override;
    void Save(const exchange::TBkUpConfigRec& settings) const override;

  private:
    const SettingsFile& file_;
};

}  // namespace lks::shell
