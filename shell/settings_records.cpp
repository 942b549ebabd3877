/*
 * Moves groups of related settings between the ini file and the program's records. Settings that
 * live in Globals go through the setting-key table, while the other records use the section
 * constants and key names spelled out here. Those names appear once in the reader and once in the
 * writer, and the two must stay identical or a saved value is not found again. A reader opens the
 * file once for its whole group, and a writer hands its group over in a single update under its
 * own name, which serves as the step in the error log.
 */
#include "shell/settings_records.h"

#include <filesystem>

#include "platform/ini_file.h"
#include "shell/setting_keys.h"
#include "shell/settings_writers.h"

namespace lks::shell {

namespace {

using platform::IniFile;
using G = Globals;

constexpr const char* kFaxData = "FAX DATA";
constexpr const char* kProxy = "PROXY";
constexpr const char* kQuickSearch = "QUICK SEARCH";
constexpr const char* kBackUp = "BACK UP";
constexpr const char* kPaperMargins = "PAPER MARGINS";

// The present value doubles as the default, so a missing key leaves the field as it was: a field
// holding 60 stays 60. The field's type picks the overload, and because the reference is not
// const, a field of an unlisted type fails to compile instead of being converted.
void ReadInto(const IniFile& ini, const char* section, const char* key, std::int32_t& value) {
    value = ini.ReadInteger(section, key, value);
}

void ReadInto(const IniFile& ini, const char* section, const char* key, std::uint8_t& value) {
    // The cast keeps the low eight bits without a range check, so 300 in the file arrives as 44
    // and -1 as 255.
    value = static_cast<std::uint8_t>(ini.ReadInteger(section, key, value));
}

void ReadInto(const IniFile& ini, const char* section, const char* key, bool& value) {
    value = ini.ReadBool(section, key, value);
}

void ReadInto(const IniFile& ini, const char* section, const char* key, std::string& value) {
    value = ini.ReadString(section, key, value);
}

}  // namespace

void GetIniAddressBooks(const SettingsFile& file, Globals& globals) {
    const IniFile ini = file.Open();
    ReadSettingKey(ini, SettingKeyOf(&G::AddBooksDir), globals);
    ReadSettingKey(ini, SettingKeyOf(&G::AddressBookFileName), globals);
    // Forces the extension after reading, whatever the file held: "Friends" and "Friends.txt" both
    // become "Friends.bks". Only the last extension is replaced, so "a.b.c" becomes "a.b.bks".
    globals.AddressBookFileName =
        std::filesystem::path(globals.AddressBookFileName).replace_extension(".bks").string();
}

void SetIniAddressBooks(const SettingsFile& file, const Globals& globals) {
    // The name is written as it stands in globals; the extension is adjusted on reading alone.
    WriteSettings(file, globals, "SetIniAddressBooks", {&G::AddBooksDir, &G::AddressBookFileName});
}

// Fields whose key is missing keep what the caller put in fax, so it should hold sensible values
// beforehand.
void LoadFaxData(const SettingsFile& file, FaxDataRecord& fax) {
    const IniFile ini = file.Open();
    ReadInto(ini, kFaxData, "Fax Com Port", fax.FaxComPort);
    ReadInto(ini, kFaxData, "Dial Attempts", fax.DialAttempts);
    ReadInto(ini, kFaxData, "Dial Wait", fax.DialWait);
    ReadInto(ini, kFaxData, "Sender Name", fax.SenderName);
    ReadInto(ini, kFaxData, "Sender Phone", fax.SenderPhone);
    ReadInto(ini, kFaxData, "Sender Title", fax.SenderTitle);
    ReadInto(ini, kFaxData, "Use Cover Page", fax.UseCoverPage);
    ReadInto(ini, kFaxData, "Use Editor Document", fax.UseEditorDocument);
}

void SetIniFaxData(const SettingsFile& file, const FaxDataRecord& fax) {
    // All fields share one update, so an exception on the way leaves this function before the save
    // and no half-written group is saved.
    file.Update("SetIniFaxData", [&](IniFile& ini) {
        ini.WriteInteger(kFaxData, "Fax Com Port", fax.FaxComPort);
        ini.WriteInteger(kFaxData, "Dial Attempts", fax.DialAttempts);
        ini.WriteInteger(kFaxData, "Dial Wait", fax.DialWait);
        ini.WriteString(kFaxData, "Sender Name", fax.SenderName);
        ini.WriteString(kFaxData, "Sender Phone", fax.SenderPhone);
        ini.WriteString(kFaxData, "Sender Title", fax.SenderTitle);
        ini.WriteBool(kFaxData, "Use Cover Page", fax.UseCoverPage);
        ini.WriteBool(kFaxData, "Use Editor Document", fax.UseEditorDocument);
    });
}

std::int32_t GetIniPrintingMode(const SettingsFile& file, std::int32_t current_mode) {
    // Both the default and the value read are cut to the low seven bits, so the result lies
    // between 0 and 127 even if the file was edited by hand: 130 gives 2. The caller's current
    // mode is masked as well, so a higher bit set there does not come back and must be kept by the
    // caller if needed.
    return file.Open().ReadInteger("EDITOR", "Printing Mode", current_mode & 0x7F) & 0x7F;
}

void SetIniPrintingMode(const SettingsFile& file, std::int32_t mode) {
    file.Update("SetIniPrintingMode",
                [&](IniFile& ini) { ini.WriteInteger("EDITOR", "Printing Mode", mode & 0x7F); });
}

void GetIniProxy(const SettingsFile& file, TProxyRec& proxy) {
    const IniFile ini = file.Open();
    ReadInto(ini, kProxy, "Proxy Server", proxy.ProxyServer);
    // The port is kept as text, so it takes the string overload here and WriteString on saving; no
    // number check happens at this point.
    ReadInto(ini, kProxy, "Proxy Port", proxy.ProxyPort);
    ReadInto(ini, kProxy, "Use Proxy", proxy.UseProxy);
}

void SetIniProxy(const SettingsFile& file, const TProxyRec& proxy) {
    file.Update("SetIniProxy", [&](IniFile& ini) {
        ini.WriteString(kProxy, "Proxy Server", proxy.ProxyServer);
        ini.WriteString(kProxy, "Proxy Port", proxy.ProxyPort);
        ini.WriteBool(kProxy, "Use Proxy", proxy.UseProxy);
    });
}

void GetIniQuickSearch(const SettingsFile& file, QuickSearchRec& search) {
    const IniFile ini = file.Open();
    // Unlike the fax and proxy readers, this one falls back on a fresh record. A missing key
    // therefore resets its field to the default, and whatever search held on entry is ignored.
    const QuickSearchRec defaults;
    search.SelectedField = ini.ReadInteger(kQuickSearch, "Selected Field", defaults.SelectedField);
    search.IncludeOrExclude =
        ini.ReadInteger(kQuickSearch, "Include or Exclude", defaults.IncludeOrExclude);
    search.MatchCriteria = ini.ReadInteger(kQuickSearch, "Match Criteria", defaults.MatchCriteria);
}

void SetIniQuickSearch(const SettingsFile& file, const QuickSearchRec& search) {
    // Stores the plain numbers of the three choices, without checking them against a range.
    file.Update("SetIniQuickSearch", [&](IniFile& ini) {
        ini.WriteInteger(kQuickSearch, "Selected Field", search.SelectedField);
        ini.WriteInteger(kQuickSearch, "Include or Exclude", search.IncludeOrExclude);
        ini.WriteInteger(kQuickSearch, "Match Criteria", search.MatchCriteria);
    });
}

void GetIniBackup(const SettingsFile& file, TBkUpConfigRec& backup) {
    const IniFile ini = file.Open();
    // Reset after the file is opened and before the first read. ReadInto uses the present value as
    // default, so missing keys end up with the record's defaults and not with leftovers of an
    // earlier backup. If opening throws, the caller's record is still untouched.
    backup = TBkUpConfigRec{};
    ReadInto(ini, kBackUp, "Backup to Folder", backup.BackupToFolder);
    ReadInto(ini, kBackUp, "Restore from Folder", backup.RestoreFromFolder);
    ReadInto(ini, kBackUp, "cbData", backup.cbData);
    ReadInto(ini, kBackUp, "cbBooks", backup.cbBooks);
    ReadInto(ini, kBackUp, "cbConfig", backup.cbConfig);
    ReadInto(ini, kBackUp, "cbTemplates", backup.cbTemplates);
    ReadInto(ini, kBackUp, "cbReports", backup.cbReports);
    ReadInto(ini, kBackUp, "cbLayouts", backup.cbLayouts);
    ReadInto(ini, kBackUp, "cbPhoneBooks", backup.cbPhoneBooks);
    ReadInto(ini, kBackUp, "cbLogFiles", backup.cbLogFiles);
    ReadInto(ini, kBackUp, "cbListFiles", backup.cbListFiles);
    ReadInto(ini, kBackUp, "cbFilters", backup.cbFilters);
}

void SetIniBackup(const SettingsFile& file, const TBkUpConfigRec& backup) {
    // The order of the keys differs from the reader's, which does no harm because values are found
    // by name. A new option needs a line in both functions.
    file.Update("SetIniBackup", [&](IniFile& ini) {
        ini.WriteString(kBackUp, "Backup to Folder", backup.BackupToFolder);
        ini.WriteString(kBackUp, "Restore from Folder", backup.RestoreFromFolder);
        ini.WriteBool(kBackUp, "cbData", backup.cbData);
        ini.WriteBool(kBackUp, "cbConfig", backup.cbConfig);
        ini.WriteBool(kBackUp, "cbTemplates", backup.cbTemplates);
        ini.WriteBool(kBackUp, "cbReports", backup.cbReports);
        ini.WriteBool(kBackUp, "cbLayouts", backup.cbLayouts);
        ini.WriteBool(kBackUp, "cbPhoneBooks", backup.cbPhoneBooks);
        ini.WriteBool(kBackUp, "cbLogFiles", backup.cbLogFiles);
        ini.WriteBool(kBackUp, "cbListFiles", backup.cbListFiles);
        ini.WriteBool(kBackUp, "cbBooks", backup.cbBooks);
        ini.WriteBool(kBackUp, "cbFilters", backup.cbFilters);
    });
}

// No reset here: a missing margin, size or indent keeps the value already in page, so a partly
// filled section changes just the keys it contains.
void GetIniPaperMargins(const SettingsFile& file, PageSettingsRecord& page) {
    const IniFile ini = file.Open();
    ReadInto(ini, kPaperMargins, "Left Margin", page.LeftMargin);
    ReadInto(ini, kPaperMargins, "Right Margin", page.RightMargin);
    ReadInto(ini, kPaperMargins, "Top Margin", page.TopMargin);
    ReadInto(ini, kPaperMargins, "Bottom Margin", page.BottomMargin);
    // The file says "Paper" where the record says "Page"; the writer uses the same two key names.
    ReadInto(ini, kPaperMargins, "Paper Width", page.PageWidth);
    ReadInto(ini, kPaperMargins, "Paper Height", page.PageHeight);
    ReadInto(ini, kPaperMargins, "First Indent", page.FirstIndent);
    ReadInto(ini, kPaperMargins, "Left Indent", page.LeftIndent);
    ReadInto(ini, kPaperMargins, "Right Indent", page.RightIndent);
    ReadInto(ini, kPaperMargins, "Measurement Units", page.MeasurementUnits);
}

void SetIniPaperMargins(const SettingsFile& file, const PageSettingsRecord& page) {
    file.Update("SetIniPaperMargins", [&](IniFile& ini) {
        // Values go out as plain numbers with "Measurement Units" beside them. Nothing is
        // converted here, so numbers and unit must already match in page.
        ini.WriteInteger(kPaperMargins, "Left Margin", page.LeftMargin);
        ini.WriteInteger(kPaperMargins, "Right Margin", page.RightMargin);
        ini.WriteInteger(kPaperMargins, "Top Margin", page.TopMargin);
        ini.WriteInteger(kPaperMargins, "Bottom Margin", page.BottomMargin);
        ini.WriteInteger(kPaperMargins, "Paper Width", page.PageWidth);
        ini.WriteInteger(kPaperMargins, "Paper Height", page.PageHeight);
        ini.WriteInteger(kPaperMargins, "First Indent", page.FirstIndent);
        ini.WriteInteger(kPaperMargins, "Left Indent", page.LeftIndent);
        ini.WriteInteger(kPaperMargins, "Right Indent", page.RightIndent);
        ini.WriteInteger(kPaperMargins, "Measurement Units", page.MeasurementUnits);
    });
}

void GetIniReportFormatting(const SettingsFile& file, Globals& globals) {
    const IniFile ini = file.Open();
    // Each member pointer is wrapped in SettingKey::Member so that all of them fit in one list,
    // even where the field types differ. The section and key name come from the entry that
    // SettingKeyOf finds.
    for (const SettingKey::Member member :
         {SettingKey::Member(&G::ReportNoteOption), SettingKey::Member(&G::ReportPrintBlankLines),
          SettingKey::Member(&G::ReportTwoPerPage), SettingKey::Member(&G::ReportTaggedOnly)})
        ReadSettingKey(ini, SettingKeyOf(member), globals);
}

void SetIniReportFormatting(const SettingsFile& file, const Globals& globals) {
    // Lists the same members as the reader above; an option added to one list alone would be saved
    // but not loaded, or the reverse.
    WriteSettings(file, globals, "SetIniReportFormatting",
                  {&G::ReportNoteOption, &G::ReportPrintBlankLines, &G::ReportTwoPerPage,
                   &G::ReportTaggedOnly});
}

}  // namespace lks::shell
