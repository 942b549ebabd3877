// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/field_names.h"
#include "addresses/forms/edit_tags_form.h"

#include "shell/field_value_form.h"

#include "shell/control_routines.h"
#include "shell/core/globals.h"
#include "shell/grad_panel.h"
#include "shell/gradient.h"
#include "shell/input_dlg.h"
#include "shell/shell_dialogs.h"
#include "shell/walk_progress.h"

namespace lks::shell {

// All four references are kept, not copied, so the objects behind them must outlive this shell.
// The globals are read again on each call, so a changed setting shows in the next answer.
FieldValueFormShell::FieldValueFormShell(platform::Dialogs& dialogs, ShellDialogs& shellDialogs,
                                         const Globals& globals, PanelWalkProgress& progress)
    : dialogs_(dialogs), shellDialogs_(shellDialogs), globals_(globals), progress_(progress) {}

void FieldValueFormShell::ApplyCharSetToForm(QWidget& form) {
    // The qualifier is needed: inside this class the plain name finds the member, which hides the
    // namespace function that takes the globals too.
    shell::ApplyCharSetToForm(form, globals_);
}

void FieldValueFormShell::PaintFormGradient(QPainter& painter, const QSize& client) {
    PaintBlueFormGradient(painter, client);
}

QWidget* FieldValueFormShell::CreateGradientPanel(QWidget& parent) {
    auto* panel = new TGradPanel(&parent);
    // Both colours are read when the panel is made; a later change of the globals is not carried
    // to it from here.
    panel->SetBeginColor(globals_.GradientBeginColor);
    panel->SetEndColor(globals_.GradientEndColor);
    return panel;
}

std::optional<QString> FieldValueFormShell::AskName(const QString& caption, const QString& preset) {
    TInputDlg input;
    input.LabelCaption = caption;
    input.InputString = preset;
    input.CharSet = globals_.InternationalCharSet;
    // InputString carries the preset in and the answer out. A refused dialog gives nullopt, which
    // callers can tell from an accepted empty name.
    if (!shellDialogs_.ExecuteInput(input)) return std::nullopt;
    return input.InputString;
}

std::string FieldValueFormShell::FiltersDir() {
    return globals_.FiltersDir;
}

QStringList FieldValueFormShell::CurrentAddress() {
    QStringList lines;
    for (const std::string& line : globals_.CurrentAddress) lines << QString::fromStdString(line);
    return lines;
}

bool FieldValueFormShell::DatabaseMode() {
    return globals_.DatabaseMode;
}

int FieldValueFormShell::ColorScheme() {
    return globals_.ColorScheme;
}

addresses::TMemLoadProgress& FieldValueFormShell::WalkProgress() {
    return progress_;
}

void RunFieldValueForm(addresses::TDBIDM& module, FieldValueFormShell& shell, bool taggedOnly,
                       QWidget* parent) {
    const addresses::TFldObj* fieldNames = module.FieldNames();
    // Without field names there is nothing to build the form from: the call returns silently,
    // before the pointer is dereferenced below.
    if (fieldNames == nullptr) return;
    // The form lives on the stack and exec() blocks until it closes, so it uses the module and the
    // shell only during this call.
    addresses::TEditTagsForm form(module.tblAddress(), *fieldNames, shell, taggedOnly, parent);
    form.exec();
}

}  // namespace lks::shell
