#pragma once

// The field-value form of the address table ("Edit a Field in All records") as the main
// window runs it: modal, over the open table, with the warning panel as its walk's progress.

#include "addresses/forms/filter_form_shell.h"

namespace lks::addresses {
class TDBIDM;
}

namespace lks::shell {

class PanelWalkProgress;
class ShellDialogs;
struct Globals;

// What the field-value form asks of the program. The filter dialogs' own needs (names,
// folders, categories, quick-filter positions) give neutral answers here: that form never
// asks for them.
class FieldValueFormShell final : public addresses::TFilterFormShell {
  public:
    FieldValueFormShell(platform::Dialogs& dialogs, ShellDialogs& shellDialogs,
                        const Globals& globals, PanelWalkProgress& progress);

    platform::Dialogs& Dialogs() override { return dialogs_; }
    void ApplyCharSetToForm(QWidget& form) override;
    void ShowHelpTopic(int /*context*/) override {}
    void PaintFormGradient(QPainter& painter, const QSize& client) override;
    void ShowFormHelp(const QWidget& /*form*/) override {}
    QWidget* CreateGradientPanel(QWidget& parent) override;
    std::optional<QString> AskName(const QString& caption, const QString& preset) override;
    std::string FiltersDir() override;
    platform::TFormatSettings DateFormat() override { return {}; }
    QStringList CategoryItems() override { return {}; }
    addresses::QuickFilterPositions ReadQuickSearchPositions() override { return {}; }
    void WriteQuickSearchPositions(const addresses::QuickFilterPositions&) override {}
    QStringList CurrentAddress() override;
    bool DatabaseMode() override;
    int ColorScheme() override;
    addresses::TMemLoadProgress& WalkProgress() override;

  private:
    platform::Dialogs& dialogs_;
    ShellDialogs& shellDialogs_;
    const Globals& globals_;
    PanelWalkProgress& progress_;
};

// Shows the field-value form modally over the open address table, for every record or the
// tagged ones only.
void RunFieldValueForm(addresses::TDBIDM& module, FieldValueFormShell& shell, bool taggedOnly,
                       QWidget* parent);

}  // namespace lks::shell
