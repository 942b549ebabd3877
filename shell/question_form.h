#pragma once

#include <QDialog>

#include "shell/scheme_colors.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace lks::shell {

class TGradPanel;

// The question form (behind AskWithButtons): a message, up to three buttons and the optional
// "Always confirm" box. Its result byte is 1, 2 or 3 for the button pressed and 0 when the form
// closes without a button. Not to be confused with TDlgForm, the caption-less choice form.
class TDiaForm : public QDialog {
  public:
    explicit TDiaForm(const SchemeColors& colors, QWidget* parent = nullptr);

    // Sets the message and the captions; a button shows only when its caption is not empty.
    void Prepare(const QString& message, const QString& caption1, const QString& caption2,
                 const QString& caption3);
    int ResultByte() const { return result_; }

    TGradPanel* GradPanel1;
    QLabel* Label1;
    QWidget* Panel1;
    QCheckBox* cbAlwaysShow;
    QPushButton* Btn1;
    QPushButton* Btn2;
    QPushButton* btn3;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ApplySchemeColors(const SchemeColors& colors);
    void ButtonClick(int result, int modalResult);

    int result_ = 0;
};

}  // namespace lks::shell
