#include "letters/select_template_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "letters/template_files.h"
#include "platform/dialogs.h"
#include "shell/input_dlg.h"
#include "shell/shell_dialogs.h"

namespace lks::letters {

namespace {

QPushButton* Button(const char* caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

TSelectTemplateForm::TSelectTemplateForm(std::filesystem::path templateFolder,
                                         platform::Dialogs& dialogs,
                                         shell::ShellDialogs& shellDialogs, QWidget* parent)
    : QDialog(parent),
      folder_(std::move(templateFolder)),
      dialogs_(dialogs),
      shellDialogs_(shellDialogs),
      lbDescription_(new QListWidget(this)) {
    setObjectName("SelectTemplateForm");
    setWindowTitle("Select Template");
    lbDescription_->setObjectName("lbDescription");
    lbDescription_->setSortingEnabled(true);
    auto* caption = new QLabel("Template Files", this);
    caption->setStyleSheet("color: white;");
    auto* use = Button(" &Use Selected Template Now ", "btnUse", this);
    auto* load = Button(" &Load and Edit Template", "btnLoad", this);
    auto* edit = Button(" &Edit Selected Description ", "btnEdit", this);
    auto* remove = Button(" &Delete Selected Template", "btnDelete", this);
    auto* close = Button(" &Close ", "btnClose", this);
    connect(use, &QPushButton::clicked, this, [this] { UseSelected(); });
    connect(load, &QPushButton::clicked, this, [this] { LoadAndEdit(); });
    connect(edit, &QPushButton::clicked, this, [this] { EditDescription(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbDescription_, &QListWidget::itemDoubleClicked, this, [this] { UseSelected(); });

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {use, load, edit, remove}) buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* list = new QVBoxLayout;
    list->addWidget(caption);
    list->addWidget(lbDescription_, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(list, 1);
    layout->addLayout(buttons);
    resize(480, 300);
    FillList();
}

void TSelectTemplateForm::FillList() {
    lbDescription_->clear();
    for (const std::string& description : ListDescriptions(folder_, kTemplateExtension)) {
        lbDescription_->addItem(QString::fromStdString(description));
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

void TSelectTemplateForm::Choose(bool useAsNew) {
    const std::string description = Selected();
    if (description.empty()) return;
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
    shell::TInputDlg input;
    input.LabelCaption = "Edit the Description";
    input.InputString = QString::fromStdString(description);
    input.SetValidInput(shell::TValidInput::inAlphaNumber);
    if (!shellDialogs_.ExecuteInput(input)) return;
    RenameDescription(dialogs_, folder_, kTemplateExtension, description,
                      input.InputString.toStdString());
    FillList();
}

void TSelectTemplateForm::DeleteSelected() {
    const std::string description = Selected();
    if (description.empty()) return;
    DeleteDescription(dialogs_, folder_, kTemplateExtension, description);
    FillList();
}

void TSelectTemplateForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int band = (height() + 255) / 256;
    for (int i = 0; i < 256; ++i) painter.fillRect(0, i * band, width(), band, QColor(0, 0, i));
}

}  // namespace lks::letters
