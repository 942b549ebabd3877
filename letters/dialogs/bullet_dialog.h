#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <functional>

#include "richtext/document/number_styles.h"

namespace lks::richtext {
class TRtCustomRtfEdit;
}

namespace lks::letters {

// The "Bullets" form: seven style buttons (none, bullet, digit, capital letter, letter,
// capital roman, roman) with a frame around the chosen one.
class TRtBulletDialog : public QDialog {
  public:
    TRtBulletDialog(richtext::TRtCustomRtfEdit& editor, QWidget* parent = nullptr);

    // Sets the button of the current paragraph's style down.
    void Activate();
    // Numbers the selected paragraphs in the chosen style and closes with OK.
    void btnOkClick();
    // Moves the frame around the down button.
    void MoveFrame();

    QFrame* shpBorder;
    QToolButton* btnNone;
    QToolButton* btnBullet;
    QToolButton* btnDigit;
    QToolButton* btnLgLetter;
    QToolButton* btnLetter;
    QToolButton* btnLgRoman;
    QToolButton* btnRoman;
    QPushButton* btnOk;
    QPushButton* btnCancel;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    richtext::TRtCustomRtfEdit& editor_;
    QButtonGroup* group_;
};

// The bullet dialog component.
class TRtBulletDlg {
  public:
    richtext::TRtCustomRtfEdit* EditBox = nullptr;
    std::function<int(QDialog&)> ModalRunner;
    QWidget* FormParent = nullptr;
    // Nothing without an editor.
    void Execute();
};

}  // namespace lks::letters
