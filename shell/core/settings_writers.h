#pragma once

#include <initializer_list>
#include <string_view>

#include "shell/core/globals.h"
#include "shell/core/setting_keys.h"
#include "shell/core/settings_file.h"

namespace lks::shell {

// Every writer writes the current value of its variables under their keys at once. A
// failed write leaves the file as it was, is logged through the settings file's log as
// "Error in " + the writer's name, and the exception goes on to the caller.

// The writer of any single setting that has no writer of its own, for example
// WriteSetting(file, globals, &Globals::MetricMode). Throws std::logic_error for a key
// that the program only reads.
void WriteSetting(const SettingsFile& file, const Globals& globals, SettingKey::Member member);

// Writes several settings in one rewrite of the file, in the order given.
void WriteSettings(const SettingsFile& file, const Globals& globals, std::string_view step,
                   std::initializer_list<SettingKey::Member> members);

// PRINTER "Default Printer" and "Default Paper Source".
void SetIniPrinter(const SettingsFile& file, const Globals& globals);
void SetIniDefaultReturnAddress(const SettingsFile& file, const Globals& globals);
void SetIniEnvelopeFeed(const SettingsFile& file, const Globals& globals);
void SetIniRotate180(const SettingsFile& file, const Globals& globals);
// Sets "Shift Envelope" to 0 first when it is above 252.
void SetIniShiftEnvelope(const SettingsFile& file, Globals& globals);
// One key of section "ENVELOPE CAPTIONS".
void SetIniEnvelopeCaption(const SettingsFile& file, std::string_view key, std::string_view text);
// ADDRESS FILE "Data Directory" and "Address File Name".
void SetIniAddressFile(const SettingsFile& file, const Globals& globals);
void SetIniBackupTableDir(const SettingsFile& file, const Globals& globals);
void SetIniFaxBook(const SettingsFile& file, const Globals& globals);
void SetIniLogoEditProgram(const SettingsFile& file, const Globals& globals);
// PHONE NUMBERS "Dial 1", "Strip Local Area Code" and "Local Area Code".
void SetIniPhoneNumbers(const SettingsFile& file, const Globals& globals);
void SetIniDefaultLetterhead(const SettingsFile& file, const Globals& globals);
void SetIniDefaultEnvNote(const SettingsFile& file, const Globals& globals);
void SetIniMiniLabelFeed(const SettingsFile& file, const Globals& globals);
void SetIniSmallBarCode(const SettingsFile& file, const Globals& globals);
void SetIniFaxDriverName(const SettingsFile& file, const Globals& globals);
// DIRECTORIES "Editor Directory" and "Export Directory".
void SetIniDirectories(const SettingsFile& file, const Globals& globals);
// VIEW OPTIONS "Main Tool Bar", "Format Tool Bar", "Ruler" and "Status Bar".
void SetIniViewOptions(const SettingsFile& file, const Globals& globals);
void SetIniShowDatabase_BookLabel(const SettingsFile& file, const Globals& globals);
void SetIniGridPrintRows(const SettingsFile& file, const Globals& globals);
// OPTIONS "Email Conections" and "Email TimeOut".
void SetIniEmailConnections(const SettingsFile& file, const Globals& globals);
void SetIniConfirmSavedFile(const SettingsFile& file, const Globals& globals);
// OPTIONS "Last File Name".
void SetIniLastFileLoaded(const SettingsFile& file, const Globals& globals);
void SetIniMailLabelGrid(const SettingsFile& file, const Globals& globals);
// OPTIONS "Comma After City", "Period After Initial" and "Human Readable BarCode".
void SetIniAddressOptions(const SettingsFile& file, const Globals& globals);
void SetIniDialerPrepend(const SettingsFile& file, const Globals& globals);
void SetIniAddressTitle(const SettingsFile& file, const Globals& globals);
void SetIniReturnAddressTitle(const SettingsFile& file, const Globals& globals);
// OPTIONS "Address Heading" and "Return Address Heading".
void SetIniLabelHeadings(const SettingsFile& file, const Globals& globals);
// OPTIONS "Center Label Horizontally", "Center Label Vertically" and
// "Save Label Centering Settings".
void SetIniLabelCentering(const SettingsFile& file, const Globals& globals);
void SetIniWhenShowEmailLog(const SettingsFile& file, const Globals& globals);
void SetIniWhenShowFaxLog(const SettingsFile& file, const Globals& globals);
void SetIniWhichFaxMethod(const SettingsFile& file, const Globals& globals);
void SetIniDefaultLabelSize(const SettingsFile& file, const Globals& globals);
void SetIniLastPrintPreviewZoom(const SettingsFile& file, const Globals& globals);
void SetIniMaximumLogos(const SettingsFile& file, const Globals& globals);
void SetIniDesiredFaxBaud(const SettingsFile& file, const Globals& globals);
void SetIniEntryEditsCharCase(const SettingsFile& file, const Globals& globals);
void SetIniInternationalCharSet(const SettingsFile& file, const Globals& globals);
void SetIniMailLabelToolBar(const SettingsFile& file, const Globals& globals);
void SetIniUtilityLabelToolBar(const SettingsFile& file, const Globals& globals);
void SetIniCoverSheetFileName(const SettingsFile& file, const Globals& globals);
// OPTIONS "Database to Copy Mode" and "Database to Copy Descr Fields", one each.
void SetIniDatabaseToCopyMode(const SettingsFile& file, const Globals& globals);
void SetIniDatabaseToCopyDescrFields(const SettingsFile& file, const Globals& globals);

}  // namespace lks::shell
