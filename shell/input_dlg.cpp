/*
 * Asks the user for one line of text in a small frameless form whose keystrokes can be limited to
 * a set of characters. RunInputDlgForm copies the properties of a TInputDlg into the form, runs it
 * modally and copies the text back; the form's event filter checks typed keys against the set that
 * AcceptedCharacters built. AskName is a ready-made use of it for names, run through ExecuteInput.
 */
#include "shell/input_dlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "shell/core/modal_result.h"
#include "shell/gradient.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_fonts.h"

namespace lks::shell {

namespace {

void AddRange(CharacterSet& set, unsigned char from, unsigned char to) {
    // The counter is wider than the bounds, so a range up to 255 still ends; an unsigned char
    // would wrap to 0.
    for (unsigned c = from; c <= to; ++c) set.set(c);
}

}  // namespace

CharacterSet AcceptedCharacters(TValidInput valid) {
    CharacterSet set;
    if (valid == TValidInput::inAll) return set;
    // Backspace is in each non-empty set, because CharacterAccepted tests it like typed text and
    // would otherwise refuse it.
    set.set(8);
    switch (valid) {
        case TValidInput::inAll:
            break;
        case TValidInput::inUpper:
            AddRange(set, 'A', 'Z');
            break;
        case TValidInput::inLower:
            set.set(' ');
            AddRange(set, 'a', 'z');
            break;
        case TValidInput::inAlpha:
            set.set(' ');
            AddRange(set, 'A', 'z');
            break;
        case TValidInput::inAlphaNumber:
            set.set(' ');
            set.set('-');
            AddRange(set, '0', '9');
            AddRange(set, 'A', 'z');
            break;
        case TValidInput::inInteger:
            set.set('-');
            AddRange(set, '0', '9');
            break;
        case TValidInput::inFloat:
            set.set('-');
            set.set('.');
            AddRange(set, '0', '9');
            break;
    }
    return set;
}

bool CharacterAccepted(const CharacterSet& set, QChar c) {
    if (set.none()) return true;
    const char16_t code = c.unicode();
    if (code < 0x20 && code != 8) return true;
    if (code == 0x7f) return true;
    // Codes from 256 up have no place in the set and are refused; the range check must come first,
    // since test() throws outside the set.
    return code < 256 && set.test(code);
}

TInputDlgForm::TInputDlgForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("InputDlgForm");
    setFont(MakeFont("Arial", 8, true));
    setFixedSize(328, 103);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setGeometry(8, 8, 312, 20);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(palette);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(25, 32, 277, 22);
    Edit1->installEventFilter(this);

    BitBtn1 = new QPushButton("&Ok ", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(62, 76, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrOk); });

    BitBtn2 = new QPushButton("&Cancel ", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(190, 76, 75, 25);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TInputDlgForm::SetColors(const QColor& begin, const QColor& end) {
    begin_ = begin;
    end_ = end;
    update();
}

void TInputDlgForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintVerticalGradient(painter, rect(), begin_, end_);
}

bool TInputDlgForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // One refused character drops the whole key press. Keys without text, such as the arrows,
        // skip the loop and reach the edit.
        for (QChar c : text)
            if (!CharacterAccepted(accepted_, c)) return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool ShellDialogs::AskName(const QString& caption, QString& name) {
    TInputDlg input;
    input.LabelCaption = caption;
    input.InputString = name;
    input.SetValidInput(TValidInput::inAlphaNumber);
    const bool entered = ExecuteInput(input);
    // The caller's name is assigned even when false is returned, so only the return value tells
    // whether to use it.
    name = input.InputString;
    return entered;
}

bool RunInputDlgForm(TInputDlg& dlg, QWidget* parent) {
    TInputDlgForm form(parent);
    form.SetAcceptedCharacters(AcceptedCharacters(dlg.ValidInput));
    form.SetColors(dlg.BeginColor, dlg.EndColor);
    form.Label1->setText(dlg.LabelCaption);
    form.Edit1->setText(dlg.InputString);
    // Set after the text, so an initial text longer than the limit is cut to it: with MaxChars 5,
    // "Larkspur" becomes "Larks". 32767 is QLineEdit's own default.
    form.Edit1->setMaxLength(dlg.MaxChars > 0 ? dlg.MaxChars : 32767);
    const int modal = form.exec();
    dlg.InputString = form.Edit1->text();
    return modal == mrOk && !dlg.InputString.isEmpty();
}

}  // namespace lks::shell
