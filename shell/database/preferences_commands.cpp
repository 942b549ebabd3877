/*
 * Opens the preferences dialog on a chosen page, for a direct request or through the hook the
 * record commands call. Both entry points hand their page and menu caption to Show, which settles
 * where the dialog comes from.
 */
#include "shell/database/preferences_commands.h"

#include "platform/dialogs.h"
#include "shell/database/database_tab_commands.h"
#include "shell/database/record_commands.h"
#include "shell/main_form.h"
#include "shell/preferences_dialog.h"

namespace lks::shell {

PreferencesCommands::PreferencesCommands(TMainForm& form) : QObject(&form), form_(form) {
    setObjectName("PreferencesCommands");
    // The hook is filled only if the Database tab's commands are already a child of the window, so
    // they must be added before this object.
    if (auto* database = form.findChild<DatabaseTabCommands*>("DatabaseTabCommands"))
        database->Records().AddressFormatPreferences = [this] { ShowAddressFormatPage(); };
}

void PreferencesCommands::ShowAddressFormatPage() {
    Show(PreferencesDialog::kAddressFormatPage, "Address Formats...");
}

void PreferencesCommands::ShowPreferences() {
    Show(PreferencesDialog::kFirstPage, "&Preferences...");
}

void PreferencesCommands::Show(const char* page, const char* caption) {
    if (maker_) {
        // A maker that returns null falls through to the dialog that was set.
        if (std::unique_ptr<PreferencesDialog> dialog = maker_()) {
            dialog->ShowPage(page);
            return;
        }
    }
    if (dialog_ == nullptr) {
        form_.Environment().dialogs.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok,
             TMainForm::NotAvailableText(caption).toStdString()});
        return;
    }
    dialog_->ShowPage(page);
}

void RegisterPreferencesCommands(TMainForm& form) {
    new PreferencesCommands(form);
}

}  // namespace lks::shell
