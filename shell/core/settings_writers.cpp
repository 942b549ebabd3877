/*
 * Saves program settings from the global variables to the INI settings file, one setting or one
 * related group per call. Nearly every function hands pointers to members of Globals to
 * WriteSettings, which finds the key entry of each and writes the values inside one
 * SettingsFile::Update. The step name passed along is what the log shows when that update fails.
 * Two functions differ: one corrects its variable before saving it, and one takes its key and text
 * from the caller instead of from Globals. Variables must be set before the call, since their
 * current values are what gets written.
 */
#include "shell/core/settings_writers.h"

#include <stdexcept>
#include <string>

#include "platform/ini_file.h"
#include "shell/core/settings_loader.h"

namespace lks::shell {

namespace {
using G = Globals;
}

// Each member pointer does two jobs: SettingKeyOf finds the key entry from it, and WriteSettingKey
// uses that entry to take the value from globals. Related settings belong in one call with the
// whole list; separate calls could leave half of the group saved if a later one failed. An empty
// list still runs an update, with nothing set in it.
void WriteSettings(const SettingsFile& file, const Globals& globals, std::string_view step,
                   std::initializer_list<SettingKey::Member> members) {
    // The whole list is checked before the file is touched. If two writable members are followed
    // by a read-only one, the exception comes before either of the first two is written. It is
    // raised outside Update, so it does not pass through the update's error logging.
    for (const auto& member : members)
        if (!SettingKeyOf(member).written)
            throw std::logic_error("the setting " + std::string(SettingKeyOf(member).key) +
                                   " is only read");
    file.Update(step, [&](platform::IniFile& ini) {
        for (const auto& member : members) WriteSettingKey(ini, SettingKeyOf(member), globals);
    });
}

// The step text is built from the key, so a failure to save the key "Ruler" is logged as an error
// in writing "Ruler". The temporary string lives until the call returns, which keeps the
// string_view taken from it valid for the whole update.
void WriteSetting(const SettingsFile& file, const Globals& globals, SettingKey::Member member) {
    WriteSettings(file, globals, "writing \"" + std::string(SettingKeyOf(member).key) + "\"",
                  {member});
}

void SetIniPrinter(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniPrinter", {&G::DefaultPrinterName, &G::DefaultPaperSource});
}

void SetIniDefaultReturnAddress(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniDefaultReturnAddress", {&G::DefaultReturnAddress});
}

void SetIniEnvelopeFeed(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniEnvelopeFeed", {&G::EnvelopeFeedMethod});
}

void SetIniRotate180(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniRotate180", {&G::RotateEnvelope180});
}

// Takes globals by non-const reference because the correction is made in the variable itself: 253
// becomes 0 both in memory and in the file, while 252 is kept. The reset comes before the write,
// so it stays in memory even when the write throws.
void SetIniShiftEnvelope(const SettingsFile& file, Globals& globals) {
    if (globals.ShiftEnvelope > 252) globals.ShiftEnvelope = 0;
    WriteSettings(file, globals, "SetIniShiftEnvelope", {&G::ShiftEnvelope});
}

// Calls Update directly: the key and text come from the caller, so no key entry is looked up and
// the read-only check of WriteSettings does not apply. For the C5 and C6 captions the version
// marker is set in the same update, so caption and marker reach the file together. Other keys
// leave the marker as it is.
void SetIniEnvelopeCaption(const SettingsFile& file, std::string_view key, std::string_view text) {
    file.Update("SetIniEnvelopeCaption", [&](platform::IniFile& ini) {
        ini.WriteString("ENVELOPE CAPTIONS", key, text);
        // What is written now follows the envelopes' own keys.
        if (key == "C5 Caption" || key == "C6 Caption")
            ini.WriteString("ENVELOPE CAPTIONS", kCaptionKeysVersion, "2");
    });
}

// Folder and file name go into one rewrite, so a failed write cannot leave a new folder paired
// with the old file name.
void SetIniAddressFile(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniAddressFile", {&G::DataDir, &G::AddressFileName});
}

void SetIniBackupTableDir(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniBackupTableDir", {&G::BackupTableDir});
}

void SetIniFaxBook(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniFaxBook", {&G::FaxBookName});
}

void SetIniLogoEditProgram(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniLogoEditProgram", {&G::PaintProgram});
}

void SetIniPhoneNumbers(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniPhoneNumbers",
                  {&G::DialOne, &G::StripLocalAreaCode, &G::LocalAreaCode});
}

void SetIniDefaultLetterhead(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniDefaultLetterhead", {&G::DefaultLetterhead});
}

void SetIniDefaultEnvNote(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniDefaultEnvNote", {&G::DefaultEnvelopeNote});
}

void SetIniMiniLabelFeed(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniMiniLabelFeed", {&G::MiniLabelFeed});
}

void SetIniSmallBarCode(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniSmallBarCode", {&G::SmallBarCodeOnLabels});
}

void SetIniFaxDriverName(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniFaxDriverName", {&G::FaxDriverName});
}

void SetIniDirectories(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniDirectories", {&G::EditorDir, &G::ExportDir});
}

// All four values are rewritten even when only one has changed, so each variable must match the
// current view before the call.
void SetIniViewOptions(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniViewOptions",
                  {&G::MainToolBar, &G::FormatToolBar, &G::Ruler, &G::StatusBar});
}

void SetIniShowDatabase_BookLabel(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniShowDatabase_BookLabel", {&G::ShowDatabaseBookLabel});
}

void SetIniGridPrintRows(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniGridPrintRows", {&G::GridPrintRows});
}

void SetIniEmailConnections(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniEmailConnections",
                  {&G::EmailConnections, &G::EmailTimeOut});
}

void SetIniConfirmSavedFile(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniConfirmSavedFile", {&G::ConfirmSavedFile});
}

void SetIniLastFileLoaded(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniLastFileLoaded", {&G::LastFileName});
}

void SetIniMailLabelGrid(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniMailLabelGrid", {&G::MailLabelGrid});
}

void SetIniAddressOptions(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniAddressOptions",
                  {&G::CommaAfterCity, &G::PeriodAfterInitial, &G::HumanReadableBarCode});
}

void SetIniDialerPrepend(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniDialerPrepend", {&G::DialerPrepend});
}

void SetIniAddressTitle(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniAddressTitle", {&G::AddressTitleOnLabels});
}

void SetIniReturnAddressTitle(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniReturnAddressTitle", {&G::ReturnAddressTitleOnLabels});
}

void SetIniLabelHeadings(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniLabelHeadings",
                  {&G::AddressHeading, &G::ReturnAddressHeading});
}

// The third setting does not decide here whether the other two are saved: all three are written
// whatever its value, so a caller that wants to keep the old centering in the file must not call
// this.
void SetIniLabelCentering(const SettingsFile& file, const Globals& globals) {
    WriteSettings(
        file, globals, "SetIniLabelCentering",
        {&G::CenterLabelHorizontally, &G::CenterLabelVertically, &G::SaveLabelCenteringSettings});
}

void SetIniWhenShowEmailLog(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniWhenShowEmailLog", {&G::WhenShowEmailLog});
}

void SetIniWhenShowFaxLog(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniWhenShowFaxLog", {&G::WhenShowFaxLog});
}

void SetIniWhichFaxMethod(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniWhichFaxMethod", {&G::WhichFaxMethod});
}

void SetIniDefaultLabelSize(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniDefaultLabelSize", {&G::DefaultLabelSize});
}

void SetIniLastPrintPreviewZoom(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniLastPrintPreviewZoom", {&G::LastPrintPreviewZoom});
}

void SetIniMaximumLogos(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniMaximumLogos", {&G::MaximumLogosToShow});
}

void SetIniDesiredFaxBaud(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniDesiredFaxBaud", {&G::DesiredFaxBaud});
}

void SetIniEntryEditsCharCase(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniEntryEditsCharCase", {&G::EntryEditsCharCase});
}

void SetIniInternationalCharSet(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniInternationalCharSet", {&G::InternationalCharSet});
}

void SetIniMailLabelToolBar(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniMailLabelToolBar", {&G::MailLabelToolBar});
}

void SetIniUtilityLabelToolBar(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniUtilityLabelToolBar", {&G::UtilityLabelToolBar});
}

void SetIniCoverSheetFileName(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniCoverSheetFileName", {&G::CoverSheetFileName});
}

// Saves the copy mode alone. A caller that changes both the mode and the description fields makes
// two calls, and the second can fail after the first has been saved.
void SetIniDatabaseToCopyMode(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniDatabaseToCopyMode", {&G::CopyMode});
}

void SetIniDatabaseToCopyDescrFields(const SettingsFile& file, const Globals& globals) {
    WriteSettings(file, globals, "SetIniDatabaseToCopyDescrFields", {&G::DescriptionFields});
}

}  // namespace lks::shell
