/*
 * Runs the template chooser: it lists the descriptions in the template folder and records which
 * template was picked and how it is to be opened. Using and loading both go through Choose(),
 * which stores the file name and the mode before it accepts the dialog, so the caller can read
 * them once the form has closed. Renaming and deleting keep the form open and fill the list again
 * from the folder.
 */
#include "letters/select_template_form.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "letters/form_parts.h"
#include "letters/letter_questions.h"
#include "letters/template_files.h"
#include "platform/dialogs.h"

namespace lks::letters {

// Takes over the folder path but keeps references to the two dialog objects, which must outlive
// the form. The list belongs to the form through Qt's parent link.
TSelectTemplateForm::TSelectTemplateForm(std::filesystem::path templateFolder,
                                         platform::Dialogs& dialogs, LetterQuestions& shellDialogs,
                                         QWidget* parent)
    : QDialog(parent),
      folder_(std::move(templateFolder)),
      dialogs_(dialogs),
      shellDialogs_(shellDialogs),
      lbDescription_(new QListWidget(this)) {
    setObjectName("SelectTemplateForm");
    setWindowTitle("Select Template");
    lbDescription_->setObjectName("lbDescription");
    // The widget puts each new item at its sorted place, so a row number need not match the order
    // in which FillList adds items.
    lbDescription_->setSortingEnabled(true);
    auto* caption = new QLabel("Template Files", this);
    caption->setStyleSheet("color: white;");
    auto* use = NamedButton(" &Use Selected Template Now ", "btnUse", this);
    auto* load = NamedButton(" &Load and Edit Template", "btnLoad", this);
    auto* edit = NamedButton(" &Edit Selected Description ", "btnEdit", this);
    auto* remove = NamedButton(" &Delete Selected Template", "btnDelete", this);
    auto* close = NamedButton(" &Close ", "btnClose", this);
    connect(use, &QPushButton::clicked, this, [this] { UseSelected(); });
    connect(load, &QPushButton::clicked, this, [this] { LoadAndEdit(); });
    connect(edit, &QPushButton::clicked, this, [this] { EditDescription(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    // Rejecting leaves fileName_ empty, which is how the caller learns that nothing was chosen,
    // even if a row is still selected.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbDescription_, &QListWidget::itemDoubleClicked, this, [this] { UseSelected(); });

    LayOutChooser(*this, caption, lbDescription_, {use, load, edit, remove}, close);
    resize(480, 300);
    FillList();
}

void TSelectTemplateForm::FillList() {
    lbDescription_->clear();
    for (const std::string& description : ListDescriptions(folder_, kTemplateExtension)) {
        lbDescription_->addItem(QString::fromStdString(description));
        // Lets the window repaint and respond between items while the folder is being listed.
        QApplication::processEvents();
    }
}

std::string TSelectTemplateForm::Selected() {
    const QList<QListWidgetItem*> selected = lbDescription_->selectedItems();
    if (selected.isEmpty()) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "Please select a template"});
        return {};
    }
    return selected.front()->text().toStdString();
}

// Shared end of both ways to pick a template. With nothing selected it returns before touching the
// stored choice, and the form stays open.
void TSelectTemplateForm::Choose(bool useAsNew) {
    const std::string description = Selected();
    if (description.empty()) return;
    // Both results must be stored before accept() closes the form. For the description "Invoice"
    // the path is the folder followed by "Invoice.TPT".
    fileName_ = DescriptionFile(folder_, description, kTemplateExtension).string();
    useAsNew_ = useAsNew;
    accept();
}

void TSelectTemplateForm::UseSelected() {
    Choose(true);
}

void TSelectTemplateForm::LoadAndEdit() {
    Choose(false);
}

void TSelectTemplateForm::EditDescription() {
    const std::string description = Selected();
    if (description.empty()) return;
    QString entered = QString::fromStdString(description);
    // A cancelled question leaves the file and the list alone, selection included.
    if (!shellDialogs_.AskName("Edit the Description", entered)) return;
    RenameDescription(dialogs_, folder_, kTemplateExtension, description, entered.toStdString());
    FillList();
}

void TSelectTemplateForm::DeleteSelected() {
    const std::string description = Selected();
    if (description.empty()) return;
    DeleteDescription(dialogs_, folder_, kTemplateExtension, description);
    // The list is read again whatever the outcome, so a refused deletion also costs the user the
    // selection.
    FillList();
}

void TSelectTemplateForm::paintEvent(QPaintEvent*) {
    PaintBlueBands(*this);
}

}  // namespace lks::letters
