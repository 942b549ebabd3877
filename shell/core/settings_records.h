#pragma once

#include <cstdint>
#include <string>

#include "exchange/backup_settings.h"
#include "letters/page_settings.h"
#include "shell/core/globals.h"
#include "shell/core/settings_file.h"

namespace lks::shell {

// Section "FAX DATA": the fax object's own settings.
struct FaxDataRecord {
    std::int32_t FaxComPort = 0;
    std::int32_t DialAttempts = 3;
    std::int32_t DialWait = 60;
    std::string SenderName;
    std::string SenderPhone;
    std::string SenderTitle;
    bool UseCoverPage = false;
    bool UseEditorDocument = true;
};

// Section "QUICK SEARCH": positions in the quick-filter window.
struct QuickSearchRec {
    std::int32_t SelectedField = 0;
    std::int32_t IncludeOrExclude = 0;
    std::int32_t MatchCriteria = 1;
};

// Section "BACK UP": the backup form's folders and choices.
using exchange::TBkUpConfigRec;

// Section "PAPER MARGINS": the letter's page.
using letters::PageSettingsRecord;

// ADDRESS BOOKS "Data Directory" into AddBooksDir and "Address Book Name" into
// AddressBookFileName, whose extension then becomes ".bks". Read at start-up also when the
// other settings are skipped.
void GetIniAddressBooks(const SettingsFile& file, Globals& globals);
void SetIniAddressBooks(const SettingsFile& file, const Globals& globals);

// Each key defaults to the record's current value.
void LoadFaxData(const SettingsFile& file, FaxDataRecord& fax);
void SetIniFaxData(const SettingsFile& file, const FaxDataRecord& fax);

// EDITOR "Printing Mode": the low 7 bits of the editor's screen-resolution mode; the
// current mode is the default.
std::int32_t GetIniPrintingMode(const SettingsFile& file, std::int32_t current_mode);
void SetIniPrintingMode(const SettingsFile& file, std::int32_t mode);

// Each key defaults to the record's current value.
void GetIniProxy(const SettingsFile& file, TProxyRec& proxy);
void SetIniProxy(const SettingsFile& file, const TProxyRec& proxy);

void GetIniQuickSearch(const SettingsFile& file, QuickSearchRec& search);
void SetIniQuickSearch(const SettingsFile& file, const QuickSearchRec& search);

void GetIniBackup(const SettingsFile& file, TBkUpConfigRec& backup);
void SetIniBackup(const SettingsFile& file, const TBkUpConfigRec& backup);

// Each key defaults to the record's current value.
void GetIniPaperMargins(const SettingsFile& file, PageSettingsRecord& page);
void SetIniPaperMargins(const SettingsFile& file, const PageSettingsRecord& page);

// Into and from ReportNoteOption, ReportPrintBlankLines, ReportTwoPerPage and
// ReportTaggedOnly, each key defaulting to the variable's current value.
void GetIniReportFormatting(const SettingsFile& file, Globals& globals);
void SetIniReportFormatting(const SettingsFile& file, const Globals& globals);

}  // namespace lks::shell
