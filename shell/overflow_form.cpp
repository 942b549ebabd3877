#include "shell/overflow_form.h"

#include <QCheckBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "shell/core/modal_result.h"
#include "shell/gradient.h"
#include "shell/shell_fonts.h"

namespace lks::shell {

QStringList OverflowWarningLines(const QString& place, const QString& item, const QString& detail) {
    QStringList lines;
    lines << "There may not be enough room on the " + place + " to print" + " the selected " +
                 item + " using the selected font.";
    if (!detail.isEmpty()) lines << "( " + detail + " )";
    lines << ""
          << "To alleviate the situation, you can:"
          << "1.   Use a smaller font for this " + place + ", using the Font Menu"
          << "2.   Move the " + item + " to the left for this " + place +
                 ", using the Configure Menu"
          << "3.   Abbreviate the " + item + " text as necessary."
          << ""
          << "Continue to print?";
    return lines;
}

TOverFlowForm::TOverFlowForm(QString place, QString item, QString detail, WarnChanged onWarnChanged,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      place_(std::move(place)),
      item_(std::move(item)),
      detail_(std::move(detail)),
      onWarnChanged_(std::move(onWarnChanged)) {
    setObjectName("OverFlowForm");
    setWindowTitle("Text Overflow");
    setFixedSize(494, 286);
    setFont(MakeFont("Arial", 10, true));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    // Ends above the check box, which sits in the lower part of the text area.
    Memo1->setGeometry(0, 0, 494, 148);

    cbWarningOverflow = new QCheckBox(" Don't show this warning in the future ", this);
    cbWarningOverflow->setObjectName("cbWarningOverflow");
    cbWarningOverflow->move(134, 152);
    cbWarningOverflow->adjustSize();
    cbWarningOverflow->raise();
    QPalette boxPalette = cbWarningOverflow->palette();
    boxPalette.setColor(QPalette::WindowText, Qt::white);
    cbWarningOverflow->setPalette(boxPalette);
    connect(cbWarningOverflow, &QCheckBox::clicked, this, [this](bool ticked) {
        if (onWarnChanged_) onWarnChanged_(!ticked);
    });

    BitBtn1 = new QPushButton(" &Continue Printing ", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(141, 196, 211, 33);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrOk); });

    CloseCMD = new QPushButton(" C&ancel Printing ", this);
    CloseCMD->setObjectName("CloseCMD");
    CloseCMD->setGeometry(141, 236, 211, 33);
    connect(CloseCMD, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TOverFlowForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintBlueFormGradient(painter, size());
}

void TOverFlowForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The text is added once, on the first showing, not again at every activation.
    if (filled_) return;
    filled_ = true;
    for (const QString& line : OverflowWarningLines(place_, item_, detail_))
        Memo1->appendPlainText(line);
    Memo1->moveCursor(QTextCursor::Start);
}

}  // namespace lks::shell
