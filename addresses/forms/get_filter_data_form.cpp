/*
 * Edits one criterion of a filter: its start value, end value and match mode. The constructor
 * builds both a text pair and a date pair of inputs and shows the pair that suits the field.
 * AcceptCMDClick reads that pair, has OrderCriterionValues turn it into a start and an end, and
 * only then writes to the criterion, so a refused input leaves the filter unchanged. The done()
 * codes tell the caller how the dialog closed: TGetFilterForm updates its row labels on 1 and
 * clears them on 3.
 */
#include "addresses/forms/get_filter_data_form.h"

#include "addresses/address_filter.h"
#include "addresses/field_names.h"
#include "addresses/forms/date_picker.h"
#include "addresses/forms/form_parts.h"
#include "addresses/short_string_slot.h"
#include "platform/dialogs.h"
#include "platform/qt/form_gradient.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lks::addresses {

// The index must be valid, because the initializers already read the criterion's field name.
// dates_ is built before the two pickers, which take it as an argument, so the order of the
// members in the class matters.
TGetFilterDataForm::TGetFilterDataForm(TFilterObj& filter, int index, const TFldObj& fieldNames,
                                       TFilterFormShell& shell, bool caseSensitive, QWidget* parent)
    : QDialog(parent),
      filter_(filter),
      index_(index),
      shell_(shell),
      caseSensitive_(caseSensitive),
      isDate_(IsDateField(filter.Criterion(index).FieldName)),
      dates_(shell.DateFormat()),
      value1_(new QLineEdit(this)),
      value2_(new QLineEdit(this)),
      date1_(new TDatePicker(dates_, this)),
      date2_(new TDatePicker(dates_, this)),
      match_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("GetFilterDataForm"));
    setWindowTitle(QStringLiteral("Larkspur"));
    const FilterCriterion& criterion = filter_.Criterion(index_);
    // A field without an entry in the names list is shown under its table name.
    const int entry = fieldNames.IndexOfFieldName(criterion.FieldName);
    const std::string display =
        entry >= 0 ? fieldNames.Entry(entry).DisplayName : criterion.FieldName;

    auto* field = new QLabel(QString::fromStdString("Selected Field:  " + display), this);
    field->setObjectName(QStringLiteral("lblField"));
    auto* directions = new QLabel(QStringLiteral("Enter a  start and end value"), this);
    directions->setObjectName(QStringLiteral("Label1"));
    value1_->setObjectName(QStringLiteral("Edit1"));
    value2_->setObjectName(QStringLiteral("Edit2"));
    date1_->setObjectName(QStringLiteral("DateEdit1"));
    date2_->setObjectName(QStringLiteral("DateEdit2"));
    // Only the pair in use is filled; AcceptCMDClick chooses by the same isDate_, so the hidden
    // pair is never read.
    if (isDate_) {
        date1_->SetText(criterion.StartValue);
        date2_->SetText(criterion.EndValue);
    } else {
        value1_->setText(QString::fromStdString(criterion.StartValue));
        value2_->setText(QString::fromStdString(criterion.EndValue));
    }
    value1_->setVisible(!isDate_);
    value2_->setVisible(!isDate_);
    date1_->setVisible(isDate_);
    date2_->setVisible(isDate_);

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("rgMatch"));
    auto* groupLayout = new QVBoxLayout(group);
    // The ids count from 0 in caption order and are the very values stored in Mode: 0 exact, 1
    // starts with, 2 includes. Reordering the captions would change the meaning of existing
    // criteria.
    int id = 0;
    for (const char* caption :
         {"&Exact match", "Field &starts with value", "Field &includes value"}) {
        auto* button = new QRadioButton(QString::fromLatin1(caption), group);
        match_->addButton(button, id++);
        groupLayout->addWidget(button);
    }
    // button() gives null for a mode outside 0 to 2; then no choice is checked, checkedId() is -1
    // and accepting without picking one keeps the stored mode.
    if (QAbstractButton* chosen = match_->button(criterion.Mode)) chosen->setChecked(true);

    auto* accept = MakeButton(*this, QStringLiteral(" &Accept "), "AcceptCMD");
    auto* dontUse = MakeButton(*this, QStringLiteral(" &Don't Use"), "DontUseCMD");
    auto* cancel = MakeButton(*this, QStringLiteral(" &Cancel "), "CancelCMD");
    auto* menu = new QMenuBar(this);
    QAction* help = MakeMenuItem(*menu, QStringLiteral("&Help"), "Help1");

    auto* inputs = new QFormLayout;
    auto* row1 = new QHBoxLayout;
    row1->addWidget(value1_);
    row1->addWidget(date1_);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(value2_);
    row2->addWidget(date2_);
    inputs->addRow(QStringLiteral("Value 1"), row1);
    inputs->addRow(QStringLiteral("Value 2"), row2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(accept);
    buttons->addWidget(dontUse);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(field);
    layout->addWidget(directions);
    layout->addLayout(inputs);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(accept, &QPushButton::clicked, this, [this] { AcceptCMDClick(); });
    connect(dontUse, &QPushButton::clicked, this, [this] { DontUseCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelCMDClick(); });
    connect(help, &QAction::triggered, this, [this] { Help1Click(); });
    platform::UseLightTextOnBlueGradient(*this);
}

platform::DialogResult TGetFilterDataForm::Ask(const std::string& text) {
    return shell_.Dialogs().ShowMessage(
        {platform::MessageKind::Confirmation, platform::Buttons::YesNo, text});
}

void TGetFilterDataForm::Show(const std::string& text) {
    shell_.Dialogs().ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok, text});
}

void TGetFilterDataForm::AcceptCMDClick() {
    std::string first = isDate_ ? date1_->Text() : value1_->text().toStdString();
    std::string second = isDate_ ? date2_->Text() : value2_->text().toStdString();
    if (first.empty()) {
        Show("You must enter the first value.");
        return;
    }
    // An empty end value is filled in only after a Yes: with "Smith" and nothing, both become
    // "Smith". Any other answer returns to the open dialog.
    if (second.empty()) {
        if (Ask("The end value is empty.\r\n\r\nDo you want to use the same value for both the "
                "Start and End?\r\n") != platform::DialogResult::Yes)
            return;
        second = first;
    }
    // The results go into local strings, so a false return or a SlotTextError leaves the criterion
    // as it was and the dialog open.
    std::string start, end;
    try {
        if (!OrderCriterionValues(filter_.Criterion(index_).FieldName, first, second,
                                  caseSensitive_, dates_, start, end))
            return;
    } catch (const SlotTextError& e) {
        Show(e.what());
        return;
    }
    FilterCriterion& criterion = filter_.Criterion(index_);
    criterion.Active = true;
    criterion.StartValue = start;
    criterion.EndValue = end;
    if (match_->checkedId() >= 0) criterion.Mode = static_cast<std::uint8_t>(match_->checkedId());
    done(1);
}

void TGetFilterDataForm::DontUseCMDClick() {
    // The reset happens before closing, so the caller finds the criterion already reset when it
    // gets 3.
    filter_.ResetCriterion(index_);
    done(3);
}

void TGetFilterDataForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    shell_.PaintFormGradient(painter, size());
}

}  // namespace lks::addresses
