/*
 * Shows a fax phone book as a grid and lets the user search, sort, tag, edit, import and delete
 * its entries. The book object holds the data and the grid is only a picture of it: row numbers
 * are entry indexes, so a command changes the book first and then calls Refill to draw the rows
 * again. Questions, names and outside address sources come through the services, and choices are
 * passed to the owner as signals. Exceptions from opening, saving and editing become messages, so
 * a book that fails to open leaves a panel that can open another one.
 */
#include "fax/qt/fax_book_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/dialogs.h"

namespace lks::fax {

namespace {

// The grid's columns: the field shown, its title and width.
struct Column {
    FaxBookField field;
    const char* title;
    int width;
};
// The position in this table is the grid's column number, used for filling and for sorting. The
// click handlers treat column 0 as the tag column, so Tag has to stay first.
constexpr Column kColumns[] = {{FaxBookField::Tag, "T", 20},
                               {FaxBookField::Last, "LAST NAME", 100},
                               {FaxBookField::First, "FIRST", 80},
                               {FaxBookField::Org, "COMPANY", 120},
                               {FaxBookField::Fax, "FAX", 120}};

std::string Addresses(int count) {
    return count == 1 ? "address" : "addresses";
}

}  // namespace

// ---------------------------------------------------------------- entry editor

TEditFaxNumberForm::TEditFaxNumberForm(const FaxBookEntry& entry, QWidget* parent)
    : QDialog(parent) {
    setObjectName("EditFaxNumberForm");
    setWindowTitle("Fax Phone Record");
    auto* layout = new QFormLayout(this);
    edLast_ = new QLineEdit(QString::fromStdString(entry.last), this);
    edLast_->setObjectName("edLast");
    // The limit also cuts a longer text that was already in the field, so an entry opened here
    // comes back with at most 30 characters in this field, and 40 in the company field.
    edLast_->setMaxLength(30);
    edFirst_ = new QLineEdit(QString::fromStdString(entry.first), this);
    edFirst_->setObjectName("edFirst");
    edFirst_->setMaxLength(30);
    edFax_ = new QLineEdit(QString::fromStdString(entry.fax), this);
    edFax_->setObjectName("edFax");
    edFax_->setMaxLength(30);
    edCompany_ = new QLineEdit(QString::fromStdString(entry.org), this);
    edCompany_->setObjectName("edCompany");
    edCompany_->setMaxLength(40);
    layout->addRow("Last Name:", edLast_);
    layout->addRow("First Name:", edFirst_);
    layout->addRow("Fax Number:", edFax_);
    layout->addRow("Company:", edCompany_);
    auto* buttons = new QHBoxLayout;
    auto* accept = new QPushButton(" &Accept ", this);
    accept->setObjectName("AcceptCMD");
    accept->setDefault(true);
    auto* cancel = new QPushButton(" &Cancel ", this);
    cancel->setObjectName("CancelCMD");
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    layout->addRow(buttons);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    edLast_->setFocus();
}

// The values stand in the order of the entry's members: last name, first name, fax, company, tag.
// The dialog has no field for the tag, so the result is always untagged.
FaxBookEntry TEditFaxNumberForm::Entry() const {
    return {edLast_->text().toStdString(), edFirst_->text().toStdString(),
            edFax_->text().toStdString(), edCompany_->text().toStdString(), false};
}

// ---------------------------------------------------------------- panel

FaxBookPanel::FaxBookPanel(std::filesystem::path folder, const std::string& bookName,
                           FaxBookServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      book_(std::make_unique<FaxBook>(std::move(folder))) {
    setObjectName("FaxBookPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel("Fax Phone Book", this));
    const std::pair<const char*, const char*> buttons[] = {{"NewBookCMD", "&New Book"},
                                                           {"AddCMD", "&Add Addr."},
                                                           {"EditBookCMD", "&Edit Addr."},
                                                           {"DeleteCMD", "&Delete Addr."}};
    std::vector<QPushButton*> made;
    for (const auto& [name, caption] : buttons) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        tools->addWidget(button);
        made.push_back(button);
    }
    // The indexes follow the order of the button table above, so a new button there needs its
    // connection here.
    connect(made[0], &QPushButton::clicked, this, &FaxBookPanel::NewBookCMDClick);
    connect(made[1], &QPushButton::clicked, this, &FaxBookPanel::AddCMDClick);
    connect(made[2], &QPushButton::clicked, this, &FaxBookPanel::EditBookCMDClick);
    connect(made[3], &QPushButton::clicked, this, &FaxBookPanel::DeleteCMDClick);
    cbFaxBook_ = new QComboBox(this);
    cbFaxBook_->setObjectName("cbFaxBook");
    tools->addWidget(cbFaxBook_, 1);
    auto* close = new QPushButton("Clo&se", this);
    close->setObjectName("CloseCMD");
    tools->addWidget(close);
    // The panel does not close itself; it only tells its owner that closing was asked for.
    connect(close, &QPushButton::clicked, this, &FaxBookPanel::CloseRequested);
    layout->addLayout(tools);

    grid_ = new QTableWidget(0, static_cast<int>(std::size(kColumns)), this);
    grid_->setObjectName("DBGrid1");
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setVisible(false);
    for (int c = 0; c < grid_->columnCount(); ++c) {
        grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(kColumns[c].title));
        grid_->setColumnWidth(c, kColumns[c].width);
    }
    grid_->horizontalHeader()->setStretchLastSection(true);
    // The filter sees the grid's keys before the grid does, which lets typed letters drive the
    // panel's own search.
    grid_->installEventFilter(this);
    layout->addWidget(grid_, 1);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName("TabControl1");
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    for (char c = 'A'; c <= 'Z'; ++c) tabs_->addTab(QString(QChar(c)));
    layout->addWidget(tabs_);
    auto* bottom = new QHBoxLayout;
    lblSearchString_ = new QLabel(this);
    lblSearchString_->setObjectName("lblSearchString");
    bottom->addWidget(lblSearchString_, 1);
    auto* fromList = new QPushButton(" Add from Database ", this);
    fromList->setObjectName("FromListCMD");
    // Whether a source exists is decided once, here; the two callbacks have to be in the services
    // when the panel is made.
    fromList->setEnabled(static_cast<bool>(services_.addressTable));
    auto* fromBook = new QPushButton("Add from Address Book", this);
    fromBook->setObjectName("FromBookCMD");
    fromBook->setEnabled(static_cast<bool>(services_.addressBook));
    bottom->addWidget(fromList);
    bottom->addWidget(fromBook);
    layout->addLayout(bottom);
    pnlWarning_ = new QLabel(this);
    pnlWarning_->setObjectName("pnlWarning");
    pnlWarning_->setAlignment(Qt::AlignCenter);
    pnlWarning_->setVisible(false);
    layout->addWidget(pnlWarning_);

    connect(fromList, &QPushButton::clicked, this, &FaxBookPanel::FromListCMDClick);
    connect(fromBook, &QPushButton::clicked, this, &FaxBookPanel::FromBookCMDClick);
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // The row is checked against the book, not the grid, because it is used as an index into
        // the book.
        if (row < 0 || static_cast<std::size_t>(row) >= book_->Count()) return;
        // A click on the tag column changes the tag and does not choose the entry.
        if (column == 0) {
            ToggleTagAt(static_cast<std::size_t>(row));
            return;
        }
        emit EntryChosen(book_->Entry(static_cast<std::size_t>(row)), false);
    });
    // The flag sent with the entry is true for a double click and false for a single one. Column 0
    // is left to the click handler, so double-clicking a tag chooses nothing.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == 0 || row < 0 || static_cast<std::size_t>(row) >= book_->Count()) return;
        emit EntryChosen(book_->Entry(static_cast<std::size_t>(row)), true);
    });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &FaxBookPanel::SortByColumn);
    // This signal also comes for the letter that is already current, so clicking it again goes
    // back to its first match.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0) return;
        if (const auto found = book_->FindNearest(tabs_->tabText(index).toStdString()))
            SelectEntry(*found);
    });
    // Sent only when the user picks a name. FillBookList changes the index from code, and that
    // must not open the book again.
    connect(cbFaxBook_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) OpenBook(cbFaxBook_->itemText(index).toStdString());
    });
    // The dialog sits behind a replaceable function, which the commands check before use. An empty
    // result means that the user cancelled; an empty caption keeps the dialog's own title.
    editEntry = [this](const FaxBookEntry& entry,
                       const QString& caption) -> std::optional<FaxBookEntry> {
        TEditFaxNumberForm form(entry, this);
        if (!caption.isEmpty()) form.setWindowTitle(caption);
        if (form.exec() != QDialog::Accepted) return std::nullopt;
        return form.Entry();
    };

    // A failure is shown as a message and the panel is still built, so the user can pick or make
    // another book.
    try {
        book_->OpenDefaultBook(bookName);
    } catch (const std::exception& e) {
        Tell(e.what());
    }
    // The book opened may differ from the one asked for; the owner is then told its name so that
    // it can remember it.
    if (book_->IsOpen() && services_.bookNameChanged && book_->Name() != bookName)
        services_.bookNameChanged(book_->Name());
    OfferConversion();
    FillBookList();
    Refill(0);
}

// The book is closed while the services still exist, because a failure is reported through them.
FaxBookPanel::~FaxBookPanel() {
    CloseBook();
}

QString FaxBookPanel::Caption() const {
    return "Fax Phone Book:   " + QString::fromStdString(book_->Name());
}

// Without a dialog service the message is dropped, so callers need not check for one.
void FaxBookPanel::Tell(const std::string& text) {
    if (services_.dialogs != nullptr)
        services_.dialogs->ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

// Without a dialog service the answer counts as No, so nothing that needs consent is done.
bool FaxBookPanel::AskYes(const std::string& text, bool warning) {
    if (services_.dialogs == nullptr) return false;
    return services_.dialogs->ShowMessage(
               {warning ? platform::MessageKind::Warning : platform::MessageKind::Confirmation,
                platform::Buttons::YesNo, text}) == platform::DialogResult::Yes;
}

// Does nothing for a closed book or one in the current format. Refusing leaves the book as it is,
// and the question comes again the next time it is opened.
void FaxBookPanel::OfferConversion() {
    if (!book_->IsOpen() || !book_->NeedsConversion()) return;
    if (!AskYes("We need to convert this fax book to the newest format.\r\nDo it now?")) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        book_->ConvertFaxBook();
    } catch (const std::exception& e) {
        // Override cursors are stacked, so each path has to take off exactly the one it set. It is
        // done before the message, so that the dialog does not appear under a wait cursor.
        QApplication::restoreOverrideCursor();
        Tell(e.what());
        return;
    }
    QApplication::restoreOverrideCursor();
}

void FaxBookPanel::FillBookList() {
    cbFaxBook_->clear();
    for (const std::string& name : book_->ListBooks())
        cbFaxBook_->addItem(QString::fromStdString(name));
    // A name that is not in the list gives -1, which leaves the box without a selection.
    cbFaxBook_->setCurrentIndex(cbFaxBook_->findText(QString::fromStdString(book_->Name())));
    emit CaptionChanged(Caption());
}

// Draws the grid again from the book and then selects a row. An index selects that entry; no index
// keeps the row that was current. An index beyond the end, as with 0 in an empty book, selects
// nothing.
void FaxBookPanel::Refill(std::optional<std::size_t> current) {
    // Read before the row count changes, because removing rows can move the grid's current cell.
    if (!current) current = CurrentIndex();
    grid_->setRowCount(static_cast<int>(book_->Count()));
    for (std::size_t row = 0; row < book_->Count(); ++row) {
        const FaxBookEntry& entry = book_->Entry(row);
        for (int c = 0; c < grid_->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(
                QString::fromStdString(std::string(FaxBookFieldText(entry, kColumns[c].field))));
            // Tagged entries are drawn in red.
            if (entry.tagged) item->setForeground(Qt::red);
            // The grid owns the new item and deletes the one it replaces.
            grid_->setItem(static_cast<int>(row), c, item);
        }
    }
    if (current && *current < book_->Count()) SelectEntry(*current);
}

// Nothing is current when the grid has no current cell, or when the row lies beyond the book's
// entries.
std::optional<std::size_t> FaxBookPanel::CurrentIndex() const {
    const int row = grid_->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= book_->Count()) return std::nullopt;
    return static_cast<std::size_t>(row);
}

void FaxBookPanel::SelectEntry(std::size_t index) {
    if (index >= book_->Count()) return;
    // The selection keeps its column but never lands on the tag column: no current cell (-1) and
    // column 0 both give 1, while column 3 stays 3.
    grid_->setCurrentCell(static_cast<int>(index), std::max(1, grid_->currentColumn()));
}

// Opens a book picked from the list. Whatever the outcome, the search starts afresh and the list
// and grid are filled from the book object, so the box shows that object's name and not just the
// one picked.
void FaxBookPanel::OpenBook(const std::string& name) {
    if (name.empty()) return;
    try {
        book_->OpenBook(name);
        if (services_.bookNameChanged) services_.bookNameChanged(book_->Name());
        OfferConversion();
    } catch (const std::exception&) {
        Tell("unable to load " + book_->Name());
    }
    search_.clear();
    ShowSearch();
    FillBookList();
    Refill(0);
}

void FaxBookPanel::NewBookCMDClick() {
    const auto typed = services_.askName ? services_.askName("new fax phone list") : std::nullopt;
    bool made = false;
    if (typed && !typed->empty()) {
        const std::string name = FaxBook::BookFileName(*typed);
        const bool exists = book_->Exists(name);
        // A new name goes straight on. An existing book is replaced only after a Yes, so without a
        // dialog service it is kept.
        if (!exists ||
            (services_.dialogs != nullptr &&
             services_.dialogs->ShowMessage(
                 {platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                  name + " already exists.\r\nOverwrite?"}) == platform::DialogResult::Yes)) {
            try {
                book_->NewBook(name);
                if (services_.bookNameChanged) services_.bookNameChanged(book_->Name());
                made = true;
            } catch (const std::exception& e) {
                Tell("Error Making new address List");
                Tell(e.what());
            }
        }
    }
    // A cancelled prompt, a refused overwrite and a failed creation all leave made false and end
    // in this message.
    if (!made) Tell("unable to start new phone book");
    FillBookList();
    Refill(0);
}

void FaxBookPanel::AddCMDClick() {
    if (!book_->IsOpen()) return;
    if (!editEntry) return;
    // Starts from an empty entry. The function returns the index the book gave the new entry,
    // which becomes the selected row.
    EditUntilKept(FaxBookEntry{}, QString(),
                  [this](const FaxBookEntry& entry) { return book_->AddEntry(entry); });
}

void FaxBookPanel::EditBookCMDClick() {
    if (!book_->IsOpen()) return;
    const auto index = CurrentIndex();
    if (!index || !editEntry) return;
    // The index is captured by value, so the edit goes to the entry that was current when the
    // dialog opened, even if it is corrected several times.
    EditUntilKept(
        book_->Entry(*index), "Edit Fax Phone Record",
        [this, index](const FaxBookEntry& entry) { return book_->EditEntry(*index, entry); });
}

// Repeats the dialog until the book accepts the entry or the user cancels. The entry is taken by
// value because it is overwritten with what was typed; the book's own entry changes only through
// keep.
void FaxBookPanel::EditUntilKept(FaxBookEntry entry, const QString& caption,
                                 const std::function<std::size_t(const FaxBookEntry&)>& keep) {
    // An entry the book refuses comes back in the dialog as typed, to be corrected.
    for (std::optional<FaxBookEntry> edited; (edited = editEntry(entry, caption));) {
        try {
            // keep returns the index of the entry as it now stands in the book, and Refill selects
            // that row.
            Refill(keep(*edited));
            return;
        } catch (const std::exception& e) {
            Tell(e.what());
        }
        entry = std::move(*edited);
    }
}

// Needs an open book, a current row and a dialog service to ask with; otherwise nothing is
// deleted.
void FaxBookPanel::DeleteCMDClick() {
    if (!book_->IsOpen()) return;
    const auto index = CurrentIndex();
    if (!index || services_.dialogs == nullptr) return;
    if (services_.dialogs->ShowMessage(
            {platform::MessageKind::Warning, platform::Buttons::YesNo,
             "Do you want to permanently delete \r" + book_->Entry(*index).last}) !=
        platform::DialogResult::Yes)
        return;
    try {
        book_->DeleteEntry(*index);
    } catch (const std::exception& e) {
        Tell(e.what());
    }
    // The entry before the deleted one becomes current: deleting row 5 selects row 4, and deleting
    // row 0 selects the new row 0 if there is one.
    Refill(*index > 0 ? *index - 1 : 0);
}

// Shared by both imports; what names the source in the messages. An empty source means that none
// is open, which is told to the user. The book itself leaves out entries it already has.
void FaxBookPanel::AddFrom(const std::optional<FaxAddressSource>& source, const std::string& what) {
    if (!book_->IsOpen()) return;
    if (!source) {
        Tell("There is no " + what + " open.");
        return;
    }
    if (!AskYes("Do you want to add the fax telephone numbers from the current " + what + ":\r( " +
                    source->fileName + ") to this Fax Phonebook?",
                false))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        book_->AddUnlessPresent(source->entries);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        Tell(e.what());
        // The grid is drawn again after a failure too, so that it shows whatever the book now
        // holds.
        Refill();
        return;
    }
    QApplication::restoreOverrideCursor();
    Refill();
}

void FaxBookPanel::FromListCMDClick() {
    // The source is fetched at the moment of the click, so it is the list open then and not the
    // one open when the panel was made.
    if (services_.addressTable) AddFrom(services_.addressTable(), "Address List");
}

void FaxBookPanel::FromBookCMDClick() {
    if (services_.addressBook) AddFrom(services_.addressBook(), "Address Book");
}

// The click handler has checked the index against the book before calling. Filling the grid again
// gives the row its new colour and keeps it current.
void FaxBookPanel::ToggleTagAt(std::size_t index) {
    if (!book_->IsOpen()) return;
    book_->ToggleTag(index);
    Refill(index);
}

void FaxBookPanel::ToggleAllTags() {
    if (!book_->IsOpen()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    book_->ToggleAllTags();
    QApplication::restoreOverrideCursor();
    Refill();
}

void FaxBookPanel::SetAllTags(bool tagged) {
    if (!book_->IsOpen()) return;
    try {
        book_->SetAllTags(tagged);
    } catch (const std::exception& e) {
        Tell(e.what());
    }
    // Done after a failure as well, since the grid must match the tags the book ended up with.
    Refill();
}

// Tells the user itself when nothing is tagged, so callers simply return on 0. The verb completes
// the message: "delete" gives "No tagged addresses to delete".
int FaxBookPanel::CountTagged(std::string_view verb) {
    pnlWarning_->setText("Counting...");
    pnlWarning_->setVisible(true);
    const int count = book_->CountTagged();
    pnlWarning_->setVisible(false);
    if (count == 0) Tell("No tagged addresses to " + std::string(verb));
    return count;
}

void FaxBookPanel::DeleteTagged1Click() {
    if (!book_->IsOpen()) return;
    const int count = CountTagged("delete");
    if (count == 0) return;
    if (services_.dialogs != nullptr &&
        services_.dialogs->ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                                        "Permanently delete " + std::to_string(count) + " tagged " +
                                            Addresses(count) + " from This book?\n\r\n\r"}) ==
            platform::DialogResult::No)
        return;
    try {
        book_->DeleteTagged();
    } catch (const std::exception& e) {
        Tell(e.what());
    }
    // Removing several entries shifts the rows below them, so the old row number would point to
    // another entry; the selection goes back to the top.
    Refill(0);
}

// Copies the tagged entries into another book. The count, the consent, the name and the overwrite
// question are all settled before anything is written, so backing out at any step changes nothing.
// The open book stays open.
void FaxBookPanel::SaveTagged1Click() {
    if (!book_->IsOpen()) return;
    const int count = CountTagged("save");
    if (count == 0) return;
    if (services_.dialogs == nullptr ||
        services_.dialogs->ShowMessage(
            {platform::MessageKind::Confirmation, platform::Buttons::YesNo,
             "Save " + std::to_string(count) + " tagged " + Addresses(count) + " from " +
                 book_->Name() + " to new Phone Book?\n\r\n\r"}) == platform::DialogResult::No)
        return;
    const auto typed =
        services_.askName ? services_.askName("new fax phone book name") : std::nullopt;
    if (!typed || typed->empty()) return;
    // The open book is never the target, whatever the spelling of its name.
    if (book_->IsOpenBookName(*typed)) {
        Tell(*typed + " is the current phone book name, please select another name");
        return;
    }
    // The typed name is turned into a book file name once, and the same result serves the check,
    // the writing and the message.
    const std::string name = FaxBook::BookFileName(*typed);
    if (book_->Exists(name) &&
        services_.dialogs->ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::YesNo,
             "Do you want to overwrite " + (book_->Folder() / name).string() + "?",
             "File Exists!"}) != platform::DialogResult::Yes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        book_->SaveTaggedToNewBook(name);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        Tell("Error saving to new address List");
        Tell(e.what());
        return;
    }
    QApplication::restoreOverrideCursor();
    Tell("Tagged Records saved to :" + (book_->Folder() / name).string());
    // The list is read again to offer the new book, while the selection stays on the open one.
    FillBookList();
}

void FaxBookPanel::ShowSearch() {
    lblSearchString_->setText(search_);
}

// Extends the search text by one character and selects the nearest entry. A character that leads
// nowhere is taken back: if "SMI" finds an entry and "SMIX" does not, the text stays "SMI" and so
// does the selection. Backspace shortens the text without moving the selection.
void FaxBookPanel::TypeAhead(QChar c) {
    if (c == QChar('\b')) {
        search_.chop(1);
        ShowSearch();
        return;
    }
    search_ += c;
    if (const auto found = book_->FindNearest(search_.toStdString()))
        SelectEntry(*found);
    else
        search_.chop(1);
    ShowSearch();
}

// Clicking a column title sorts the book itself, not the grid, so that row numbers go on matching
// entry indexes. The sorted column's title turns blue and the others dark blue.
void FaxBookPanel::SortByColumn(int column) {
    if (column < 0 || column >= static_cast<int>(std::size(kColumns))) return;
    book_->SetOrder(kColumns[column].field);
    for (int c = 0; c < grid_->columnCount(); ++c)
        grid_->horizontalHeaderItem(c)->setForeground(c == column ? Qt::blue : Qt::darkBlue);
    // The rows have moved, so the typed search is dropped and the first row of the new order is
    // selected.
    search_.clear();
    ShowSearch();
    Refill(0);
}

// The destructor calls this, and an exception leaving a destructor would end the program, so a
// failure becomes a message.
void FaxBookPanel::CloseBook() {
    try {
        book_->CloseBook();
    } catch (const std::exception& e) {
        Tell(e.what());
    }
}

// Handles keys pressed in the grid. Returning true keeps a key from the grid, so its built-in
// keyboard search does not run beside this one. Keys not handled here take their normal way.
bool FaxBookPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tested before the printable characters; a space without Ctrl goes on to the search,
        // where it can be part of a name.
        if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier)) {
            ToggleAllTags();
            return true;
        }
        // Moving by arrow key ends the search, but the key is passed on, because the grid itself
        // moves the row.
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            search_.clear();
            ShowSearch();
            return false;
        }
        if (key->key() == Qt::Key_Backspace) {
            TypeAhead(QChar('\b'));
            return true;
        }
        const QString text = key->text();
        // Keys such as Shift or F1 give no text, and control characters are not printable, so
        // neither reaches the search. Combinations with Ctrl stay free for shortcuts.
        if (text.size() == 1 && text[0].isPrint() && !(key->modifiers() & Qt::ControlModifier)) {
            TypeAhead(text[0]);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lks::fax
