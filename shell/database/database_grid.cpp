// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/forms/sort_form.h"
#include "addresses/scroll_texts.h"

#include "shell/database/database_grid.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>

#include "dataset/field.h"
#include "dataset/qt/dataset_table_model.h"
#include "platform/qt/qt_color.h"
#include "platform/scope_guard.h"
#include "shell/address_grid_look.h"
#include "shell/core/globals.h"
#include "shell/core/settings_writers.h"
#include "shell/database/database_tab.h"
#include "shell/flash_msg.h"
#include "shell/main_form.h"

namespace lks::shell {

namespace {

constexpr const char* kIndexNotShownHint = "Indexed field not displayed in grid";
constexpr const char* kAlphaHint = "Select from the indexed column alphabetically";

// The ranges are spelled out in ASCII, so the result does not depend on the locale. A byte of a
// multi-byte UTF-8 character fails all three, which makes MoveAlphaTabToCurrentRecord leave the
// strip alone for such a name.
bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A key that adds a character to the typed text.
bool IsTypedCharacter(const QKeyEvent& key) {
    // Shift is not excluded, so capitals count as typed text, while Ctrl and Alt combinations stay
    // free for shortcuts.
    if ((key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) return false;
    const QString text = key.text();
    // Arrow and function keys carry no text, and a control character such as Tab is not printable.
    // Both are refused here and go on to the grid.
    return text.size() == 1 && text.front().isPrint();
}

}  // namespace

DatabaseGrid::DatabaseGrid(DatabaseTab& tab, QObject* parent) : QObject(parent), tab_(tab) {
    setObjectName("DatabaseGrid");
    RunModal = [](QDialog& dialog) { return dialog.exec(); };
    QTableView& grid = tab_.Grid();
    header_ = new GridTitleHeader(&grid);
    header_->setObjectName("dbgMainTitles");
    grid.setHorizontalHeader(header_);
    grid.setItemDelegate(new TaggedRowDelegate(&grid));
    // The filter sees the grid's key presses before the table view does, so type-ahead comes
    // before the view's own keyboard handling.
    grid.installEventFilter(this);

    flash_ = new TFlashMsg(&tab_.Form());
    flash_->setObjectName("FlashMsg1");

    // The strip shows no tab while this hidden one is current. It goes first:
    // a hidden last tab throws the strip's scrolling off, which then lays the
    // tabs up to the current one out against the right edge and hides the rest.
    QTabBar& alpha = tab_.AlphaTabs();
    // Inserting at 0 moves every real tab up by one, so loops over the strip have to step over
    // noTab_. This also runs before the signals are connected below, so the insertion cannot start
    // a search.
    noTab_ = alpha.insertTab(0, QString());
    alpha.setTabVisible(noTab_, false);

    connect(header_, &QHeaderView::sectionClicked, this,
            [this](int column) { dbgMainTitleClick(column); });
    connect(&grid, &QTableView::clicked, this,
            [this](const QModelIndex& cell) { dbgMainCellClick(cell); });
    connect(&grid, &QTableView::doubleClicked, this, [this] { dbgMainDblClick(); });
    connect(&tab_.SearchBox(), &QLineEdit::textEdited, this,
            [this](const QString& text) { edSearchStrChange(text); });
    // On a mouse press the tab bar emits tabBarClicked before it changes its current tab.
    // tabsetAlphaClick therefore sets the armed flag first, and tabsetAlphaChange reads it when
    // the change follows.
    connect(&alpha, &QTabBar::tabBarClicked, this, [this](int index) { tabsetAlphaClick(index); });
    connect(&alpha, &QTabBar::currentChanged, this,
            [this](int index) { tabsetAlphaChange(index); });
}

// Armed means that a change of tab is to search the table. The flag moves from ownArmed_ to the
// module's globals once a module exists, so callers fetch the reference anew in each operation and
// do not keep it.
bool& DatabaseGrid::AlphaTabsArmed() const {
    addresses::TDBIDM* module = tab_.Module();
    return module != nullptr ? module->Globals().AlphaTabActive : ownArmed_;
}

// --- Sorting ---

int DatabaseGrid::ColumnOfField(const std::string& field) const {
    // Gives the first column whose field name matches exactly, case included, or -1 when there is
    // no model or no match. Columns without a field are passed over.
    const dataset::DataSetTableModel* model = tab_.GridModel();
    if (model == nullptr) return -1;
    for (int column = 0; column < model->columnCount(); ++column) {
        const dataset::TField* shown = model->FieldAt(column);
        if (shown != nullptr && shown->FieldName() == field) return column;
    }
    return -1;
}

bool DatabaseGrid::ShowsIndexField() const {
    addresses::tAddDbi* dbi = tab_.Dbi();
    // The index name is compared with field names, so a column counts only when its field is
    // called the same as the index.
    return dbi != nullptr && ColumnOfField(dbi->GetIndexName()) >= 0;
}

void DatabaseGrid::HighlightIndexColumn() {
    addresses::tAddDbi* dbi = tab_.Dbi();
    header_->SetHighlighted(dbi != nullptr ? ColumnOfField(dbi->GetIndexName()) : -1);
}

void DatabaseGrid::SortByColumn(int column) {
    addresses::tAddDbi* dbi = tab_.Dbi();
    const dataset::DataSetTableModel* model = tab_.GridModel();
    const dataset::TField* field = model != nullptr ? model->FieldAt(column) : nullptr;
    if (dbi == nullptr || field == nullptr) return;
    // The name is held as a copy, so the index calls below do not depend on the field object.
    const std::string name = field->FieldName();
    try {
        // A field without an index gets a temporary one first, because SelectIndex below is given
        // the field's name and needs something to select.
        if (dbi->FindIndexNameForFields(name).empty()) dbi->CreateTempIndex(name);
        const addresses::tAddDbi::BusyScope busy(*dbi);
        dbi->SelectIndex(name);
    } catch (const std::exception&) {
        // The grid keeps the order it had.
    }
    const Globals& g = tab_.G();
    header_->SetColors(platform::ToQColor(g.GridTitleColor),
                       platform::ToQColor(g.GridTitleFontColor), QColor(Qt::yellow));
    header_->SetHighlighted(column);
    QTableView& grid = tab_.Grid();
    // A negative current row is raised to 0, so the cell asked of the model lies in its first row
    // and not at an invalid position.
    const int row = qMax(0, tab_.GridModel()->CurrentRow());
    grid.setCurrentIndex(tab_.GridModel()->index(row, column));
    sortColumn_ = column;
    // This comes after the index is selected, since the tab is chosen from the text of the field
    // the current index is named after.
    MoveAlphaTabToCurrentRecord();
}

void DatabaseGrid::SortByLastName() {
    try {
        const int column = ColumnOfField("LAST");
        // With no LAST column the order stays as it is. The fallback to column 0 runs only when an
        // exception is thrown.
        if (column >= 0) SortByColumn(column);
    } catch (const std::exception&) {
        SortByColumn(0);
    }
}

void DatabaseGrid::ShowRowCount(bool markFiltered) {
    addresses::TDBIDM* module = tab_.Module();
    // Without an open table the label keeps its last text.
    if (module == nullptr || !module->tblAddress().Active()) return;
    tabledb::TLksTable& table = module->tblAddress();
    tab_.RecordCountLabel().setText(QString::fromStdString(addresses::RecordCountText(
        table.RecNo(), table.RecordCount(), markFiltered && table.Filtered())));
}

void DatabaseGrid::dbgMainTitleClick(int column) {
    SortByColumn(column);
    // The typed text was matched against the previous index and means nothing in the new order, so
    // typing starts afresh.
    ClearTypeAhead();
    // The record number in the count line is a place in the order, so it has to be written again
    // after a sort even though the record is the same.
    ShowRowCount(false);
}

void DatabaseGrid::Sort1Click() {
    addresses::tAddDbi* dbi = tab_.Dbi();
    const addresses::TFldObj* names = tab_.FieldNames();
    if (dbi == nullptr || names == nullptr) return;
    addresses::TSortForm form(*names, dbi->GetIndexName(), &tab_.Form());
    // 1 is QDialog::Accepted. Any other result leaves the order untouched.
    if (RunModal(form) != 1) return;
    const std::string field = form.SelectedFieldName();
    if (field.empty()) return;
    try {
        if (!dbi->FindIndexNameForFields(field).empty())
            dbi->SelectIndex(field);
        else
            dbi->CreateTempIndex(field);
    } catch (const std::exception&) {
        // As a title click: the order stays.
    }
    // The current record stays; its row number is its place in the new order.
    ShowRowCount(true);
    ShowOrder();
}

void DatabaseGrid::ShowOrder() {
    HighlightIndexColumn();
    // Without a column for the order's field a selected letter would refer to values the user
    // cannot see, so the strip is left with none.
    if (!ShowsIndexField()) {
        DeselectAlphaTabs();
        return;
    }
    MoveAlphaTabToCurrentRecord();
}

// --- The alphabet tab strip ---

void DatabaseGrid::MoveAlphaTabToCurrentRecord() {
    addresses::tAddDbi* dbi = tab_.Dbi();
    if (dbi == nullptr) return;
    bool& armed = AlphaTabsArmed();
    // setCurrentIndex below makes the strip call tabsetAlphaChange at once. Were the flag still
    // set, that would search for the letter and move the table away from the record the tab is
    // meant to follow.
    armed = false;
    // Re-armed even when the tab does not change and the strip reports nothing.
    const platform::Finally rearm([&armed] { armed = true; });
    const std::string text = dbi->GetFieldText(dbi->GetIndexName());
    // For a record whose indexed field reads "miller", 'm' selects the tab "M", as the comparison
    // below ignores case. An empty field or a first character outside ASCII letters and digits
    // leaves the present tab selected.
    if (text.empty() || !IsAsciiLetterOrDigit(text.front())) return;
    QTabBar& alpha = tab_.AlphaTabs();
    const QString wanted(QChar::fromLatin1(text.front()));
    for (int index = 0; index < alpha.count(); ++index) {
        if (index != noTab_ && alpha.tabText(index).compare(wanted, Qt::CaseInsensitive) == 0) {
            alpha.setCurrentIndex(index);
            return;
        }
    }
}

void DatabaseGrid::DeselectAlphaTabs() {
    // The blocker keeps currentChanged from being sent, so taking the selection away starts no
    // search and leaves the armed flag as it was.
    const QSignalBlocker quiet(&tab_.AlphaTabs());
    tab_.AlphaTabs().setCurrentIndex(noTab_);
}

bool DatabaseGrid::AlphaTabSelected() const {
    const int current = tab_.AlphaTabs().currentIndex();
    return current >= 0 && current != noTab_;
}

void DatabaseGrid::tabsetAlphaClick(int /*tab*/) {
    QTabBar& alpha = tab_.AlphaTabs();
    if (ShowsIndexField()) {
        AlphaTabsArmed() = true;
        alpha.setToolTip(kAlphaHint);
    } else {
        // The change the click makes is then left alone; the strip ends up with no tab.
        AlphaTabsArmed() = false;
        alpha.setToolTip(kIndexNotShownHint);
    }
}

void DatabaseGrid::tabsetAlphaChange(int tab) {
    bool& armed = AlphaTabsArmed();
    // Arriving at the hidden tab is not a choice of letter. It returns before the flag is touched,
    // so a disarm that is still pending stays in force for the next real change.
    if (tab == noTab_) return;
    if (!armed) {
        // Disarming covers a single change: this call uses it up, and the next change searches
        // again.
        armed = true;
        if (!ShowsIndexField()) DeselectAlphaTabs();
        return;
    }
    if (tab < 0 || tab >= tab_.AlphaTabs().count()) return;
    const QString letter = tab_.AlphaTabs().tabText(tab);
    if (FindOnIndex(letter)) {
        // The letter becomes the start of the typed text, so choosing "M" and then typing "i" in
        // the grid searches for "Mi".
        typeAhead_ = letter;
        ShowTypeAhead();
        return;
    }
    flash_->DoBeep = false;
    flash_->ColorTime = 800;
    flash_->Flash(" no record beginning with \"" + letter + "\".");
}

void DatabaseGrid::AlphaTabsVisible1Click() {
    QTabBar& alpha = tab_.AlphaTabs();
    // isHidden tells whether the strip itself was hidden. isVisible would also be false while the
    // page around it is not showing, and the toggle would then go the wrong way.
    alpha.setVisible(alpha.isHidden());
    Globals& g = tab_.G();
    g.ShowAlphaTabs = !alpha.isHidden();
    WriteSetting(tab_.Settings(), g, &Globals::ShowAlphaTabs);
}

// --- Type-ahead ---

bool DatabaseGrid::FindOnIndex(const QString& text) const {
    addresses::tAddDbi* dbi = tab_.Dbi();
    // With no address table the search counts as failed, so the callers drop the character just
    // typed.
    return dbi != nullptr && dbi->FindOnIndex(text.toStdString());
}

void DatabaseGrid::ShowTypeAhead() {
    // setText emits textChanged but not textEdited, so writing the box from here does not run
    // edSearchStrChange again.
    tab_.SearchBox().setText(typeAhead_);
    tab_.SearchBox().setCursorPosition(static_cast<int>(typeAhead_.size()));
}

void DatabaseGrid::ClearTypeAhead() {
    typeAhead_.clear();
    tab_.SearchBox().clear();
}

bool DatabaseGrid::dbgMainKeyPress(const QKeyEvent& key) {
    bool consumed = true;
    switch (key.key()) {
        case Qt::Key_Backspace:
            // Shortening does not search, so the table stays on the record already found. On an
            // empty text chop does nothing.
            typeAhead_.chop(1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (EditRecord) EditRecord();
            break;
        case Qt::Key_Escape:
            typeAhead_.clear();
            break;
        default:
            // A key that is no typed character is reported as not consumed, and the event filter
            // then lets the grid handle it.
            consumed = IsTypedCharacter(key);
            if (consumed) {
                typeAhead_ += key.text();
                // A character that leads to no record is taken back: with "Smi" found and no
                // "Smix" in the table, typing x leaves "Smi". The key still counts as consumed.
                if (!FindOnIndex(typeAhead_)) typeAhead_.chop(1);
            }
            break;
    }
    ShowTypeAhead();
    return consumed;
}

void DatabaseGrid::dbgMainKeyDown(const QKeyEvent& key) {
    // Up and Down move to a record the typed text did not find, so the text is dropped.
    // dbgMainKeyPress then leaves the key to the grid, which makes the move.
    if (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down) typeAhead_.clear();
    ShowTypeAhead();
}

void DatabaseGrid::edSearchStrChange(const QString& text) {
    if (!text.isEmpty()) {
        // The box and the keys typed in the grid share typeAhead_, so either can carry on from
        // what the other entered.
        typeAhead_ = text;
        if (!FindOnIndex(typeAhead_)) typeAhead_.chop(1);
    }
    ShowTypeAhead();
}

// --- Mouse ---

void DatabaseGrid::ToggleTag() {
    addresses::tAddDbi* dbi = tab_.Dbi();
    if (dbi == nullptr) return;
    dbi->EditRecord();
    // The tag is a field of the record itself, so it is flipped inside an edit and post pair:
    // kTagged becomes empty, and anything else becomes kTagged.
    const bool tagged = dbi->GetFieldText("TAG") == addresses::kTagged;
    dbi->SetFieldText("TAG", tagged ? "" : std::string(addresses::kTagged));
    dbi->PostRecord();
    // An item view paints its cells on the viewport, so that is the widget to repaint for the
    // row's tag colour to change.
    tab_.Grid().viewport()->update();
}

void DatabaseGrid::dbgMainCellClick(const QModelIndex& cell) {
    const dataset::DataSetTableModel* model = tab_.GridModel();
    const dataset::TField* field = model != nullptr ? model->FieldAt(cell.column()) : nullptr;
    if (field != nullptr && field->FieldName() == "TAG") {
        ToggleTag();
        // Returning here keeps the typed text, so a tag can be set in the middle of a search. A
        // click on any other column ends the search.
        return;
    }
    ClearTypeAhead();
    Globals& g = tab_.G();
    if (g.WhenToUseCurrentAddress == 1) tab_.ShowCurrentAddressInMemo();
}

void DatabaseGrid::dbgMainDblClick() {
    if (EditRecord) EditRecord();
}

bool DatabaseGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &tab_.Grid() && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // The order matters: the arrow keys first clear the typed text here, and dbgMainKeyPress
        // then decides whether the event stops. Returning true keeps the key from the table view.
        dbgMainKeyDown(key);
        return dbgMainKeyPress(key);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lks::shell
