/*
 * Checks the startup settings key by key from one table, kKeys. A row names a key's section, its
 * Globals member, its default, a stored text, the text expected after reading it, and the function
 * that writes it. Three parameterised tests run for every row: the key is missing, the key is
 * stored, and the key is written and read back. Values are compared as text, so ValueText and
 * SetValueText convert between the typed members and the strings of the table, and one test body
 * serves strings, flags and numbers. A last plain test checks that the table has the same rows in
 * the same order as StartupSettingKeys().
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "platform/ini_file.h"
#include "shell/core/globals.h"
#include "shell/core/program_paths.h"
#include "shell/core/setting_keys.h"
#include "shell/core/settings_file.h"
#include "shell/core/settings_loader.h"
#include "shell/core/settings_writers.h"
#include "tests/platform/scratch_folder.h"

namespace lks::shell {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;
using G = Globals;
using Writer = void (*)(const SettingsFile&, Globals&);

// Turns a writer chosen at compile time into a plain function of type Writer, so that different
// writers fit in one table column. A function pointer converts only when its parameter types match
// exactly, while the call inside this wrapper also accepts a writer whose parameters merely can be
// initialised from these arguments.
template <auto Named>
void Call(const SettingsFile& file, Globals& globals) {
    Named(file, globals);
}

// For keys that are written through the general WriteSetting. The member pointer is all it needs
// to find the section, the key and the value, so a row using this wrapper must name the same
// member twice: once in its member column and once here.
template <auto Member>
void Single(const SettingsFile& file, Globals& globals) {
    WriteSetting(file, globals, Member);
}

// SetIniEnvelopeCaption takes a key name and a text instead of a Globals object. The key name is
// looked up from the member and the text is read through it, so the two cannot get out of step.
template <auto Member>
void Caption(const SettingsFile& file, Globals& globals) {
    SetIniEnvelopeCaption(file, SettingKeyOf(Member).key, globals.*Member);
}

// One key of the settings file: where it lives, its default, a stored text and what
// reading that text gives (the width and length rules), and the writer that writes it.
struct KeyRow {
    // Apart from upper and lower case, the spelling has to match what the program uses. PREFRENCES
    // and PREFERENCES are therefore two separate sections, and both occur in the table.
    const char* section;
    // Spaces count as part of the name: "Show Database Sample Popup " ends in one, and the writer
    // test compares it with the program's own key including that space.
    const char* key;
    // A variant of pointers to Globals members, one alternative for each field type. std::visit
    // picks the code for the type that a row holds.
    SettingKey::Member member;
    // The text that ValueText gives when the key is absent: flags as 1 or 0, numbers in decimal,
    // and folders with their closing slash.
    const char* default_value;
    // Often chosen so that reading has to change it. Examples are a number too large for its
    // field, a flag stored as 2, a word where a number is expected, a name that is too long, or a
    // folder without its closing slash.
    const char* stored;
    // Numbers keep only the low bits that fit the field: 300 gives 300 - 256 = 44, -255 gives -255
    // + 256 = 1, and 70000 gives 70000 - 65536 = 4464. A flag stored as 2 reads as 1, and "yes" is
    // no number, so Print Logo stays at its default 1. The twenty letters of Custom Envelope Name
    // are cut to fourteen. "/home/a/tables" gains a slash, while "/home/a/out/" already has one
    // and gets no second.
    const char* read;
    Writer writer;  // nullptr: the program only reads the key
};

// GoogleTest finds this overload through the namespace of KeyRow and uses it to show the parameter
// in its messages; without it, the raw bytes of the struct would be printed. The quotes around the
// key make a trailing space visible.
void PrintTo(const KeyRow& row, std::ostream* out) {
    *out << '[' << row.section << "] \"" << row.key << '"';
}

// Ends in a slash, and the expected defaults for Data Directory and Address File Name begin with
// it. Changing it means changing those rows as well.
constexpr const char* kProgramDir = "/srv/lks/";
// Has inner spaces and characters outside ASCII, so a string row passes only if such text comes
// through reading and writing unchanged.
constexpr const char* kText = "Lettre « DL » 1";

// In reading order.
const KeyRow kKeys[] = {
    {"ENVELOPE FEED", "EnvelopeFeed", &G::EnvelopeFeedMethod, "0", "300", "44",
     &Call<SetIniEnvelopeFeed>},
    {"PRINTER", "Default Printer", &G::DefaultPrinterName, "", kText, kText, &Call<SetIniPrinter>},
    {"PRINTER", "Default Paper Source", &G::DefaultPaperSource, "-10000", "7", "7",
     &Call<SetIniPrinter>},
    {"RETURNADDRESS", "DEFAULT", &G::DefaultReturnAddress, "", kText, kText,
     &Call<SetIniDefaultReturnAddress>},
    {"WHICH ENVELOPE", "WHICH ENVELOPE", &G::CurrentEnvelopeNumber, "1", "259", "3",
     &Single<&G::CurrentEnvelopeNumber>},
    {"ENVELOPE DEFAULTS", "Print Barcode", &G::PrintBarcode, "0", "2", "1",
     &Single<&G::PrintBarcode>},
    {"ENVELOPE DEFAULTS", "Print Return Address", &G::PrintReturnAddress, "1", "0", "0",
     &Single<&G::PrintReturnAddress>},
    {"ENVELOPE DEFAULTS", "Print Logo", &G::PrintLogo, "1", "yes", "1", &Single<&G::PrintLogo>},
    {"ADDRESS FILE", "Data Directory", &G::DataDir, "/srv/lks/Data/", "/home/a/tables",
     "/home/a/tables/", &Call<SetIniAddressFile>},
    {"FAX BOOK", "Mem Fax Phone Book", &G::FaxBookName, "FAXBOOK.FBK", kText, kText,
     &Call<SetIniFaxBook>},
    {"EMAIL BOOK", "Mem Email Phone Book", &G::EmailBookName, "EMAILBOOK.EBK", kText, kText,
     nullptr},
    {"ADDRESS FILE", "Address File Name", &G::AddressFileName, "/srv/lks/Data/SampleLKS.dat",
     "/home/a/x.dat", "/home/a/x.dat", &Call<SetIniAddressFile>},
    {"ADDRESS FILE", "Backup Table Dir", &G::BackupTableDir, "", "/mnt/b", "/mnt/b/",
     &Call<SetIniBackupTableDir>},
    {"CARD FILE", "Card File Name", &G::CardFileName, "", kText, kText, nullptr},
    {"PREFRENCES", "Last Grid Printing Title", &G::LastGridPrintingTitle, "", kText, kText,
     &Single<&G::LastGridPrintingTitle>},
    {"LOGO FILE", "Logo File Name", &G::LogoFileName, "", kText, kText, nullptr},
    {"LOGO FILE", "Logo Edit Prog Name", &G::PaintProgram, "", "/usr/bin/gimp", "/usr/bin/gimp",
     &Call<SetIniLogoEditProgram>},
    {"ENVELOPE DEFAULTS", "Custom Envelope Name", &G::CustomEnvelopeName, "",
     "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMN", nullptr},
    {"ADDRESS FILE", "Address Active Format", &G::AddressActiveFormat, "3", "257", "1",
     &Single<&G::AddressActiveFormat>},
    {"PHONE NUMBERS", "Dial 1", &G::DialOne, "0", "-1", "1", &Call<SetIniPhoneNumbers>},
    {"PHONE NUMBERS", "Strip Local Area Code", &G::StripLocalAreaCode, "0", "1", "1",
     &Call<SetIniPhoneNumbers>},
    {"PHONE NUMBERS", "Local Area Code", &G::LocalAreaCode, "", "212", "212",
     &Call<SetIniPhoneNumbers>},
    {"ADDRESS FILE", "Sort Key", &G::SortKey, "1", "258", "2", nullptr},
    {"PREFERENCES", "Rotate 180 Degrees", &G::RotateEnvelope180, "0", "1", "1",
     &Call<SetIniRotate180>},
    {"PREFERENCES", "Shift Envelope", &G::ShiftEnvelope, "0", "300", "44",
     &Call<SetIniShiftEnvelope>},
    {"PREFERENCES", "Metric Mode", &G::MetricMode, "0", "1", "1", &Single<&G::MetricMode>},
    {"PREFERENCES", "DefaultLetterhead", &G::DefaultLetterhead, "", kText, kText,
     &Call<SetIniDefaultLetterhead>},
    {"PREFERENCES", "Default Envelope Note", &G::DefaultEnvelopeNote, "", kText, kText,
     &Call<SetIniDefaultEnvNote>},
    {"PREFERENCES", "Update Reference Date", &G::UpdateReferenceDate, "0", "513", "1",
     &Single<&G::UpdateReferenceDate>},
    {"PREFERENCES", "Mini Label Feed", &G::MiniLabelFeed, "3", "-255", "1",
     &Call<SetIniMiniLabelFeed>},
    {"ENVELOPE CAPTIONS", "Business Caption", &G::BusinessCaption, "", kText, kText,
     &Caption<&G::BusinessCaption>},
    {"ENVELOPE CAPTIONS", "DL Caption", &G::DLCaption, "", kText, kText, &Caption<&G::DLCaption>},
    {"ENVELOPE CAPTIONS", "Personal Caption", &G::PersonalCaption, "", kText, kText,
     &Caption<&G::PersonalCaption>},
    {"ENVELOPE CAPTIONS", "C5 Caption", &G::C5Caption, "", kText, kText, &Caption<&G::C5Caption>},
    {"ENVELOPE CAPTIONS", "Catalog Caption", &G::CatalogCaption, "", kText, kText,
     &Caption<&G::CatalogCaption>},
    {"ENVELOPE CAPTIONS", "C6 Caption", &G::C6Caption, "", kText, kText, &Caption<&G::C6Caption>},
    {"ENVELOPE CAPTIONS", "Invitation Caption", &G::InvitationCaption, "", kText, kText,
     &Caption<&G::InvitationCaption>},
    {"ENVELOPE CAPTIONS", "C7 Caption", &G::C7Caption, "", kText, kText, &Caption<&G::C7Caption>},
    {"PREFERENCES", "Warn for Back Up Data", &G::WarnForBackUpData, "0", "1", "1",
     &Single<&G::WarnForBackUpData>},
    {"PREFERENCES", "Use Previous Category", &G::UsePreviousCategory, "0", "1", "1",
     &Single<&G::UsePreviousCategory>},
    {"PREFERENCES", "Use Previous City State Zip", &G::UsePreviousCityStateZip, "0", "1", "1",
     &Single<&G::UsePreviousCityStateZip>},
    {"PREFERENCES", "Warn for Text Overflow", &G::WarnTextOverflow, "1", "0", "0",
     &Single<&G::WarnTextOverflow>},
    {"PREFERENCES", "Confirm Envelope Print", &G::ConfirmEnvelopePrint, "1", "0", "0",
     &Single<&G::ConfirmEnvelopePrint>},
    {"PREFERENCES", "Confirm Label Print", &G::ConfirmLabelPrint, "1", "0", "0",
     &Single<&G::ConfirmLabelPrint>},
    {"PREFERENCES", "Small Bar Code on Labels", &G::SmallBarCodeOnLabels, "1", "0", "0",
     &Call<SetIniSmallBarCode>},
    {"PREFERENCES", "Update RefDate On Edit", &G::UpdateRefDateOnEdit, "0", "1", "1",
     &Single<&G::UpdateRefDateOnEdit>},
    {"PREFERENCES", "Shift Return Address for Logo", &G::ShiftReturnForLogo, "1", "0", "0",
     &Single<&G::ShiftReturnForLogo>},
    {"PREFERENCES", "Print Blank Address Lines", &G::PrintBlankAddressLines, "0", "1", "1",
     &Single<&G::PrintBlankAddressLines>},
    {"PREFERENCES", "ColorScheme", &G::ColorScheme, "1", "300", "44", &Single<&G::ColorScheme>},
    {"PREFERENCES", "Envelope Address Justification", &G::EnvelopeAddressJustification, "0", "2",
     "2", &Single<&G::EnvelopeAddressJustification>},
    {"PREFERENCES", "Match All When Filtering", &G::MatchAllWhenFiltering, "1", "0", "0",
     &Single<&G::MatchAllWhenFiltering>},
    {"FAX DRIVER", "Fax Driver Name", &G::FaxDriverName, "", kText, kText,
     &Call<SetIniFaxDriverName>},
    {"DIRECTORIES", "Editor Directory", &G::EditorDir, "", "/home/a/letters", "/home/a/letters/",
     &Call<SetIniDirectories>},
    {"DIRECTORIES", "Export Directory", &G::ExportDir, "", "/home/a/out/", "/home/a/out/",
     &Call<SetIniDirectories>},
    {"FORMATTING", "Wrap Text to Window", &G::WrapTextToWindow, "0", "1", "1",
     &Single<&G::WrapTextToWindow>},
    {"VIEW OPTIONS", "Main Tool Bar", &G::MainToolBar, "1", "0", "0", &Call<SetIniViewOptions>},
    {"VIEW OPTIONS", "Format Tool Bar", &G::FormatToolBar, "1", "0", "0", &Call<SetIniViewOptions>},
    {"VIEW OPTIONS", "Ruler", &G::Ruler, "1", "0", "0", &Call<SetIniViewOptions>},
    {"VIEW OPTIONS", "Status Bar", &G::StatusBar, "1", "0", "0", &Call<SetIniViewOptions>},
    {"VIEW OPTIONS", "Show Hints", &G::ShowHints, "1", "0", "0", &Single<&G::ShowHints>},
    {"VIEW OPTIONS", "Tool Bar Appearance", &G::ToolBarAppearance, "1", "0", "0",
     &Single<&G::ToolBarAppearance>},
    {"VIEW OPTIONS", "Show Database - Address Book Label", &G::ShowDatabaseBookLabel, "1", "0", "0",
     &Call<SetIniShowDatabase_BookLabel>},
    {"VIEW OPTIONS", "Show Alpha Tabs", &G::ShowAlphaTabs, "1", "0", "0",
     &Single<&G::ShowAlphaTabs>},
    {"VIEW OPTIONS", "Show Database Sample Popup ", &G::ShowDatabaseSamplePopup, "1", "0", "0",
     &Single<&G::ShowDatabaseSamplePopup>},
    {"VIEW OPTIONS", "Document View Mode", &G::DocumentViewMode, "1", "258", "2",
     &Single<&G::DocumentViewMode>},
    {"VIEW OPTIONS", "Show Formatting Symbols", &G::ShowFormattingSymbols, "0", "1", "1",
     &Single<&G::ShowFormattingSymbols>},
    {"OPTIONS", "Grid Print Rows", &G::GridPrintRows, "40", "55", "55", &Call<SetIniGridPrintRows>},
    {"OPTIONS", "Email Conections", &G::EmailConnections, "3", "8", "8",
     &Call<SetIniEmailConnections>},
    {"OPTIONS", "Email TimeOut", &G::EmailTimeOut, "60", "120", "120",
     &Call<SetIniEmailConnections>},
    {"OPTIONS", "Confirm Printing", &G::ConfirmPrinting, "1", "0", "0",
     &Single<&G::ConfirmPrinting>},
    {"OPTIONS", "Confirm Saved File", &G::ConfirmSavedFile, "1", "0", "0",
     &Call<SetIniConfirmSavedFile>},
    {"OPTIONS", "Load Last Document", &G::LoadLastDocument, "1", "0", "0",
     &Single<&G::LoadLastDocument>},
    {"OPTIONS", "Last File Name", &G::LastFileName, "", "/home/a/letter.rtf", "/home/a/letter.rtf",
     &Call<SetIniLastFileLoaded>},
    {"OPTIONS", "Automatic Zip Code Lookup", &G::AutomaticZipLookup, "1", "0", "0",
     &Single<&G::AutomaticZipLookup>},
    {"SPELL CHECK", "Starting Point", &G::SpellStartingPoint, "1", "0", "0",
     &Single<&G::SpellStartingPoint>},
    {"SPELL CHECK", "Live Spell Check", &G::LiveSpellCheck, "1", "0", "0",
     &Single<&G::LiveSpellCheck>},
    {"OPTIONS", "Start up Tab", &G::StartupTab, "0", "3", "3", &Single<&G::StartupTab>},
    {"OPTIONS", "Mail Label Grid", &G::MailLabelGrid, "0", "1", "1", &Call<SetIniMailLabelGrid>},
    {"OPTIONS", "Comma After City", &G::CommaAfterCity, "0", "1", "1", &Call<SetIniAddressOptions>},
    {"OPTIONS", "Period After Initial", &G::PeriodAfterInitial, "0", "1", "1",
     &Call<SetIniAddressOptions>},
    {"OPTIONS", "Human Readable BarCode", &G::HumanReadableBarCode, "1", "0", "0",
     &Call<SetIniAddressOptions>},
    {"OPTIONS", "Use Delivery Point In Barcode", &G::UseDeliveryPoint, "1", "0", "0",
     &Single<&G::UseDeliveryPoint>},
    {"OPTIONS", "Use Built In Phone Dialer", &G::UseBuiltInPhoneDialer, "0", "1", "1",
     &Single<&G::UseBuiltInPhoneDialer>},
    {"OPTIONS", "Built In Phone Dialer pre-pend", &G::DialerPrepend, "", "9,", "9,",
     &Call<SetIniDialerPrepend>},
    {"OPTIONS", "Log Envelope Print Jobs", &G::LogEnvelopeJobs, "1", "0", "0",
     &Single<&G::LogEnvelopeJobs>},
    {"OPTIONS", "Max Log Envelope Entries", &G::MaxLogEnvelopeEntries, "100", "250", "250",
     &Single<&G::MaxLogEnvelopeEntries>},
    {"OPTIONS", "Log Fax Print Jobs", &G::LogFaxPrintJobs, "1", "0", "0",
     &Single<&G::LogFaxPrintJobs>},
    {"OPTIONS", "Max Fax Log Lines", &G::MaxFaxLogLines, "200", "400", "400",
     &Single<&G::MaxFaxLogLines>},
    {"OPTIONS", "Log Email Print Jobs", &G::LogEmailPrintJobs, "1", "0", "0",
     &Single<&G::LogEmailPrintJobs>},
    {"OPTIONS", "Max Email Log Lines", &G::MaxEmailLogLines, "200", "800", "800",
     &Single<&G::MaxEmailLogLines>},
    {"OPTIONS", "Address Title on Labels", &G::AddressTitleOnLabels, "0", "1", "1",
     &Call<SetIniAddressTitle>},
    {"OPTIONS", "Return Address Title on Labels", &G::ReturnAddressTitleOnLabels, "0", "1", "1",
     &Call<SetIniReturnAddressTitle>},
    {"OPTIONS", "Address Heading", &G::AddressHeading,
     "To:", "Für:", "Für:", &Call<SetIniLabelHeadings>},
    {"OPTIONS", "Return Address Heading", &G::ReturnAddressHeading,
     "From:", "Von:", "Von:", &Call<SetIniLabelHeadings>},
    {"OPTIONS", "Save Label Heading Settings", &G::SaveLabelHeadingSettings, "0", "1", "1",
     &Single<&G::SaveLabelHeadingSettings>},
    {"OPTIONS", "Center Label Horizontally", &G::CenterLabelHorizontally, "0", "1", "1",
     &Call<SetIniLabelCentering>},
    {"OPTIONS", "Center Label Vertically", &G::CenterLabelVertically, "0", "1", "1",
     &Call<SetIniLabelCentering>},
    {"OPTIONS", "Save Label Centering Settings", &G::SaveLabelCenteringSettings, "0", "1", "1",
     &Call<SetIniLabelCentering>},
    {"OPTIONS", "When to Use Current Address", &G::WhenToUseCurrentAddress, "1", "256", "0",
     &Single<&G::WhenToUseCurrentAddress>},
    {"OPTIONS", "When to Show Email Log", &G::WhenShowEmailLog, "0", "2", "2",
     &Call<SetIniWhenShowEmailLog>},
    {"OPTIONS", "When to Show Fax Log", &G::WhenShowFaxLog, "0", "1", "1",
     &Call<SetIniWhenShowFaxLog>},
    {"OPTIONS", "Which Fax Method", &G::WhichFaxMethod, "2", "1", "1", &Call<SetIniWhichFaxMethod>},
    {"OPTIONS", "Default Label Size", &G::DefaultLabelSize, "-1", "4", "4",
     &Call<SetIniDefaultLabelSize>},
    {"OPTIONS", "Using Standard Database", &G::DatabaseKind, "0", "2", "2", nullptr},
    {"OPTIONS", "DatabaseMode", &G::DatabaseMode, "1", "0", "0", &Single<&G::DatabaseMode>},
    {"OPTIONS", "Path Specified", &G::PathSpecified, "0", "1", "1", &Single<&G::PathSpecified>},
    {"OPTIONS", "Database to Copy Mode", &G::CopyMode, "0", "2", "2",
     &Call<SetIniDatabaseToCopyMode>},
    {"OPTIONS", "Database to Copy Descr Fields", &G::DescriptionFields, "0", "3", "3",
     &Call<SetIniDatabaseToCopyDescrFields>},
    {"OPTIONS", "Start Maximized", &G::StartMaximized, "0", "1", "1", &Single<&G::StartMaximized>},
    {"OPTIONS", "Last Print Preview Zoom", &G::LastPrintPreviewZoom, "35", "75", "75",
     &Call<SetIniLastPrintPreviewZoom>},
    {"OPTIONS", "Maximum Logos To Show", &G::MaximumLogosToShow, "160", "12", "12",
     &Call<SetIniMaximumLogos>},
    {"OPTIONS", "Desired Fax Baud", &G::DesiredFaxBaud, "9600", "70000", "4464",
     &Call<SetIniDesiredFaxBaud>},
    {"OPTIONS", "Entry Edits Char Case", &G::EntryEditsCharCase, "0", "2", "2",
     &Call<SetIniEntryEditsCharCase>},
    {"OPTIONS", "International Character Set", &G::InternationalCharSet, "0", "-2", "-2",
     &Call<SetIniInternationalCharSet>},
    {"PRINT OPTIONS", "Use Storprn Object", &G::UseStorePrn, "1", "0", "0",
     &Single<&G::UseStorePrn>},
    {"OPTIONS", "Mail Label Tool Bar", &G::MailLabelToolBar, "2", "1", "1",
     &Call<SetIniMailLabelToolBar>},
    {"OPTIONS", "Utility Label Tool Bar", &G::UtilityLabelToolBar, "2", "0", "0",
     &Call<SetIniUtilityLabelToolBar>},
    {"OPTIONS", "Database Tab Tool Bar", &G::DatabaseTabToolBar, "2", "1", "1",
     &Single<&G::DatabaseTabToolBar>},
    {"OPTIONS", "Address Book Tab Tool Bar", &G::AddressBookTabToolBar, "2", "0", "0",
     &Single<&G::AddressBookTabToolBar>},
    {"OPTIONS", "Envelope Tab Tool Bar", &G::EnvelopeTabToolBar, "2", "1", "1",
     &Single<&G::EnvelopeTabToolBar>},
    {"OPTIONS", "Fax CoverSheet FileName", &G::CoverSheetFileName, "", "/srv/lks/FaxBooks/a.cvr",
     "/srv/lks/FaxBooks/a.cvr", &Call<SetIniCoverSheetFileName>},
    {"OPTIONS", "Envelope Note Operation", &G::EnvelopeNoteOperation, "0", "1", "1",
     &Single<&G::EnvelopeNoteOperation>},
    {"MAIN FORM", "Window State", &G::WindowState, "0", "2", "2", nullptr},
};

// Gives a field as the text used in the table, whatever its type. It is the counterpart of
// SetValueText, and both must treat flags the same way, as 1 and 0.
std::string ValueText(const Globals& globals, SettingKey::Member member) {
    // The lambda needs its explicit return type. std::visit wants one result type for all
    // alternatives, and without it the flag version would return a character pointer while the
    // others return a string.
    return std::visit(
        [&](auto m) -> std::string {
            // Globals is const here, so the type of value is a reference to const. Both parts have
            // to be stripped before is_same_v can match string or bool.
            const auto& value = globals.*m;
            using Value = std::remove_cvref_t<decltype(value)>;
            // Only the branch that fits the type is compiled. In the last one a one-byte number is
            // promoted to int by std::to_string, so a field holding 44 gives the text 44 and not a
            // character.
            if constexpr (std::is_same_v<Value, std::string>)
                return value;
            else if constexpr (std::is_same_v<Value, bool>)
                return value ? "1" : "0";
            else
                return std::to_string(value);
        },
        member);
}

// Puts a table text into a field of any type used in the table. The text must suit the field: for
// a numeric member std::stoll throws if no number can be read, and the cast would silently drop
// high bits. The caller passes the read column, whose numbers have already been cut to the field's
// width.
void SetValueText(Globals& globals, SettingKey::Member member, const std::string& text) {
    std::visit(
        [&](auto m) {
            // The object is not const here, so removing the reference is enough to get the bare
            // type.
            auto& value = globals.*m;
            using Value = std::remove_reference_t<decltype(value)>;
            // A flag becomes true for exactly "1"; every other text gives false. That is
            // sufficient because the read column spells flags only as 0 or 1.
            if constexpr (std::is_same_v<Value, std::string>)
                value = text;
            else if constexpr (std::is_same_v<Value, bool>)
                value = text == "1";
            else
                value = static_cast<Value>(std::stoll(text));
        },
        member);
}

// The globals as the main window holds them when it loads the settings.
Globals StartupGlobals() {
    Globals globals;
    // The paths are set before any load because the file may leave them out. An absent Data
    // Directory must then come out as /srv/lks/Data/, which starts with the program folder given
    // here.
    SetProgramDirPaths(globals, kProgramDir, "/srv/config/");
    SetDefaultPathsAndSettings(globals, "");
    return globals;
}

// Every row gets a new fixture for each test, and with it its own folder and file, so nothing
// written for one key can be seen while another is checked.
class SettingsKey : public ::testing::TestWithParam<KeyRow> {
  protected:
    // Declared first because the path of file_ is built from it.
    ScratchFolder folder_;
    SettingsFile file_{folder_ / "Larkspur.INI"};
};

TEST_P(SettingsKey, MissingKeyGivesItsDefault) {
    const KeyRow& row = GetParam();
    // The file exists but is empty, so there is no section to find, let alone a key.
    WriteText(file_.path(), "");
    Globals globals = StartupGlobals();
    // Loads all settings, not just the one of this row, but only the row's member is compared. A
    // failure therefore points to a single key.
    LoadSettings(file_.Open(), globals);
    EXPECT_EQ(ValueText(globals, row.member), row.default_value);
}

TEST_P(SettingsKey, StoredValueIsReadUnderItsSectionAndKey) {
    const KeyRow& row = GetParam();
    // Spelt in another case, as a user may have edited it.
    std::string section = row.section, key = row.key;
    // The section goes to lower case and the key to upper case, so both lookups have to ignore
    // case for the row to pass. The cast to unsigned char matters because std::tolower and
    // std::toupper have undefined behaviour for negative values other than EOF.
    for (char& c : section) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // For the key that ends in a space, the line has that space just before the equals sign, and
    // the value must still be found.
    WriteText(file_.path(), "[" + section + "]\n" + key + "=" + row.stored + "\n");

    Globals globals = StartupGlobals();
    LoadSettings(file_.Open(), globals);
    // Compares with the read column, not the stored one: 259 under WHICH ENVELOPE has to arrive as
    // 3.
    EXPECT_EQ(ValueText(globals, row.member), row.read);
}

// Checks the program's own description of the key first, then the text that the writer leaves in
// the file, and last the value that a later start would load from it.
TEST_P(SettingsKey, WriterWritesItAndItReadsBack) {
    const KeyRow& row = GetParam();
    // The lookup goes by member, so a member attached to the wrong section or key shows up here
    // even if reading and writing agree with each other.
    const SettingKey& key = SettingKeyOf(row.member);
    EXPECT_EQ(key.section, row.section);
    EXPECT_EQ(key.key, row.key);
    // Rows without a writer, such as Sort Key and Window State, must be marked as not written, and
    // the general WriteSetting has to refuse them with logic_error. The test returns here because
    // there is no function to call below.
    if (row.writer == nullptr) {
        EXPECT_FALSE(key.written);
        Globals globals = StartupGlobals();
        EXPECT_THROW(WriteSetting(file_, globals, row.member), std::logic_error);
        return;
    }
    EXPECT_TRUE(key.written);

    Globals globals = StartupGlobals();
    // Uses the value as the program holds it after reading, not the stored text. For Desired Fax
    // Baud that is 4464, so 4464 is also what the file must contain.
    SetValueText(globals, row.member, row.read);
    row.writer(file_, globals);
    // The fallback is not a value of any row, so a key that was never written cannot be taken for
    // one written with an empty text.
    EXPECT_EQ(file_.Open().ReadString(row.section, row.key, "<missing>"), row.read);

    // A second object that never received the value directly, so a match can only come from the
    // file or from the defaults; the raw text was already checked above.
    Globals reloaded = StartupGlobals();
    LoadSettings(file_.Open(), reloaded);
    EXPECT_EQ(ValueText(reloaded, row.member), row.read);
}

// Creates the three tests above once for each row of the table. The function given last builds the
// suffix of each test name from the row.
INSTANTIATE_TEST_SUITE_P(StartupKeys, SettingsKey, ::testing::ValuesIn(kKeys),
                         [](const auto& info) {
                             std::string name = info.param.key;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so spaces, dashes and the like are dropped from the key.
                             std::erase_if(name, [](char c) { return !std::isalnum(c); });
                             // The number in front, counted from 1, keeps names unique even if two
                             // keys become equal once their punctuation is gone. The fifth row
                             // becomes 5_WHICHENVELOPE.
                             return std::to_string(info.index + 1) + "_" + name;
                         });

// Ties the table to the program's list. A key that is added, removed or moved there needs the same
// change in kKeys, otherwise this test fails.
TEST(SettingsKeys, AreReadInTheirOrder) {
    const auto keys = StartupSettingKeys();
    // Has to stop the test on a mismatch, since the loop runs over the program's list and would
    // otherwise index past the end of a shorter table.
    ASSERT_EQ(keys.size(), std::size(kKeys));
    for (size_t i = 0; i < keys.size(); ++i) {
        // The row number counts from 1, like the prefix in the parameterised test names, so both
        // lead to the same row.
        EXPECT_EQ(keys[i].key, kKeys[i].key) << "row " << i + 1;
        EXPECT_EQ(keys[i].section, kKeys[i].section) << "row " << i + 1;
    }
}

}  // namespace
}  // namespace lks::shell
