#pragma once

// The Help menus' contents, search and topic commands, registered on the main window.

#include <QObject>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

class HelpViewer;
class TMainForm;

class HelpCommands : public QObject {
  public:
    // The help context of "Address &Grid Help".
    static constexpr int kAddressGridContext = 36;
    static constexpr const char* kNotInstalledText =
        "The help pages of Larkspur are not installed on this computer.";

    HelpCommands(TMainForm& form, platform::Dialogs& dialogs);

    // The help pages; without them each command says they are not installed.
    void SetViewer(HelpViewer* viewer) { viewer_ = viewer; }

    void Contents1Click();
    void Search1Click();
    // The topic of the main window's current help context ("&Editor Help", "&Address List
    // Help", "&Envelope Help", "Selecting &Labels Help").
    void EditorHelp1Click();
    void AddressGridHelp1Click();
    void AddressBookHelp1Click();
    // The topic of a help context, for the forms' own Help buttons and menus.
    void ShowTopic(int context);

  private:
    // The viewer, or null after telling the user there is none.
    HelpViewer* Viewer();

    TMainForm& form_;
    platform::Dialogs& dialogs_;
    HelpViewer* viewer_ = nullptr;
};

// Adds the commands to the main window, which owns them (find them as "HelpCommands").
void RegisterHelpCommands(TMainForm& form);

}  // namespace lks::shell
