// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/field_names.h"
#include "addresses/short_string_slot.h"

#include "reports/forms/report_list_form.h"

#include <QAction>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "platform/dialogs.h"
#include "platform/file_case.h"
#include "platform/qt/form_gradient.h"
#include "platform/qt/help_request.h"
#include "reports/user_report.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::reports {

namespace fs = std::filesystem;

namespace {

// The object name identifies the button independently of its caption, whose & marks the shortcut
// key.
QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QLabel* WhiteLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet("color: white");
    return label;
}

// extension() returns the last suffix with its dot, so kExtension has to include the dot as well.
// A name such as "list.rpc.bak" yields ".bak" and is left out.
bool HasRpcExtension(const fs::path& file) {
    return platform::FileNamesMatch(file.extension().string(), TRptObj::kExtension);
}

}  // namespace

// ------------------------------------------------------------------ the list

TReportListForm::TReportListForm(UserReportServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), list_(new QListWidget(this)) {
    // Reads the reports folder once, while the dialog is being built. The list shows file names
    // without extension, and paths_ holds the full path of the same row.
    setObjectName("ReportListForm");
    setWindowTitle("Report List ");
    list_->setObjectName("lbReports");
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    std::vector<fs::path> files;
    // With the error code, a folder that is missing or can't be opened gives an empty list instead
    // of an exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(services_.reportsDir, error))
        if (entry.is_regular_file() && HasRpcExtension(entry.path())) files.push_back(entry.path());
    // directory_iterator returns files in no particular order. Sorting comes before the list is
    // filled, since list_ and paths_ have to agree row by row.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        list_->addItem(QString::fromStdString(file.stem().string()));
        paths_.push_back(file.string());
    }
    auto* load = Button("LoadCMD", " &Load Selected Report ", this);
    auto* remove = Button("DeleteCMD", " Delete Selected Report", this);
    auto* cancel = Button("CancelCMD", " &Cancel ", this);
    auto* define = Button("DefineCMD", "&Define New Report or Edit Existing  Report", this);
    connect(load, &QPushButton::clicked, this, &TReportListForm::LoadCMDClick);
    connect(list_, &QListWidget::itemDoubleClicked, this, &TReportListForm::LoadCMDClick);
    connect(remove, &QPushButton::clicked, this, &TReportListForm::DeleteCMDClick);
    // The caller reads the chosen path without looking at the dialog's result, so Cancel has to
    // leave it empty.
    connect(cancel, &QPushButton::clicked, this, [this] {
        chosen_.clear();
        reject();
    });
    connect(define, &QPushButton::clicked, this, &TReportListForm::DefineCMDClick);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    auto* column = new QVBoxLayout;
    for (QPushButton* button : {load, remove, define, cancel}) column->addWidget(button);
    column->addStretch();
    layout->addLayout(column);
    resize(560, 320);
}

// Picks the selected report and closes the dialog. Both refusals, no selection and a vanished
// file, leave it open for another choice.
void TReportListForm::LoadCMDClick() {
    const int row = list_->currentRow();
    // A list can have a current row that is not selected, so a valid row number alone is not
    // enough.
    if (row < 0 || list_->currentItem() == nullptr || !list_->currentItem()->isSelected()) {
        services_.dialogs.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok, "Select a Report first"});
        return;
    }
    const std::string& path = paths_[static_cast<std::size_t>(row)];
    // The list dates from the opening of the dialog, and the file may have been removed since.
    if (!fs::exists(path)) {
        services_.dialogs.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok, path + "not found"});
        return;
    }
    chosen_ = path;
    accept();
}

// Deletes the file of the selected report after a question; No and Cancel both keep it.
void TReportListForm::DeleteCMDClick() {
    const int row = list_->currentRow();
    if (row < 0 || list_->currentItem() == nullptr || !list_->currentItem()->isSelected()) {
        services_.dialogs.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok, "Select a Report first"});
        return;
    }
    const std::string name = list_->item(row)->text().toStdString();
    const platform::DialogResult answer =
        services_.dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::YesNoCancel,
                                       "Delete " + name + "?", "Delete Report?"});
    if (answer != platform::DialogResult::Yes) return;
    std::error_code error;
    fs::remove(paths_[static_cast<std::size_t>(row)], error);
    // takeItem hands the item over to the caller, hence the delete. The path of the same row has
    // to go too: with rows A, B, C and B removed, row 1 must lead to C in both list_ and paths_.
    delete list_->takeItem(row);
    paths_.erase(paths_.begin() + row);
}

// The designer gets its own copy of the services and runs modally, so the list can't be used until
// it closes.
void TReportListForm::DefineCMDClick() {
    TUserReptForm designer(services_, this);
    designer.exec();
}

void TReportListForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
}

// ------------------------------------------------------------------ the heading dialog

TGetUserRptDataForm::TGetUserRptDataForm(const QString& label, const QString& title,
                                         QWidget* parent)
    : QDialog(parent), title_(new QLineEdit(title, this)) {
    // A small dialog that asks for the heading of one report column. The caller reads Title after
    // exec and has to check the result itself, since the edited text stays readable after Cancel
    // too.
    setObjectName("GetUserRptDataForm");
    setWindowTitle("Report Field Information");
    title_->setObjectName("edTitle");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(label, this));
    layout->addWidget(new QLabel("Report Title for this Field:", this));
    layout->addWidget(title_);
    auto* accept = Button("AcceptCMD", " &Accept ", this);
    auto* cancel = Button("CancelCMD", " &Cancel ", this);
    // Enter accepts the heading without a click on the button.
    accept->setDefault(true);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

QString TGetUserRptDataForm::Title() const {
    return title_->text();
}

// ------------------------------------------------------------------ the designer

TUserReptForm::TUserReptForm(UserReportServices services, QWidget* parent)
    : QDialog(parent),
      services_(std::move(services)),
      names_(services_.module.FieldNames()),
      fields_(new QListWidget(this)),
      reportFields_(new QListWidget(this)),
      save_(Button("SaveCMD", " &Save Report Configuration ", this)),
      preview_(new richtext::TRtCustomRtfEdit(this)) {
    // Sets up the designer around three things that have to match: the entries of reportFields_,
    // the columns of definition_ and the preview built from them. The methods below change the
    // list and the definition together and then rebuild the preview.
    setObjectName("UserReptForm");
    setWindowTitle(" Create User Configured Reports");
    fields_->setObjectName("lbFields");
    reportFields_->setObjectName("lbReportFields");
    preview_->setObjectName("WP1");
    preview_->SetScrollBars(richtext::TScrollStyle::ssBoth);
    // The last entry of the field table is not offered: with a FieldCount of 5, entries 0 to 3 are
    // listed. Without field names the list stays empty.
    if (names_ != nullptr)
        for (int i = 0; i + 1 < names_->FieldCount(); ++i)
            fields_->addItem(QString::fromStdString(names_->Entry(i).DisplayName));
    for (QListWidget* list : {fields_, reportFields_}) {
        list->setDragEnabled(true);
        list->setAcceptDrops(true);
        list->setDragDropMode(QAbstractItemView::DragDrop);
        // Drag and drop events of a list arrive at its viewport, so the filter has to sit there to
        // see them.
        list->viewport()->installEventFilter(this);
    }
    // Key presses go to the list itself, not to its viewport, so the Delete key needs a second
    // filter.
    reportFields_->installEventFilter(this);
    // Kept as a replaceable function, so AddSelectedField does not depend on the dialog. Nothing
    // returned means cancelled; an empty string is an accepted empty heading.
    AskHeading = [this](const std::string& field,
                        const std::string& heading) -> std::optional<std::string> {
        TGetUserRptDataForm dialog(QString::fromStdString("Data for Field Name:  " + field),
                                   QString::fromStdString(heading), this);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Title().toStdString();
    };
    auto* add = Button("AddCMD", ">>", this);
    auto* remove = Button("DeleteCMD", "<<", this);
    auto* open = Button("OpenCMD", " &Edit Report Configuration ", this);
    auto* clear = Button("ClearCMD", " &Clear Report Configuration ", this);
    auto* close = Button("CloseCMD", "Clo&se", this);
    // Saving becomes possible once a column has been added or a configuration opened.
    save_->setEnabled(false);
    // The lambda keeps the signal's bool away from AddSelectedField, where a direct connection
    // would pass it on as the row to insert at.
    connect(add, &QPushButton::clicked, this, [this] { AddSelectedField(); });
    connect(fields_, &QListWidget::itemDoubleClicked, this, [this] { AddSelectedField(); });
    connect(remove, &QPushButton::clicked, this, &TUserReptForm::RemoveSelectedColumn);
    connect(save_, &QPushButton::clicked, this, &TUserReptForm::SaveCMDClick);
    connect(open, &QPushButton::clicked, this, &TUserReptForm::OpenCMDClick);
    connect(clear, &QPushButton::clicked, this, &TUserReptForm::ClearCMDClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    auto* helpMenu = new QMenuBar(this);
    QAction* help = helpMenu->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    grid->setMenuBar(helpMenu);
    grid->addWidget(WhiteLabel("Available Fields", this), 0, 0);
    grid->addWidget(WhiteLabel("Report Fields", this), 0, 2);
    grid->addWidget(fields_, 1, 0);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(add);
    arrows->addWidget(remove);
    arrows->addStretch();
    grid->addLayout(arrows, 1, 1);
    grid->addWidget(reportFields_, 1, 2);
    auto* commands = new QVBoxLayout;
    for (QPushButton* button : {save_, open, clear, close}) commands->addWidget(button);
    commands->addStretch();
    grid->addLayout(commands, 1, 3);
    grid->addWidget(
        WhiteLabel("Drag fields between the Available Fields box and the Report Fields Box", this),
        2, 0, 1, 4);
    grid->addWidget(preview_, 3, 0, 1, 4);
    grid->setRowStretch(3, 1);
    resize(820, 620);
}

TUserReptForm::~TUserReptForm() = default;

// Writes the whole preview anew from definition_, so it must run after the definition is up to
// date. The text is replaced between BeginTextBuild and EndTextBuild, which have to stay paired.
void TUserReptForm::RebuildPreview() {
    preview_->BeginTextBuild();
    {
        // The inner block ends the life of the ReportText before the caret is set and the build is
        // closed.
        ReportText text(preview_->RtfText(), services_.font);
        BuildUserReport(definition_, services_.module, text, true, {});
    }
    preview_->SetCaretPos(0);
    preview_->EndTextBuild();
}

// Brings the definition's columns into the order of the list by passing the display names from top
// to bottom. After C is moved to the front of A, B, C, the entries passed are C, A, B.
void TUserReptForm::Remap() {
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(reportFields_->count()));
    for (int i = 0; i < reportFields_->count(); ++i)
        entries.push_back(reportFields_->item(i)->text().toStdString());
    if (names_ != nullptr) definition_.RemapColumns(entries, *names_);
}

// Adds the selected available field as a report column. The row says where the entry goes in the
// report list; a value outside 0 to count appends it.
void TUserReptForm::AddSelectedField(int row) {
    QListWidgetItem* item = fields_->currentItem();
    if (item == nullptr || !item->isSelected() || names_ == nullptr) return;
    const std::string name = item->text().toStdString();
    const QString shown = item->text();
    // A field may be used more than once, but after a question. The comparison is by display name,
    // the text both lists show.
    if (!reportFields_->findItems(shown, Qt::MatchExactly).isEmpty()) {
        const std::string question =
            "The Field\" \"" + name + "\" is already is used.\r\nDo you want to use it again?";
        if (services_.dialogs.ShowMessage(
                {platform::MessageKind::Confirmation, platform::Buttons::YesNo, question}) !=
            platform::DialogResult::Yes)
            return;
    }
    // The list holds display names while the definition stores field names, so the entry has to be
    // looked up first.
    const int index = names_->IndexOfDisplayName(name);
    if (index < 0) {
        services_.dialogs.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                                       "can't find field " + name});
        return;
    }
    // The display name is offered as the heading.
    const std::optional<std::string> heading = AskHeading(name, names_->Entry(index).DisplayName);
    // A field gets an entry only with a column behind it.
    if (!heading || definition_.GetColumnCount() >= TRptObj::kColumns) return;
    // The column is added before the list entry, so a refusal by AddColumn, whether false or a
    // SlotTextError, leaves the list unchanged.
    try {
        if (!definition_.AddColumn(names_->Entry(index).FieldName, *heading)) return;
    } catch (const addresses::SlotTextError& e) {
        services_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, e.what()});
        return;
    }
    if (row < 0 || row > reportFields_->count())
        reportFields_->addItem(shown);
    else
        reportFields_->insertItem(row, shown);
    // AddColumn is not told the row, so the columns are put in list order here, before the preview
    // reads them.
    Remap();
    save_->setEnabled(true);
    preview_->SetModified(true);
    RebuildPreview();
    // The modified flag of the preview stands for unsaved changes to the definition, and
    // AskSaveFirst reads it. It is set after the rebuild so that it holds whatever the rebuild
    // does to it.
    preview_->SetModified(true);
}

// Removes the selected column after a question. The "<<" button, the Delete key and a drop on the
// available fields all end here.
void TUserReptForm::RemoveSelectedColumn() {
    QListWidgetItem* item = reportFields_->currentItem();
    if (item == nullptr || !item->isSelected()) return;
    if (services_.dialogs.ShowMessage(
            {platform::MessageKind::Confirmation, platform::Buttons::YesNo,
             "Remove Field: " + item->text().toStdString() + "?"}) != platform::DialogResult::Yes)
        return;
    // The row of the entry is also the index of its column, so both are removed by the same
    // number. The definition is changed before the preview is rebuilt from it.
    const int row = reportFields_->row(item);
    definition_.DeleteColumn(row);
    delete reportFields_->takeItem(row);
    RebuildPreview();
    preview_->SetModified(true);
}

// Moves an entry within the report list and lets the columns follow. A target outside the list,
// such as -1 for a drop on empty space, means the last place.
void TUserReptForm::MoveColumn(int from, int to) {
    if (from < 0 || from >= reportFields_->count()) return;
    if (to < 0 || to >= reportFields_->count()) to = reportFields_->count() - 1;
    // The target counts in the list without the moved entry: in A, B, C, D, moving 0 to 2 takes A
    // out and inserts it at 2 of B, C, D, which gives B, C, A, D. With -1 the target is 3 and A
    // ends up last.
    QListWidgetItem* item = reportFields_->takeItem(from);
    reportFields_->insertItem(to, item);
    reportFields_->setCurrentItem(item);
    Remap();
    RebuildPreview();
    preview_->SetModified(true);
}

// Asks for a name and writes the definition as a file in the reports folder. Returns true only
// when the file was written; a cancelled or empty name, a refused overwrite and a failed write
// return false and leave the modified flag alone.
bool TUserReptForm::SaveCMDClick() {
    if (!services_.askText) return false;
    const std::optional<std::string> entered =
        services_.askText("Enter a description for the report configuration", currentName_);
    if (!entered || entered->empty()) return false;
    // The name stays inside the reports folder.
    const std::string base = fs::path(*entered).filename().string();
    // A name that ends in a separator has an empty file name, and "." or ".." would mean a folder,
    // so there is nothing to save under.
    if (base.empty() || base == "." || base == "..") return false;
    // The parts are joined without a separator, so reportsDir has to end with one.
    const std::string path = services_.reportsDir + base + TRptObj::kExtension;
    // Remembered as the suggestion for the next save. stem drops just the last suffix, so
    // "My.List" is kept whole although the path ends in the report extension.
    currentName_ = fs::path(path).stem().string();
    if (fs::exists(path) && services_.dialogs.ShowMessage(
                                {platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                                 "Do you want to overwrite \"" + path + "?\r", "FIle Exists"}) !=
                                platform::DialogResult::Yes)
        return false;
    // The folder has to exist before the file is written; one that is already there is no error.
    std::error_code error;
    fs::create_directories(services_.reportsDir, error);
    if (!definition_.SaveToFile(path)) {
        services_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, "Couldn't save: " + path});
        return false;
    }
    services_.dialogs.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                                   "Configuration saved to: " + path});
    // The file now matches the definition, so AskSaveFirst has no reason to ask.
    preview_->SetModified(false);
    return true;
}

// Offers to save when the preview's modified flag is set; OpenCMDClick and ClearCMDClick call it
// before they replace the definition.
bool TUserReptForm::AskSaveFirst() {
    if (!preview_->Modified()) return true;
    if (services_.dialogs.ShowMessage(
            {platform::MessageKind::Confirmation, platform::Buttons::YesNo,
             "Do you want to save the current report first?"}) == platform::DialogResult::Yes)
        SaveCMDClick();
    return true;
}

void TUserReptForm::OpenCMDClick() {
    AskSaveFirst();
    platform::FileRequest request;
    request.title = "Open Report Configuration";
    request.folder = services_.reportsDir;
    request.filter = "Report Configurations (*.rpc)|*.rpc|";
    const auto chosen = services_.dialogs.ChooseFile(request);
    if (!chosen) {
        services_.dialogs.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok, "Can't open: "});
        return;
    }
    try {
        definition_.LoadFromFile(*chosen);
    } catch (const ReportFileError& e) {
        services_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, *chosen + ": " + e.what()});
        return;
    }
    // The next save suggests the name of the opened file.
    currentName_ = fs::path(*chosen).stem().string();
    // The list shows the columns' fields by display name, as the rebuilds read it.
    reportFields_->clear();
    // Entries are added in column order, so row and column index agree from the start. The field
    // name stands in when there is no field table or the display name is empty.
    for (int i = 0; i < definition_.GetColumnCount(); ++i) {
        const std::string& field = definition_.ColumnAt(i).FieldName;
        const std::string shown = names_ != nullptr ? names_->GetDisplayName(field) : field;
        reportFields_->addItem(QString::fromStdString(shown.empty() ? field : shown));
    }
    save_->setEnabled(true);
    RebuildPreview();
    // Cleared after the rebuild, so a configuration that was just opened counts as unchanged.
    preview_->SetModified(false);
}

// Empties the definition, the list and the preview together, so that none of them shows columns
// the others no longer have.
void TUserReptForm::ClearCMDClick() {
    AskSaveFirst();
    definition_.Clear();
    reportFields_->clear();
    preview_->Clear();
    preview_->SetModified(false);
}

// Handles the Delete key and the drags between the two lists in place of the lists' own drop code,
// which would move entries without touching definition_. Returning true stops the event here;
// other events go on to QDialog.
bool TUserReptForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == reportFields_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        RemoveSelectedColumn();
        return true;
    }
    const bool onFields = watched == fields_->viewport();
    const bool onReport = watched == reportFields_->viewport();
    if (!onFields && !onReport) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // Drag enter and drag move events derive from QDropEvent, so this cast holds for both.
        auto* drag = static_cast<QDropEvent*>(event);
        // A drag from another program has no source widget, the cast gives null and the drag is
        // refused.
        const bool fromList = qobject_cast<QListWidget*>(drag->source()) != nullptr;
        // The report list takes drags from itself as well, for reordering; the available list
        // refuses its own, since its order is fixed.
        if (fromList && (onReport || drag->source() != fields_)) {
            drag->acceptProposedAction();
        } else {
            drag->ignore();
        }
        return true;
    }
    if (event->type() != QEvent::Drop) return QDialog::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    // With IgnoreAction as the result, the source list does not remove the dragged row itself. The
    // calls below make the change, so a row is not removed twice and available fields stay listed.
    drop->setDropAction(Qt::IgnoreAction);
    drop->accept();
    const QModelIndex at = reportFields_->indexAt(drop->position().toPoint());
    if (onReport && drop->source() == fields_) {
        // A drop on an entry inserts at its row, a drop on empty space passes -1 and appends.
        AddSelectedField(at.isValid() ? at.row() : -1);
    } else if (onReport && drop->source() == reportFields_) {
        // The dragged entry is the current one of the report list, so its row is where the move
        // starts.
        MoveColumn(reportFields_->currentRow(), at.isValid() ? at.row() : -1);
    } else if (onFields && drop->source() == reportFields_) {
        // Dragging a column back to the available fields removes it, with the same question as the
        // button.
        RemoveSelectedColumn();
    }
    return true;
}

void TUserReptForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
}

}  // namespace lks::reports
