/*
 * Searches the address book by description, address lines or extra fields, lists the hits in a
 * grid and lets the user tag, edit or pick them. A hit's row carries the entry's key in the object
 * slot of column 1, with -1 for no entry; actions on the entry turn it back into a book index
 * through EntryOfRow. Moving to a row fills the detail edits, and Save Changes reads them back
 * into the entry. Changes to tags or texts are saved at once and the main window's grid is
 * refilled from the book.
 */
#include "addresses/forms/book_srch_form.h"

#include "addresses/address_book.h"
#include "addresses/forms/book_form_parts.h"
#include "addresses/forms/book_form_shell.h"
#include "addresses/forms/book_saving.h"
#include "addresses/short_string_slot.h"
#include "platform/dialogs.h"
#include "platform/qt/memo_lines.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <string>

namespace lks::addresses {

// Holds the id of the checked criterion button. The constructor reads it and done() writes it, so
// the choice carries over to the next dialog while the program runs.
int BookSearchCriterion = kStartsWith;

namespace {

using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

// Works on a copy of the widget's own palette, so its other colours stay as they are.
void SetTextColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::ButtonText, colour);
    widget.setPalette(palette);
}

}  // namespace

// results_ wraps the grid, so grid_ has to be initialised before it.
TBookSrchForm::TBookSrchForm(TBookList& book, TBookFormShell& shell, QWidget* parent)
    : QDialog(parent),
      book_(book),
      shell_(shell),
      search_(new QLineEdit(this)),
      caseSensitive_(new QCheckBox(QStringLiteral(" Case Sensitive"), this)),
      criteria_(new QButtonGroup(this)),
      grid_(new QTableWidget(1, 2, this)),
      results_(*grid_),
      addressMemo_(new QPlainTextEdit(this)),
      description_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("BookSrchForm"));
    setWindowTitle(QStringLiteral("Search for Address Text"));

    QMenuBar* menu = HelpMenuBar(*this, shell_);

    // The search panel.
    QWidget* searchPanel = shell_.CreateGradientPanel(*this);
    searchPanel->setObjectName(QStringLiteral("GradPanel1"));
    auto* searchLayout = new QGridLayout(searchPanel);
    searchLayout->addWidget(new QLabel(QStringLiteral("Type Search Text"), searchPanel), 0, 0);
    search_->setObjectName(QStringLiteral("edSearch"));
    search_->installEventFilter(this);
    searchLayout->addWidget(search_, 1, 0, 1, 3);
    QPushButton* byDescription =
        NamedButton(*searchPanel, "SrchDescriptionCMD", " Search  &Description");
    QPushButton* byLines = NamedButton(*searchPanel, "SearchLinesCMD", "Search Address &Lines");
    QPushButton* byMisc = NamedButton(*searchPanel, "SrchMiscCMD", " Search &Misc. Fields ");
    searchLayout->addWidget(byDescription, 2, 0);
    searchLayout->addWidget(byLines, 2, 1);
    searchLayout->addWidget(byMisc, 2, 2);
    caseSensitive_->setObjectName(QStringLiteral("ckCaseSensitive"));
    searchLayout->addWidget(caseSensitive_, 3, 0);
    auto* criteriaBox = new QGroupBox(searchPanel);
    criteriaBox->setObjectName(QStringLiteral("rgMatchCriteria"));
    auto* criteriaLayout = new QVBoxLayout(criteriaBox);
    static constexpr const char* kCriteria[] = {"&Exact match", "Field &starts with value",
                                                "Field &includes value"};
    // The button's id is the number handed to the match functions, so the order of the captions
    // matters: 0 is exact, 1 starts with, 2 includes.
    for (int criterion = 0; criterion < 3; ++criterion) {
        auto* choice = new QRadioButton(QString::fromLatin1(kCriteria[criterion]), criteriaBox);
        criteria_->addButton(choice, criterion);
        criteriaLayout->addWidget(choice);
    }
    searchLayout->addWidget(criteriaBox, 3, 1, 1, 2);

    // The results.
    grid_->setObjectName(QStringLiteral("SrchGrid"));
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setColumnWidth(0, 16);
    // A grid 100 wide gives 100 - 16 - 30 = 54, and the lower bound keeps a narrow grid from
    // yielding a negative width. The stretch set next makes the column follow the grid's real
    // width.
    grid_->setColumnWidth(1, std::max(0, grid_->width() - 16 - 30));
    grid_->horizontalHeader()->setStretchLastSection(true);
    // The grid starts with one blank row; -1 marks it as holding no entry.
    results_.SetObject(1, 0, -1);

    // The detail panel.
    auto* details = new QWidget(this);
    details->setObjectName(QStringLiteral("Panel2"));
    auto* detailLayout = new QGridLayout(details);
    addressMemo_->setObjectName(QStringLiteral("AddMemo"));
    addressMemo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    description_->setObjectName(QStringLiteral("edDescription"));
    detailLayout->addWidget(addressMemo_, 0, 0, 1, 2);
    detailLayout->addWidget(new QLabel(QStringLiteral("Description"), details), 1, 0);
    detailLayout->addWidget(description_, 1, 1);
    auto* extras = new QGroupBox(QStringLiteral("Optional additional Information"), details);
    extraEdits_ = AddExtraFieldEdits(
        *extras, {"Phone: ", "Fax: ", "Email: ", "Other Phone: ", "Comments: "}, false);
    detailLayout->addWidget(extras, 2, 0, 1, 2);

    selectButton_ = NamedButton(*this, "SelectCMD", " Select this &Address ");
    tagAllButton_ = NamedButton(*this, "TagAllCMD", "  &Tag All ");
    QPushButton* close = NamedButton(*this, "CloseCMD", " &Close ");
    QPushButton* saveChanges = NamedButton(*this, "SaveChangesCMD", "Save Changes");
    // These two buttons change colour with the focus, which eventFilter handles; the other buttons
    // are not watched.
    for (QPushButton* button : {selectButton_, tagAllButton_}) {
        SetTextColour(*button, Qt::darkBlue);
        button->installEventFilter(this);
    }
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {selectButton_, tagAllButton_, saveChanges, close})
        buttons->addWidget(button);

    auto* body = new QHBoxLayout;
    body->addWidget(grid_, 1);
    body->addWidget(details, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(searchPanel);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    connect(byDescription, &QPushButton::clicked, this, [this] { SrchDescriptionCMDClick(); });
    connect(byLines, &QPushButton::clicked, this, [this] { SearchLinesCMDClick(); });
    connect(byMisc, &QPushButton::clicked, this, [this] { SrchMiscCMDClick(); });
    // A press in the grid toggles tags, while the details follow the current cell and so also
    // react to the arrow keys.
    connect(grid_, &QTableWidget::cellPressed, this,
            [this](int row, int col) { SrchGridMouseDown(row, col); });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { SrchGridClick(); });
    connect(selectButton_, &QPushButton::clicked, this, [this] { SelectCMDClick(); });
    connect(tagAllButton_, &QPushButton::clicked, this, [this] { TagAllCMDClick(); });
    connect(saveChanges, &QPushButton::clicked, this, [this] { SaveChangesCMDClick(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseCMDClick(); });

    // An id without a button leaves no choice checked, and GetCriterium then reports 0.
    if (QAbstractButton* chosen = criteria_->button(BookSearchCriterion)) chosen->setChecked(true);
}

// checkedId() is -1 when nothing is checked; that is raised to 0, the exact match.
int TBookSrchForm::GetCriterium() const {
    return std::max(0, criteria_->checkedId());
}

// Runs for accept() as well as for a plain close, so picking an address also keeps the criterion.
void TBookSrchForm::done(int result) {
    BookSearchCriterion = GetCriterium();
    QDialog::done(result);
}

// Unlike the criterion, case sensitivity is not remembered: it is switched off at each showing.
void TBookSrchForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    search_->setFocus();
    caseSensitive_->setChecked(false);
    shell_.ApplyCharSetToForm(*this);
}

// Recolours on focus changes and then passes the event on, because the widgets still need it for
// their own focus handling.
bool TBookSrchForm::eventFilter(QObject* watched, QEvent* event) {
    const bool in = event->type() == QEvent::FocusIn;
    if (in || event->type() == QEvent::FocusOut) {
        if (watched == search_) {
            QPalette palette = search_->palette();
            palette.setColor(QPalette::Base,
                             in ? QColor(Qt::cyan) : QApplication::palette().color(QPalette::Base));
            search_->setPalette(palette);
        } else if (watched == selectButton_ || watched == tagAllButton_) {
            SetTextColour(*static_cast<QWidget*>(watched), in ? Qt::red : Qt::darkBlue);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBookSrchForm::SrchDescriptionCMDClick() {
    Search(&TBookList::MatchDescription);
}

void TBookSrchForm::SearchLinesCMDClick() {
    Search(&TBookList::MatchLines);
}

void TBookSrchForm::SrchMiscCMDClick() {
    Search(&TBookList::MatchExtraFields);
}

// Shared by the three search buttons, which differ in the member function they pass. It empties
// the old results, asks the matcher about each entry in turn and lists the hits; an empty search
// text leaves the previous results alone.
void TBookSrchForm::Search(Matcher match) {
    const std::string text = search_->text().toStdString();
    if (text.empty()) {
        shell_.Dialogs().ShowMessage(
            {MessageKind::Information, Buttons::Ok, "Type some text to search for"});
        search_->setFocus();
        return;
    }
    // Changing rows would emit currentCellChanged and run SrchGridClick on half-filled rows. The
    // block lasts to the end of the method, which is why the first hit's details are filled by a
    // direct call below.
    const QSignalBlocker quiet(grid_);
    // Row 0 survives the cut to one row, so its texts and key have to be wiped by hand.
    for (int row = 0; row < results_.RowCount(); ++row) {
        results_.SetObject(1, row, -1);
        results_.SetCell(0, row, "");
        results_.SetCell(1, row, "");
    }
    results_.SetRowCount(1);
    // Sorting can move entries, so it has to be done before the loop walks the book by index.
    book_.SortOnce();
    ClearDetails();

    const bool caseSensitive = caseSensitive_->isChecked();
    const int criterion = GetCriterium();
    int found = 0;
    for (int i = 0; i < book_.Count(); ++i) {
        // The matcher answers with the entry's key on a hit and -1 on a miss.
        const int key = (book_.*match)(text, i, caseSensitive, criterion);
        if (key == -1) continue;
        // The first hit uses the row already there (0 >= 1 is false); the second finds 1 >= 1 and
        // grows the grid to two rows.
        if (found >= results_.RowCount()) results_.SetRowCount(found + 1);
        results_.SetCell(0, found, book_.GetTag(i) != 0 ? "T" : "");
        results_.SetCell(1, found, book_.GetDescription(i));
        results_.SetObject(1, found, key);
        ++found;
    }
    ShowTagColours();
    if (found > 0) {
        results_.SetRow(0);
        SrchGridClick();
    } else {
        shell_.Dialogs().ShowMessage(
            {MessageKind::Information, Buttons::Ok, "No Matches for " + text});
        results_.SetObject(1, 0, -1);
    }
}

// Gives the book index for a grid row, or -1 for a row outside the grid, such as -1 when there is
// no current row. The key is looked up as decimal text, 12 as "12". Callers take a negative result
// as no entry.
int TBookSrchForm::EntryOfRow(int row) const {
    if (row < 0 || row >= results_.RowCount()) return -1;
    return book_.IndexOfKey(std::to_string(results_.Object(1, row)));
}

// The extra fields are cleared through ShowExtraField, so a limit raised for a long text also
// drops back to 40.
void TBookSrchForm::ClearDetails() {
    addressMemo_->clear();
    description_->clear();
    for (QLineEdit* edit : extraEdits_) ShowExtraField(*edit, {});
}

// The index must be valid; SrchGridClick checks it first.
void TBookSrchForm::FillMiscEdits(int index) {
    QStringList lines;
    for (const std::string& line : book_.GetLines(index)) lines << QString::fromStdString(line);
    // One memo line per address line, in order, which is what SaveChangesCMDClick relies on when
    // it reads them back by position.
    addressMemo_->setPlainText(lines.join(QLatin1Char('\n')));
    description_->setText(QString::fromStdString(book_.GetDescription(index)));
    for (int field = 0; field < 5; ++field)
        ShowExtraField(*extraEdits_[field],
                       QString::fromStdString(book_.GetExtraField(index, field)));
}

// A row without an entry leaves the details unchanged.
void TBookSrchForm::SrchGridClick() {
    const int index = EntryOfRow(results_.Row());
    if (index >= 0) FillMiscEdits(index);
}

// Only a press in the tag column toggles. The new state comes from the cell: "T" becomes blank and
// sets tag 0, a blank becomes "T" and sets tag 1.
void TBookSrchForm::SrchGridMouseDown(int row, int col) {
    if (col != 0) return;
    const int index = EntryOfRow(row);
    if (index < 0) return;
    const bool tag = results_.Cell(0, row) != "T";
    results_.SetCell(0, row, tag ? "T" : "");
    book_.SetTag(index, tag ? 1 : 0);
    ShowTagColours();
    Save();
    RefillMainGrid();
}

// Adds tags to all hits, after offering to drop the existing ones. With A and B tagged and B and C
// found, Yes leaves B and C tagged, No leaves A, B and C.
void TBookSrchForm::TagAllCMDClick() {
    if (TBookList::GridHasTag(shell_.MainBookGrid(), 0) &&
        shell_.Dialogs().ShowMessage(
            {MessageKind::Confirmation, Buttons::YesNo,
             "Do you want to remove tags from all other addresses?\r\n"}) == DialogResult::Yes) {
        book_.SetAllTags(0);
        Save();
    }
    for (int row = 0; row < results_.RowCount(); ++row) {
        const int index = EntryOfRow(row);
        if (index < 0) continue;
        book_.SetTag(index, 1);
        results_.SetCell(0, row, "T");
    }
    Save();
    ShowTagColours();
    RefillMainGrid();
}

// Hands the row's description and key to the main grid for selection; the book itself is not
// touched.
void TBookSrchForm::SelectCMDClick() {
    const int row = results_.Row();
    TBookList::SelectInGrid(shell_.MainBookGrid(), results_.Cell(1, row), results_.Object(1, row));
    accept();
}

// Writes the details back to the entry of the current row. An empty description ends the click
// before the question is asked, and a row without an entry ends it after.
void TBookSrchForm::SaveChangesCMDClick() {
    const std::string description = description_->text().toStdString();
    if (description.empty()) return;
    if (shell_.Dialogs().ShowMessage(
            {MessageKind::Confirmation, Buttons::YesNo, "Save address to: " + description + "?"}) !=
        DialogResult::Yes)
        return;
    const int row = results_.Row();
    const int index = EntryOfRow(row);
    if (index < 0) return;

    // The entry changes only once every field has been taken.
    TAddressObj changed = *book_.Entry(index);
    // The setters can throw SlotTextError. If extra field 3 is refused, the description and lines
    // already taken are dropped with the copy, and the user can correct the text in the edits.
    try {
        changed.SetDescription(description);
        changed.SetTag(results_.Cell(0, row) == "T" ? 1 : 0);
        const QStringList lines = platform::MemoLines(*addressMemo_);
        for (int line = 0; line < TAddressObj::kLineCount; ++line)
            changed.SetLine(line, line < lines.size() ? lines[line].toStdString() : "");
        for (int field = 0; field < 5; ++field)
            changed.SetExtraField(field, extraEdits_[field]->text().toStdString());
    } catch (const SlotTextError& e) {
        shell_.Dialogs().ShowMessage({MessageKind::Information, Buttons::Ok, e.what()});
        return;
    }
    *book_.Entry(index) = changed;
    // Shows the description as the entry now holds it.
    results_.SetCell(1, row, changed.Description());

    // Created after the question and the refusal message, so those appear with the normal cursor.
    WaitCursor wait;
    Save();
    RefillMainGrid();
}

// Derives the colour from the tag cell, so it has to run after a change of tags. Cells that were
// never filled have no item in a QTableWidget and are skipped.
void TBookSrchForm::ShowTagColours() {
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const QColor colour = results_.Cell(0, row) == "T" ? QColor(Qt::red) : QColor(Qt::black);
        for (int col = 0; col < 2; ++col)
            if (QTableWidgetItem* item = grid_->item(row, col)) item->setForeground(colour);
    }
}

// Called after each change made here, as the main window's grid would otherwise go on showing the
// old tags and descriptions.
void TBookSrchForm::RefillMainGrid() {
    book_.FillGrid(shell_.MainBookGrid());
}

// On false the user has already been told, so callers need no message of their own.
bool TBookSrchForm::Save() {
    return SaveBook(book_, shell_.Dialogs());
}

}  // namespace lks::addresses
