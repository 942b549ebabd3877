#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <bitset>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lks::shell {

// The set of characters the input dialog's edit accepts.
enum class TValidInput { inAll, inUpper, inLower, inAlpha, inAlphaNumber, inInteger, inFloat };

// Accepted character codes 0..255; an empty set means no filter.
using CharacterSet = std::bitset<256>;

CharacterSet AcceptedCharacters(TValidInput valid);

// Whether a typed character passes the set. Control characters other than backspace are not
// typed text and always pass, so Enter, Escape and Tab keep working in a filtered edit.
bool CharacterAccepted(const CharacterSet& set, QChar c);

// The one-line input dialog component: callers fill its properties, then run it through the
// shell's dialog service. The form writes the edited text back into InputString.
class TInputDlg {
  public:
    QString LabelCaption;
    QString InputString;
    TValidInput ValidInput = TValidInput::inAll;
    int MaxChars = 0;  // 0 = no limit
    int CharSet = 0;   // font character set; Unicode fonts need none
    QColor BeginColor{Qt::black};
    QColor EndColor{Qt::blue};

    void SetValidInput(TValidInput valid) { ValidInput = valid; }
};

// The form of TInputDlg: a caption-less gradient dialog with a label, an edit and OK/Cancel.
class TInputDlgForm : public QDialog {
  public:
    explicit TInputDlgForm(QWidget* parent = nullptr);

    void SetAcceptedCharacters(const CharacterSet& set) { accepted_ = set; }
    void SetColors(const QColor& begin, const QColor& end);

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    CharacterSet accepted_;
    QColor begin_{Qt::black};
    QColor end_{Qt::blue};
};

// Shows the input form modally for dlg: true when OK was pressed with a non-empty entry. The
// edited text goes back into dlg.InputString whichever button closed the form.
bool RunInputDlgForm(TInputDlg& dlg, QWidget* parent = nullptr);

}  // namespace lks::shell
