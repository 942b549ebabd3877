/*
 * Shows the open book in a table, one row per entry, and the selected entry in the edit fields
 * around it. The entry's key, kept in column 1 under Qt::UserRole, leads from a row back to the
 * entry in the book. A change of row, by the user or through SelectRow, ends in AddBkGridClick,
 * which fills the editor. FillGrid blocks the table's signals, so a caller that wants the editor
 * to follow must call ShowSelectedEntry or SelectRow afterwards. Mouse and key presses reach the
 * handlers through eventFilter, which also decides whether the table still sees them.
 */
#include "shell/address_book/address_book_tab.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextEdit>

#include "addresses/address_book.h"
#include "addresses/forms/book_form_parts.h"
#include "addresses/forms/book_saving.h"
#include "addresses/forms/table_widget_grid.h"
#include "platform/dialogs.h"
#include "platform/qt/memo_lines.h"
#include "shell/core/globals.h"
#include "shell/main_form.h"

namespace lks::shell {

namespace {

// ToggleRowTag writes this text and the delegate compares against it, so both must use the same
// constant for the red colour to follow the tag.
constexpr const char* kTagMark = "T";

// Draws the rows of tagged entries (tag cell "T") in red.
class TaggedRowDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Reads column 0 of the same row whichever column is drawn, so the whole row shares one
    // colour. RowTextColour uses it too and so agrees with what is painted.
    static QColor TextColour(const QModelIndex& index, const QPalette& palette) {
        return index.sibling(index.row(), 0).data().toString() == kTagMark
                   ? QColor(Qt::red)
                   : palette.color(QPalette::Text);
    }

  protected:
    // HighlightedText is changed along with Text; otherwise a tagged row would lose its red while
    // it is selected.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor colour = TextColour(index, option->palette);
        if (colour == Qt::red) {
            option->palette.setColor(QPalette::Text, colour);
            option->palette.setColor(QPalette::HighlightedText, colour);
        }
    }
};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The pop-up menu's items: name, caption, handler.
struct PopupItem {
    // Object name of the action, by which popupBookPopup finds it again. A null name makes a
    // separator, and then the handler is not read.
    const char* name;
    const char* caption;
    const char* handler;
};
constexpr PopupItem kPopupItems[] = {
    {"PrintEnvelopefor1", "Print &Envelope for: ", "PrintEnvelopeForCurrentRecord3Click"},
    {"PrintLabelfor1", "Print &Label for: ", "PrintLabelforCurrentRecord1Click"},
    {"WriteLetterto1", "&Write Letter to: ", "WriteLetterforCurrentRecord1Click"},
    {"Emailto1", "Em&ail to: ", "EmailCurrentRecord1Click"},
    {"DialPhonefor1", "Dial Phone for: ", "VoicePhone2CMDClick"},
    {"CurrentAddresstoClipboard2", "Current Address to Clipboard",
     "CurrentBookAddresstoClipboard1Click"},
    {nullptr, "-", nullptr},
    {"NewRecord3", "&New Record", "NewAddressCMDClick"},
    {"DeleteRecord3", "&Delete Record", "DeleteBkCMDClick"},
};

}  // namespace

template <typename T>
T* AddressBookTab::Find(const char* name) const {
    // A missing widget throws here instead of giving null, so the constructor fails at once and
    // the stored pointers can be used without checks.
    T* widget = context_.form.findChild<T*>(name);
    if (widget == nullptr) throw std::logic_error(std::string("no component ") + name);
    return widget;
}

// The initialisers call Find, which reads context_, and textGrid_ wraps *grid_. Members are
// initialised in the order of their declaration, so context_, grid_ and textGrid_ must stay in
// that order in the class.
AddressBookTab::AddressBookTab(const BookTabContext& context)
    : context_(context),
      grid_(Find<QTableWidget>("AddBkGrid")),
      textGrid_(std::make_unique<addresses::TTableWidgetGrid>(*grid_)),
      bookName_(Find<QLabel>("lblBookName")),
      description_(Find<QLineEdit>("edDescription")),
      lines_(Find<QPlainTextEdit>("mmoBook")) {
    for (int i = 0; i < 5; ++i)
        misc_[i] = Find<QLineEdit>(QString("edMisc%1").arg(i).toLatin1().constData());
    grid_->setItemDelegate(new TaggedRowDelegate(grid_));
    // The description column takes the rest of the grid's width.
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Key presses arrive at the table itself but mouse presses at its viewport, so the filter has
    // to watch both.
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    // The signal also comes when only the column changes. Comparing rows keeps a move within one
    // row from reloading the editor over text being typed there.
    connect(grid_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) {
                if (row != previousRow) AddBkGridClick();
            });
    BuildPopupMenu();
}

// Defined here because unique_ptr needs the complete TTableWidgetGrid to delete it, and the header
// only declares that class.
AddressBookTab::~AddressBookTab() = default;

addresses::TTextGrid& AddressBookTab::Grid() {
    return *textGrid_;
}

void AddressBookTab::BuildPopupMenu() {
    popup_ = new QMenu(grid_);
    popup_->setObjectName("popupBook");
    for (const PopupItem& item : kPopupItems) {
        if (item.name == nullptr) {
            popup_->addSeparator();
            continue;
        }
        QAction* action = popup_->addAction(item.caption);
        action->setObjectName(item.name);
        const std::string handler = item.handler;
        connect(action, &QAction::triggered, this,
                [this, handler, action] { context_.form.RunCommand(handler, action); });
    }
    // The captions carry the selected entry's description, so they are rebuilt each time just
    // before the menu appears.
    connect(popup_, &QMenu::aboutToShow, this, [this] { popupBookPopup(); });
}

// --- Routines ---

void AddressBookTab::FillGrid() {
    // While the signals are blocked, neither the refill nor the choice of row 0 runs
    // AddBkGridClick, so the editor and the envelope keep their text.
    const QSignalBlocker quiet(grid_);
    context_.Book().FillGrid(*textGrid_);
    grid_->setCurrentCell(0, 1);
    grid_->viewport()->update();
}

int AddressBookTab::SelectedRow() const {
    // The table reports -1 when no cell is current; that is taken as row 0.
    return std::max(0, grid_->currentRow());
}

int AddressBookTab::SelectedBookKey() const {
    const QTableWidgetItem* item = grid_->item(SelectedRow(), 1);
    return item == nullptr ? 0 : item->data(Qt::UserRole).toInt();
}

int AddressBookTab::SelectedEntry() const {
    const QTableWidgetItem* item = grid_->item(SelectedRow(), 1);
    // The validity test tells a row without a key from a row whose key is 0; SelectedBookKey gives
    // 0 for both.
    if (item == nullptr || !item->data(Qt::UserRole).isValid()) return -1;
    return context_.Book().IndexOfKey(std::to_string(item->data(Qt::UserRole).toInt()));
}

void AddressBookTab::SelectRow(int row) {
    {
        // The signal is blocked and the click is run by hand below, so it runs exactly once, even
        // when the row was already the current one.
        const QSignalBlocker quiet(grid_);
        // With 10 rows, row 12 becomes 9. With no rows the upper bound is held at 0, because
        // std::clamp needs it to be no lower than the lower bound.
        grid_->setCurrentCell(std::clamp(row, 0, std::max(0, grid_->rowCount() - 1)), 1);
    }
    AddBkGridClick();
}

// The index goes to the book unchecked here; ShowBookEntry calls this only after ruling out a
// negative one.
void AddressBookTab::FillMiscEdits(int index) {
    const addresses::TBookList& book = context_.Book();
    for (int field = 0; field < 5; ++field)
        addresses::ShowExtraField(*misc_[field], Q(book.GetExtraField(index, field)));
}

void AddressBookTab::ClearMiscEdits() {
    for (QLineEdit* edit : misc_) addresses::ShowExtraField(*edit, {});
}

void AddressBookTab::ClearEditor() {
    description_->clear();
    lines_->clear();
    ClearMiscEdits();
}

void AddressBookTab::ShowBookEntry() {
    const int index = SelectedEntry();
    if (index < 0) return;
    description_->setText(Q(context_.Book().GetDescription(index)));
    FillMiscEdits(index);
}

void AddressBookTab::ShowSelectedEntry() {
    const int index = SelectedEntry();
    // Without an entry the fields keep what they showed. Callers that want them empty use
    // ClearEditor first.
    if (index < 0) return;
    QStringList lines;
    for (const std::string& line : context_.Book().GetLines(index)) lines << Q(line);
    lines_->setPlainText(lines.join('\n'));
    ShowBookEntry();
}

QStringList AddressBookTab::EditorLines() const {
    return platform::MemoLines(*lines_);
}

QString AddressBookTab::MiscText(int field) const {
    // at() throws std::out_of_range for a field outside 0 to 4.
    return misc_.at(field)->text();
}

void AddressBookTab::SendToEnvelope(const QStringList& lines) {
    Find<QTextEdit>("AddressMemo")->setPlainText(lines.join('\n'));
}

void AddressBookTab::RefreshBookName() {
    context_.form.LayoutAddressBookTab();
}

void AddressBookTab::ShowBookBusy(const QString& text) {
    grid_->setEnabled(false);
    auto* notice = Find<QLabel>("pnlWarning");
    // The old parent and position are noted only on the first call, so a second call before
    // HideBookBusy does not take the toolbar for the notice's home.
    if (noticeHome_ == nullptr) {
        noticeHome_ = notice->parentWidget();
        noticePlace_ = notice->pos();
    }
    // Giving a widget a new parent hides it, so show() must come after this.
    notice->setParent(Find<QWidget>("pnlBookToolbar"));
    notice->move(200, 2);
    notice->setText(text);
    notice->show();
    notice->raise();
    // Lets the notice be painted before the caller goes on with its work, while user input stays
    // held back.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void AddressBookTab::HideBookBusy() {
    grid_->setEnabled(true);
    auto* notice = Find<QLabel>("pnlWarning");
    notice->hide();
    // Null means the notice was not moved, so there is nothing to put back. Clearing it afterwards
    // lets the next ShowBookBusy note the place again.
    if (noticeHome_ != nullptr) {
        notice->setParent(noticeHome_);
        notice->move(noticePlace_);
        noticeHome_ = nullptr;
    }
    notice->clear();
    RefreshBookName();
}

// --- The grid ---

void AddressBookTab::AddBkGridClick() {
    try {
        if (SelectedEntry() < 0) return;
        ShowSelectedEntry();
        // The lines are read from the editor, so this must follow ShowSelectedEntry. With the
        // setting at 1, a selection made by code through SelectRow fills the envelope too.
        if (context_.globals.WhenToUseCurrentAddress == 1) SendToEnvelope(EditorLines());
    } catch (const std::exception&) {
        // A click that fails leaves the editor as it was.
    }
}

void AddressBookTab::AddBkGridMouseDown(int row, int col, Qt::MouseButton button,
                                        const QPoint& global) {
    if (row < 0) return;
    if (button == Qt::RightButton) {
        // The row is selected before the menu opens, because the captions and the commands' row
        // come from the selection.
        SelectRow(row);
        popup_->popup(global);
        return;
    }
    // Other left presses are left to the table, whose change of current cell then shows the entry.
    if (button != Qt::LeftButton || col != 0) return;
    SelectRow(row);
    ToggleRowTag(row);
}

void AddressBookTab::ToggleRowTag(int row) {
    addresses::TBookList& book = context_.Book();
    const int index = book.IndexOfKey(std::to_string(textGrid_->Object(1, row)));
    // The single blank row of an empty book stops here, as does an entry whose description cell is
    // empty.
    if (index < 0 || textGrid_->Cell(1, row).empty()) return;
    // The new state is the opposite of what the cell shows: "T" becomes blank and tag 0, anything
    // else becomes "T" and tag 1.
    const bool tag = textGrid_->Cell(0, row) != kTagMark;
    textGrid_->SetCell(0, row, tag ? kTagMark : "");
    book.SetTag(index, tag ? 1 : 0);
    grid_->viewport()->update();
    addresses::SaveBook(book, context_.dialogs);
}

void AddressBookTab::AddBkGridKeyDown(int key) {
    if (key == Qt::Key_Up || key == Qt::Key_Down) typeAhead_.clear();
}

void AddressBookTab::AddBkGridKeyPress(const QString& text) {
    if (text == "\b") {
        typeAhead_.chop(1);
        // An empty prefix would match every row and jump to row 0, so the selection stays where it
        // is.
        if (typeAhead_.isEmpty()) return;
    } else if (text == "\x1b") {
        typeAhead_.clear();
        return;
    } else {
        // Text that matches no row is kept as well; the search finds rows again only after
        // Backspace, Escape or an arrow key.
        typeAhead_ += text;
    }
    const QString wanted = typeAhead_.toUpper();
    for (int row = 0; row < grid_->rowCount(); ++row) {
        // Case is ignored: typing "s" then "m" goes to the first description beginning with "SM",
        // "Sm" or "sm".
        if (Q(textGrid_->Cell(1, row)).toUpper().startsWith(wanted)) {
            // A row that is already selected is not selected again, so its entry is not reloaded
            // into the editor.
            if (row != SelectedRow()) SelectRow(row);
            return;
        }
    }
}

void AddressBookTab::popupBookPopup() {
    const QString description = Q(textGrid_->Cell(1, SelectedRow()));
    // The names must match those in kPopupItems; an action that is not found is passed over and
    // keeps its caption.
    const std::pair<const char*, QString> captions[] = {
        {"PrintEnvelopefor1", "Print &Envelope for: " + description},
        {"PrintLabelfor1", "Print &Label for: " + description + "?"},
        {"WriteLetterto1", "&Write Letter to: " + description},
        {"Emailto1", "Em&ail to: " + description},
        {"DialPhonefor1", "Dial Phone for: " + description},
        {"CurrentAddresstoClipboard2", "Current Address to Clipboard  (" + description + ")"},
    };
    for (const auto& [name, caption] : captions)
        if (auto* action = popup_->findChild<QAction*>(name)) action->setText(caption);
}

QColor AddressBookTab::RowTextColour(int row) const {
    return TaggedRowDelegate::TextColour(grid_->model()->index(row, 1), grid_->palette());
}

// Returning true keeps the event from the table, false lets it go on. Only MouseButtonPress is
// matched, so the second press of a double click, which Qt sends as another event type, does not
// toggle the tag back.
bool AddressBookTab::eventFilter(QObject* watched, QEvent* event) {
    try {
        if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = grid_->indexAt(mouse->position().toPoint());
            if (index.isValid())
                AddBkGridMouseDown(index.row(), index.column(), mouse->button(),
                                   mouse->globalPosition().toPoint());
            // The right button's menu is open already; the view need not see the press.
            return mouse->button() == Qt::RightButton;
        }
        if (watched == grid_ && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            AddBkGridKeyDown(key->key());
            const QString text = key->text();
            // Arrow keys have no text and go on to the table, as do Return, Enter and Tab, so
            // moving about still works.
            if (text.isEmpty() || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                key->key() == Qt::Key_Tab)
                return false;
            AddBkGridKeyPress(text);
            // The typed key is used up here, which keeps the table from starting its own keyboard
            // search or cell editing.
            return true;
        }
    } catch (const std::exception& e) {
        context_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, e.what()});
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lks::shell
