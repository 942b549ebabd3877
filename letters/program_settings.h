#pragma once

// What the letter windows read and keep of the program's settings. The program holds them in
// its own variables and settings file and hands the letter windows this view of them at
// start-up. A Set... changes the value for the run; the matching Save... writes the current
// value into the settings file at once (a failure is logged and thrown to the caller).

#include <cstdint>
#include <string>

#include "letters/page_settings.h"

namespace lks::platform {
class SettingsStore;
}  // namespace lks::platform

namespace lks::letters {

// VIEW OPTIONS "Main Tool Bar", "Format Tool Bar", "Ruler" and "Status Bar".
struct LetterViewOptions {
    bool MainToolBar = true;
    bool FormatToolBar = true;
    bool Ruler = true;
    bool StatusBar = true;
};

class ProgramSettings {
  public:
    virtual ~ProgramSettings() = default;

    // The settings file, for the sections the letter windows keep themselves.
    virtual const platform::SettingsStore& Store() const = 0;

    // The program, template and logo folders, each ending with "/".
    virtual std::string ProgramDir() const = 0;
    virtual std::string TemplateDir() const = 0;
    virtual std::string LogosDir() const = 0;

    // DIRECTORIES "Editor Directory": where the letter's file dialogs open.
    virtual std::string EditorDir() const = 0;
    virtual void SetEditorDir(const std::string& folder) = 0;
    virtual void SaveEditorDir() = 0;

    // OPTIONS "Load Last Document" and "Last File Name".
    virtual bool LoadLastDocument() const = 0;
    virtual std::string LastFileName() const = 0;

    // OPTIONS "Confirm Saved File".
    virtual bool ConfirmSavedFile() const = 0;
    virtual void SetConfirmSavedFile(bool confirm) = 0;
    virtual void SaveConfirmSavedFile() = 0;

    // FORMATTING "Wrap Text to Window" and SPELL CHECK "Starting Point".
    virtual bool WrapTextToWindow() const = 0;
    virtual bool SpellStartingPoint() const = 0;

    // OPTIONS "International Character Set", and whether a set is in use.
    virtual std::int32_t InternationalCharSet() const = 0;
    virtual bool UseInternationalCharSet() const = 0;
    virtual void SetInternationalCharSet(std::int32_t charset, bool inUse) = 0;
    virtual void SaveInternationalCharSet() = 0;

    virtual LetterViewOptions ViewOptions() const = 0;
    // VIEW OPTIONS "Tool Bar Appearance": flat tool buttons.
    virtual bool FlatToolButtons() const { return true; }
    // PREFERENCES "ColorScheme": 1 colours the tool panels money green.
    virtual std::uint8_t ColorScheme() const { return 0; }
    virtual void SetViewOptions(const LetterViewOptions& view) = 0;
    virtual void SaveViewOptions() = 0;

    // VIEW OPTIONS "Document View Mode" and "Show Formatting Symbols".
    virtual std::uint8_t DocumentViewMode() const = 0;
    virtual void SetDocumentViewMode(std::uint8_t mode) = 0;
    virtual void SaveDocumentViewMode() = 0;
    virtual bool ShowFormattingSymbols() const = 0;
    virtual void SetShowFormattingSymbols(bool show) = 0;
    virtual void SaveShowFormattingSymbols() = 0;

    // OPTIONS "Last Print Preview Zoom".
    virtual std::int32_t LastPrintPreviewZoom() const = 0;
    virtual void SetLastPrintPreviewZoom(std::int32_t zoom) = 0;
    virtual void SaveLastPrintPreviewZoom() = 0;

    // Section "PAPER MARGINS" as it is stored now.
    virtual PageSettingsRecord PaperMargins() const = 0;

    // The base path (without extension) of the dictionary that the spell checker's settings
    // file names under key.
    virtual std::string DictionaryPath(const std::string& spellSettingsFile,
                                       const std::string& key) const = 0;
};

}  // namespace lks::letters
