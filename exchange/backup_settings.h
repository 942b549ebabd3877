#pragma once

#include <string>

namespace lks::exchange {

// The backup window's saved settings (section "BACK UP" of the settings file): its folders
// and which file groups are ticked.
struct TBkUpConfigRec {
    std::string BackupToFolder = "A:\\";
    std::string RestoreFromFolder = "A:\\";
    bool cbData = true;
    bool cbBooks = true;
    bool cbConfig = false;
    bool cbTemplates = false;
    bool cbReports = false;
    bool cbLayouts = false;
    bool cbPhoneBooks = false;
    bool cbLogFiles = false;
    bool cbListFiles = false;
    bool cbFilters = false;
};

// Where the backup window keeps its settings; the program keeps them in its settings file.
class BackupSettingsStore {
  public:
    virtual ~BackupSettingsStore() = default;
    // The saved settings; the record's defaults where none are saved.
    virtual TBkUpConfigRec Load() const = 0;
    virtual void Save(const TBkUpConfigRec& settings) const = 0;
};

}  // namespace lks::exchange
