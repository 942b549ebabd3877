#include "shell/macro_commands.h"

#include <QDir>

#include "platform/dialogs.h"
#include "shell/core/globals.h"
#include "shell/macro_forms.h"
#include "shell/macro_recorder.h"
#include "shell/main_form.h"

namespace lks::shell {

MacroCommands::MacroCommands(TMainForm& form)
    : QObject(&form), form_(form), mac_(new TMagicMacros(this)) {
    setObjectName("MacroCommands");
    form.SetCommand("RecordMacro1Click", [this](QAction*) { RecordMacro1Click(); });
    form.SetCommand("PlayMacro1Click", [this](QAction*) { PlayMacro1Click(); });
    mac_->OnWarning = [this](const std::string& text) {
        form_.Environment().dialogs.ShowMessage(
            {platform::MessageKind::Warning, platform::Buttons::Ok, text});
    };
}

QString MacroCommands::MacrosFolder() const {
    QString folder = QString::fromStdString(form_.Environment().globals.MacrosDir);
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
    new MacroCommands(form);
}

}  // namespace lks::shell
