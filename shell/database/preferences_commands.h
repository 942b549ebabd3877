#pragma once

// Opens the preferences dialog for the Database tab's "Address Formats..." (the record
// commands rebuild the current address afterwards).

#include <QObject>

#include <functional>
#include <memory>

namespace lks::shell {

class PreferencesDialog;
class TMainForm;

class PreferencesCommands : public QObject {
  public:
    explicit PreferencesCommands(TMainForm& form);

    // Without a dialog the command says it is not available.
    void SetDialog(PreferencesDialog* dialog) { dialog_ = dialog; }
    // A dialog made for each opening and freed after it closes, in place of the one set.
    void SetDialogMaker(std::function<std::unique_ptr<PreferencesDialog>()> maker) {
        maker_ = std::move(maker);
    }

    void ShowAddressFormatPage();
    // "&Preferences..." of every tab: the dialog on its first page.
    void ShowPreferences();

  private:
    void Show(const char* page, const char* caption);

    TMainForm& form_;
    PreferencesDialog* dialog_ = nullptr;
    std::function<std::unique_ptr<PreferencesDialog>()> maker_;
};

// Adds the link to the main window, which owns it (find it as "PreferencesCommands").
void RegisterPreferencesCommands(TMainForm& form);

}  // namespace lks::shell
