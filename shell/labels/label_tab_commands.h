#pragma once

// The Labels tab's commands: the sheet buttons open the label-sheet window on their kind, "Print
// Label for Current Record" opens it on the default label with the current address, and the two
// size commands switch the units.

#include <QObject>
#include <memory>

#include "shell/labels/label_sheet_form.h"

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform

namespace lks::shell {

class AddressTableDataModule;
class LabelKindServices;
class SettingsFile;
class TMainForm;

class LabelTabCommands final : public QObject {
  public:
    LabelTabCommands(TMainForm& form, LabelKindServices& labels, AddressTableDataModule* table,
                     const SettingsFile& settings, platform::Dialogs& dialogs,
                     platform::PrinterDevice& printer);
    ~LabelTabCommands() override;

    // Frees the open window and opens a new one on the kind (0 to 13).
    TNewLabelForm* OpenLabelSheet(int kind, bool forCurrentAddress = false);
    // A mini-sheet button: asks how mini sheets are fed first while that was never chosen.
    TNewLabelForm* OpenMiniSheet(int kind);
    void PrintLabelforCurrentRecord1Click();
    // The test print of the sheet set-up: a window for the kind, made and freed unseen, prints
    // its sheet with every label outlined.
    void PrintLabelOutlines(int kind);
    void SetMetricMode(bool metric);
    TNewLabelForm* Window() const { return window_.get(); }

  private:
    std::vector<std::string> CurrentAddress();
    // The main window's list of name prefixes.
    std::vector<std::string> Titles() const;
    LabelSheetFormParts Parts();

    TMainForm& form_;
    LabelKindServices& labels_;
    AddressTableDataModule* table_;
    const SettingsFile& settings_;
    platform::Dialogs& dialogs_;
    platform::PrinterDevice& printer_;
    std::unique_ptr<labels::LabelAddressSource> source_;
    std::unique_ptr<TNewLabelForm> window_;
};

struct Globals;

// "Mini Label Feed": how mini sheets go into the printer, asked with the mini-sheet feed form.
// OK stores the choice (3 when none is marked) and writes it; Cancel changes nothing.
void AskMiniLabelFeed(Globals& globals, const SettingsFile& settings, QWidget* parent);
// The office labels printed on mini sheets (kinds 15 to 18) ask it first while it was never
// chosen.
bool OfficeLabelUsesMiniSheet(int kind);

// Makes the commands, wires the sheet buttons and menu items of the Labels tab to them, and
// returns them (owned by the form).
LabelTabCommands& RegisterLabelTabCommands(TMainForm& form, LabelKindServices& labels,
                                           AddressTableDataModule* table,
                                           const SettingsFile& settings, platform::Dialogs& dialogs,
                                           platform::PrinterDevice& printer);

}  // namespace lks::shell
