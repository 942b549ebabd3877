/*
 * Offers the fields of an address record in a list, shows the current record's value for the
 * selected one and types it into the letter. The list holds display names, which are turned back
 * into field names when a value is looked up. The insert actions end in Type, which sends the text
 * to the editor and returns the keyboard there. The editor, names, record and dialogs are held by
 * reference, so they must outlive the window.
 */
#include "addresses/field_names.h"

#include "letters/insert_field_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "letters/form_parts.h"
#include "letters/merge_fields.h"
#include "platform/dialogs.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

// A tool window of the window it is given: above that window, but under a dialog opened while
// it shows, which it would otherwise cover while that dialog blocks it.
TInsertFieldForm::TInsertFieldForm(richtext::TRtCustomRtfEdit& editor,
                                   const addresses::TFldObj& names, MergeRecord& record,
                                   platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      editor_(editor),
      names_(names),
      record_(record),
      dialogs_(dialogs),
      lbFields_(new QListWidget(this)),
      lblData_(new QLabel(this)) {
    setObjectName("InsertFieldForm");
    setWindowTitle("Insert Data From Field");
    // Closing deletes the window, so it has to be created with new, and a pointer to it is stale
    // once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    lbFields_->setObjectName("lbFields");
    lbFields_->setFlow(QListView::TopToBottom);
    lbFields_->setWrapping(true);
    lbFields_->setResizeMode(QListView::Adjust);
    lblData_->setObjectName("lblData");
    lblData_->setAutoFillBackground(true);
    lblData_->setFrameShape(QFrame::Panel);
    lblData_->setFrameShadow(QFrame::Sunken);
    // Every field but TAG and the last one (ID).
    for (int i = 0; i + 1 < names.FieldCount(); ++i) {
        const addresses::FieldNameEntry& entry = names.Entry(i);
        if (entry.FieldName == "TAG") continue;
        // The item stores nothing but the display name. ShowSelectedData passes that text to
        // GetFieldName, so it must stay exactly as the name table gives it.
        lbFields_->addItem(QString::fromStdString(entry.DisplayName));
    }
    connect(lbFields_, &QListWidget::currentRowChanged, this, [this] { ShowSelectedData(); });
    connect(lbFields_, &QListWidget::itemDoubleClicked, this, [this] { InsertText(); });
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), lbFields_);
    // Limits the Return key to times when the list itself has the keyboard, so it does not act for
    // the buttons.
    enter->setContext(Qt::WidgetShortcut);
    connect(enter, &QShortcut::activated, this, [this] { InsertText(); });

    auto* insert = NamedButton("&Insert Text ", "btnInsert", this);
    auto* wholeName = NamedButton("Insert Whole Name", "btnWholeName", this);
    auto* wholeAddress = NamedButton("Insert Whole Address", "btnWholeAddress", this);
    auto* close = NamedButton("&Close", "btnClose", this);
    connect(insert, &QPushButton::clicked, this, [this] { InsertText(); });
    connect(wholeName, &QPushButton::clicked, this, [this] { InsertWholeName(); });
    connect(wholeAddress, &QPushButton::clicked, this, [this] { InsertWholeAddress(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {insert, wholeName, wholeAddress}) buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbFields_, 1);
    layout->addWidget(lblData_);
    layout->addLayout(buttons);
    resize(560, 300);
    lbFields_->setCurrentRow(0);
    // Selecting row 0 signals nothing when the list is empty, so the label is filled directly as
    // well.
    ShowSelectedData();
}

void TInsertFieldForm::ShowSelectedData() {
    const QListWidgetItem* item = lbFields_->currentItem();
    // There is no current item when the list is empty or nothing is selected; the label is then
    // blank, and InsertText reports that there is no text.
    if (item == nullptr) {
        lblData_->clear();
        return;
    }
    const std::string field = names_.GetFieldName(item->text().toStdString());
    lblData_->setText(QString::fromStdString(record_.FieldText(field)));
}

void TInsertFieldForm::Type(const std::string& text) {
    editor_.InputString(QString::fromStdString(text).toStdU16String());
    // The keyboard goes back to the letter, whose window this one stands beside.
    if (editor_.isVisible()) {
        // The letter belongs to another top-level window, so that window has to be activated
        // before the focus can bring the keyboard to it.
        editor_.activateWindow();
        editor_.setFocus();
    }
}

void TInsertFieldForm::InsertText() {
    // Reads the value again first, because the record may have moved on since the row was
    // selected.
    ShowSelectedData();
    if (lblData_->text().isEmpty()) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "No text to insert"});
        return;
    }
    Type(lblData_->text().toStdString());
}

void TInsertFieldForm::InsertWholeName() {
    // The whole name is built from the record and typed without regard to the selected field, and
    // without the empty check of InsertText.
    Type(BuildWholeName(record_));
}

void TInsertFieldForm::InsertWholeAddress() {
    Type(BuildWholeAddress(record_));
}

void TInsertFieldForm::paintEvent(QPaintEvent*) {
    PaintBlueBands(*this);
}

}  // namespace lks::letters
