/*
 * Asks for a page number and keeps the answer within the pages of the document. The text of the
 * edit is the single place the number is kept: the spin buttons read it, step it and write it
 * back, and the text change in turn renews the caption of the go button. Typed text may lie
 * outside the range while the dialog is open; ChosenPage clamps it when the caller asks after the
 * dialog is accepted.
 */
#include "letters/goto_form.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/qt/form_gradient.h"

namespace lks::letters {

TGotoForm::TGotoForm(int pageCount, QWidget* parent)
    : QDialog(parent), highest_(std::max(pageCount, 1)) {
    // The highest page is at least 1 from here on, which the limits in SpinUp and ClampedPage rest
    // on.
    setObjectName("GotoForm");
    setWindowTitle("Goto Page Number");
    auto* layout = new QGridLayout(this);
    edit_ = new QLineEdit("1", this);
    edit_->setObjectName("Edit1");
    // Digits only (backspace stays a key of the edit).
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit_));
    auto* spin = new QWidget(this);
    spin->setObjectName("RxSpinButton1");
    auto* spinLayout = new QVBoxLayout(spin);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    auto* up = new QToolButton(spin);
    up->setObjectName("SpinUp");
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(spin);
    down->setObjectName("SpinDown");
    down->setArrowType(Qt::DownArrow);
    spinLayout->addWidget(up);
    spinLayout->addWidget(down);
    gotoButton_ = new QPushButton(this);
    gotoButton_->setObjectName("GotoCMD");
    gotoButton_->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("CancelCMD");
    layout->addWidget(edit_, 0, 0);
    layout->addWidget(spin, 0, 1);
    layout->addWidget(gotoButton_, 1, 0, 1, 2);
    layout->addWidget(cancel, 2, 0, 1, 2);
    connect(up, &QToolButton::clicked, this, [this] { SpinUp(); });
    connect(down, &QToolButton::clicked, this, [this] { SpinDown(); });
    connect(edit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { gotoButton_->setText("&Go to Page Number  " + text); });
    connect(gotoButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The edit got its "1" before textChanged was connected, so the first caption has to be set by
    // hand.
    gotoButton_->setText("&Go to Page Number  " + edit_->text());
}

// Gives 0 for an empty edit or for digits too large for an int, since toInt reports failure for
// both.
int TGotoForm::Number() const {
    bool ok = false;
    const int n = edit_->text().toInt(&ok);
    return ok ? n : 0;
}

void TGotoForm::SpinUp() {
    // An empty edit counts as 0 and so steps up to 1. With 5 pages, 5 stays 5, and a typed 9 comes
    // back to 5.
    edit_->setText(QString::number(std::min(highest_, Number() + 1)));
}

void TGotoForm::SpinDown() {
    // The lower limit is 1, so stepping down from an empty edit, which would give -1, shows 1.
    edit_->setText(QString::number(std::max(1, Number() - 1)));
}

int TGotoForm::ClampedPage(const QString& text, int highest) {
    bool ok = false;
    const int n = text.toInt(&ok);
    // std::clamp needs its lower bound not above its upper one, hence the inner max. With a
    // highest page of 5, "12" gives 5 and an empty text gives 1.
    return std::clamp(ok ? n : 0, 1, std::max(highest, 1));
}

int TGotoForm::ChosenPage() const {
    return ClampedPage(edit_->text(), highest_);
}

void TGotoForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
}

}  // namespace lks::letters
