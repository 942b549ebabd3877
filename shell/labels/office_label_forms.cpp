/*
 * Builds the sequential-number dialog and the layout list, both of which hand their outcome to the
 * caller through getters. The number dialog keeps no copy of its values: the getters read the
 * input widgets, and each edit redraws the preview from them. The layout list works on its own
 * vector of entries, whose order must match the rows shown. Loading records a path and closes the
 * form, while deleting acts on the disk at once and leaves the form open.
 */
#include "shell/labels/office_label_forms.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>

#include "letters/form_parts.h"
#include "platform/dialogs.h"
#include "shell/text_routines.h"

namespace lks::shell {

namespace {

// White text is meant for the background that the forms' paintEvent draws with PaintBlueBands.
QLabel* WhiteLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet("color: white;");
    return label;
}

}  // namespace

// --- TSeqNumsForm ---

TSeqNumsForm::TSeqNumsForm(long long number, int digits, QWidget* parent) : QDialog(parent) {
    setObjectName("SeqNumsForm");
    setWindowTitle("Sequential Numbers");
    auto* column = new QVBoxLayout(this);
    auto* explanation = WhiteLabel(
        " Enter a starting number, and the number of digits to use.\n Each time a Sequential "
        "Number is encountered, the number will be incremented and printed.",
        this);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    auto* fields = new QHBoxLayout;
    fields->addWidget(WhiteLabel("Starting Number", this));
    edNum_ = new QLineEdit(QString::number(number), this);
    edNum_->setObjectName("edNum");
    // Limits typing to whole numbers within the int range, minus sign included.
    edNum_->setValidator(new QIntValidator(edNum_));
    fields->addWidget(edNum_);
    fields->addWidget(WhiteLabel("Digits", this));
    spDigits_ = new QSpinBox(this);
    spDigits_->setObjectName("spDigits");
    // The box forces the passed digit count into this range: 0 becomes 1 and 25 becomes 20.
    spDigits_->setRange(1, 20);
    spDigits_->setValue(digits);
    fields->addWidget(spDigits_);
    column->addLayout(fields);
    lblNum_ = WhiteLabel({}, this);
    lblNum_->setObjectName("lblNum");
    // Replaces the white style that WhiteLabel set.
    lblNum_->setStyleSheet("color: yellow; font-size: 14pt;");
    column->addWidget(lblNum_);
    auto* buttons = new QHBoxLayout;
    auto* insert = letters::NamedButton(" &Insert at Cursor", "OKBtn", this);
    auto* close = letters::NamedButton(" &Close ", "CancelBtn", this);
    insert->setDefault(true);
    connect(insert, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(insert);
    buttons->addWidget(close);
    column->addLayout(buttons);
    connect(edNum_, &QLineEdit::textChanged, this, [this] { ShowPreview(); });
    connect(spDigits_, &QSpinBox::valueChanged, this, [this] { ShowPreview(); });
    // The signals were connected after the fields got their first values, so the first preview has
    // to be drawn by hand. ShowPreview reads both inputs and writes the label, so all three must
    // exist by now.
    ShowPreview();
}

// Text that is no number, such as an empty field or a lone minus sign while typing, reads as 0.
long long TSeqNumsForm::Number() const {
    return edNum_->text().toLongLong();
}

int TSeqNumsForm::Digits() const {
    return spDigits_->value();
}

QString TSeqNumsForm::Preview() const {
    return lblNum_->text();
}

void TSeqNumsForm::ShowPreview() {
    lblNum_->setText(ZeroPadNumber(Number(), Digits()));
}

void TSeqNumsForm::paintEvent(QPaintEvent*) {
    letters::PaintBlueBands(*this);
}

// --- TUTLayoutListForm ---

TUTLayoutListForm::TUTLayoutListForm(std::vector<labels::OfficeLayoutEntry> layouts,
                                     const std::string& description, platform::Dialogs& dialogs,
                                     QWidget* parent)
    : QDialog(parent), layouts_(std::move(layouts)), dialogs_(dialogs) {
    setObjectName("UTLayoutListForm");
    setWindowTitle("Label Layout Management Form");
    // The cut applies to the whole text. The prefix takes 15 of the 65 characters, which leaves 50
    // for the description.
    lblLabelStatus_ =
        WhiteLabel(("Active Label:  " + QString::fromStdString(description)).left(65), this);
    lblLabelStatus_->setObjectName("lblLabelStatus");
    list_ = new QListWidget(this);
    list_->setObjectName("LayoutList");
    // Rows are added in vector order, so a row number is also the index into layouts_; loading and
    // deleting both rely on it.
    for (const labels::OfficeLayoutEntry& layout : layouts_)
        list_->addItem(QString::fromStdString(layout.name));
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { LoadSelected(); });
    auto* load = letters::NamedButton(" &Load Selected Layout ", "LoadCMD", this);
    auto* remove = letters::NamedButton(" &Delete Selected Layout ", "DeleteCMD", this);
    auto* cancel = letters::NamedButton(" &Cancel ", "CancelCMD", this);
    connect(load, &QPushButton::clicked, this, [this] { LoadSelected(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Drops a path left by an earlier load, should the form be shown again.
        result_.clear();
        reject();
    });
    letters::LayOutChooser(*this, lblLabelStatus_, list_, {load, remove}, cancel);
    resize(460, 300);
}

QString TUTLayoutListForm::Status() const {
    return lblLabelStatus_->text();
}

// Also runs on a double click. With no row chosen or the file gone, the form stays open so that
// another layout can be picked.
void TUTLayoutListForm::LoadSelected() {
    const int row = list_->currentRow();
    if (row < 0) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok, "Select a Layout first"});
        return;
    }
    const std::string& path = layouts_[static_cast<std::size_t>(row)].path;
    std::error_code error;
    // The file may have vanished since the list was filled. With the error code the check does not
    // throw, and a failed check counts as not found.
    if (!std::filesystem::exists(path, error)) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, path + "not found"});
        return;
    }
    // Set before accept(), so the path is ready once the form closes.
    result_ = path;
    accept();
}

void TUTLayoutListForm::DeleteSelected() {
    const int row = list_->currentRow();
    if (row < 0) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok, "Select a Layout first"});
        return;
    }
    // A reference into layouts_, valid until the erase below, so the name and path must be used
    // before that.
    const labels::OfficeLayoutEntry& layout = layouts_[static_cast<std::size_t>(row)];
    // No, Cancel or any answer other than Yes leaves both file and list alone.
    if (dialogs_.ShowMessage({platform::MessageKind::Error, platform::Buttons::YesNoCancel,
                              "Delete " + layout.name + "?", "Delete Layout?"}) !=
        platform::DialogResult::Yes)
        return;
    std::error_code error;
    std::filesystem::remove(layout.path, error);
    // The entry and its row go together to keep the indexes matched: after deleting row 1 of
    // three, the old row 2 is row 1 in both.
    layouts_.erase(layouts_.begin() + row);
    // takeItem gives up ownership of the item, so it must be deleted here.
    delete list_->takeItem(row);
}

void TUTLayoutListForm::paintEvent(QPaintEvent*) {
    letters::PaintBlueBands(*this);
}

}  // namespace lks::shell
