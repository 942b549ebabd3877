#pragma once

// The office labels as the main window has them: the 27 kinds of UtilData.cfg behind the Labels
// tab's office-label list, and the command that opens the office-label window on the chosen
// kind.

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "labels/office_labels.h"
#include "shell/core/envelope_objects.h"
#include "shell/labels/util_label_form.h"

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform

namespace lks::shell {

class SettingsFile;
class ShellDialogs;
class TMainForm;
struct Globals;

// The main window's lblUT: the office-label kinds of UtilData.cfg in the configuration folder.
class OfficeLabelObjects final : public OfficeLabelTable {
  public:
    OfficeLabelObjects(const std::string& configDir, platform::Dialogs& dialogs)
        : table_(configDir, dialogs) {}

    std::vector<Definition> Definitions() const override;
    labels::TlblUT& Table() { return table_; }

  private:
    labels::TlblUT table_;
};

class OfficeLabelCommands final : public QObject {
  public:
    OfficeLabelCommands(TMainForm& form, Globals& globals, const SettingsFile& settings,
                        platform::Dialogs& dialogs, ShellDialogs& shellDialogs,
                        platform::PrinterDevice& printer);
    ~OfficeLabelCommands() override;

    // Makes the kind (0 to 26) current and opens a new window on it, freeing the one before;
    // null when the window could not be made.
    TUtilLabelForm* OpenOfficeLabel(int kind);
    TUtilLabelForm* Window() const { return window_.get(); }
    int CurrentKind() const { return currentKind_; }
    // Runs the window's modal forms (tests answer them).
    void SetModalRunner(std::function<int(QDialog&)> runner) { modalRunner_ = std::move(runner); }

  private:
    TMainForm& form_;
    Globals& globals_;
    const SettingsFile& settings_;
    platform::Dialogs& dialogs_;
    ShellDialogs& shellDialogs_;
    platform::PrinterDevice& printer_;
    std::function<int(QDialog&)> modalRunner_;
    int currentKind_ = -1;
    std::unique_ptr<TUtilLabelForm> window_;
};

// Makes the commands (owned by the form) and binds the Labels tab's office-label list to them.
OfficeLabelCommands& RegisterOfficeLabelCommands(TMainForm& form, Globals& globals,
                                                 const SettingsFile& settings,
                                                 platform::Dialogs& dialogs,
                                                 ShellDialogs& shellDialogs,
                                                 platform::PrinterDevice& printer);

}  // namespace lks::shell
