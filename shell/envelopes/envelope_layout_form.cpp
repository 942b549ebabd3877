/*
 * Lists the saved envelope layouts it is given a folder, unit system and envelope number for, and
 * loads or deletes the selected one. The list is read once, in the constructor, and kept twice: as
 * entries with their files and as rows on screen. A row number is used as the index into the
 * entries, so the two must stay in the same order. Loading hands the layout read to the caller's
 * callback and closes the form; deleting keeps it open.
 */
#include "shell/envelopes/envelope_layout_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>

#include "platform/dialogs.h"
#include "platform/qt/form_gradient.h"

namespace lks::shell {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

TLayoutListForm::TLayoutListForm(const std::string& layoutsDir, bool metricMode, int envelopeNumber,
                                 const QString& envelopeCaption, platform::Dialogs& dialogs,
                                 ApplyLayout apply, QWidget* parent)
    : QDialog(parent),
      dialogs_(dialogs),
      apply_(std::move(apply)),
      layouts_(labels::ListEnvelopeLayouts(layoutsDir, metricMode, envelopeNumber)),
      status_(new QLabel("Active Envelope:  " + envelopeCaption, this)),
      list_(new QListWidget(this)) {
    setObjectName("LayoutListForm");
    setWindowTitle("Envelope Layout Management Form");
    status_->setObjectName("lblEnvStatus");
    status_->setAlignment(Qt::AlignCenter);
    status_->setStyleSheet("color: white;");
    list_->setObjectName("lbLayout");
    for (const labels::EnvelopeLayoutEntry& layout : layouts_)
        list_->addItem(QString::fromStdString(layout.name));
    auto* load = new QPushButton(" &Load Selected Layout ", this);
    load->setObjectName("LoadCMD");
    auto* remove = new QPushButton(" &Delete Selected Layout ", this);
    remove->setObjectName("DeleteCMD");
    auto* cancel = new QPushButton(" &Cancel ", this);
    cancel->setObjectName("CancelCMD");
    connect(load, &QPushButton::clicked, this, [this] { LoadCMDClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { LoadCMDClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(load);
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(420, 300);
}

void TLayoutListForm::Say(const std::string& text) {
    dialogs_.ShowMessage({MessageKind::Plain, Buttons::Ok, text});
}

void TLayoutListForm::LoadCMDClick() {
    const int row = list_->currentRow();
    if (row < 0) {
        Say("Select a Layout first");
        return;
    }
    const std::string& file = layouts_[static_cast<std::size_t>(row)].file;
    std::error_code error;
    // The list was read when the form opened, so the file may have gone since then.
    if (!fs::exists(file, error)) {
        Say(file + "not found");
        return;
    }
    try {
        // Reading the file or applying it may throw. The form then stays open for another choice;
        // accept() is reached only after success.
        apply_(labels::LoadEnvelopeLayout(file), file);
    } catch (const labels::EnvelopeLayoutError& failure) {
        Say(failure.what());
        Say("Unable to load " + file);
        return;
    }
    accept();
}

void TLayoutListForm::DeleteCMDClick() {
    const int row = list_->currentRow();
    if (row < 0) {
        Say("Select a Layout first");
        return;
    }
    const auto index = static_cast<std::size_t>(row);
    // An answer other than Yes, closing the question included, deletes nothing.
    if (dialogs_.ShowMessage({MessageKind::Error, Buttons::YesNoCancel,
                              "Delete " + layouts_[index].name + "?", "Delete Layout?"}) !=
        DialogResult::Yes)
        return;
    std::error_code error;
    fs::remove(layouts_[index].file, error);
    // The entry and its row go together, or the rows below would point at the wrong files: with
    // row 1 of three deleted, the old entry 2 becomes entry 1 in both.
    layouts_.erase(layouts_.begin() + row);
    // takeItem hands the item over to the caller, so it is freed here.
    const std::unique_ptr<QListWidgetItem> removed(list_->takeItem(row));
}

void TLayoutListForm::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Painted before the dialog's own painting, so that it lies behind.
    platform::PaintBlueFormGradient(painter, size());
    QDialog::paintEvent(event);
}

}  // namespace lks::shell
