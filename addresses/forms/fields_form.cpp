/*
 * Lets the user rename the fields and their grid captions, working directly on the shared TFldObj.
 * The list shows one row per entry in entry order, so a row number doubles as the entry index in
 * an edit. EditCMDClick changes the display name first, then offers the grid caption, and saves
 * once at the end; DefaultCMDClick resets, refills and saves. Close therefore has nothing left to
 * write, and it does not undo a change already made.
 */
#include "addresses/forms/fields_form.h"

#include "addresses/field_names.h"
#include "addresses/short_string_slot.h"
#include "platform/dialogs.h"
#include "platform/qt/form_gradient.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lks::addresses {

namespace {

// The entries offered: all but the last, ID.
constexpr int kListedFields = TFldObj::kEntryCount - 1;

}  // namespace

TFieldsForm::TFieldsForm(TFldObj& fieldNames, TFieldsFormShell& shell, QWidget* parent)
    : QDialog(parent), fieldNames_(fieldNames), shell_(shell), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("FieldsForm"));
    setWindowTitle(QStringLiteral("Field Names"));
    auto* label = new QLabel(QStringLiteral("Select a field name to edit"), this);
    label->setObjectName(QStringLiteral("Label1"));
    list_->setObjectName(QStringLiteral("lbFields"));
    auto* edit = new QPushButton(QStringLiteral(" &Edit Selected Fieldname "), this);
    edit->setObjectName(QStringLiteral("EditCMD"));
    auto* defaults = new QPushButton(QStringLiteral(" &Restore Default Fieldnames  "), this);
    defaults->setObjectName(QStringLiteral("DefaultCMD"));
    auto* close = new QPushButton(QStringLiteral(" &Close "), this);
    close->setObjectName(QStringLiteral("CloseCMD"));
    // Otherwise Enter in the dialog could press one of these, such as Restore Default Fieldnames,
    // which acts without asking.
    for (QPushButton* b : {edit, defaults, close}) b->setAutoDefault(false);
    QWidget* panel = shell_.CreateGradientPanel(*this);
    panel->setObjectName(QStringLiteral("GradPanel1"));

    auto* menu = new QMenuBar(this);
    QAction* help = menu->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));

    auto* buttons = new QVBoxLayout(panel);
    buttons->addWidget(edit);
    buttons->addWidget(defaults);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* body = new QHBoxLayout;
    auto* listSide = new QVBoxLayout;
    listSide->addWidget(label);
    listSide->addWidget(list_);
    body->addLayout(listSide);
    body->addWidget(panel);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(body);

    connect(edit, &QPushButton::clicked, this, [this] { EditCMDClick(); });
    connect(defaults, &QPushButton::clicked, this, [this] { DefaultCMDClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QAction::triggered, this, [this] { Help1Click(); });

    FillList();
    // The first fill finds no current row to restore, so the starting row is chosen here.
    list_->setCurrentRow(0);
    platform::UseLightTextOnBlueGradient(*this);
}

void TFieldsForm::FillList() {
    // clear() drops the current row, so it is read first: with row 4 current before a rename, row
    // 4 is current again and shows the new name. On an empty list currentRow() is -1 and nothing
    // is restored.
    const int row = list_->currentRow();
    list_->clear();
    for (int i = 0; i < kListedFields; ++i)
        list_->addItem(QString::fromStdString(fieldNames_.Entry(i).DisplayName));
    if (row >= 0) list_->setCurrentRow(row);
}

void TFieldsForm::Show(const std::string& text) {
    shell_.Dialogs().ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok, text});
}

void TFieldsForm::EditCMDClick() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) {
        Show("Select a fieldname first");
        return;
    }
    // The row is kept rather than the item because FillList deletes the items; after the refill
    // only the row number may be used.
    const int row = list_->row(selected.first());
    const std::optional<QString> answer =
        shell_.InputText(QStringLiteral("Enter a new Fieldname"), selected.first()->text());
    if (!answer || answer->isEmpty()) return;
    const std::string name = answer->toStdString();
    // Display names must stay unique, since TEditTagsForm looks an entry up by its display name.
    if (fieldNames_.DisplayNameExists(name)) {
        Show("The fieldname \"" + name + "\" is in use.\rSelect a different fieldname");
        return;
    }
    try {
        fieldNames_.SetDisplayName(row, name);
    } catch (const SlotTextError& e) {
        // SetDisplayName rejects the text by throwing, and leaving here skips both the caption
        // question and Save().
        Show(e.what());
        return;
    }
    FillList();

    const platform::DialogResult edit =
        shell_.Dialogs().ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                                      "Do you want to edit the Grid Caption for this field?"});
    if (edit == platform::DialogResult::Yes) {
        const std::optional<QString> caption =
            shell_.InputText(QStringLiteral("Enter a new Grid Caption"),
                             QString::fromStdString(fieldNames_.Entry(row).ShortName));
        // Only cancelling is filtered out here: unlike the field name, an empty caption is passed
        // on to SetShortName.
        if (caption) {
            try {
                fieldNames_.SetShortName(row, caption->toStdString());
                shell_.GridCaptionsChanged();
            } catch (const SlotTextError& e) {
                Show(e.what());
            }
        }
    }
    // Runs even if the caption was declined, cancelled or rejected, because the display name has
    // already been changed by then.
    fieldNames_.Save();
}

void TFieldsForm::DefaultCMDClick() {
    fieldNames_.SetDefaults();
    FillList();
    fieldNames_.Save();
}

void TFieldsForm::showEvent(QShowEvent* event) {
    shell_.ApplyCharSetToForm(*this);
    QDialog::showEvent(event);
}

void TFieldsForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    shell_.PaintFormGradient(painter, size());
}

}  // namespace lks::addresses
