/*
 * Connects the main window's record and play commands to a TMagicMacros recorder. Each command
 * first asks through a dialog, then sets up the recorder and starts it. The outcome comes back
 * later through the recorder's callbacks, which show a timed notice or, for warnings, a message
 * box. Neither command does anything while a recording or playback is running.
 */
#include "shell/macro_commands.h"

#include <QDir>
#include <QTabWidget>
#include <filesystem>

#include "platform/dialogs.h"
#include "shell/core/globals.h"
#include "shell/macro_forms.h"
#include "shell/macro_recorder.h"
#include "shell/main_form.h"
#include "shell/timed_notice.h"

namespace lks::shell {

// The main form is the QObject parent, so it deletes this object with itself. The callbacks
// capture this, hence they are set on a recorder this object holds.
MacroCommands::MacroCommands(TMainForm& form)
    : QObject(&form), form_(form), mac_(new TMagicMacros(this)) {
    setObjectName("MacroCommands");
    form.SetCommand("RecordMacro1Click", [this](QAction*) { RecordMacro1Click(); });
    form.SetCommand("PlayMacro1Click", [this](QAction*) { PlayMacro1Click(); });
    mac_->OnWarning = [this](const std::string& text) {
        form_.Environment().dialogs.ShowMessage(
            {platform::MessageKind::Warning, platform::Buttons::Ok, text});
    };
    mac_->OnPlayEnded = [this] { MacPlayEnded(); };
    mac_->OnRecordEnded = [this] { MacRecordEnded(); };
    mac_->OnPlayCancelled = [this] { MacPlayCancelled(); };
    mac_->OnRecordCancelled = [this] { MacRecordCancelled(); };
}

// Shows the file name without its folder: "/macros/Greeting.mcr" is announced as "Greeting.mcr".
void MacroCommands::MacPlayEnded() {
    Notice("End of Macro: " +
           QString::fromStdString(std::filesystem::path(mac_->MacroName()).filename().string()));
}

void MacroCommands::MacRecordEnded() {
    Notice("End of Recording Macro: " + QString::fromStdString(mac_->MacroName()));
}

void MacroCommands::MacPlayCancelled() {
    Notice("Macro playback cancelled");
}

void MacroCommands::MacRecordCancelled() {
    Notice("Macro recording cancelled");
}

void MacroCommands::Notice(const QString& text) {
    auto* pages = form_.findChild<QTabWidget*>("pgControl");
    // The notice goes over the page control, or over the form itself when there is none. The cast
    // gives both branches a common type.
    ShowTimedNotice(pages != nullptr ? static_cast<QWidget&>(*pages) : form_, text);
}

QString MacroCommands::MacrosFolder() const {
    QString folder = QString::fromStdString(form_.Environment().globals.MacrosDir);
    // An empty folder stays empty; adding the slash would turn it into the root folder.
    if (!folder.isEmpty() && !folder.endsWith('/')) folder += '/';
    return folder;
}

void MacroCommands::Report(const std::exception& error) {
    form_.Environment().dialogs.ShowMessage(
        {platform::MessageKind::Error, platform::Buttons::Ok, error.what()});
}

void MacroCommands::RecordMacro1Click() {
    if (mac_->CurrentState() == TMagicMacros::State::Recording ||
        mac_->CurrentState() == TMagicMacros::State::Playing)
        return;
    TRecordForm form(form_.Environment().dialogs, MacrosFolder(), &form_);
    if (form.exec() != QDialog::Accepted || form.Description().isEmpty()) return;
    // The folder may not exist yet. The description becomes the file name, so "Greeting" is
    // recorded as "Greeting.mcr" in it.
    QDir().mkpath(MacrosFolder());
    mac_->SetMacroName((MacrosFolder() + form.Description() + ".mcr").toStdString());
    mac_->Record();
}

void MacroCommands::PlayMacro1Click() {
    if (mac_->CurrentState() == TMagicMacros::State::Recording ||
        mac_->CurrentState() == TMagicMacros::State::Playing)
        return;
    TPlayForm form(form_.Environment().dialogs, MacrosFolder(), mac_->PlaySpeed(), &form_);
    if (form.exec() != QDialog::Accepted) return;
    // Name, loop, keyboard-only and speed must all be set before Play starts. The speed is kept in
    // the recorder, so the next dialog opens with it.
    mac_->SetMacroName(form.MacroFile().toStdString());
    mac_->LoopPlayback = form.Loop();
    mac_->TextOnly = form.KeyboardOnly();
    mac_->SetPlaySpeed(form.PlaySpeed());
    try {
        mac_->Play();
    } catch (const std::exception& e) {
        Report(e);
    }
}

void RegisterMacroCommands(TMainForm& form) {
    // Not a leak: the constructor makes the form its parent, and the form deletes it.
    new MacroCommands(form);
}

}  // namespace lks::shell
