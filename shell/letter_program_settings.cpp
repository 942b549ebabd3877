/*
 * Answers the letter windows' questions from the shared Globals record and passes changed values
 * to the settings writers. Most getters read the global at the moment of the call, so a change
 * made elsewhere in the program shows at once. A setter changes the running program alone; to have
 * the value outlast the run, the caller must follow it with the matching Save method, which takes
 * the value from Globals and not from an argument. Paper margins and the dictionary path are not
 * held in Globals and are read anew at each call.
 */
#include "shell/letter_program_settings.h"

#include "shell/core/globals.h"
#include "shell/core/settings_file.h"
#include "shell/core/settings_records.h"
#include "shell/core/settings_writers.h"
#include "shell/core/spell_settings.h"

namespace lks::shell {

const platform::SettingsStore& LetterProgramSettings::Store() const {
    return settings_;
}

std::string LetterProgramSettings::ProgramDir() const {
    return globals_.ProgramDir;
}

std::string LetterProgramSettings::TemplateDir() const {
    return globals_.TemplateDir;
}

std::string LetterProgramSettings::LogosDir() const {
    return globals_.LogosDir;
}

std::string LetterProgramSettings::EditorDir() const {
    return globals_.EditorDir;
}

void LetterProgramSettings::SetEditorDir(const std::string& folder) {
    globals_.EditorDir = folder;
}

// Call SetEditorDir first, since the folder written is the one Globals holds. This is the one Save
// method here that tests the restored flag itself.
void LetterProgramSettings::SaveEditorDir() {
    // A settings file restored in this run stands as it was restored.
    if (globals_.SettingsFileRestored) return;
    // The member pointer selects which Globals field is written, so value and setting stay paired
    // in one argument.
    WriteSetting(settings_, globals_, &Globals::EditorDir);
}

bool LetterProgramSettings::LoadLastDocument() const {
    return globals_.LoadLastDocument;
}

std::string LetterProgramSettings::LastFileName() const {
    return globals_.LastFileName;
}

bool LetterProgramSettings::ConfirmSavedFile() const {
    return globals_.ConfirmSavedFile;
}

void LetterProgramSettings::SetConfirmSavedFile(bool confirm) {
    globals_.ConfirmSavedFile = confirm;
}

void LetterProgramSettings::SaveConfirmSavedFile() {
    WriteSetting(settings_, globals_, &Globals::ConfirmSavedFile);
}

bool LetterProgramSettings::WrapTextToWindow() const {
    return globals_.WrapTextToWindow;
}

bool LetterProgramSettings::SpellStartingPoint() const {
    return globals_.SpellStartingPoint;
}

std::int32_t LetterProgramSettings::InternationalCharSet() const {
    return globals_.InternationalCharSet;
}

bool LetterProgramSettings::UseInternationalCharSet() const {
    return globals_.UseInternationalCharSet;
}

// The number and its switch change together. Passing false for inUse still replaces the stored
// number.
void LetterProgramSettings::SetInternationalCharSet(std::int32_t charset, bool inUse) {
    globals_.InternationalCharSet = charset;
    globals_.UseInternationalCharSet = inUse;
}

void LetterProgramSettings::SaveInternationalCharSet() {
    SetIniInternationalCharSet(settings_, globals_);
}

bool LetterProgramSettings::FlatToolButtons() const {
    return globals_.ToolBarAppearance;
}

std::uint8_t LetterProgramSettings::ColorScheme() const {
    return globals_.ColorScheme;
}

letters::LetterViewOptions LetterProgramSettings::ViewOptions() const {
    // Designated initializers must follow the order in which LetterViewOptions declares its
    // members. An option added there has to be added here and in SetViewOptions too, or it is lost
    // on the way through Globals.
    return {.MainToolBar = globals_.MainToolBar,
            .FormatToolBar = globals_.FormatToolBar,
            .Ruler = globals_.Ruler,
            .StatusBar = globals_.StatusBar};
}

// All four flags are overwritten. To change one, start from ViewOptions(), alter that flag and
// pass the record back.
void LetterProgramSettings::SetViewOptions(const letters::LetterViewOptions& view) {
    globals_.MainToolBar = view.MainToolBar;
    globals_.FormatToolBar = view.FormatToolBar;
    globals_.Ruler = view.Ruler;
    globals_.StatusBar = view.StatusBar;
}

void LetterProgramSettings::SaveViewOptions() {
    SetIniViewOptions(settings_, globals_);
}

std::uint8_t LetterProgramSettings::DocumentViewMode() const {
    return globals_.DocumentViewMode;
}

void LetterProgramSettings::SetDocumentViewMode(std::uint8_t mode) {
    globals_.DocumentViewMode = mode;
}

void LetterProgramSettings::SaveDocumentViewMode() {
    WriteSetting(settings_, globals_, &Globals::DocumentViewMode);
}

bool LetterProgramSettings::ShowFormattingSymbols() const {
    return globals_.ShowFormattingSymbols;
}

void LetterProgramSettings::SetShowFormattingSymbols(bool show) {
    globals_.ShowFormattingSymbols = show;
}

void LetterProgramSettings::SaveShowFormattingSymbols() {
    WriteSetting(settings_, globals_, &Globals::ShowFormattingSymbols);
}

std::int32_t LetterProgramSettings::LastPrintPreviewZoom() const {
    return globals_.LastPrintPreviewZoom;
}

void LetterProgramSettings::SetLastPrintPreviewZoom(std::int32_t zoom) {
    globals_.LastPrintPreviewZoom = zoom;
}

void LetterProgramSettings::SaveLastPrintPreviewZoom() {
    SetIniLastPrintPreviewZoom(settings_, globals_);
}

letters::PageSettingsRecord LetterProgramSettings::PaperMargins() const {
    PageSettingsRecord page;
    GetIniPaperMargins(settings_, page);
    return page;
}

// Works in two steps: the spell settings are read from the given file under the given key, then
// the dictionary's base path is derived from them. Neither Globals nor settings_ takes part.
std::string LetterProgramSettings::DictionaryPath(const std::string& spellSettingsFile,
                                                  const std::string& key) const {
    return DictionaryBasePath(ReadSpellSettings(spellSettingsFile, key));
}

}  // namespace lks::shell
