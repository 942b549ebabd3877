/*
 * Adapts the shell's Globals and SettingsFile to the interface the letter windows are written
 * against, so those windows need to know neither type. The object keeps no values of its own, just
 * two references, and therefore two adapters over the same Globals see each other's changes
 * immediately. Setters and Save methods are separate steps: set first, then save.
 */
#pragma once

#include "letters/program_settings.h"

namespace lks::shell {

struct Globals;
class SettingsFile;

// The letter windows' view of the program's variables and settings file: each value is the
// program-wide variable, each Save... its writer.
class LetterProgramSettings final : public letters::ProgramSettings {
  public:
    // Both arguments are kept by reference and must outlive this object.
    LetterProgramSettings(Globals& globals, const SettingsFile& settings)
        : globals_(globals), settings_(settings) {}

    // Gives access to the settings file through its platform interface, for settings that have no
    // method here. The reference lasts as long as the SettingsFile given to the constructor.
    const platform::SettingsStore& Store() const override;

    std::string ProgramDir() const override;
    std::string TemplateDir() const override;
    std::string LogosDir() const override;

    std::string EditorDir() const override;
    void SetEditorDir(const std::string& folder) override;
    void SaveEditorDir() override;

    bool LoadLastDocument() const override;
    std::string LastFileName() const override;

    bool ConfirmSavedFile() const override;
    void SetConfirmSavedFile(bool confirm) override;
    void SaveConfirmSavedFile() override;

    bool WrapTextToWindow() const override;
    bool SpellStartingPoint() const override;

    std::int32_t InternationalCharSet() const override;
    bool UseInternationalCharSet() const override;
    void SetInternationalCharSet(std::int32_t charset, bool inUse) override;
    void SaveInternationalCharSet() override;

    letters::LetterViewOptions ViewOptions() const override;
    bool FlatToolButtons() const override;
    std::uint8_t ColorScheme() const override;
    void SetViewOptions(const letters::LetterViewOptions& view) override;
    void SaveViewOptions() override;

    std::uint8_t DocumentViewMode() const override;
    void SetDocumentViewMode(std::uint8_t mode) override;
    void SaveDocumentViewMode() override;
    bool ShowFormattingSymbols() const override;
    void SetShowFormattingSymbols(bool show) override;
    void SaveShowFormattingSymbols() override;

    std::int32_t LastPrintPreviewZoom() const override;
    void SetLastPrintPreviewZoom(std::int32_t zoom) override;
    void SaveLastPrintPreviewZoom() override;

    letters::PageSettingsRecord PaperMargins() const override;

    std::string DictionaryPath(const std::string& spellSettingsFile,
                               const std::string& key) const override;

  private:
    // Not const, because the setters write straight into the program-wide variables.
    Globals& globals_;
    // Const even though the Save methods write through it: the writers accept the file by const
    // reference.
    const SettingsFile& settings_;
};

}  // namespace lks::shell
