/*
 * Puts one new value into a chosen field across the address table, asking before it writes. The
 * constructor lists the sortable fields by display name; ReplaceCMDClick checks the inputs, turns
 * the chosen display name back into the table's field name and hands a FieldFill to
 * ReplaceFieldValue together with the shell's progress panel. A successful fill stores its result
 * in changed_ and closes the form as accepted, while a declined question or an exception leaves it
 * open for another try.
 */
#include "addresses/forms/edit_tags_form.h"

#include "addresses/address_search.h"
#include "addresses/field_fill.h"
#include "addresses/field_names.h"
#include "addresses/forms/form_parts.h"
#include "platform/dialogs.h"
#include "platform/scope_guard.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lks::addresses {

TEditTagsForm::TEditTagsForm(tabledb::TLksTable& table, const TFldObj& fieldNames,
                             TFilterFormShell& shell, bool taggedOnly, QWidget* parent)
    : QDialog(parent),
      table_(table),
      fieldNames_(fieldNames),
      shell_(shell),
      taggedOnly_(taggedOnly),
      fields_(new QListWidget(this)),
      lookedFor_(new QLineEdit(this)),
      newValue_(new QLineEdit(this)),
      replace_(MakeButton(*this, QStringLiteral("&Replace Data"), "ReplaceCMD")),
      exit_(MakeButton(*this, QStringLiteral(" &Exit "), "ExitCMD")) {
    setObjectName(QStringLiteral("EditTagsForm"));
    auto* instructions = new QLabel(
        QStringLiteral(" 1. Select the field to use\n 2. Enter data to be replaced. (not case "
                       "sensitive) \n 3. Enter an Asterisk (*) to replace data in all instances "
                       "\n 4. Enter text to be used to fill the selected field\n 5. Click the "
                       "Replace Data button"),
        this);
    instructions->setObjectName(QStringLiteral("Label1"));
    fields_->setObjectName(QStringLiteral("lbFields"));
    lookedFor_->setObjectName(QStringLiteral("edSrchStr"));
    newValue_->setObjectName(QStringLiteral("Edit1"));
    // The items carry only display names, so ReplaceCMDClick has to look the entry up again by
    // that text.
    for (const FieldChoice& choice : SortableFields(fieldNames_))
        fields_->addItem(QString::fromStdString(choice.DisplayName));

    auto* inputs = new QFormLayout;
    inputs->addRow(QStringLiteral("If Field Contains:     *  for all"), lookedFor_);
    inputs->addRow(QStringLiteral("New  Value "), newValue_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(replace_);
    buttons->addWidget(exit_);
    auto* side = new QVBoxLayout;
    side->addWidget(instructions);
    side->addLayout(inputs);
    side->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(fields_);
    layout->addLayout(side);

    connect(replace_, &QPushButton::clicked, this, [this] { ReplaceCMDClick(); });
    connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditTagsForm::showEvent(QShowEvent* event) {
    setWindowTitle(taggedOnly_ ? QStringLiteral("Edit a Field in All Tagged records")
                               : QStringLiteral("Edit a Field in All records"));
    QDialog::showEvent(event);
}

platform::DialogResult TEditTagsForm::Ask(const std::string& text) {
    return shell_.Dialogs().ShowMessage(
        {platform::MessageKind::Warning, platform::Buttons::YesNo, text});
}

void TEditTagsForm::Show(const std::string& text) {
    shell_.Dialogs().ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok, text});
}

void TEditTagsForm::ReplaceCMDClick() {
    // The flag stops a second call from starting another fill of the same table while one is
    // running, since this method is public and can be called without the button.
    if (filling_) return;
    const QListWidgetItem* item = fields_->currentItem();
    // A list can have a current item that isn't selected, so both are tested.
    if (item == nullptr || !item->isSelected()) {
        Show("Select a field first");
        return;
    }
    FieldFill fill;
    fill.LookedFor = lookedFor_->text().toStdString();
    fill.NewValue = newValue_->text().toStdString();
    fill.TaggedOnly = taggedOnly_;
    if (fill.LookedFor.empty()) {
        Show(
            "Enter a value to search and replace.\r\nEnter an asterisk (*) to replace all "
            "instances\r\n");
        return;
    }
    // An empty new value blanks the field in the matching records, so it needs a Yes; a non-empty
    // value skips the question through short-circuit evaluation.
    if (fill.NewValue.empty() &&
        Ask("Do you want to enter a blank value?\r\n") != platform::DialogResult::Yes)
        return;
    const std::string display = item->text().toStdString();
    const int entry = fieldNames_.IndexOfDisplayName(display);
    if (entry < 0) return;
    fill.FieldName = fieldNames_.Entry(entry).FieldName;
    if (Ask(FillConfirmationText(display, fill)) != platform::DialogResult::Yes) return;

    filling_ = true;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Declared right after the three changes so that it undoes them on either way out, the return
    // after an error or the end of the method. Override cursors stack, so each set needs its own
    // restore.
    platform::Finally restore([this] {
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        filling_ = false;
    });
    try {
        // changed_ is assigned only when the call returns, so an exception leaves the earlier
        // count, or -1 if no fill has succeeded.
        changed_ = ReplaceFieldValue(table_, fill, &shell_.WalkProgress());
    } catch (const std::exception& e) {
        Show(e.what());
        return;
    }
    accept();
}

}  // namespace lks::addresses
