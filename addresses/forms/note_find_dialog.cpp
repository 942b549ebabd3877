/*
 * Wires up a small search box whose owner does the searching. The owner reads the text and the
 * case option through the accessors. A click on Find Next raises a flag and then calls the owner's
 * callback, so the flag is already true while that callback runs. Cancel hides the dialog without
 * resetting text, option or flag.
 */
#include "addresses/forms/note_find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lks::addresses {

TNoteFindDialog::TNoteFindDialog(QWidget* parent)
    : QDialog(parent),
      textEdit_(new QLineEdit(this)),
      matchCaseBox_(new QCheckBox(QStringLiteral("Match &case"), this)),
      findButton_(new QPushButton(QStringLiteral("&Find Next"), this)),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("FindDialog1"));
    setWindowTitle(QStringLiteral("Find"));
    textEdit_->setObjectName(QStringLiteral("FindText"));
    matchCaseBox_->setObjectName(QStringLiteral("MatchCase"));
    findButton_->setObjectName(QStringLiteral("FindNextCMD"));
    findButton_->setDefault(true);
    cancelButton_->setObjectName(QStringLiteral("CancelCMD"));
    // Without this, Cancel would take over the Enter key whenever it had the focus; now Enter
    // stays with Find Next.
    cancelButton_->setAutoDefault(false);
    auto* caption = new QLabel(QStringLiteral("Fi&nd what:"), this);
    // The buddy makes the caption's Alt+N shortcut move the focus to the text box.
    caption->setBuddy(textEdit_);
    auto* layout = new QGridLayout(this);
    layout->addWidget(caption, 0, 0);
    layout->addWidget(textEdit_, 0, 1);
    layout->addWidget(findButton_, 0, 2);
    layout->addWidget(matchCaseBox_, 1, 0, 1, 2);
    layout->addWidget(cancelButton_, 1, 2);
    connect(findButton_, &QPushButton::clicked, this, [this] { FindNextClick(); });
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

QString TNoteFindDialog::FindText() const {
    return textEdit_->text();
}

void TNoteFindDialog::SetFindText(const QString& text) {
    textEdit_->setText(text);
}

bool TNoteFindDialog::MatchCase() const {
    return matchCaseBox_->isChecked();
}

void TNoteFindDialog::SetMatchCase(bool value) {
    matchCaseBox_->setChecked(value);
}

void TNoteFindDialog::FindNextClick() {
    findNext_ = true;
    // Calling an empty std::function throws, so a dialog with no callback just sets the flag.
    if (OnFind) OnFind();
}

}  // namespace lks::addresses
