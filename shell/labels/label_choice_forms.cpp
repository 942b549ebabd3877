/*
 * Asks for two label settings with radio buttons: the default label size, and how mini label
 * sheets enter the printer. In both dialogs a button group gives each radio button a number, the
 * constructor checks the one for the present setting, and Choice turns the checked number back
 * into a setting. Neither dialog stores the answer elsewhere; the caller reads Choice after the
 * dialog closes.
 */
#include "shell/labels/label_choice_forms.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "labels/label_kinds.h"

namespace lks::shell {

namespace {

// Indexed by label kind, so the order must follow the kinds in the table.
constexpr const char* kSheetNumbers[labels::kStoredLabelKinds] = {
    " (5267)", " (5160)", " (5161)", " (5162)", " (5197)", " (5163)", " (5164P)", " (5164L)"};

}  // namespace

TDefLabForm::TDefLabForm(const labels::LabelKindTable& kinds, bool metric, int current,
                         QWidget* parent)
    : QDialog(parent), group_(new QButtonGroup(this)) {
    setObjectName("DefLabForm");
    setWindowTitle("Select Default Label Size");
    auto* column = new QVBoxLayout(this);
    auto* box = new QGroupBox(this);
    box->setObjectName("rgDefLabel");
    auto* items = new QVBoxLayout(box);
    for (int kind = 0; kind < labels::kStoredLabelKinds; ++kind) {
        const labels::LabelKindRecord& record = kinds.Kind(kind);
        // The sheet number belongs to the inch text alone, since + binds tighter than the
        // conditional. A record 1 high and 2.5 wide reads 1.00 " x 2.50 " plus its number, or
        // 25.40 mm x 63.50 mm.
        const QString text =
            metric ? QString::asprintf("%2.2f mm x %2.2f mm", record.height * 25.4000508,
                                       record.width * 25.4000508)
                   : QString::asprintf("%2.2f \" x %2.2f \"", static_cast<double>(record.height),
                                       static_cast<double>(record.width)) +
                         kSheetNumbers[kind];
        auto* item = new QRadioButton(text, box);
        group_->addButton(item, kind);
        items->addWidget(item);
    }
    auto* ask = new QRadioButton("Ask each time", box);
    group_->addButton(ask, labels::kStoredLabelKinds);
    items->addWidget(ask);
    // A value outside the stored kinds, such as -1, selects "Ask each time", whose id is one past
    // the last kind; Choice gives that back as -1.
    const int checked =
        current >= 0 && current < labels::kStoredLabelKinds ? current : labels::kStoredLabelKinds;
    group_->button(checked)->setChecked(true);
    column->addWidget(box);
    auto* close = new QPushButton(" &Close ", this);
    close->setObjectName("BitBtn1");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(close);
}

int TDefLabForm::Choice() const {
    const int item = group_->checkedId();
    return item < 0 || item >= labels::kStoredLabelKinds ? -1 : item;
}

TMiniLabelSetupForm::TMiniLabelSetupForm(int feed, QWidget* parent)
    : QDialog(parent), group_(new QButtonGroup(this)) {
    setObjectName("MiniLabelSetupForm");
    setWindowTitle("Mini Label Setup Form");
    setMinimumWidth(300);
    auto* column = new QVBoxLayout(this);
    auto* question = new QLabel(
        "How do mini label sheets go into your printer: against its left edge, in the centre "
        "of the paper path, or against its right edge?",
        this);
    question->setObjectName("lblQuestion");
    question->setWordWrap(true);
    column->addWidget(question);
    auto* box = new QGroupBox(this);
    box->setObjectName("rgMiniLabelFeed");
    auto* items = new QVBoxLayout(box);
    const char* captions[] = {"Left", "Center", "Right"};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(captions[i], box);
        group_->addButton(item, i);
        items->addWidget(item);
        // A feed outside 0 to 2 leaves no button checked.
        if (i == feed) item->setChecked(true);
    }
    column->addWidget(box);
    auto* buttons = new QHBoxLayout;
    auto* accept = new QPushButton("&Accept", this);
    accept->setObjectName("AcceptCMD");
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("CancelCMD");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
}

int TMiniLabelSetupForm::Choice() const {
    // With nothing checked the group reports -1, which becomes 3, a value beside the three feeds.
    // The checked button still counts after Cancel, so the caller must look at the dialog's
    // result.
    const int item = group_->checkedId();
    return item < 0 || item > 3 ? 3 : item;
}

}  // namespace lks::shell
