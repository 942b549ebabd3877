/*
 * Lists the saved label layouts for one label kind and unit system, and lets the user pick one to
 * load or delete. The constructor fills files_ with file names and the list with the matching
 * layout names in the same order, so a row number serves as the index into both. Load puts the
 * chosen name in result_ and accepts the dialog; the caller then reads it through Result().
 * Opening the layout is left to the caller.
 */
#include "shell/labels/label_layout_list_form.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "labels/label_layout.h"
#include "platform/dialogs.h"

namespace lks::shell {

TLabelLayoutListForm::TLabelLayoutListForm(platform::Dialogs& dialogs, const std::string& folder,
                                           bool metric, int kind, const QString& kindCaption,
                                           QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName("LabelLayoutListForm");
    setWindowTitle("Label Layout Management Form");
    auto* column = new QVBoxLayout(this);
    lblLabelStatus_ = new QLabel("Active Label:  " + kindCaption, this);
    lblLabelStatus_->setObjectName("lblLabelStatus");
    column->addWidget(lblLabelStatus_);
    list_ = new QListWidget(this);
    list_->setObjectName("lbLayouts");
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { LoadCMDClick(); });
    column->addWidget(list_, 1);
    // Row n of the list stands for files_[n]; sorting or filtering only one of them would make
    // Load and Delete act on the wrong file.
    files_ = labels::ListLabelLayouts(folder, metric, kind);
    for (const std::string& file : files_)
        list_->addItem(QString::fromStdString(labels::GetLayoutName(file)));
    auto* buttons = new QHBoxLayout;
    const struct {
        const char* name;
        const char* caption;
        std::function<void()> run;
    } commands[] = {
        {"LoadCMD", "&Load", [this] { LoadCMDClick(); }},
        {"DeleteCMD", "&Delete", [this] { DeleteCMDClick(); }},
        {"CancelCMD", "&Cancel", [this] { CancelCMDClick(); }},
    };
    // connect copies command.run, so the handlers outlive this local array.
    for (const auto& command : commands) {
        auto* button = new QPushButton(command.caption, this);
        button->setObjectName(command.name);
        connect(button, &QPushButton::clicked, this, command.run);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    resize(360, 300);
}

int TLabelLayoutListForm::Count() const {
    return list_->count();
}

void TLabelLayoutListForm::LoadCMDClick() {
    const int row = list_->currentRow();
    // currentRow() is -1 when nothing is selected, which must not reach the index below.
    if (row < 0) {
        Say("Select a Layout first");
        return;
    }
    const std::string& file = files_[static_cast<std::size_t>(row)];
    // The list is read once, in the constructor, so a file may have vanished since. The form then
    // stays open for another choice.
    if (!QFileInfo::exists(QString::fromStdString(file))) {
        Say(file + "not found");
        return;
    }
    result_ = file;
    accept();
}

void TLabelLayoutListForm::DeleteCMDClick() {
    const int row = list_->currentRow();
    if (row < 0) {
        Say("Select a Layout first");
        return;
    }
    const std::string file = files_[static_cast<std::size_t>(row)];
    // No and Cancel both leave the file and the list as they were.
    if (dialogs_.ShowMessage({platform::MessageKind::Error, platform::Buttons::YesNoCancel,
                              "Delete " + labels::GetLayoutName(file) + "?", "Delete Layout?"}) !=
        platform::DialogResult::Yes)
        return;
    const QString name = QString::fromStdString(file);
    // A file that is already gone is no error here; its row is dropped all the same.
    if (QFileInfo::exists(name)) QFile::remove(name);
    files_.erase(files_.begin() + row);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete list_->takeItem(row);
}

void TLabelLayoutListForm::CancelCMDClick() {
    result_.clear();
    reject();
}

void TLabelLayoutListForm::Say(const std::string& text) {
    dialogs_.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

}  // namespace lks::shell
