/*
 * Shows the sortable fields by their display names and gives back the internal name of the chosen
 * one. The list rows are added in the order of choices_, so a row number is also an index into
 * choices_; sorting or filtering the list alone would make SelectedFieldName return the wrong
 * field. A click only renames the accept button, while that button or a double click ends the
 * dialog with 1.
 */
#include "addresses/forms/sort_form.h"

#include "addresses/forms/form_parts.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lks::addresses {

namespace {

constexpr int kColumns = 3;

}  // namespace

TSortForm::TSortForm(const TFldObj& fieldNames, const std::string& currentIndex, QWidget* parent)
    : QDialog(parent),
      choices_(SortableFields(fieldNames)),
      fields_(new QListWidget(this)),
      accept_(MakeButton(*this, QStringLiteral("&Accept"), "AcceptCMD")) {
    setObjectName(QStringLiteral("SortForm"));
    setWindowTitle(QStringLiteral(" Select a Field to Sort By"));
    fields_->setObjectName(QStringLiteral("lbFields"));
    fields_->setFlow(QListView::TopToBottom);
    fields_->setWrapping(true);
    fields_->setResizeMode(QListView::Adjust);
    auto* cancel = MakeButton(*this, QStringLiteral("&Cancel"), "CancelCMD");
    for (const FieldChoice& choice : choices_)
        fields_->addItem(QString::fromStdString(choice.DisplayName));
    // Leaves room for three columns of 140 pixels, 420 in all.
    fields_->setMinimumWidth(kColumns * 140);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(accept_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields_);
    layout->addLayout(buttons);

    // Row 0 is the fallback when the current index belongs to no listed field and the search gives
    // a negative number. Selecting a row in code emits no itemClicked, so the button reads
    // "Accept" until the user clicks.
    fields_->setCurrentRow(0);
    const int current = IndexOfChoice(choices_, currentIndex);
    if (current >= 0) fields_->setCurrentRow(current);

    connect(fields_, &QListWidget::itemClicked, this, [this] { lbFieldsClick(); });
    connect(fields_, &QListWidget::itemDoubleClicked, this, [this] { lbFieldsDblClick(); });
    connect(accept_, &QPushButton::clicked, this, [this] { AcceptCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelCMDClick(); });
}

void TSortForm::lbFieldsClick() {
    if (const QListWidgetItem* item = fields_->currentItem())
        accept_->setText(QStringLiteral("&Sort by ") + item->text());
}

void TSortForm::lbFieldsDblClick() {
    if (fields_->currentItem() != nullptr) done(1);
}

std::string TSortForm::SelectedFieldName() const {
    const int row = fields_->currentRow();
    // With no current row, as in an empty list, currentRow is -1 and the result is empty.
    if (row < 0 || row >= static_cast<int>(choices_.size())) return {};
    return choices_[static_cast<std::size_t>(row)].FieldName;
}

}  // namespace lks::addresses
