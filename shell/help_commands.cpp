/*
 * Connects named menu commands of the main window to a help viewer that is set later, through
 * SetViewer. Each command first asks Viewer() for it, which tells the user when there is none, and
 * does nothing more in that case.
 */
#include "shell/help_commands.h"

#include <utility>

#include "platform/dialogs.h"
#include "shell/help_viewer.h"
#include "shell/main_form.h"

namespace lks::shell {

// The form is the QObject parent and deletes this object, so the captured this and the form
// reference last as long as they are needed.
HelpCommands::HelpCommands(TMainForm& form, platform::Dialogs& dialogs)
    : QObject(&form), form_(form), dialogs_(dialogs) {
    setObjectName("HelpCommands");
    // The names are the keys under which the form finds its commands, so they must match its own
    // spelling.
    const std::pair<const char*, void (HelpCommands::*)()> handlers[] = {
        {"Contents1Click", &HelpCommands::Contents1Click},
        {"Search1Click", &HelpCommands::Search1Click},
        {"EditorHelp1Click", &HelpCommands::EditorHelp1Click},
        {"AddressGridHelp1Click", &HelpCommands::AddressGridHelp1Click},
        {"AddressBookHelp1Click", &HelpCommands::AddressBookHelp1Click},
    };
    // The method pointer is copied into the lambda because the table is gone once the constructor
    // returns, while the commands run later.
    for (const auto& [name, method] : handlers)
        form.SetCommand(name, [this, method = method](QAction*) { (this->*method)(); });
}

HelpViewer* HelpCommands::Viewer() {
    if (viewer_ == nullptr)
        dialogs_.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok, kNotInstalledText});
    return viewer_;
}

void HelpCommands::Contents1Click() {
    if (HelpViewer* viewer = Viewer()) viewer->ShowContents();
}

void HelpCommands::Search1Click() {
    if (HelpViewer* viewer = Viewer()) viewer->ShowSearch();
}

void HelpCommands::EditorHelp1Click() {
    // The context is asked for at the moment of the click, so it follows what the main window
    // shows then.
    if (HelpViewer* viewer = Viewer()) viewer->ShowTopic(form_.HelpContext());
}

void HelpCommands::AddressGridHelp1Click() {
    if (HelpViewer* viewer = Viewer()) viewer->ShowTopic(kAddressGridContext);
}

void HelpCommands::AddressBookHelp1Click() {
    if (HelpViewer* viewer = Viewer()) viewer->ShowTopic(form_.HelpContext());
}

void HelpCommands::ShowTopic(int context) {
    if (HelpViewer* viewer = Viewer()) viewer->ShowTopic(context);
}

void RegisterHelpCommands(TMainForm& form) {
    // Not leaked: the constructor makes the form its parent.
    new HelpCommands(form, form.Environment().dialogs);
}

}  // namespace lks::shell
