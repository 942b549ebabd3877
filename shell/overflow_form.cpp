/*
 * Builds the text-overflow warning and the modal window that asks whether to print anyway. The
 * constructor sizes the text area from the lines, the first showing fills it, and both buttons
 * close the window with one of the shell's modal results. The check box is apart from that answer:
 * its callback runs at the click, so cancelling the print does not take it back.
 */
#include "shell/overflow_form.h"

#include <QCheckBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "shell/core/modal_result.h"
#include "shell/gradient.h"
#include "shell/shell_fonts.h"

namespace lks::shell {

// The item is both wording and switch: exactly "return address" names the Move Return Address
// command, and other text names Move Address. The result has 10 lines, or 11 with a detail.
QStringList OverflowWarningLines(const QString& place, const QString& item, const QString& detail) {
    // The commands of the Envelopes tab's menus that help.
    const QString move =
        item == "return address" ? "Move > Move Return Address" : "Move > Move Address";
    QStringList lines;
    lines << "There may not be enough room on the " + place + " to print" + " the selected " +
                 item + " using the selected font.";
    if (!detail.isEmpty()) lines << "( " + detail + " )";
    lines << ""
          << "To alleviate the situation, you can:"
          << "1.   Use a smaller font for this " + place + " (menu Configure > Fonts)."
          << "2.   Move the " + item + " to the left for this " + place + " (menu " + move + ")."
          << "3.   Abbreviate the " + item + " text as necessary."
          << ""
          << "If you continue, the " + item + " prints in a smaller font so that it stays on the " +
                 place + "."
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
    // Set on the form first, so that Memo1 takes this font by inheritance before its line height
    // is measured below.
    setFont(MakeFont("Arial", 10, true));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    cbWarningOverflow = new QCheckBox(" Don't show this warning in the future ", this);
    cbWarningOverflow->setObjectName("cbWarningOverflow");
    QPalette boxPalette = cbWarningOverflow->palette();
    boxPalette.setColor(QPalette::WindowText, Qt::white);
    cbWarningOverflow->setPalette(boxPalette);
    // The clicked signal, unlike toggled, is not sent for setChecked, so setting the box in code
    // reports nothing.
    connect(cbWarningOverflow, &QCheckBox::clicked, this, [this](bool ticked) {
        if (onWarnChanged_) onWarnChanged_(!ticked);
    });

    BitBtn1 = new QPushButton(" &Continue Printing ", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setMinimumSize(211, 33);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrOk); });

    CloseCMD = new QPushButton(" C&ancel Printing ", this);
    CloseCMD->setObjectName("CloseCMD");
    CloseCMD->setMinimumSize(211, 33);
    connect(CloseCMD, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // The whole text shows: the text area is as high as its lines.
    const QFontMetrics metrics(Memo1->font());
    // Three spare lines leave room for wrapping, which the count does not see: 11 lines give a
    // height of 14 line spacings plus 12 pixels.
    const int lineCount = static_cast<int>(OverflowWarningLines(place_, item_, detail_).size()) + 3;
    Memo1->setMinimumSize(560, metrics.lineSpacing() * lineCount + 12);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addWidget(cbWarningOverflow, 0, Qt::AlignHCenter);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    layout->addWidget(CloseCMD, 0, Qt::AlignHCenter);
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
    // Appending can leave the view at the end; this brings the first line back into sight.
    Memo1->moveCursor(QTextCursor::Start);
}

}  // namespace lks::shell
