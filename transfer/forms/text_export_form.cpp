/*
 * Lets the user choose which fields of an address table or an address book to export, and in what
 * order, then writes them to a file with commas or tabs between them. A field is an item in one of
 * two lists, and moving it to the right-hand list selects it. The lists hold the shown names,
 * which FieldOf turns back into field names when Export collects them. For an address table the
 * choice is loaded by the constructor and saved after a successful export; a book's is not kept.
 */
#include "transfer/forms/text_export_form.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>

#include "addresses/field_names.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/qt/help_request.h"
#include "transfer/address_table_transfer.h"
#include "transfer/book_transfer.h"

namespace lks::transfer {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoteQuestion =
    "This routine exports to a text file where each record must be on one line.\r\n\r\nThe NOTE "
    "field can contain unlimited data and may not fit on one line.This may make the text file "
    "unreadable.\r\n\r\nUnless you know that the data in all note fields are very short, you "
    "should not try to export the NOTE field.\r\n\r\nDo you want to remove the NOTE field from "
    "the list to export?";

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Taking an item moves the following ones up by one, so the index advances just when an item
// stays. With A, B, C and A and B selected, index 0 is taken twice and then C is passed over.
// takeItem gives up ownership and addItem passes it to the other list.
void MoveItems(QListWidget* from, QListWidget* to, bool all) {
    for (int i = 0; i < from->count();) {
        if (all || from->item(i)->isSelected())
            to->addItem(from->takeItem(i));
        else
            ++i;
    }
}

}  // namespace

// The lists are filled at the end: first the offered fields go to the left, then the saved ones
// move to the right. That order is needed, because MoveToExport takes its items from the left
// list.
TSelFieldsForm::TSelFieldsForm(Context context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
    setObjectName("SelFieldsForm");
    setWindowTitle("Export Address Data");
    auto* layout = new QGridLayout(this);
    auto* helpMenu = new QMenuBar(this);
    QAction* help = helpMenu->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(helpMenu);
    layout->addWidget(new QLabel("Available Fields", this), 0, 0);
    layout->addWidget(new QLabel("Fields to Export", this), 0, 2);
    source_ = new QListWidget(this);
    source_->setObjectName("SrcList");
    dest_ = new QListWidget(this);
    dest_->setObjectName("DestList");
    for (QListWidget* list : {source_, dest_}) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setDragDropMode(QAbstractItemView::DragDrop);
        // Dragging moves an item instead of copying it, so a field is not left behind in the list
        // it came from.
        list->setDefaultDropAction(Qt::MoveAction);
    }
    layout->addWidget(source_, 1, 0);
    layout->addWidget(dest_, 1, 2);
    auto* moves = new QVBoxLayout;
    // ">>" goes through MoveAllToExport and so asks about the NOTE field at once; ">" and dragging
    // don't, and for them the question comes in Export. connect keeps its own copy of the
    // function, so this local array may go.
    const std::pair<const char*, std::function<void()>> buttons[] = {
        {">", [this] { MoveItems(source_, dest_, false); }},
        {">>", [this] { MoveAllToExport(); }},
        {"<", [this] { MoveItems(dest_, source_, false); }},
        {"<<", [this] { MoveAllBack(); }},
    };
    for (const auto& [caption, action] : buttons) {
        auto* button = new QPushButton(caption, this);
        connect(button, &QPushButton::clicked, this, action);
        moves->addWidget(button);
    }
    layout->addLayout(moves, 1, 1);
    auto* separator = new QGroupBox(this);
    separator->setObjectName("rgseparator");
    auto* separatorLayout = new QVBoxLayout(separator);
    comma_ = new QRadioButton("Comma Delimited", separator);
    tab_ = new QRadioButton("Tab Delimited", separator);
    comma_->setChecked(true);
    separatorLayout->addWidget(comma_);
    separatorLayout->addWidget(tab_);
    layout->addWidget(separator, 2, 0);
    auto* exportButton = new QPushButton("&Export", this);
    exportButton->setObjectName("ExportCMD");
    auto* cancel = new QPushButton("&Cancel", this);
    layout->addWidget(exportButton, 2, 1);
    layout->addWidget(cancel, 2, 2);
    // The result of Export decides whether the form closes.
    connect(exportButton, &QPushButton::clicked, this, [this] {
        if (Export()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    for (const std::string_view field : Offered()) source_->addItem(Shown(field));
    if (ExportsBook()) return;
    const auto saved = LoadExportFieldList(fs::path(context_.configDir) / kExportFieldListName);
    if (!saved.empty()) MoveToExport(saved);
}

std::span<const std::string_view> TSelFieldsForm::Offered() const {
    if (ExportsBook()) return kBookExportFields;
    return kExportFields;
}

// Gives the text a field has in the lists. A book's fields appear under their own names; a table's
// take the display name, or the field name when there are no names or the display name is empty.
// FieldOf and the searches in the lists rely on getting the same text each time, so the names must
// not change while the form is open.
QString TSelFieldsForm::Shown(std::string_view field) const {
    if (ExportsBook()) return Q(field);
    const std::string shown =
        context_.names != nullptr ? context_.names->GetDisplayName(field) : "";
    return Q(shown.empty() ? field : shown);
}

// Reverses Shown by trying the offered fields in turn. Of two fields shown alike the first is
// taken, and a text that matches none gives an empty name.
std::string TSelFieldsForm::FieldOf(const QString& shown) const {
    for (const std::string_view field : Offered())
        if (Shown(field) == shown) return std::string(field);
    return {};
}

// The fields arrive on the right in the order given. One that is not in the left list, because it
// is unknown or was already moved, is skipped, so an outdated saved list does no harm.
void TSelFieldsForm::MoveToExport(const std::vector<std::string>& fields) {
    for (const std::string& field : fields) {
        const auto found = source_->findItems(Shown(field), Qt::MatchExactly);
        if (!found.isEmpty()) dest_->addItem(source_->takeItem(source_->row(found.front())));
    }
}

void TSelFieldsForm::MoveAllToExport() {
    MoveItems(source_, dest_, true);
    OfferNoteRemoval();
}

void TSelFieldsForm::MoveAllBack() {
    MoveItems(dest_, source_, true);
}

void TSelFieldsForm::SetTabDelimited(bool tab) {
    (tab ? tab_ : comma_)->setChecked(true);
}

// The order of the right-hand list is the order of the exported columns.
std::vector<std::string> TSelFieldsForm::ExportFields() const {
    std::vector<std::string> fields;
    fields.reserve(static_cast<std::size_t>(dest_->count()));
    for (int i = 0; i < dest_->count(); ++i) fields.push_back(FieldOf(dest_->item(i)->text()));
    return fields;
}

// Puts NOTE back among the available fields if the user agrees. It does nothing for a book or when
// NOTE is not selected. A No is not remembered, so Export asks again after ">>" has.
void TSelFieldsForm::OfferNoteRemoval() {
    if (ExportsBook()) return;
    const auto found = dest_->findItems(Shown("NOTE"), Qt::MatchExactly);
    if (found.isEmpty()) return;
    if (context_.dialogs.ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                                      kNoteQuestion}) == platform::DialogResult::Yes)
        source_->addItem(dest_->takeItem(dest_->row(found.front())));
}

// Returns true when the form should close, not when a file was written: a failed export is
// reported and closes the form too. False keeps it open with the choice intact, after no fields,
// no file name or a declined overwrite.
bool TSelFieldsForm::Export() {
    platform::Dialogs& dialogs = context_.dialogs;
    if (dest_->count() == 0) {
        dialogs.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok, "Select fields first"});
        return false;
    }
    OfferNoteRemoval();
    std::error_code error;
    // A remembered folder that no longer exists gives way to the data folder before the file
    // dialog opens there.
    if (!fs::is_directory(context_.exportDir, error)) context_.exportDir = context_.dataDir;
    platform::FileRequest request;
    request.save = true;
    request.title = "Enter a Name for the Exported File";
    request.folder = context_.exportDir;
    request.filter = "Text  *.txt|*.txt|Data  *.dta|*.dta|dBase  *.dbf|*.dbf|All  *.*|*.*|";
    const auto entered = dialogs.ChooseFile(request);
    // No value means the dialog was cancelled, which needs no message; an empty name is an answer
    // and gets one.
    if (!entered) return false;
    if (entered->empty()) {
        dialogs.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                             "You must enter a file name"});
        return false;
    }
    const fs::path path = ExportPathFor(*entered, context_.dataDir);
    // The folder is remembered before the overwrite question, so the next try starts there even if
    // the answer is No.
    context_.exportDir = path.parent_path().string() + "/";
    if (fs::exists(path, error)) {
        const std::string question = path.string() + " Exists.\r\rDo you want to overwrite it?\r\r";
        // No and Cancel have the same effect: just Yes lets the existing file be replaced.
        if (dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::YesNoCancel,
                                 question, "File Exists"}) != platform::DialogResult::Yes)
            return false;
    }
    const std::vector<std::string> fields = ExportFields();
    int count = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const ExportSeparator separator =
            tab_->isChecked() ? ExportSeparator::Tab : ExportSeparator::Comma;
        count = ExportsBook()
                    ? ExportAddressBook(*context_.book, fields, separator, path)
                    : ExportAddressTable(*context_.module, context_.names, fields, separator, path);
    } catch (const std::exception&) {
        // The cursor is restored on both paths before a message appears, so the user does not
        // answer it under the wait cursor.
        QApplication::restoreOverrideCursor();
        dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, "Can't make " + path.string()});
        return true;
    }
    QApplication::restoreOverrideCursor();
    if (!ExportsBook()) {
        try {
            // Comes after the export, so a failed one leaves the earlier saved choice as it was.
            SaveExportFieldList(fs::path(context_.configDir) / kExportFieldListName, fields);
        } catch (const platform::FileWriteError& error) {
            // The export is made; only the choice of fields is not kept for the next one.
            dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                                 std::string(error.what()) +
                                     "\r\n\r\nThe export is made; the fields chosen for it are not "
                                     "remembered. Allow that file to be written to keep them."});
        }
    }
    const std::string question = std::to_string(count) + " Lines saved to " + path.string() +
                                 "\r\n\r\nDo you want to view the file?";
    // The conditions run in this order: the viewer is started after a Yes, and context_.view is
    // tested before the call because calling an empty std::function throws. Without a viewer
    // function a Yes has no effect.
    if (dialogs.ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                             question}) == platform::DialogResult::Yes &&
        context_.view && !context_.view(path.string()))
        dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, "Can't start the text viewer"});
    return true;
}

}  // namespace lks::transfer
