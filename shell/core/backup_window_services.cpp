/*
 * Connects the backup window to the program: its folders are copied from the globals, and its
 * settings are loaded and saved through the settings file.
 */
#include "shell/core/backup_window_services.h"

#include "shell/core/globals.h"
#include "shell/core/settings_records.h"

namespace lks::shell {

exchange::BackupFolders BackupFoldersOf(const Globals& g) {
    exchange::BackupFolders f;
    f.program = g.ProgramDir;
    // An empty program folder stays empty instead of becoming the relative path "Data/". Otherwise
    // the folder must end in a slash: "/opt/app/" gives "/opt/app/Data/".
    f.data = g.ProgramDir.empty() ? std::string() : g.ProgramDir + "Data/";
    f.address_books = g.AddBooksDir;
    f.config = g.ConfigDir;
    f.templates = g.TemplateDir;
    f.reports = g.ReportsDir;
    f.layouts = g.LayoutsDir;
    f.email_books = g.EmailBooksDir;
    f.fax_books = g.FaxBooksDir;
    f.filters = g.FiltersDir;
    return f;
}

exchange::TBkUpConfigRec IniBackupSettings::Load() const {
    exchange::TBkUpConfigRec settings;
    GetIniBackup(file_, settings);
    return settings;
}

void IniBackupSettings::Save(const exchange::TBkUpConfigRec& settings) const {
    SetIniBackup(file_, settings);
}

}  // namespace lks::shell
