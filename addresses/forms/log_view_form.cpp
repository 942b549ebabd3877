/*
 * Shows text in a plain memo that can be saved to a file or printed, and doubles as a small editor
 * with a length limit. The constructor sets up the log viewer; UseAsNoteEditor then turns the same
 * widgets into the editor, and ShowFileButtons can bring the file commands back. The text lives
 * only in the memo, so callers fill it and read it back through Memo(). The limit works through
 * the memo's change signal and is off while maxLength_ is 0.
 */
#include "addresses/forms/log_view_form.h"

#include "addresses/forms/book_form_shell.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace lks::addresses {

TLogViewForm::TLogViewForm(TBookFormShell& shell, const QString& programFolder, QWidget* parent)
    : QDialog(parent),
      DefaultFolder(programFolder),
      shell_(shell),
      memo_(new QPlainTextEdit(this)),
      saveButton_(new QPushButton(QStringLiteral("Save Log"), this)),
      printButton_(new QPushButton(QStringLiteral("Print Log"), this)),
      closeButton_(new QPushButton(QStringLiteral("&Close "), this)) {
    setObjectName(QStringLiteral("LogViewForm"));
    setWindowTitle(QStringLiteral("Backup and Restore Log Viewer"));
    saveButton_->setObjectName(QStringLiteral("SaveCMD"));
    printButton_->setObjectName(QStringLiteral("PrintCMD"));
    closeButton_->setObjectName(QStringLiteral("CloseCMD"));
    closeButton_->setToolTip(QStringLiteral("Exit this screen"));
    memo_->setObjectName(QStringLiteral("Memo1"));

    auto* toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("Panel1"));
    auto* buttons = new QHBoxLayout(toolBar);
    buttons->addWidget(saveButton_);
    buttons->addWidget(printButton_);
    buttons->addStretch();
    buttons->addWidget(closeButton_);
    // The close button's right edge lies 25 pixels inside the form's.
    buttons->setContentsMargins(buttons->contentsMargins().left(), 0, 25, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(memo_, 1);

    connect(saveButton_, &QPushButton::clicked, this, [this] { SaveCMDClick(); });
    connect(printButton_, &QPushButton::clicked, this, [this] { PrintCMDClick(); });
    connect(closeButton_, &QPushButton::clicked, this, [this] { CloseCMDClick(); });
    connect(memo_, &QPlainTextEdit::textChanged, this, [this] { KeepToMaxLength(); });
}

void TLogViewForm::UseAsNoteEditor(const QString& caption, const QString& note, int maxLength) {
    // Set before the text goes in, because setPlainText fires textChanged and a stored note that
    // is too long is then cut at once.
    maxLength_ = maxLength;
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo_->setPlainText(note);
    setWindowTitle(caption);
    saveButton_->hide();
    printButton_->hide();
    resize(350, 160);
}

void TLogViewForm::ShowFileButtons(const QString& saveCaption, const QString& printCaption) {
    saveButton_->setText(saveCaption);
    printButton_->setText(printCaption);
    saveButton_->show();
    printButton_->show();
}

// Cuts the end of the text instead of refusing input: with a limit of 255, a character typed at
// position 10 of a full note stays and the last one falls off.
void TLogViewForm::KeepToMaxLength() {
    if (maxLength_ <= 0 || memo_->toPlainText().size() <= maxLength_) return;
    QTextCursor cursor = memo_->textCursor();
    const int position = cursor.position();
    // Emits textChanged and so enters this method again; the text now fits, and the inner call
    // returns at its first test.
    memo_->setPlainText(memo_->toPlainText().left(maxLength_));
    cursor = memo_->textCursor();
    // setPlainText moved the caret to the start, so it is put back, but no further than the new
    // end: a paste ending at 260 leaves it at 255.
    cursor.setPosition(std::min(position, maxLength_));
    memo_->setTextCursor(cursor);
}

void TLogViewForm::SaveCMDClick() {
    const std::optional<QString> file =
        shell_.ChooseSaveFile(SaveDialogTitle, DefaultFolder, DefaultFileName);
    if (!file) return;
    std::string text;
    // Ends each line with a newline, the last included: "a\nb" is written as "a\nb\n", and an
    // empty memo as a single newline.
    for (const QString& line : memo_->toPlainText().split(QLatin1Char('\n')))
        text += (line + QLatin1Char('\n')).toStdString();
    try {
        platform::WriteFileAtomicallyOwnerOnly(file->toStdString(), text);
    } catch (const platform::FileWriteError& e) {
        shell_.Dialogs().ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, e.what()});
    }
}

void TLogViewForm::PrintCMDClick() {
    shell_.PrintTextLines(memo_->toPlainText().split(QLatin1Char('\n')));
}

void TLogViewForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

// Runs at each showing, after the base class has handled the event.
void TLogViewForm::FormActivate() {
    shell_.ApplyCharSetToForm(*this);
}

}  // namespace lks::addresses
