/*
 * Answers the address-book forms' requests by passing them on to the main window's dialogs,
 * printer, input dialog and globals, which the context holds by reference. Colours and the
 * placement file are read from the globals at each call, so a form gets their current values.
 * Calls that wait for an answer return an empty optional when there is none.
 */
#include "shell/address_book/main_book_form_shell.h"

#include <QPainter>
#include <QWidget>

#include "platform/dialogs.h"
#include "platform/qt/help_request.h"
#include "shell/control_routines.h"
#include "shell/core/globals.h"
#include "shell/form_placement.h"
#include "shell/grad_panel.h"
#include "shell/gradient.h"
#include "shell/help_contexts.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/printer_routines.h"
#include "shell/shell_dialogs.h"

namespace lks::shell {

platform::Dialogs& MainBookFormShell::Dialogs() {
    return context_.dialogs;
}

void MainBookFormShell::ApplyCharSetToForm(QWidget& form) {
    // The qualified name is needed: inside the class the plain one finds this member, which takes
    // a single argument. PrintTextLines below does the same.
    lks::shell::ApplyCharSetToForm(form, context_.globals);
}

void MainBookFormShell::ShowHelpTopic(int context) {
    platform::RequestHelp(context);
}

void MainBookFormShell::ShowFormHelp(const QWidget& form) {
    ShowHelpTopic(FormHelpContext(&form));
}

void MainBookFormShell::PaintFormGradient(QPainter& painter, const QSize& client) {
    PaintBlueFormGradient(painter, client);
}

QWidget* MainBookFormShell::CreateGradientPanel(QWidget& parent) {
    auto* panel = new TGradPanel(&parent);
    panel->SetBeginColor(context_.globals.GradientBeginColor);
    panel->SetEndColor(context_.globals.GradientEndColor);
    return panel;
}

std::optional<QString> MainBookFormShell::InputBox(const QString& /*caption*/,
                                                   const QString& prompt, const QString& text) {
    TInputDlg& dialog = context_.inputDlg;
    // The dialog is shared with the main window, so the allowed characters, prompt and text are
    // set before each run; otherwise an earlier caller's would remain. InputString carries the
    // preset in and the answer out.
    dialog.SetValidInput(TValidInput::inAll);
    dialog.LabelCaption = prompt;
    dialog.InputString = text;
    if (!context_.shellDialogs.ExecuteInput(dialog)) return std::nullopt;
    return dialog.InputString;
}

void MainBookFormShell::PrintTextLines(const QStringList& lines) {
    lks::shell::PrintTextLines(context_.dialogs, context_.printer, lines);
}

std::optional<QString> MainBookFormShell::ChooseSaveFile(const QString& title,
                                                         const QString& folder,
                                                         const QString& fileName) {
    platform::FileRequest request;
    request.save = true;
    // toStdString and fromStdString both use UTF-8, so names outside ASCII survive the way out and
    // back.
    request.title = title.toStdString();
    request.folder = folder.toStdString();
    request.file_name = fileName.toStdString();
    const std::optional<std::string> chosen = context_.dialogs.ChooseFile(request);
    if (!chosen) return std::nullopt;
    return QString::fromStdString(*chosen);
}

void MainBookFormShell::RestorePlacement(QWidget& form) {
    RestoreFormPlacement(context_.globals.PlacementFile, form);
}

void MainBookFormShell::SavePlacement(const QWidget& form) {
    SaveFormPlacement(context_.globals.PlacementFile, form);
}

}  // namespace lks::shell
