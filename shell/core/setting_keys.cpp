/*
 * Ties each key of the settings file to one member of Globals through two tables, and reads or
 * writes a value by the type of that member. A load walks the start-up table and hands each entry
 * to ReadSettingKey, while code that knows just the variable finds its entry through SettingKeyOf.
 * The variable is both the default going in and the result coming out, so it must hold a sensible
 * value before a read. Adding a setting normally means adding one table entry; the reading and
 * writing code changes only for a new kind of value.
 */
#include "shell/core/setting_keys.h"

#include <array>
#include <stdexcept>
#include <type_traits>

#include "platform/folders.h"
#include "platform/ini_file.h"

namespace lks::shell {

namespace {

using G = Globals;

// This helper and the three after it take an entry by value and return the changed copy, so they
// can be nested, as ReadOnly(Choice(...)) is for "Window State". WriteSettingKey does not look at
// the flag set here, so code that is to respect it must test `written` before calling.
SettingKey ReadOnly(SettingKey key) {
    key.written = false;
    return key;
}

// The flag counts only for text variables: ReadSettingKey looks at it in its string branch and
// passes over it for numbers and booleans.
SettingKey Folder(SettingKey key) {
    key.folder = true;
    return key;
}

// The limit is inclusive, so 2 allows 0, 1 and 2. Because -1 is the value that turns the check
// off, a limit of 0 is a real one and admits nothing but 0. Only ReadNumber enforces it, so it has
// no effect on text or booleans.
SettingKey Choice(SettingKey key, int max_value) {
    key.max_value = max_value;
    return key;
}

// The limit is applied on reading only; WriteSettingKey stores the text at whatever length the
// variable has by then.
SettingKey Cut(SettingKey key, std::size_t max_length) {
    key.max_length = max_length;
    return key;
}

// The section and key texts are what is looked up in the user's settings file, so an entry whose
// spelling or spacing is changed no longer finds a value stored under the old text, and the
// default stays in force. The type of the Globals member decides how the value is parsed: changing
// that type changes the handling of the key without any edit here. Every element is spelled as a
// SettingKey or comes from a helper returning one, because std::array deduces its element type and
// its length from the list.
const std::array kStartupKeys{
    SettingKey{"ENVELOPE FEED", "EnvelopeFeed", &G::EnvelopeFeedMethod},
    SettingKey{"PRINTER", "Default Printer", &G::DefaultPrinterName},
    SettingKey{"PRINTER", "Default Paper Source", &G::DefaultPaperSource},
    SettingKey{"RETURNADDRESS", "DEFAULT", &G::DefaultReturnAddress},
    SettingKey{"WHICH ENVELOPE", "WHICH ENVELOPE", &G::CurrentEnvelopeNumber},
    SettingKey{"ENVELOPE DEFAULTS", "Print Barcode", &G::PrintBarcode},
    SettingKey{"ENVELOPE DEFAULTS", "Print Return Address", &G::PrintReturnAddress},
    SettingKey{"ENVELOPE DEFAULTS", "Print Logo", &G::PrintLogo},
    Folder({"ADDRESS FILE", "Data Directory", &G::DataDir}),
    SettingKey{"FAX BOOK", "Mem Fax Phone Book", &G::FaxBookName},
    ReadOnly({"EMAIL BOOK", "Mem Email Phone Book", &G::EmailBookName}),
    SettingKey{"ADDRESS FILE", "Address File Name", &G::AddressFileName},
    Folder({"ADDRESS FILE", "Backup Table Dir", &G::BackupTableDir}),
    ReadOnly({"CARD FILE", "Card File Name", &G::CardFileName}),
    SettingKey{"PREFRENCES", "Last Grid Printing Title", &G::LastGridPrintingTitle},
    ReadOnly({"LOGO FILE", "Logo File Name", &G::LogoFileName}),
    SettingKey{"LOGO FILE", "Logo Edit Prog Name", &G::PaintProgram},
    ReadOnly(Cut({"ENVELOPE DEFAULTS", "Custom Envelope Name", &G::CustomEnvelopeName}, 14)),
    SettingKey{"ADDRESS FILE", "Address Active Format", &G::AddressActiveFormat},
    SettingKey{"PHONE NUMBERS", "Dial 1", &G::DialOne},
    SettingKey{"PHONE NUMBERS", "Strip Local Area Code", &G::StripLocalAreaCode},
    SettingKey{"PHONE NUMBERS", "Local Area Code", &G::LocalAreaCode},
    ReadOnly({"ADDRESS FILE", "Sort Key", &G::SortKey}),
    SettingKey{"PREFERENCES", "Rotate 180 Degrees", &G::RotateEnvelope180},
    SettingKey{"PREFERENCES", "Shift Envelope", &G::ShiftEnvelope},
    SettingKey{"PREFERENCES", "Metric Mode", &G::MetricMode},
    SettingKey{"PREFERENCES", "DefaultLetterhead", &G::DefaultLetterhead},
    SettingKey{"PREFERENCES", "Default Envelope Note", &G::DefaultEnvelopeNote},
    SettingKey{"PREFERENCES", "Update Reference Date", &G::UpdateReferenceDate},
    SettingKey{"PREFERENCES", "Mini Label Feed", &G::MiniLabelFeed},
    SettingKey{"ENVELOPE CAPTIONS", "Business Caption", &G::BusinessCaption},
    SettingKey{"ENVELOPE CAPTIONS", "DL Caption", &G::DLCaption},
    SettingKey{"ENVELOPE CAPTIONS", "Personal Caption", &G::PersonalCaption},
    SettingKey{"ENVELOPE CAPTIONS", "C5 Caption", &G::C5Caption},
    SettingKey{"ENVELOPE CAPTIONS", "Catalog Caption", &G::CatalogCaption},
    SettingKey{"ENVELOPE CAPTIONS", "C6 Caption", &G::C6Caption},
    SettingKey{"ENVELOPE CAPTIONS", "Invitation Caption", &G::InvitationCaption},
    SettingKey{"ENVELOPE CAPTIONS", "C7 Caption", &G::C7Caption},
    SettingKey{"PREFERENCES", "Warn for Back Up Data", &G::WarnForBackUpData},
    SettingKey{"PREFERENCES", "Use Previous Category", &G::UsePreviousCategory},
    SettingKey{"PREFERENCES", "Use Previous City State Zip", &G::UsePreviousCityStateZip},
    SettingKey{"PREFERENCES", "Warn for Text Overflow", &G::WarnTextOverflow},
    SettingKey{"PREFERENCES", "Confirm Envelope Print", &G::ConfirmEnvelopePrint},
    SettingKey{"PREFERENCES", "Confirm Label Print", &G::ConfirmLabelPrint},
    SettingKey{"PREFERENCES", "Small Bar Code on Labels", &G::SmallBarCodeOnLabels},
    SettingKey{"PREFERENCES", "Update RefDate On Edit", &G::UpdateRefDateOnEdit},
    SettingKey{"PREFERENCES", "Shift Return Address for Logo", &G::ShiftReturnForLogo},
    SettingKey{"PREFERENCES", "Print Blank Address Lines", &G::PrintBlankAddressLines},
    SettingKey{"PREFERENCES", "ColorScheme", &G::ColorScheme},
    Choice({"PREFERENCES", "Envelope Address Justification", &G::EnvelopeAddressJustification}, 2),
    SettingKey{"PREFERENCES", "Match All When Filtering", &G::MatchAllWhenFiltering},
    SettingKey{"FAX DRIVER", "Fax Driver Name", &G::FaxDriverName},
    Folder({"DIRECTORIES", "Editor Directory", &G::EditorDir}),
    Folder({"DIRECTORIES", "Export Directory", &G::ExportDir}),
    SettingKey{"FORMATTING", "Wrap Text to Window", &G::WrapTextToWindow},
    SettingKey{"VIEW OPTIONS", "Main Tool Bar", &G::MainToolBar},
    SettingKey{"VIEW OPTIONS", "Format Tool Bar", &G::FormatToolBar},
    SettingKey{"VIEW OPTIONS", "Ruler", &G::Ruler},
    SettingKey{"VIEW OPTIONS", "Status Bar", &G::StatusBar},
    SettingKey{"VIEW OPTIONS", "Show Hints", &G::ShowHints},
    SettingKey{"VIEW OPTIONS", "Tool Bar Appearance", &G::ToolBarAppearance},
    SettingKey{"VIEW OPTIONS", "Show Database - Address Book Label", &G::ShowDatabaseBookLabel},
    SettingKey{"VIEW OPTIONS", "Show Alpha Tabs", &G::ShowAlphaTabs},
    SettingKey{"VIEW OPTIONS", "Show Database Sample Popup ", &G::ShowDatabaseSamplePopup},
    SettingKey{"VIEW OPTIONS", "Document View Mode", &G::DocumentViewMode},
    SettingKey{"VIEW OPTIONS", "Show Formatting Symbols", &G::ShowFormattingSymbols},
    SettingKey{"OPTIONS", "Grid Print Rows", &G::GridPrintRows},
    SettingKey{"OPTIONS", "Email Conections", &G::EmailConnections},
    SettingKey{"OPTIONS", "Email TimeOut", &G::EmailTimeOut},
    SettingKey{"OPTIONS", "Confirm Printing", &G::ConfirmPrinting},
    SettingKey{"OPTIONS", "Confirm Saved File", &G::ConfirmSavedFile},
    SettingKey{"OPTIONS", "Load Last Document", &G::LoadLastDocument},
    SettingKey{"OPTIONS", "Last File Name", &G::LastFileName},
    SettingKey{"OPTIONS", "Automatic Zip Code Lookup", &G::AutomaticZipLookup},
    SettingKey{"SPELL CHECK", "Starting Point", &G::SpellStartingPoint},
    SettingKey{"SPELL CHECK", "Live Spell Check", &G::LiveSpellCheck},
    SettingKey{"OPTIONS", "Start up Tab", &G::StartupTab},
    SettingKey{"OPTIONS", "Mail Label Grid", &G::MailLabelGrid},
    SettingKey{"OPTIONS", "Comma After City", &G::CommaAfterCity},
    SettingKey{"OPTIONS", "Period After Initial", &G::PeriodAfterInitial},
    SettingKey{"OPTIONS", "Human Readable BarCode", &G::HumanReadableBarCode},
    SettingKey{"OPTIONS", "Use Delivery Point In Barcode", &G::UseDeliveryPoint},
    SettingKey{"OPTIONS", "Use Built In Phone Dialer", &G::UseBuiltInPhoneDialer},
    SettingKey{"OPTIONS", "Built In Phone Dialer pre-pend", &G::DialerPrepend},
    SettingKey{"OPTIONS", "Log Envelope Print Jobs", &G::LogEnvelopeJobs},
    SettingKey{"OPTIONS", "Max Log Envelope Entries", &G::MaxLogEnvelopeEntries},
    SettingKey{"OPTIONS", "Log Fax Print Jobs", &G::LogFaxPrintJobs},
    SettingKey{"OPTIONS", "Max Fax Log Lines", &G::MaxFaxLogLines},
    SettingKey{"OPTIONS", "Log Email Print Jobs", &G::LogEmailPrintJobs},
    SettingKey{"OPTIONS", "Max Email Log Lines", &G::MaxEmailLogLines},
    SettingKey{"OPTIONS", "Address Title on Labels", &G::AddressTitleOnLabels},
    SettingKey{"OPTIONS", "Return Address Title on Labels", &G::ReturnAddressTitleOnLabels},
    SettingKey{"OPTIONS", "Address Heading", &G::AddressHeading},
    SettingKey{"OPTIONS", "Return Address Heading", &G::ReturnAddressHeading},
    SettingKey{"OPTIONS", "Save Label Heading Settings", &G::SaveLabelHeadingSettings},
    SettingKey{"OPTIONS", "Center Label Horizontally", &G::CenterLabelHorizontally},
    SettingKey{"OPTIONS", "Center Label Vertically", &G::CenterLabelVertically},
    SettingKey{"OPTIONS", "Save Label Centering Settings", &G::SaveLabelCenteringSettings},
    SettingKey{"OPTIONS", "When to Use Current Address", &G::WhenToUseCurrentAddress},
    SettingKey{"OPTIONS", "When to Show Email Log", &G::WhenShowEmailLog},
    SettingKey{"OPTIONS", "When to Show Fax Log", &G::WhenShowFaxLog},
    SettingKey{"OPTIONS", "Which Fax Method", &G::WhichFaxMethod},
    SettingKey{"OPTIONS", "Default Label Size", &G::DefaultLabelSize},
    ReadOnly({"OPTIONS", "Using Standard Database", &G::DatabaseKind}),
    SettingKey{"OPTIONS", "DatabaseMode", &G::DatabaseMode},
    SettingKey{"OPTIONS", "Path Specified", &G::PathSpecified},
    SettingKey{"OPTIONS", "Database to Copy Mode", &G::CopyMode},
    SettingKey{"OPTIONS", "Database to Copy Descr Fields", &G::DescriptionFields},
    SettingKey{"OPTIONS", "Start Maximized", &G::StartMaximized},
    SettingKey{"OPTIONS", "Last Print Preview Zoom", &G::LastPrintPreviewZoom},
    SettingKey{"OPTIONS", "Maximum Logos To Show", &G::MaximumLogosToShow},
    SettingKey{"OPTIONS", "Desired Fax Baud", &G::DesiredFaxBaud},
    SettingKey{"OPTIONS", "Entry Edits Char Case", &G::EntryEditsCharCase},
    SettingKey{"OPTIONS", "International Character Set", &G::InternationalCharSet},
    SettingKey{"PRINT OPTIONS", "Use Storprn Object", &G::UseStorePrn},
    SettingKey{"OPTIONS", "Mail Label Tool Bar", &G::MailLabelToolBar},
    SettingKey{"OPTIONS", "Utility Label Tool Bar", &G::UtilityLabelToolBar},
    SettingKey{"OPTIONS", "Database Tab Tool Bar", &G::DatabaseTabToolBar},
    SettingKey{"OPTIONS", "Address Book Tab Tool Bar", &G::AddressBookTabToolBar},
    SettingKey{"OPTIONS", "Envelope Tab Tool Bar", &G::EnvelopeTabToolBar},
    SettingKey{"OPTIONS", "Fax CoverSheet FileName", &G::CoverSheetFileName},
    SettingKey{"OPTIONS", "Envelope Note Operation", &G::EnvelopeNoteOperation},
    ReadOnly(Choice({"MAIN FORM", "Window State", &G::WindowState}, 2)),
};

// Keys outside the start-up load that the per-key writers also reach.
const std::array kOtherKeys{
    SettingKey{"REPORT FORMATTING", "Note Print Options", &G::ReportNoteOption},
    SettingKey{"REPORT FORMATTING", "Print Blank Lines", &G::ReportPrintBlankLines},
    SettingKey{"REPORT FORMATTING", "Two Records per Page", &G::ReportTwoPerPage},
    SettingKey{"REPORT FORMATTING", "Print Tagged Records Only", &G::ReportTaggedOnly},
    Folder({"ADDRESS BOOKS", "Data Directory", &G::AddBooksDir}),
    SettingKey{"ADDRESS BOOKS", "Address Book Name", &G::AddressBookFileName},
};

}  // namespace

// The span refers to the table itself, not to a copy, so it stays valid while the program runs.
// The helpers used in the table are not constexpr, so static initialisers in other source files
// should not count on it being filled yet.
std::span<const SettingKey> StartupSettingKeys() {
    return kStartupKeys;
}

// Two members are equal only when they have the same type and name the same variable, so a bool
// and a byte setting can never be confused. The reference returned points into a table and need
// not be copied to outlive the call.
const SettingKey& SettingKeyOf(SettingKey::Member member) {
    // The start-up table is searched first, so it would win if a variable were listed in both
    // tables.
    for (const SettingKey& key : kStartupKeys)
        if (key.member == member) return key;
    for (const SettingKey& key : kOtherKeys)
        if (key.member == member) return key;
    // Reaching this point means a variable was passed that has no table entry, which is a
    // programming error and not a problem with the user's file.
    throw std::out_of_range("no settings key for this variable");
}

namespace {

// Handles the byte, 16-bit and 32-bit variables. The file's number is always read as 32 bits and
// then fitted to the variable.
template <typename Number>
void ReadNumber(const platform::IniFile& ini, const SettingKey& key, Number& value) {
    // The current value serves as the default, so a missing key brings the same number back and
    // the assignment below changes nothing.
    const std::int32_t read = ini.ReadInteger(key.section, key.key, value);
    // For a byte variable 258 becomes 2 and -1 becomes 255; for a 16-bit one 65537 becomes 1. A
    // 32-bit variable takes the number unchanged.
    const auto cut = static_cast<Number>(read);  // keeps the low bits of the number
    // The range test must use the number as read, not the cut one: with a limit of 2, a stored 258
    // would otherwise pass as 2 in a byte variable. On refusal the variable is left untouched.
    if (key.max_value >= 0 && (read < 0 || read > key.max_value)) return;
    value = cut;
}

}  // namespace

// The lambda is compiled once for each member type the variant can hold, and std::visit runs the
// one matching this entry. A type added to SettingKey::Member lands in the last branch unless it
// gets one of its own, and so is treated as a number.
void ReadSettingKey(const platform::IniFile& ini, const SettingKey& key, Globals& globals) {
    std::visit(
        [&](auto member) {
            auto& value = globals.*member;
            using Value = std::remove_reference_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::string>) {
                // The steps that follow work on whatever this returns, so a default kept for a
                // missing key is cut and given its slash just like a stored text.
                value = ini.ReadString(key.section, key.key, value);
                if (key.max_length > 0)
                    value = std::string(platform::FirstCharacters(value, key.max_length));
                // This comes after the cut so that the slash cannot be cut off again; an entry
                // with both settings may therefore end up one character over its limit. With the
                // key missing, a current value of "Books" becomes "Books/".
                if (key.folder) value = platform::WithTrailingSlash(std::move(value));
            } else if constexpr (std::is_same_v<Value, bool>) {
                value = ini.ReadBool(key.section, key.key, value);
            } else {
                ReadNumber(ini, key, value);
            }
        },
        key.member);
}

// Only the IniFile object is changed here. The caller has to save it, which SettingsFile::Update
// does once its callback returns.
void WriteSettingKey(platform::IniFile& ini, const SettingKey& key, const Globals& globals) {
    std::visit(
        [&](auto member) {
            // The globals are const here, so the const must be stripped from the type along with
            // the reference; otherwise no comparison below would match and text would fall through
            // to WriteInteger.
            const auto& value = globals.*member;
            using Value = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::string>) {
                ini.WriteString(key.section, key.key, value);
            } else if constexpr (std::is_same_v<Value, bool>) {
                ini.WriteBool(key.section, key.key, value);
            } else {
                // The number written is the one the variable holds, so a 258 that was read into a
                // byte variable goes back to the file as 2.
                ini.WriteInteger(key.section, key.key, value);
            }
        },
        key.member);
}

}  // namespace lks::shell
