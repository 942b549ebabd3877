/*
 * Builds one form that serves for both Find and Replace, and turns button clicks into
 * TRtFindRequest values for the owner's handlers. The constructor creates the controls and ends in
 * SetReplaceMode, which shows or hides those that belong to replacing. The dialog does no
 * searching itself: a click needs a handler and a search text, collects the controls through
 * Request and passes the result on.
 */
#include "richtext/editor/qt/find_replace_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "richtext/editor/qt/rich_text.h"

namespace lks::richtext {

TRtFindReplaceDialog::TRtFindReplaceDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FindReplaceDialog");
    setModal(false);
    auto* grid = new QGridLayout(this);
    // Each caption's mnemonic moves the focus to its box.
    auto* findLabel = new QLabel("Fi&nd what:", this);
    findEdit_ = new QLineEdit(this);
    findEdit_->setObjectName("FindText");
    findLabel->setBuddy(findEdit_);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(findEdit_, 0, 1);
    auto* replaceLabel = new QLabel("Re&place with:", this);
    replaceLabel_ = replaceLabel;
    replaceEdit_ = new QLineEdit(this);
    replaceEdit_->setObjectName("ReplaceText");
    replaceLabel->setBuddy(replaceEdit_);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(replaceEdit_, 1, 1);
    wholeWord_ = new QCheckBox("Match &whole word only", this);
    matchCase_ = new QCheckBox("Match &case", this);
    grid->addWidget(wholeWord_, 2, 0, 1, 2);
    grid->addWidget(matchCase_, 3, 0, 1, 2);
    direction_ = new QGroupBox("Direction", this);
    auto* direction = direction_;
    auto* directionRow = new QHBoxLayout(direction);
    up_ = new QRadioButton("&Up", direction);
    down_ = new QRadioButton("&Down", direction);
    // Radio buttons with the same parent exclude each other, so one of the two is checked from
    // here on.
    down_->setChecked(true);
    directionRow->addWidget(up_);
    directionRow->addWidget(down_);
    grid->addWidget(direction, 4, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    auto* findNext = new QPushButton("&Find Next", this);
    findNext->setObjectName("FindNext");
    // Enter in a text box triggers this button.
    findNext->setDefault(true);
    replace_ = new QPushButton("&Replace", this);
    replace_->setObjectName("Replace");
    replaceAll_ = new QPushButton("Replace &All", this);
    replaceAll_->setObjectName("ReplaceAll");
    auto* cancel = new QPushButton("Cancel", this);
    buttons->addWidget(findNext);
    buttons->addWidget(replace_);
    buttons->addWidget(replaceAll_);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 5, 1);
    connect(findNext, &QPushButton::clicked, this, [this] { FindNextClick(); });
    connect(replace_, &QPushButton::clicked, this, [this] { ReplaceClick(); });
    connect(replaceAll_, &QPushButton::clicked, this, [this] { ReplaceAllClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    // Has to come last, since it uses the labels, boxes and buttons created above.
    SetReplaceMode(false);
}

void TRtFindReplaceDialog::SetReplaceMode(bool replace) {
    replaceMode_ = replace;
    setWindowTitle(replace ? "Replace" : "Find");
    replaceLabel_->setVisible(replace);
    replaceEdit_->setVisible(replace);
    replace_->setVisible(replace);
    replaceAll_->setVisible(replace);
    // Replace has no direction of its own: it always searches down.
    direction_->setVisible(!replace);
    // Request reads the direction even while its group is hidden, so it is set back to down. A
    // switch to either mode therefore loses an earlier choice of up.
    SetDown(true);
}

// Checks the button wanted and leaves it to the exclusion between the two to clear the other.
void TRtFindReplaceDialog::SetDown(bool down) {
    (down ? down_ : up_)->setChecked(true);
}

void TRtFindReplaceDialog::SetWholeWord(bool on) {
    wholeWord_->setChecked(on);
}

void TRtFindReplaceDialog::SetMatchCase(bool on) {
    matchCase_->setChecked(on);
}

TRtFindRequest TRtFindReplaceDialog::Request() const {
    // ReplaceText is filled in find mode too, from the hidden box. ReplaceAll is not set here and
    // keeps the default of the struct; only ReplaceAllClick changes it.
    TRtFindRequest request;
    request.FindText = findEdit_->text().toStdU16String();
    request.ReplaceText = replaceEdit_->text().toStdU16String();
    request.Down = down_->isChecked();
    request.WholeWord = wholeWord_->isChecked();
    request.MatchCase = matchCase_->isChecked();
    return request;
}

void TRtFindReplaceDialog::FindNextClick() {
    // Without a handler or with an empty search text the click does nothing, and the dialog stays
    // open.
    if (onFind_ && !findEdit_->text().isEmpty()) onFind_(Request());
}

void TRtFindReplaceDialog::ReplaceClick() {
    if (onReplace_ && !findEdit_->text().isEmpty()) onReplace_(Request());
}

void TRtFindReplaceDialog::ReplaceAllClick() {
    if (!onReplace_ || findEdit_->text().isEmpty()) return;
    TRtFindRequest request = Request();
    // Goes to the same handler as a single replace, which tells the two apart by this flag.
    request.ReplaceAll = true;
    onReplace_(request);
}

}  // namespace lks::richtext
