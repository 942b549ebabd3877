/*
 * Lets the user pick a merge field from three lists and puts it into the letter at the cursor. The
 * lists act as one: selecting in one clears the others, so at most one entry is chosen. Insertion
 * looks up that entry's field name, builds its display text and passes both to InsertMergeField,
 * which changes the document. The window stays open afterwards, so several fields can be inserted
 * in turn.
 */
#include "addresses/field_names.h"

#include "letters/merge_fields_form.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "letters/form_parts.h"
#include "letters/merge_fields.h"
#include "platform/dialogs.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

bool InsertMergeField(richtext::TRtCustomRtfEdit& editor, const std::string& displayText,
                      const std::string& fieldName) {
    // If the editor refuses the change, the document is left untouched.
    if (!editor.BeginChange()) return false;
    const std::u16string display = QString::fromStdString(displayText).toStdU16String();
    // A result of 0 means nothing was inserted. The steps after it run either way, because the
    // change has already begun.
    const bool inserted =
        editor.RtfText().InsertInsertpoint(kMergeFieldMarker, 0, display, fieldName, {}) != 0;
    editor.Reformat();
    editor.DoChange();
    editor.update();
    return inserted;
}

// A tool window of the window it is given: above that window, but under a dialog opened while
// it shows, which it would otherwise cover while that dialog blocks it.
TMergeFieldsForm::TMergeFieldsForm(richtext::TRtCustomRtfEdit& editor,
                                   const addresses::TFldObj& names, platform::Dialogs& dialogs,
                                   QWidget* parent)
    : QWidget(parent, Qt::Tool),
      editor_(editor),
      names_(names),
      dialogs_(dialogs),
      lbPerson_(AddList("lbPerson")),
      lbAddress_(AddList("lbAddress")),
      lbPhone_(AddList("lbPhone")) {
    setObjectName("MergeFieldsForm");
    setWindowTitle(" Mail Merge Fields");
    // Closing destroys the window, so it must be created with new, and a plain pointer to it is
    // stale after that.
    setAttribute(Qt::WA_DeleteOnClose);
    const MergeFieldLists lists = MakeMergeFieldLists(names);
    for (const auto& [list, entries] : {std::pair{lbPerson_, &lists.person},
                                        {lbAddress_, &lists.address},
                                        {lbPhone_, &lists.phone}}) {
        for (const std::string& entry : *entries) list->addItem(QString::fromStdString(entry));
    }
    // The person list is never empty, since the whole-name entry is always added, so row 0 exists
    // and Insert has a field to work with from the start.
    lbPerson_->setCurrentRow(0);

    auto* insert = new QPushButton("&Insert Selected Field", this);
    insert->setObjectName("btnInsert");
    insert->setDefault(true);
    auto* close = new QPushButton(" &Close ", this);
    close->setObjectName("btnClose");
    connect(insert, &QPushButton::clicked, this, [this] { InsertSelectedField(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* lists_row = new QHBoxLayout;
    for (QListWidget* list : {lbPerson_, lbAddress_, lbPhone_}) lists_row->addWidget(list);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(insert);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists_row);
    layout->addLayout(buttons);
    resize(480, 260);
}

QListWidget* TMergeFieldsForm::AddList(const char* name) {
    auto* list = new QListWidget(this);
    list->setObjectName(name);
    // A press on the row that is already current does not change the current row, so the second
    // signal alone would miss a return to this list by mouse.
    connect(list, &QListWidget::itemPressed, this, [this, list] { ClearOthers(list); });
    // This covers moves by keyboard. Row -1 means there is no current item, so it is tested before
    // the item is used; a row that is current but not selected leaves the other lists alone.
    connect(list, &QListWidget::currentRowChanged, this, [this, list](int row) {
        if (row >= 0 && list->currentItem()->isSelected()) ClearOthers(list);
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { InsertSelectedField(); });
    return list;
}

void TMergeFieldsForm::ClearOthers(QListWidget* kept) {
    // Clearing a selection keeps that list's current row, so these calls do not set off the row
    // handlers in turn.
    for (QListWidget* list : {lbPerson_, lbAddress_, lbPhone_})
        if (list != kept) list->clearSelection();
}

TMergeFieldsForm::Selection TMergeFieldsForm::GetSelectedField() const {
    // The first list with a selection wins. With none, both strings of the result are empty.
    for (const QListWidget* list : {lbPerson_, lbAddress_, lbPhone_}) {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        if (selected.isEmpty()) continue;
        const std::string entry = selected.front()->text().toStdString();
        return {entry, MergeFieldNameOf(names_, entry)};
    }
    return {};
}

void TMergeFieldsForm::InsertSelectedField() {
    const Selection selection = GetSelectedField();
    // The name is also empty when the entry matches no known display name, so that case ends in
    // the same message.
    if (selection.fieldName.empty()) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "Select a field first"});
        return;
    }
    // The entry "Whole Name" is shown in the letter as "<<Whole_Name>>" and stored with the field
    // name WHOLE_NAME.
    InsertMergeField(editor_, MergeFieldDisplayText(selection.entry), selection.fieldName);
    // The keyboard goes back to the letter, whose window this one stands beside.
    if (editor_.isVisible()) {
        // The letter's window is activated first, because keyboard focus takes effect only in the
        // active window.
        editor_.activateWindow();
        editor_.setFocus();
    }
}

void TMergeFieldsForm::paintEvent(QPaintEvent*) {
    PaintBlueBands(*this);
}

}  // namespace lks::letters
