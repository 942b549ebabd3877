/*
 * Lets the user pick one address field by its display name and returns the internal name. The
 * constructor fills the list and, row for row, a parallel vector of internal names. Moving through
 * the list updates the label above it, and accepting looks up the current row in that vector.
 */
#include "shell/labels/sort_print_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "addresses/field_names.h"
#include "platform/dialogs.h"

namespace lks::shell {

namespace {

// Compares internal names exactly, including case.
bool Offered(const std::string& field) {
    return field != "NOTE" && field != "ID" && field != "INIT" && field != "SUFFIX";
}

}  // namespace

TSortPrtForm::TSortPrtForm(const addresses::TFldObj& names, std::string_view preset,
                           platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName("SortPrtForm");
    setWindowTitle("Select a Sort Field");
    auto* layout = new QVBoxLayout(this);
    auto* chosen = new QHBoxLayout;
    chosen->addWidget(new QLabel("  Field to Sort Print Job:", this));
    choice_ = new QLabel(this);
    choice_->setObjectName("lblSortField");
    chosen->addWidget(choice_, 1);
    layout->addLayout(chosen);
    fields_ = new QListWidget(this);
    fields_->setObjectName("lbFields");
    layout->addWidget(fields_, 1);
    auto* buttons = new QHBoxLayout;
    auto* accept = new QPushButton("&Accept", this);
    accept->setObjectName("AcceptCMD");
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("CancelCMD");
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Left-out fields make row numbers differ from field indexes: if entry 0 is skipped, entry 1
    // lands in row 0. That is why fieldNames_ grows only together with the list.
    for (int i = 0; i < addresses::TFldObj::kEntryCount; ++i) {
        const addresses::FieldNameEntry& entry = names.Entry(i);
        if (!Offered(entry.FieldName)) continue;
        fields_->addItem(QString::fromStdString(entry.DisplayName));
        // The item was just added, so its row is the last one. A preset that is not offered
        // selects nothing.
        if (entry.FieldName == preset) fields_->setCurrentRow(fields_->count() - 1);
        fieldNames_.push_back(entry.FieldName);
    }
    // The preset was selected before the signal was connected, so the label is filled by hand
    // once.
    ShowChoice();
    connect(fields_, &QListWidget::currentRowChanged, this, [this] { ShowChoice(); });
    connect(fields_, &QListWidget::itemDoubleClicked, this, [this] { AcceptCMDClick(); });
    connect(accept, &QPushButton::clicked, this, [this] { AcceptCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSortPrtForm::ShowChoice() {
    const QListWidgetItem* item = fields_->currentItem();
    choice_->setText(item != nullptr ? item->text() : QString());
}

void TSortPrtForm::AcceptCMDClick() {
    const int row = fields_->currentRow();
    // A row can be current without being selected, so both are checked.
    if (row < 0 || fields_->selectedItems().isEmpty()) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "Select a Field First"});
        return;
    }
    result_ = fieldNames_.at(static_cast<std::size_t>(row));
    accept();
}

}  // namespace lks::shell
