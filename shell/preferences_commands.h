#pragma once

// Opens the preferences dialog for the Database tab's "Address Formats..." (the record
// commands rebuild the current address afterwards).

#include <QObject>

namespace lks::shell {

class PreferencesDialog;
class TMainForm;

class PreferencesCommands : public QObject {
  public:
    explicit PreferencesCommands(TMainForm& form);

    // Without a dialog the command says it is not available.
    void SetDialog(PreferencesDialog* dialog) { dialog_ = dialog; }

    void ShowAddressFormatPage();

  private:
    TMainForm& form_;
    PreferencesDialog* dialog_ = nullptr;
};

// Adds the link to the main window, which owns it (find it as "PreferencesCommands").
void RegisterPreferencesCommands(TMainForm& form);

}  // namespace lks::shell
