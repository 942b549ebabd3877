#pragma once

#include <QWidget>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "letters/document_window.h"
#include "platform/key_state.h"
#include "shell/bitmap_resources.h"
#include "shell/core/globals.h"
#include "shell/core/settings_file.h"
#include "shell/main_form.h"
#include "tests/doubles/platform/fake_key_state.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/doubles/shell/fake_envelope_label_services.h"
#include "tests/doubles/shell/in_memory_address_services.h"
#include "tests/doubles/shell/in_memory_envelope_objects.h"
#include "tests/doubles/shell/in_memory_objects.h"
#include "tests/doubles/shell/map_bitmap_resources.h"
#include "tests/doubles/shell/scripted_shell_dialogs.h"
#include "tests/platform/scratch_folder.h"

namespace lks::shell::testing {

// The main window's component of that name (its objectName); fails the test when there is none.
template <typename Widget>
Widget* Component(const QObject& form, const char* name) {
    auto* widget = form.findChild<Widget*>(name);
    if (widget == nullptr) throw std::logic_error(std::string("no component ") + name);
    return widget;
}

// A document window that records what the main window asks of it.
class FakeDocumentWindow final : public QWidget, public DocumentWindow {
  public:
    bool modified = false;
    std::string lastFileName;
    bool saveThrows = false;
    int saves = 0;
    std::vector<std::string> opened;
    std::vector<DocumentCommand> commands;
    bool offersCommands = true;
    bool formattingSymbols = false;
    std::string spellSettings;
    int engineMode = 0;
    int screenResMode = 0;
    bool navigatorVisible = false;
    QString typed;

    QWidget& Widget() override { return *this; }
    bool RunCommand(DocumentCommand command, int) override {
        commands.push_back(command);
        return offersCommands;
    }
    bool IsModified() const override { return modified; }
    std::string LastFileName() const override { return lastFileName; }
    bool SaveDocument() override;
    void OpenDocument(const std::string& file) override { opened.push_back(file); }
    bool ChoosePrinter() override { return true; }
    void TypeText(const QString& text) override { typed += text; }
    void RefreshStatusLine() override {}
    void ApplyFormattingSymbols(bool show) override { formattingSymbols = show; }
    void ConfigureSpellChecker(const std::string& file, const std::string& key, bool) override {
        spellSettings = file + " " + key;
    }
    int ScreenResMode() const override { return screenResMode; }
    void SetScreenResMode(int mode) override { screenResMode = mode; }
    void SetEngineModeValue(int value) override { engineMode = value; }
    void SetNavigatorVisible(bool visible) override { navigatorVisible = visible; }
};

// Builds a main window over a scratch program folder, with scripted dialogs, fake keys and
// printer, and the in-memory stand-ins, keeping a pointer to each object it makes.
class MainFormHarness {
  public:
    MainFormHarness();
    ~MainFormHarness();

    std::filesystem::path Data() const { return scratch.path() / "Larkspur"; }
    std::filesystem::path Config() const { return scratch.path() / "config"; }
    std::filesystem::path Ini() const { return Data() / "Larkspur.INI"; }
    std::string IniText() const;

    // Makes the main window (its create handler runs) and attaches the document window.
    TMainForm& Create();
    // Runs the first show and the first activation as the window system would.
    void ShowAndActivate();
    // Destroys the main window (its destroy handler runs).
    void Destroy();

  private:
    struct QtApp {
        QtApp();
    } app_;

  public:
    lks::testing::ScratchFolder scratch;
    Globals globals;
    std::unique_ptr<SettingsFile> settings;
    ScriptedShellDialogs dialogs;
    platform::FakeKeyState keys;
    platform::FakePrinterDevice printer;
    MapBitmapResources bitmaps;
    FakeEnvelopeLabelServices labels;
    ApplicationModules modules;
    MainObjectMakers makers;
    std::vector<std::string> arguments;
    MainKeyHooks keyHooks;
    FakeDocumentWindow document;
    std::unique_ptr<TMainForm> form;

    // The objects made, valid while the form holds them.
    InMemoryAddressFormats* formats = nullptr;
    InMemoryAddressTable* table = nullptr;
    InMemoryOfficeLabels* officeLabels = nullptr;
    NoBackupWarning* backupWarning = nullptr;
    // Filled into the objects as they are made.
    std::vector<std::vector<std::string>> tableRecords;
    std::vector<OfficeLabelTable::Definition> officeLabelDefinitions;
    int backupWarningResult = BackupWarning::kExit;
    bool backupWarningUnticks = false;
};

// The texts of every message box asked, in order.
std::vector<std::string> MessageTexts(const ScriptedShellDialogs& dialogs);

}  // namespace lks::shell::testing
