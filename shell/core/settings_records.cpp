/*
 * Reads and writes groups of related settings, most of them as plain records described by a table
 * of key names and member pointers. ReadRecord and WriteRecord walk such a table, and overload
 * resolution on the member's type picks the matching ReadInto or WriteFrom. Address books and
 * report formatting live in Globals instead and go through the entries of the settings-key tables.
 * Every getter opens the file afresh, and every setter makes its changes in one update, so a group
 * is saved as a whole or not at all.
 */
#include "shell/core/settings_records.h"

#include <cstddef>
#include <filesystem>
#include <variant>

#include "platform/ini_file.h"
#include "shell/core/setting_keys.h"
#include "shell/core/settings_writers.h"

namespace lks::shell {

namespace {

using platform::IniFile;
using G = Globals;

// One key of a record's section: its name and the member it holds.
template <typename Record>
struct RecordKey {
    const char* name;
    // A member of any other type needs a new alternative here and its own ReadInto and WriteFrom
    // overloads.
    std::variant<std::int32_t Record::*, std::uint8_t Record::*, bool Record::*,
                 std::string Record::*>
        member;
};

// A record's section and keys, in the order they are written.
template <typename Record, std::size_t N>
struct RecordKeys {
    const char* section;
    // N has to equal the number of entries given. A smaller N does not compile, but a larger one
    // does and leaves trailing entries with a null name and a null member pointer, which the loops
    // would then use.
    RecordKey<Record> keys[N];
};

constexpr RecordKeys<FaxDataRecord, 8> kFaxDataKeys{
    "FAX DATA",
    {{"Fax Com Port", &FaxDataRecord::FaxComPort},
     {"Dial Attempts", &FaxDataRecord::DialAttempts},
     {"Dial Wait", &FaxDataRecord::DialWait},
     {"Sender Name", &FaxDataRecord::SenderName},
     {"Sender Phone", &FaxDataRecord::SenderPhone},
     {"Sender Title", &FaxDataRecord::SenderTitle},
     {"Use Cover Page", &FaxDataRecord::UseCoverPage},
     {"Use Editor Document", &FaxDataRecord::UseEditorDocument}}};

constexpr RecordKeys<TProxyRec, 3> kProxyKeys{"PROXY",
                                              {{"Proxy Server", &TProxyRec::ProxyServer},
                                               {"Proxy Port", &TProxyRec::ProxyPort},
                                               {"Use Proxy", &TProxyRec::UseProxy}}};

constexpr RecordKeys<QuickSearchRec, 3> kQuickSearchKeys{
    "QUICK SEARCH",
    {{"Selected Field", &QuickSearchRec::SelectedField},
     {"Include or Exclude", &QuickSearchRec::IncludeOrExclude},
     {"Match Criteria", &QuickSearchRec::MatchCriteria}}};

constexpr RecordKeys<TBkUpConfigRec, 12> kBackUpKeys{
    "BACK UP",
    {{"Backup to Folder", &TBkUpConfigRec::BackupToFolder},
     {"Restore from Folder", &TBkUpConfigRec::RestoreFromFolder},
     {"cbData", &TBkUpConfigRec::cbData},
     {"cbConfig", &TBkUpConfigRec::cbConfig},
     {"cbTemplates", &TBkUpConfigRec::cbTemplates},
     {"cbReports", &TBkUpConfigRec::cbReports},
     {"cbLayouts", &TBkUpConfigRec::cbLayouts},
     {"cbPhoneBooks", &TBkUpConfigRec::cbPhoneBooks},
     {"cbLogFiles", &TBkUpConfigRec::cbLogFiles},
     {"cbListFiles", &TBkUpConfigRec::cbListFiles},
     {"cbBooks", &TBkUpConfigRec::cbBooks},
     {"cbFilters", &TBkUpConfigRec::cbFilters}}};

// Key texts and member names differ in places, such as "Paper Width" for PageWidth, so renaming a
// member must not lead to renaming its key.
constexpr RecordKeys<PageSettingsRecord, 10> kPaperMarginsKeys{
    "PAPER MARGINS",
    {{"Left Margin", &PageSettingsRecord::LeftMargin},
     {"Right Margin", &PageSettingsRecord::RightMargin},
     {"Top Margin", &PageSettingsRecord::TopMargin},
     {"Bottom Margin", &PageSettingsRecord::BottomMargin},
     {"Paper Width", &PageSettingsRecord::PageWidth},
     {"Paper Height", &PageSettingsRecord::PageHeight},
     {"First Indent", &PageSettingsRecord::FirstIndent},
     {"Left Indent", &PageSettingsRecord::LeftIndent},
     {"Right Indent", &PageSettingsRecord::RightIndent},
     {"Measurement Units", &PageSettingsRecord::MeasurementUnits}}};

// All ReadInto overloads pass the present value as the default. The parameter is a non-const
// reference, so each member type needs an overload of exactly its own type.
void ReadInto(const IniFile& ini, const char* section, const char* key, std::int32_t& value) {
    value = ini.ReadInteger(section, key, value);
}

void ReadInto(const IniFile& ini, const char* section, const char* key, std::uint8_t& value) {
    // Only the low eight bits are kept and no range is checked: a stored 258 gives 2, and -1 gives
    // 255.
    value = static_cast<std::uint8_t>(ini.ReadInteger(section, key, value));
}

void ReadInto(const IniFile& ini, const char* section, const char* key, bool& value) {
    value = ini.ReadBool(section, key, value);
}

void ReadInto(const IniFile& ini, const char* section, const char* key, std::string& value) {
    value = ini.ReadString(section, key, value);
}

void WriteFrom(IniFile& ini, const char* section, const char* key, std::int32_t value) {
    ini.WriteInteger(section, key, value);
}

void WriteFrom(IniFile& ini, const char* section, const char* key, std::uint8_t value) {
    ini.WriteInteger(section, key, value);
}

// Without this overload a bool would be promoted to an integer and written by WriteInteger
// instead.
void WriteFrom(IniFile& ini, const char* section, const char* key, bool value) {
    ini.WriteBool(section, key, value);
}

void WriteFrom(IniFile& ini, const char* section, const char* key, const std::string& value) {
    ini.WriteString(section, key, value);
}

// Reads each key of the table into `record`; a missing key keeps the member's value.
template <typename Record, std::size_t N>
void ReadRecord(const SettingsFile& file, const RecordKeys<Record, N>& table, Record& record) {
    // One opened copy serves all keys, so the record cannot mix values from before and after
    // another instance's save.
    const IniFile ini = file.Open();
    for (const RecordKey<Record>& key : table.keys)
        std::visit([&](auto member) { ReadInto(ini, table.section, key.name, record.*member); },
                   key.member);
}

// All keys are written in a single Update, so the file is saved once. If that fails, the old
// contents stay, the log entry names `writer`, and the exception reaches the caller of the setter.
template <typename Record, std::size_t N>
void WriteRecord(const SettingsFile& file, const char* writer, const RecordKeys<Record, N>& table,
                 const Record& record) {
    file.Update(writer, [&](IniFile& ini) {
        for (const RecordKey<Record>& key : table.keys)
            std::visit(
                [&](auto member) { WriteFrom(ini, table.section, key.name, record.*member); },
                key.member);
    });
}

}  // namespace

// The folder gets its closing slash from its entry in the key table. The file name always ends up
// with the extension ".bks", whether it came from the file or was already in the globals:
// "Clients.dat" and "Clients" both become "Clients.bks".
void GetIniAddressBooks(const SettingsFile& file, Globals& globals) {
    const IniFile ini = file.Open();
    ReadSettingKey(ini, SettingKeyOf(&G::AddBooksDir), globals);
    ReadSettingKey(ini, SettingKeyOf(&G::AddressBookFileName), globals);
    globals.AddressBookFileName =
        std::filesystem::path(globals.AddressBookFileName).replace_extension(".bks").string();
}

void SetIniAddressBooks(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniAddressBooks", {&G::AddBooksDir, &G::AddressBookFileName});
}

// The record is not reset first, so the caller must fill it with the values wanted for missing
// keys.
void LoadFaxData(const SettingsFile& file, FaxDataRecord& fax) {
    ReadRecord(file, kFaxDataKeys, fax);
}

void SetIniFaxData(const SettingsFile& file, const FaxDataRecord& fax) {
    WriteRecord(file, "SetIniFaxData", kFaxDataKeys, fax);
}

// The mask keeps the low seven bits, so the result lies in 0 to 127 whatever the file holds: a
// stored 200 comes back as 72. The default is masked too, which drops any higher bits of the
// current mode.
std::int32_t GetIniPrintingMode(const SettingsFile& file, std::int32_t current_mode) {
    return file.Open().ReadInteger("EDITOR", "Printing Mode", current_mode & 0x7F) & 0x7F;
}

// Masked as in the getter, so that higher bits of the caller's mode never reach the file.
void SetIniPrintingMode(const SettingsFile& file, std::int32_t mode) {
    file.Update("SetIniPrintingMode",
                [&](IniFile& ini) { ini.WriteInteger("EDITOR", "Printing Mode", mode & 0x7F); });
}

void GetIniProxy(const SettingsFile& file, TProxyRec& proxy) {
    ReadRecord(file, kProxyKeys, proxy);
}

void SetIniProxy(const SettingsFile& file, const TProxyRec& proxy) {
    WriteRecord(file, "SetIniProxy", kProxyKeys, proxy);
}

// The record is reset first, so a missing key gives the record's built-in value and nothing of an
// earlier search survives. The fax, proxy and paper margin getters keep the caller's values
// instead.
void GetIniQuickSearch(const SettingsFile& file, QuickSearchRec& search) {
    search = QuickSearchRec{};
    ReadRecord(file, kQuickSearchKeys, search);
}

void SetIniQuickSearch(const SettingsFile& file, const QuickSearchRec& search) {
    WriteRecord(file, "SetIniQuickSearch", kQuickSearchKeys, search);
}

// Reset before reading, as for the quick search: a missing key never leaves an earlier choice in
// place.
void GetIniBackup(const SettingsFile& file, TBkUpConfigRec& backup) {
    backup = TBkUpConfigRec{};
    ReadRecord(file, kBackUpKeys, backup);
}

void SetIniBackup(const SettingsFile& file, const TBkUpConfigRec& backup) {
    WriteRecord(file, "SetIniBackup", kBackUpKeys, backup);
}

// Margins and sizes whose keys are missing keep what the caller put in `page`.
void GetIniPaperMargins(const SettingsFile& file, PageSettingsRecord& page) {
    ReadRecord(file, kPaperMarginsKeys, page);
}

void SetIniPaperMargins(const SettingsFile& file, const PageSettingsRecord& page) {
    WriteRecord(file, "SetIniPaperMargins", kPaperMarginsKeys, page);
}

// Each variable is wrapped in SettingKey::Member because the loop's braced list needs elements of
// one type. A variable added here must also have an entry in a key table, or SettingKeyOf throws.
void GetIniReportFormatting(const SettingsFile& file, Globals& globals) {
    const IniFile ini = file.Open();
    for (const SettingKey::Member member :
         {SettingKey::Member(&G::ReportNoteOption), SettingKey::Member(&G::ReportPrintBlankLines),
          SettingKey::Member(&G::ReportTwoPerPage), SettingKey::Member(&G::ReportTaggedOnly)})
        ReadSettingKey(ini, SettingKeyOf(member), globals);
}

void SetIniReportFormatting(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniReportFormatting",
                  {&G::ReportNoteOption, &G::ReportPrintBlankLines, &G::ReportTwoPerPage,
                   &G::ReportTaggedOnly});
}

}  // namespace lks::shell
