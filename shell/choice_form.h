#pragma once

#include <QDialog>

#include "shell/scheme_colors.h"

class QLabel;
class QPushButton;

namespace lks::shell {

class TGradPanel;

// The choice form (behind ShowThreeButtonDialog): caption-less, up to three large buttons and a
// cancel button; not to be confused with TDiaForm, the question form. Its modal result is
// mrYes, mrNo or mrCancel for the three buttons, mrAbort for " &Cancel " and mrCancel when it
// is closed otherwise.
class TDlgForm : public QDialog {
  public:
    explicit TDlgForm(const SchemeColors& colors, QWidget* parent = nullptr);

    // Sets the message and the captions; a button whose caption is empty is hidden.
    void Prepare(const QString& message, const QString& caption1, const QString& caption2,
                 const QString& caption3);

    void reject() override;

    TGradPanel* GradPanel1;
    QLabel* Label1;
    QWidget* Panel1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* AbortCMD;
};

}  // namespace lks::shell
