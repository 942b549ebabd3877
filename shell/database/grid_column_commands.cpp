/*
 * Runs the column menu of an address grid and the commands behind it. The class works in two
 * modes, told apart by ownColumns_: without it, it serves the main window's grid, takes the
 * columns from the window and sends menu choices through the window's commands; with it, it serves
 * another grid and calls its own methods directly. A right click is caught on the grid's viewport,
 * stores the clicked column in selectedColumn_ and opens the menu, whose captions are renewed just
 * before it shows. The column commands then act on that stored column after checking that it is
 * still in range.
 */
#include "shell/database/grid_column_commands.h"

#include "addresses/address_filter.h"
#include "addresses/field_names.h"
#include "addresses/forms/conf_grid_form.h"
#include "addresses/forms/print_grid_form.h"
#include "platform/application_exception.h"
#include "platform/dialogs.h"
#include "platform/scope_guard.h"
#include "shell/address_form_services.h"
#include "shell/address_grid_columns.h"
#include "shell/core/globals.h"
#include "shell/main_form.h"
#include "shell/question_routines.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

#include <filesystem>
#include <stdexcept>

namespace lks::shell {

namespace {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

// The field name, not the caption, marks the tag column, so the checks still work after the user
// has changed its caption.
constexpr const char* kTagField = "TAG";
constexpr const char* kDeleteTagWarning =
    "If you delete the TAG column, it will make it more difficult to tag and untag "
    "addresses.\r\nYou will have to use the menus or the Ctrl+Space key combination.\r\n "
    "\r\nDelete the TAG column?";

// Each item of kGridItems that is not a separator must set "own", because another grid's menu
// calls it without testing for null. The task and record items leave it null, as they appear in
// the main window's menu alone.
struct PopupItem {
    const char* name;  // "-" for a separator, "" ends a sub-menu
    const char* caption;
    const char* handler;
    // What the item does on a grid other than the main window's.
    void (GridColumnCommands::*own)() = nullptr;
};

// The column menu: the current-record tasks, then the record and the grid sub-menus.
constexpr PopupItem kTaskItems[] = {
    {"PrintEnvelopeForCurrentRecord3", "Print &Envelope For Current Record",
     "PrintEnvelopeForCurrentRecord2Click"},
    {"PrintLabelforCurrentRecord3", "Print Label for Current Record",
     "PrintLabelforCurrentRecord1Click"},
    {"WriteLetterforCurrentRecord3", "&Write Letter for Current Record",
     "WriteLetterforCurrentRecord1Click"},
    {"EmailCurrentRecord3", "E&mail Current Record", "EmailCurrentRecord1Click"},
    {"StartEmailMessageinYourDefaultEmailProgram3",
     "Start Email Message in Your Default Email Program",
     "StartEmailMessageinYourDefaultEmailProgram1Click"},
    {"-", "", ""},
    {"DialCurrentRecord3", "&Dial Current Record", "VoiceDialCMDClick"},
    {"CurrentAddresstoAddressBook3", "&Current Address to Address Book",
     "CurrentAddresstoAddressBook1Click"},
    {"CurrentAddresstoClipboard3", "Current Address to Clipboard",
     "CurrentAddresstoClipboard1Click"},
    {"-", "", ""},
};

constexpr PopupItem kRecordItems[] = {
    {"NewRecord3", "&New Record", "NewCMDClick"},
    {"EditRecord3", "&Edit Record", "EditCMDClick"},
    {"CopyCurrentRecord3", "&Copy Current Record", "CopyCMDClick"},
    {"DeleteRecord3", "&Delete Record", "DeleteCMDClick"},
};

// Used for both kinds of menu: as a sub-menu in the main window's, and as the whole menu on
// another grid. RecaptionColumnItems finds the column items by these names ending in 2, and their
// twins ending in 1 in the window's menu, so a renamed item would no longer be updated.
constexpr PopupItem kGridItems[] = {
    {"PrintGrid2", "Print Grid Contents", "PrintGrid1Click", &GridColumnCommands::PrintGrid1Click},
    {"-", "", ""},
    {"ChangeFieldforthisColumn2", "&Change Field for this Column", "ChangeFieldforthisColumn1Click",
     &GridColumnCommands::ChangeFieldforthisColumn1Click},
    {"InsertFieldBeforethisColumn2", "&Insert Field Before this Column",
     "InsertFieldBeforethisColumn1Click", &GridColumnCommands::InsertFieldBeforethisColumn1Click},
    {"DeletethisColumn2", "&Delete this Column", "DeletethisColumn1Click",
     &GridColumnCommands::DeletethisColumn1Click},
    {"RestoreDefaultColumns2", "&Restore Default Columns", "RestoreDefaultColumns1Click",
     &GridColumnCommands::RestoreDefaultColumns1Click},
    {"-", "", ""},
    {"EditGridCaption2", "&Edit Grid Caption", "EditGridCaption1Click",
     &GridColumnCommands::EditGridCaption1Click},
    {"RestoreDefaultGridCaptions2", "Restore Default &Grid Captions",
     "RestoreDefaultGridCaptions1Click", &GridColumnCommands::RestoreDefaultGridCaptions1Click},
    {"-", "", ""},
    {"SavethisGridSetup2", "&Save this Grid Setup", "SavethisGridSetup1Click",
     &GridColumnCommands::SavethisGridSetup1Click},
    {"LoadNewGridSetup2", "&Load Grid Setup", "LoadNewGridSetup1Click",
     &GridColumnCommands::LoadNewGridSetup1Click},
    {"-", "", ""},
    {"FreezeColumnLocations2", "&Freeze Column Positions", "FreezeColumnLocations1Click",
     &GridColumnCommands::FreezeColumnLocations1Click},
};

QString Quoted(const std::string& caption) {
    return "\"" + QString::fromStdString(caption) + "\"";
}

}  // namespace

// The window may have no grid named dbgMain. The menu is still built then, but no clicks are
// watched. The columns are not shown here; that waits for the AddressGridBound command.
GridColumnCommands::GridColumnCommands(TMainForm& form, AddressFormServices& services)
    : QObject(&form),
      form_(form),
      services_(services),
      grid_(form.findChild<QTableView*>("dbgMain")) {
    BuildPopup();
    if (grid_ != nullptr) WatchViewport();
}

// The columns must not be null: their presence is what selects the other-grid mode, and it has to
// be settled before BuildPopup runs. Unlike the main window's, this grid shows its columns at
// once.
GridColumnCommands::GridColumnCommands(TMainForm& form, AddressFormServices& services,
                                       QTableView& grid,
                                       std::unique_ptr<AddressGridColumns> columns)
    : QObject(&grid),
      form_(form),
      services_(services),
      grid_(&grid),
      ownColumns_(std::move(columns)) {
    BuildPopup();
    WatchViewport();
    ShowColumns();
}

GridColumnCommands::~GridColumnCommands() {
    // The columns let go of the grid while it is still there.
    if (ownColumns_) ownColumns_->SetView(nullptr);
}

void GridColumnCommands::BuildPopup() {
    // The main window's menu lives on the window, whose "Gr&id" menu holds the same items;
    // another grid's lives on that grid.
    popup_ = ownColumns_ ? new QMenu(grid_) : new QMenu(&form_);
    popup_->setObjectName("popupColumn");
    // Adds one item and connects it by mode: to the item's own method on another grid, or to the
    // window's command of that name otherwise. The action is handed on to the command, so a
    // handler can tell which item started it.
    auto add = [this](QMenu& menu, const PopupItem& item) {
        if (std::string_view(item.name) == "-") {
            menu.addSeparator();
            return;
        }
        QAction* action = menu.addAction(item.caption);
        action->setObjectName(item.name);
        if (ownColumns_) {
            connect(action, &QAction::triggered, this, [this, own = item.own] { (this->*own)(); });
            return;
        }
        const std::string handler = item.handler;
        connect(action, &QAction::triggered, this,
                [this, handler, action] { form_.RunCommand(handler, action); });
    };
    // Another grid gets the grid items alone, as the task and record items exist only as commands
    // of the main window.
    if (ownColumns_) {
        for (const PopupItem& item : kGridItems) add(*popup_, item);
    } else {
        for (const PopupItem& item : kTaskItems) add(*popup_, item);
        QMenu* records = popup_->addMenu("&Add / Edit / Copy / Delete Records...");
        records->menuAction()->setObjectName("AddEditCopyDeleteRecords1");
        for (const PopupItem& item : kRecordItems) add(*records, item);
        QMenu* grid = popup_->addMenu("&Grid Confuguration...");
        grid->menuAction()->setObjectName("GridConfuguration2");
        for (const PopupItem& item : kGridItems) add(*grid, item);
    }
    // Used without a null test because both branches above have just added this item.
    QAction* freeze = Item<QAction>("FreezeColumnLocations2");
    freeze->setCheckable(true);
    freeze->setChecked(true);
    // The captions depend on the clicked column and the current address, so they are set anew at
    // each opening.
    connect(popup_, &QMenu::aboutToShow, this, [this] { popupColumnPopup(); });
}

// The main window is searched as a whole, which also finds the items of its own menu bar. On
// another grid the search stays within its menu; otherwise the main window's items of the same
// names could be changed instead. Names ending in 1 are not in that menu and give null, which
// callers must expect.
template <typename T>
T* GridColumnCommands::Item(const char* name) const {
    if (ownColumns_) return popup_->findChild<T*>(name);
    return form_.findChild<T*>(name);
}

// Asked anew at each use instead of being stored, since the window's grid object may be missing or
// of another type.
AddressGridColumns* GridColumnCommands::CurrentColumns() const {
    if (ownColumns_) return ownColumns_.get();
    return dynamic_cast<AddressGridColumns*>(form_.GridObj());
}

QWidget* GridColumnCommands::DialogParent() const {
    return grid_ != nullptr ? grid_->window() : &form_;
}

// Mouse presses over the cells reach the viewport of a Qt item view, not the view itself, so the
// filter has to sit there.
void GridColumnCommands::WatchViewport() {
    viewport_ = grid_->viewport();
    viewport_->installEventFilter(this);
}

// Returning true ends the event here, so the grid does not see a right click that opened the menu.
// Other events go on to the base class.
bool GridColumnCommands::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && viewport_ != nullptr && watched == viewport_) {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        if (mouse.button() == Qt::RightButton) return dbgMainMouseDown(mouse);
    }
    return QObject::eventFilter(watched, event);
}

bool GridColumnCommands::dbgMainMouseDown(const QMouseEvent& event) {
    // All three modifiers have to be held: Shift+Ctrl alone leaves two of the three bits after the
    // mask, which differs from kAll, and the menu opens as usual.
    constexpr Qt::KeyboardModifiers kAll =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (!ownColumns_ && (event.modifiers() & kAll) == kAll) {
        // A hidden hook of old: it reports an integer division by zero, as a clean error.
        platform::HandleApplicationException(
            std::make_exception_ptr(std::domain_error("Division by zero")));
        return true;
    }
    // The event comes from the viewport, so its position is already in the coordinates indexAt
    // expects. A click beside the cells returns false, which leaves the event to the grid and the
    // stored column as it was.
    const QModelIndex cell = grid_->indexAt(event.position().toPoint());
    if (!cell.isValid()) return false;
    // Stored before the menu opens, because the menu's captions are built from it. popup() returns
    // at once and the choice comes later, which is why the column is kept in a member.
    selectedColumn_ = cell.column();
    popup_->popup(event.globalPosition().toPoint());
    return true;
}

// For commands the user starts: a missing columns object is reported under the command's caption.
// Code that should stay silent calls CurrentColumns instead.
AddressGridColumns* GridColumnCommands::Columns(const char* caption) {
    if (AddressGridColumns* columns = CurrentColumns()) return columns;
    Message(TMainForm::NotAvailableText(caption).toStdString());
    return nullptr;
}

// The stored column can be out of date, for example after a column was deleted or a smaller setup
// was loaded. With 5 columns, 0 to 4 pass; 5 fails, and so does -1, which stands for no cell.
bool GridColumnCommands::SelectedInRange(const AddressGridColumns& columns) const {
    return selectedColumn_ >= 0 && selectedColumn_ < columns.ColumnCount();
}

// Without a current cell the index is invalid and its column is -1, so the answer is false, as it
// is without a grid or a columns object.
bool GridColumnCommands::CurrentColumnShowsTag() const {
    const AddressGridColumns* columns = CurrentColumns();
    if (columns == nullptr || grid_ == nullptr) return false;
    const int current = grid_->currentIndex().column();
    return current >= 0 && current < columns->ColumnCount() &&
           columns->Column(current).FieldName == kTagField;
}

void GridColumnCommands::SetCaption(const char* name, const QString& caption) {
    if (auto* item = Item<QAction>(name)) item->setText(caption);
}

void GridColumnCommands::SetVisible(const char* name, bool visible) {
    if (auto* item = Item<QAction>(name)) item->setVisible(visible);
}

// Names the column in the items of both menus. While the tag column is current, the captions are
// left alone and the eight items are hidden; visibility is set on every run, so they come back
// once another column is current.
void GridColumnCommands::RecaptionColumnItems() {
    const AddressGridColumns* columns = CurrentColumns();
    const bool showsTag = CurrentColumnShowsTag();
    if (!showsTag && columns != nullptr && SelectedInRange(*columns)) {
        const QString caption = Quoted(columns->Column(selectedColumn_).Caption);
        SetCaption("ChangeFieldforthisColumn2", "&Change Field For Column " + caption);
        SetCaption("InsertFieldBeforethisColumn2", "&Insert Field Before Column " + caption);
        SetCaption("DeletethisColumn2", "&Delete Column " + caption);
        SetCaption("EditGridCaption2", "&Edit Grid Caption " + caption);
        SetCaption("ChangeFieldforthisColumn1", "Change Field For Column " + caption);
        SetCaption("InsertFieldBeforethisColumn1", "Insert Field Before Column " + caption);
        SetCaption("DeletethisColumn1", "Delete Column " + caption);
        SetCaption("EditGridCaption1", "&Edit Grid Caption " + caption);
    }
    for (const char* name :
         {"ChangeFieldforthisColumn1", "InsertFieldBeforethisColumn1", "DeletethisColumn1",
          "EditGridCaption1", "ChangeFieldforthisColumn2", "InsertFieldBeforethisColumn2",
          "DeletethisColumn2", "EditGridCaption2"})
        SetVisible(name, !showsTag);
    // Without a columns object the freeze items are shown checked, the state BuildPopup gives them
    // at the start.
    const bool titleButtons = columns == nullptr || columns->TitleButtons();
    for (const char* name : {"FreezeColumnLocations1", "FreezeColumnLocations2"})
        if (auto* item = Item<QAction>(name)) item->setChecked(titleButtons);
}

// The first line of the current address goes into the captions; with no address they end after the
// colon. On another grid the menu has none of these task items, and SetCaption passes over them.
void GridColumnCommands::popupColumnPopup() {
    RecaptionColumnItems();
    const std::vector<std::string>& address = form_.Environment().globals.CurrentAddress;
    const QString line = address.empty() ? QString() : QString::fromStdString(address.front());
    SetCaption("PrintEnvelopeForCurrentRecord3", "Print &Envelope for: " + line);
    SetCaption("PrintLabelforCurrentRecord3", "Print &Label for: " + line);
    SetCaption("WriteLetterforCurrentRecord3", "&Write Letter to: " + line);
    SetCaption("EmailCurrentRecord3", "E&mail to: " + line);
    SetCaption("DialCurrentRecord3", "Dial Phone for: " + line);
    SetCaption("CurrentAddresstoAddressBook3", "&Save to Address Book (" + line + ")");
    SetCaption("CurrentAddresstoClipboard3", "Current Address to Clipboard (" + line + ")");
}

// Opening the grid menu from the menu bar involves no clicked cell, so the column of the current
// cell is taken. With none current it becomes -1, and the column commands then do nothing.
void GridColumnCommands::GridConfiguration1Click() {
    if (grid_ != nullptr) selectedColumn_ = grid_->currentIndex().column();
    RecaptionColumnItems();
}

// Uses the columns without a null test, so callers must have gone through Columns() first. An
// empty result means cancelled or nothing chosen, and callers then change nothing.
QString GridColumnCommands::ChooseField(const QString& label) {
    addresses::TConfGridForm chooser(CurrentColumns()->Table(), services_, DialogParent());
    if (auto* text = chooser.findChild<QLabel*>("Label1")) text->setText(label);
    if (chooser.exec() != QDialog::Accepted) return {};
    return chooser.Caption();
}

// A column out of range ends the command without a message; only a missing columns object is
// reported.
void GridColumnCommands::ChangeFieldforthisColumn1Click() {
    AddressGridColumns* columns = Columns("Change Field for this Column");
    if (columns == nullptr || !SelectedInRange(*columns)) return;
    const QString chosen = ChooseField("Select a field to replace " +
                                       Quoted(columns->Column(selectedColumn_).Caption));
    if (chosen.isEmpty()) return;
    columns->ChangeField(selectedColumn_, chosen.toStdString());
}

void GridColumnCommands::InsertFieldBeforethisColumn1Click() {
    AddressGridColumns* columns = Columns("Insert Field Before this Column");
    if (columns == nullptr || !SelectedInRange(*columns)) return;
    const QString chosen =
        ChooseField("Select a field to insert before \" " +
                    QString::fromStdString(columns->Column(selectedColumn_).Caption) + " \"");
    if (chosen.isEmpty()) return;
    columns->InsertBefore(selectedColumn_, chosen.toStdString());
}

void GridColumnCommands::DeletethisColumn1Click() {
    AddressGridColumns* columns = Columns("Delete this Column");
    if (columns == nullptr || !SelectedInRange(*columns)) return;
    // The question is asked for the tag column alone; other columns go without one. Any answer but
    // Yes keeps the column.
    if (columns->Column(selectedColumn_).FieldName == kTagField &&
        form_.Environment().dialogs.ShowMessage(
            {MessageKind::Warning, Buttons::YesNo, kDeleteTagWarning}) != DialogResult::Yes)
        return;
    columns->Delete(selectedColumn_);
}

void GridColumnCommands::RestoreDefaultColumns1Click() {
    AddressGridColumns* columns = Columns("Restore Default Columns");
    if (columns == nullptr) return;
    columns->SetDefaultColumns();
    SortByLastName();
}

// Stores the new caption in two places: in the field names, which are saved, and in the shown
// column. Cancelling or leaving the name empty changes nothing.
void GridColumnCommands::EditGridCaption1Click() {
    AddressGridColumns* columns = Columns("Edit Grid Caption");
    if (columns == nullptr || !SelectedInRange(*columns)) return;
    const addresses::TGridColumn& column = columns->Column(selectedColumn_);
    const std::optional<QString> name =
        services_.AskName("Edit Grid Title \" " + QString::fromStdString(column.Caption) + " \"",
                          QString::fromStdString(column.Caption));
    if (!name || name->isEmpty()) return;
    addresses::TFldObj& names = columns->FieldNames();
    // Looked up by field name because a grid column's position is not its position in the field
    // list. A field that is not in the list gets the new caption in the grid only.
    const int entry = names.IndexOfFieldName(column.FieldName);
    if (entry >= 0) names.SetShortName(entry, name->toStdString());
    columns->SetCaption(selectedColumn_, name->toStdString());
    names.Save();
}

void GridColumnCommands::RestoreDefaultGridCaptions1Click() {
    AddressGridColumns* columns = Columns("Restore Default Grid Captions");
    if (columns == nullptr) return;
    // The names go back to their defaults before the captions are reloaded, so that the grid picks
    // up the defaults and the layout is saved with them.
    columns->FieldNames().SetDefaultShortNames();
    columns->FieldNames().Save();
    columns->ReloadCaptions();
    columns->SaveLayout();
}

void GridColumnCommands::SavethisGridSetup1Click() {
    AddressGridColumns* columns = Columns("Save this Grid Setup");
    if (columns == nullptr) return;
    MainFormEnvironment& env = form_.Environment();
    const std::optional<QString> name = services_.AskName("Grid Column Setup ", QString());
    if (!name) return;
    // No path comes back when the name cannot be turned into a file name, and nothing is saved
    // then.
    const std::optional<fs::path> file =
        addresses::FilterFilePath(env.globals.ConfigDir, name->toStdString(), ".gri");
    if (!file) return;
    std::error_code error;
    // If the check itself fails, exists() returns false, so the save goes ahead without the
    // question.
    if (fs::exists(*file, error) &&
        env.dialogs.ShowMessage(
            {MessageKind::Warning, Buttons::YesNo,
             file->string() + " already exists.\r\nDo you want to overwrite?\r\n"}) !=
            DialogResult::Yes)
        return;
    columns->SaveLayoutToFile(*file);
}

void GridColumnCommands::LoadNewGridSetup1Click() {
    AddressGridColumns* columns = Columns("Load Grid Setup");
    if (columns == nullptr) return;
    // Sorts when the method is left, thus after the setup is loaded, and also when the file dialog
    // is cancelled or the load throws.
    const platform::Finally sort([this] { SortByLastName(); });
    const QString file =
        AskOpenFileName(DialogParent(), "Select Grid Setup",
                        QString::fromStdString(form_.Environment().globals.ConfigDir),
                        "Grid Setup    *.[gri]|*.gri|");
    if (!file.isEmpty()) columns->LoadLayoutFromFile(file.toStdString());
}

void GridColumnCommands::FreezeColumnLocations1Click() {
    AddressGridColumns* columns = Columns("Freeze Column Positions");
    if (columns == nullptr) return;
    // Flips the columns' own state first and then sets both menu items from it. Qt has already
    // changed the check mark of a clicked checkable item, while its twin in the other menu has not
    // followed.
    columns->SetTitleButtons(!columns->TitleButtons());
    for (const char* name : {"FreezeColumnLocations1", "FreezeColumnLocations2"})
        if (auto* item = Item<QAction>(name)) item->setChecked(columns->TitleButtons());
}

// Works from the grid alone, so it needs no columns object. The window is not modal: it outlives
// this method and deletes itself on closing, and the services it was given must last as long as it
// does.
void GridColumnCommands::PrintGrid1Click() {
    if (grid_ == nullptr) return;
    auto* printing = new addresses::TPrintGridForm(services_, DialogParent());
    printing->setAttribute(Qt::WA_DeleteOnClose);
    printing->LoadFromDBGrid(*grid_);
    printing->show();
}

// The grid is attached before the columns are shown. A missing columns object is passed over
// without a message, since no user command stands behind this call.
void GridColumnCommands::ShowColumns() {
    if (AddressGridColumns* columns = CurrentColumns()) {
        columns->SetView(grid_);
        columns->Show();
    }
}

void GridColumnCommands::SortByLastName() {
    // Another grid keeps the order it was given.
    if (ownColumns_) return;
    if (AddressTableModule* table = form_.Environment().modules.addressTable.get())
        table->SortByLastName();
}

void GridColumnCommands::Message(const std::string& text) {
    form_.Environment().dialogs.ShowMessage({MessageKind::Plain, Buttons::Ok, text});
}

}  // namespace lks::shell
