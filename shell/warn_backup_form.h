#pragma once

#include <QDialog>

#include "shell/core/address_services.h"
#include "shell/dialog_settings.h"
#include "shell/scheme_colors.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace lks::shell {

class TGradPanel;

// The question shown when the program closes while "Warn for Back Up Data" is on: back up
// first (mrYes), leave without a backup (mrNo) or stay (mrCancel, also when closed otherwise).
class TWarnBackupForm : public QDialog {
  public:
    explicit TWarnBackupForm(const SchemeColors& colors, QWidget* parent = nullptr);

    void reject() override;

    TGradPanel* GradPanel1;
    QLabel* Label1;
    QLabel* Label2;
    QCheckBox* cbWarnForBackUpData;
    QPushButton* BackUpCMD;
    QPushButton* BitBtn1;
    QPushButton* CancelCMD;
};

// The form behind the main window's close question.
class WarnBackupDialog final : public BackupWarning {
  public:
    explicit WarnBackupDialog(const DialogSettings& settings) : settings_(settings) {}
    int Show(bool& alwaysShow) override;

  private:
    const DialogSettings& settings_;
};

}  // namespace lks::shell
