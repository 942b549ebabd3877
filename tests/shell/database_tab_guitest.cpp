// The Database tab's grid and record commands on a real address table of a few hundred
// records, in the program as shipped (its own start-up wiring, in this process): sorting,
// type-ahead, the alphabet tabs, tagging by a click, and the record commands with their
// messages.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_table_files.h"
#include "addresses/field_names.h"
#include "addresses/forms/sort_form.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dataset/field.h"
#include "dataset/qt/dataset_table_model.h"
#include "shell/address_grid_columns.h"
#include "shell/address_grid_look.h"
#include "shell/address_objects.h"
#include "shell/address_table_data_module.h"
#include "shell/database/database_grid.h"
#include "shell/database/database_tab_commands.h"
#include "shell/database/preferences_commands.h"
#include "shell/database/record_commands.h"
#include "shell/dialer_commands.h"
#include "shell/flash_msg.h"
#include "shell/popup_form.h"
#include "shell/preferences_form.h"
#include "tests/doubles/shell/recording_feature_forms.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/main_form_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

using lks::testing::ReadText;
using lks::testing::WriteText;
using platform::DialogResult;
using testing::Component;

// A multiple of the fifteen last names below, so each name goes to exactly 20 records. Tests
// compare record counts with this constant, while the count line's texts spell out 300; a change
// here must be carried over to those.
constexpr int kRecords = 300;
// Last names of the generated records; none begins with Q.
const char* const kLastNames[] = {"Adams", "baker", "Clark",  "Davis", "Evans",
                                  "Smith", "smyth", "Stone",  "Young", "Zeller",
                                  "Moore", "Nolan", "Parker", "Reyes", "Turner"};

// Exposes the colour the delegate would paint a cell's text in. initStyleOption is protected in
// Qt's delegates, so a subclass is needed to call it; the tests can then check a row's look
// without comparing pixels.
class TaggedColour : public TaggedRowDelegate {
  public:
    using TaggedRowDelegate::TaggedRowDelegate;
    // Lets the delegate fill a style option for the cell as it does before painting, then reads
    // the text colour from the option's palette. The option starts out default, so a difference
    // between two cells comes from the delegate and the model.
    QColor TextColour(const QModelIndex& cell) const {
        QStyleOptionViewItem option;
        initStyleOption(&option, cell);
        return option.palette.color(QPalette::Text);
    }
};

// Starts the program over a freshly filled table for each test and stands in for the user in its
// modal dialogs. The members are public because some tests, such as the one with the table of key
// steps, call them through a plain DatabaseTabTest reference, which C++ does not allow for
// protected members.
class DatabaseTabTest : public testing::ProgramTest {
  public:
    // The order matters: the table file must exist before Start() opens the program's data, the
    // popup is closed before the commands are used, and the modal runner is in place before a test
    // runs a command that would otherwise wait for a user.
    DatabaseTabTest() {
        // These tests fill the sample table themselves: it is there, empty, before the start.
        std::filesystem::create_directories(Data() / "Data");
        addresses::MakeAddressTable(Data() / "Data" / "SampleLKS.dat");
        form = &Start();
        ClosePopup();
        commands = form->findChild<DatabaseTabCommands*>("DatabaseTabCommands");
        // Dialogs passed to this runner are never executed: it counts the call and returns what
        // onModal answers, or Rejected when the test has set none. The lambda holds this fixture's
        // pointer and reads onModal at each call, so a test may swap the answer between two
        // commands.
        commands->SetModalRunner([this](QDialog& dialog) {
            ++modals;
            return onModal ? onModal(dialog) : static_cast<int>(QDialog::Rejected);
        });
        Fill();
    }

    // The program belongs to the base class and would outlive this class's own members. Resetting
    // it here ends it while modals and onModal, which the modal runner uses, still exist.
    ~DatabaseTabTest() override {
        ClosePopup();
        program.reset();
    }

    // The first start's greeting, shown over the sample table.
    static void ClosePopup() {
        if (PopupForm) PopupForm->close();
    }
    Globals& G() { return form->Environment().globals; }
    // The grid starts on the address data's default columns; this shows the field in a column
    // of its own at the end, as "Insert Field Before this Column" does.
    void ShowColumn(const std::string& field) {
        // The cast is to a reference, so a grid object of another type throws std::bad_cast here
        // and does not give a null pointer.
        auto& columns = dynamic_cast<AddressGridColumns&>(*form->GridObj());
        const addresses::TGridObj& table = columns.Table();
        // Inserting before the position equal to the column count appends. The column is named by
        // its caption, so the field name is first turned into the caption the table's own grid
        // object has for it.
        columns.InsertBefore(columns.ColumnCount(),
                             table.Column(table.IndexOfFieldName(field)).Caption);
    }
    addresses::TDBIDM& Module() { return program->AddressTable().Module(); }
    addresses::tAddDbi& Dbi() { return Module().AddDbi(); }
    tabledb::TLksTable& Table() { return Module().tblAddress(); }
    DatabaseGrid& Grid() { return commands->Grid(); }
    RecordCommands& Records() { return commands->Records(); }
    QTableView& View() { return *Component<QTableView>(*form, "dbgMain"); }
    dataset::DataSetTableModel& Model() {
        return *qobject_cast<dataset::DataSetTableModel*>(View().model());
    }
    QTabBar& Alpha() { return *Component<QTabBar>(*form, "tabsetAlpha"); }
    QString SearchBox() { return Component<QLineEdit>(*form, "edSearchStr")->text(); }

    // Writes the records straight through the table, then leaves it in LAST order on its first
    // record, so tests start on an Adams. Record 17, for example, gets 17 % 15 = 2, hence Clark,
    // with First17, Suite 17 and Shelbyville, as 17 is odd.
    void Fill() {
        for (int i = 0; i < kRecords; ++i) {
            Table().Append();
            const std::string n = std::to_string(i);
            Table().FieldByName("LAST").SetAsString(kLastNames[i % std::size(kLastNames)]);
            Table().FieldByName("FIRST").SetAsString("First" + n);
            Table().FieldByName("ORG").SetAsString("Org" + n);
            Table().FieldByName("ADDRESS1").SetAsString(n + " Main Street");
            Table().FieldByName("ADDRESS2").SetAsString("Suite " + n);
            Table().FieldByName("CITY").SetAsString(i % 2 == 0 ? "Springfield" : "Shelbyville");
            Table().FieldByName("STATE").SetAsString("IL");
            Table().FieldByName("ZIP").SetAsString("62701");
            // The record number is part of the phone number, so no two records share one: record 3
            // has 555-013 and record 12 has 555-0112. The dialling tests tell records apart by it.
            Table().FieldByName("PHONE1").SetAsString("555-01" + n);
            Table().Post();
        }
        // Selecting the index comes first, because First() means the first record in the order in
        // force at that moment.
        Dbi().SelectIndex("LAST");
        Table().First();
    }

    // Gives the position in the grid model of the column showing a field, or -1 when the field is
    // not shown. It asks the model each time, so the answer stays right after ShowColumn has added
    // a column.
    int Column(const std::string& field) {
        for (int c = 0; c < Model().columnCount(); ++c)
            if (Model().FieldAt(c)->FieldName() == field) return c;
        return -1;
    }
    std::string Last() { return Dbi().GetFieldText("LAST"); }
    // Sends a key press directly to the grid. sendEvent returns only after the event has been
    // handled, so the effect can be checked on the next line, and the grid needs no keyboard
    // focus.
    void Key(int key, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&View(), &press);
    }
    // For letters only. The key code ignores case while the text keeps it, as on a keyboard: both
    // 's' and 'S' give Qt::Key_A + 18, which is Qt::Key_S, with the text "s" or "S".
    void Type(char c) { Key(Qt::Key_A + (QChar(c).toUpper().unicode() - 'A'), QString(QChar(c))); }
    // Looks a tab up by its exact caption and gives -1 when there is none. The letters have
    // upper-case captions.
    int TabOf(const QString& caption) {
        for (int i = 0; i < Alpha().count(); ++i)
            if (Alpha().tabText(i) == caption) return i;
        return -1;
    }
    // A user's click on a tab of the strip: the click, then the change it makes.
    void ClickTab(const QString& caption) {
        const int tab = TabOf(caption);
        // The click handler runs before the index changes, so the grid can tell a change made by
        // the user from one that follows a move of the record. Only the former is to search the
        // table.
        Grid().tabsetAlphaClick(tab);
        Alpha().setCurrentIndex(tab);
    }

    // This pointer and the one below are borrowed: the window goes with the program and takes its
    // commands along, so neither may be used after program.reset().
    TMainForm* form = nullptr;
    DatabaseTabCommands* commands = nullptr;
    // Counts the dialogs that reached the modal runner. Message boxes are answered through the
    // dialogs double and do not add to it.
    int modals = 0;
    // Plays the user in the next dialogs and returns the dialog's result. It runs inside the
    // command, while the record is being edited, so it may set fields of the table. Empty means
    // that each dialog is cancelled.
    std::function<int(QDialog&)> onModal;
};

// --- Sorting ---

// Answers the sort dialog with the field chosen.
std::function<int(QDialog&)> SortDialogChoosing(std::string field) {
    // The field name is moved into the closure because the returned function runs after this one
    // has returned.
    return [field = std::move(field)](QDialog& dialog) {
        // The cast is unchecked: this answer may be installed only when the next modal dialog is
        // the sort form.
        auto& sort = static_cast<addresses::TSortForm&>(dialog);
        auto* list = sort.findChild<QListWidget*>("lbFields");
        // Selects row after row until the form reports the wanted field, so the test depends
        // neither on the order of the list nor on the texts it displays. If no row has the field,
        // the last one stays selected.
        for (int row = 0; row < list->count() && sort.SelectedFieldName() != field; ++row)
            list->setCurrentRow(row);
        // The value of QDialog::Accepted.
        return 1;
    };
}

// The first click has to make the index, which is why its absence is checked beforehand. The
// second click on the same title must find the temporary index again: the list still has one entry
// and the order is unchanged.
TEST_F(DatabaseTabTest, TitleClickOnAFieldWithoutIndexMakesOneTemporaryIndex) {
    ShowColumn("ADDRESS2");
    const int column = Column("ADDRESS2");
    ASSERT_GE(column, 0);
    EXPECT_TRUE(Dbi().FindIndexNameForFields("ADDRESS2").empty());

    Grid().dbgMainTitleClick(column);
    EXPECT_EQ(Dbi().GetIndexName(), "ADDRESS2");
    EXPECT_EQ(Module().TempIndexes(), std::vector<std::string>{"ADDRESS2"});
    EXPECT_EQ(Grid().SortColumnIndex(), column);
    EXPECT_EQ(View().currentIndex().column(), column);
    auto* header = static_cast<GridTitleHeader*>(View().horizontalHeader());
    EXPECT_EQ(header->Highlighted(), column);
    // LAST serves as the plain column to compare with, so the check does not depend on the actual
    // colours of the theme.
    EXPECT_NE(header->SectionColor(column), header->SectionColor(Column("LAST")));
    const QString count = Component<QLabel>(*form, "lblRecCount")->text();
    // The trailing space is part of the label: text such as "(filtered)" follows it directly when
    // a filter is on.
    EXPECT_EQ(count, QString("row# %1 of 300 ").arg(Table().RecNo()));

    Grid().dbgMainTitleClick(column);
    EXPECT_EQ(Module().TempIndexes().size(), 1u);
    EXPECT_EQ(Dbi().GetIndexName(), "ADDRESS2");
}

// A sort keeps the current record and moves the strip to that record's letter. The strip's change
// signal must not be taken for a click then, or the table would jump to the first name with that
// letter and the letter would appear as typed text.
TEST_F(DatabaseTabTest, SortingMovesTheAlphabetTabWithoutSearching) {
    Dbi().SelectIndex("FIRST");
    Table().First();
    // Moves off the first record, so that staying on the record differs from going back to the top
    // of the table.
    Table().MoveBy(7);
    const std::string before = Last();
    Grid().dbgMainTitleClick(Column("LAST"));
    EXPECT_EQ(Dbi().GetIndexName(), "LAST");
    EXPECT_EQ(Last(), before);
    EXPECT_EQ(Alpha().tabText(Alpha().currentIndex()), QString(QChar(before[0])).toUpper());
    EXPECT_TRUE(Grid().TypeAheadText().isEmpty());

    // The next click of the user's does search.
    ClickTab("Y");
    // Shows that ignoring the program's own tab change does not last: the next click searches
    // again and leaves its letter as the typed text.
    EXPECT_EQ(Last(), "Young");
    EXPECT_EQ(Grid().TypeAheadText(), "Y");
    EXPECT_EQ(SearchBox(), "Y");
}

TEST_F(DatabaseTabTest, TheAlphabetStripStillStartsAtAWhenTheRecordMovesItsTab) {
    form->SelectTab(MainTab::Database);
    QApplication::processEvents();
    // A precondition: if all tabs fitted into the strip, "A" would be at the left edge whatever
    // the strip did, and the checks below would prove nothing.
    ASSERT_GT(Alpha().tabRect(TabOf("0")).right(), Alpha().width());  // the strip scrolls
    // Moving to a record moves the strip to its letter.
    ASSERT_TRUE(Dbi().FindOnIndex("E"));
    ASSERT_EQ(Alpha().tabText(Alpha().currentIndex()), "E");
    // The strip still starts at "A", with the tabs after "E" beside it.
    EXPECT_EQ(Alpha().tabRect(TabOf("A")).left(), 0);
    // Several tabs after "E" must still be within the visible width, so the selected tab is not
    // pushed against the strip's right edge.
    EXPECT_LT(Alpha().tabRect(TabOf("J")).right(), Alpha().width());
}

// Starts from another index, so the order has to change for the test to pass.
TEST_F(DatabaseTabTest, SortByLastNameSortsByTheLastNameColumn) {
    Dbi().SelectIndex("CITY");
    Grid().SortByLastName();
    EXPECT_EQ(Dbi().GetIndexName(), "LAST");
    EXPECT_EQ(Grid().SortColumnIndex(), Column("LAST"));
}

TEST_F(DatabaseTabTest, SortDialogCancelledChangesNothing) {
    Grid().dbgMainTitleClick(Column("LAST"));
    const int tab = Alpha().currentIndex();
    // A result other than 1, which is what the accepting answer above returns. The order, the
    // highlighted title and the selected tab must all stay as the title click left them.
    onModal = [](QDialog&) { return 2; };
    Grid().Sort1Click();
    EXPECT_EQ(modals, 1);
    EXPECT_EQ(Dbi().GetIndexName(), "LAST");
    EXPECT_EQ(static_cast<GridTitleHeader*>(View().horizontalHeader())->Highlighted(),
              Column("LAST"));
    EXPECT_EQ(Alpha().currentIndex(), tab);
}

// Covers a field without a lasting index: choosing it in the dialog must make the temporary index,
// as a title click does.
TEST_F(DatabaseTabTest, SortDialogSortsByTheChosenField) {
    ShowColumn("ADDRESS2");
    // The current record keeps its place in the grid, and the count line its number in the
    // new order.
    Table().First();
    // Record 8 in LAST order is one of the twenty Adams records, whose numbers are multiples of
    // 15.
    Table().MoveBy(7);
    const std::string current = Last();
    onModal = SortDialogChoosing("ADDRESS2");
    Grid().Sort1Click();
    EXPECT_EQ(Dbi().GetIndexName(), "ADDRESS2");
    EXPECT_EQ(Module().TempIndexes(), std::vector<std::string>{"ADDRESS2"});
    EXPECT_EQ(static_cast<GridTitleHeader*>(View().horizontalHeader())->Highlighted(),
              Column("ADDRESS2"));
    EXPECT_TRUE(Grid().AlphaTabSelected());
    EXPECT_EQ(Last(), current);
    // In text order the address lines begin Suite 0, 1, 10, 100, 101, 102, 103, 104. The eighth is
    // thus record 104, a Turner, so the Adams that was number 8 must have a new number. A count
    // line still showing 8 would be out of date.
    EXPECT_NE(Table().RecNo(), 8);
    EXPECT_EQ(Component<QLabel>(*form, "lblRecCount")->text(),
              QString("row# %1 of 300 ").arg(Table().RecNo()));
}

TEST_F(DatabaseTabTest, SortDialogOnAnIndexedFieldNumbersTheCurrentRecordInTheNewOrder) {
    // A precondition that sets this test apart from the one before: CITY already has an index, so
    // no temporary one is made and the count line has to be renewed on that path too.
    ASSERT_FALSE(Dbi().FindIndexNameForFields("CITY").empty());
    onModal = SortDialogChoosing("CITY");
    // A filter that lets every address through still marks the count as filtered.
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered);
        // The first pass leaves the table in CITY order, so the second has to go back to LAST
        // before it counts to record 8.
        Dbi().SelectIndex("LAST");
        Table().SetFiltered(filtered);
        Table().First();
        Table().MoveBy(7);
        const std::string current = Last();
        // The mark directly follows the count's trailing space, giving "row# 8 of 300 (filtered)"
        // on the second pass.
        const QString mark = filtered ? "(filtered)" : "";
        ASSERT_EQ(Component<QLabel>(*form, "lblRecCount")->text(), "row# 8 of 300 " + mark);
        Grid().Sort1Click();
        ASSERT_EQ(Dbi().GetIndexName(), "CITY");
        EXPECT_EQ(Last(), current);
        EXPECT_NE(Table().RecNo(), 8);
        EXPECT_EQ(Component<QLabel>(*form, "lblRecCount")->text(),
                  QString("row# %1 of 300 ").arg(Table().RecNo()) + mark);
    }
}

// --- Type-ahead ---

TEST_F(DatabaseTabTest, TypeAheadFollowsTheKeys) {
    // What a key may do to the current record. Anywhere is for the arrow keys, where only the
    // clearing of the typed text is checked.
    enum class Moves { Stays, To, Anywhere };
    struct Step {
        // One key press and the state expected after it. The steps build on each other: each
        // starts with the typed text and the record the previous one left, so their order cannot
        // be changed freely.
        std::function<void(DatabaseTabTest&)> key;
        const char* typed;
        Moves moves;
        const char* lastStartsWith;
    };
    // Typing s then M gives "sM" and finds a name with Sm. No name goes on with q, so that key is
    // dropped and the text stays "sM". Backspace shortens the text to "s" without moving the
    // record, Escape empties it, and Backspace on empty text does nothing. The arrow keys end the
    // typing, so the next letter starts a new text.
    const Step steps[] = {
        {[](DatabaseTabTest& t) { t.Type('s'); }, "s", Moves::To, "S"},
        {[](DatabaseTabTest& t) { t.Type('M'); }, "sM", Moves::To, "Sm"},
        {[](DatabaseTabTest& t) { t.Type('q'); }, "sM", Moves::Stays, ""},
        {[](DatabaseTabTest& t) { t.Key(Qt::Key_Backspace); }, "s", Moves::Stays, ""},
        {[](DatabaseTabTest& t) { t.Key(Qt::Key_Escape); }, "", Moves::Stays, ""},
        {[](DatabaseTabTest& t) { t.Key(Qt::Key_Backspace); }, "", Moves::Stays, ""},
        {[](DatabaseTabTest& t) { t.Type('t'); }, "t", Moves::To, "T"},
        {[](DatabaseTabTest& t) { t.Key(Qt::Key_Up); }, "", Moves::Anywhere, ""},
        {[](DatabaseTabTest& t) { t.Type('n'); }, "n", Moves::To, "N"},
        {[](DatabaseTabTest& t) { t.Key(Qt::Key_Down); }, "", Moves::Anywhere, ""},
    };
    for (const Step& step : steps) {
        // Taken before the key is sent, as the step that must stay is compared with the record it
        // started from.
        const std::string before = Last();
        step.key(*this);
        EXPECT_EQ(Grid().TypeAheadText(), step.typed);
        EXPECT_EQ(SearchBox(), step.typed);
        if (step.moves == Moves::Stays) {
            EXPECT_EQ(Last(), before) << step.typed;
        }
        if (step.moves == Moves::To) {
            // This comparison does regard case: after "sM" the prefix "Sm" accepts Smith but not
            // smyth, so it also shows that the first match in index order was taken.
            EXPECT_EQ(Last().substr(0, strlen(step.lastStartsWith)), step.lastStartsWith)
                << step.typed;
        }
    }
}

// Without regard to case the order is Smith, smyth, Stone. "sm" therefore stops at Smith, and the
// added y moves on to smyth, which is stored in lower case.
TEST_F(DatabaseTabTest, TypeAheadFindsTheFirstRecordInIndexOrderWithoutRegardToCase) {
    Type('s');
    Type('m');
    EXPECT_EQ(Last(), "Smith");
    Type('y');
    EXPECT_EQ(Last(), "smyth");
    EXPECT_EQ(Grid().TypeAheadText(), "smy");
}

TEST_F(DatabaseTabTest, TypingIntoTheSearchBoxMovesTheTable) {
    Grid().edSearchStrChange("ze");
    EXPECT_EQ(Last(), "Zeller");
    // Going back to Adams makes the next check tell: the text that does not match is cut from
    // "zeq" to "ze", and a renewed search for the shortened text would have moved the table to
    // Zeller.
    Table().First();
    Grid().edSearchStrChange("zeq");
    EXPECT_EQ(Last(), "Adams");
    EXPECT_EQ(Grid().TypeAheadText(), "ze");
    EXPECT_EQ(SearchBox(), "ze");
}

// With no answer set the runner cancels each dialog, so the count of dialogs alone shows that both
// ways open the record form.
TEST_F(DatabaseTabTest, EnterAndDoubleClickEditTheRecord) {
    Key(Qt::Key_Return);
    EXPECT_EQ(modals, 1);
    Grid().dbgMainDblClick();
    EXPECT_EQ(modals, 2);
    EXPECT_TRUE(Grid().TypeAheadText().isEmpty());
}

// --- The alphabet tab strip ---

TEST_F(DatabaseTabTest, ATabWithoutAMatchFlashesAndKeepsTheRecord) {
    form->show();
    // Moves off the first record, so a fall back to the top of the table is not taken for keeping
    // the place.
    Table().MoveBy(5);
    const std::string before = Last();
    ClickTab("Q");
    EXPECT_EQ(Last(), before);
    TFlashMsg& flash = Grid().FlashMsg1();
    EXPECT_EQ(flash.text(), " no record beginning with \"Q\".");
    EXPECT_TRUE(flash.isVisible());
    EXPECT_FALSE(flash.DoBeep);
    EXPECT_EQ(flash.ColorTime, 800);
    EXPECT_EQ(flash.WarningTime, 300);
}

TEST_F(DatabaseTabTest, ATabWhenTheIndexFieldIsNotShownDeselectsTheStrip) {
    // The grid's default columns do not show what this index sorts by, so there is no column to
    // search with a letter. The strip gives up its selection and says why in its tool tip, and
    // neither the record nor the typed text changes.
    Dbi().SelectIndex("LASTZIP");
    const std::string before = Last();
    ClickTab("S");
    EXPECT_FALSE(Grid().AlphaTabSelected());
    EXPECT_EQ(Alpha().toolTip(), "Indexed field not displayed in grid");
    EXPECT_EQ(Last(), before);
    EXPECT_TRUE(Grid().TypeAheadText().isEmpty());

    // With the field shown again a click searches.
    Dbi().SelectIndex("LAST");
    ClickTab("S");
    EXPECT_EQ(Last(), "Smith");
    EXPECT_EQ(Alpha().toolTip(), "Select from the indexed column alphabetically");
}

TEST_F(DatabaseTabTest, ShowAlphaTabsTogglesTheStripAndIsRemembered) {
    // Works from either starting state: if the strip was shown, it must be hidden afterwards, and
    // the other way round. isHidden() tells whether the strip itself was hidden, even while its
    // window is not on screen.
    const bool shown = !Alpha().isHidden();
    form->RunCommand("AlphaTabsVisible1Click");
    EXPECT_EQ(Alpha().isHidden(), shown);
    // The setting must be in the file as soon as the command returns, not only when the program
    // ends.
    EXPECT_NE(lks::testing::ReadText(Ini()).find(shown ? "Show Alpha Tabs=0" : "Show Alpha Tabs=1"),
              std::string::npos);
}

// --- Mouse and drawing ---

TEST_F(DatabaseTabTest, ClickingTheTagCellTogglesTheTagAndTheRowTurnsRed) {
    const int tag = Column("TAG");
    Table().MoveBy(3);
    // The grid's row for the current record, asked from the model because the cells are addressed
    // by model row and not by record number.
    const int row = Model().CurrentRow();
    const QModelIndex cell = Model().index(row, tag);
    TaggedColour look;
    EXPECT_NE(look.TextColour(Model().index(row, Column("LAST"))), QColor(Qt::red));

    Grid().dbgMainCellClick(cell);
    EXPECT_EQ(Dbi().GetFieldText("TAG"), "T");
    // The click writes the tag at once: the table is back in browse state, with no edit left open
    // for the user to save.
    EXPECT_EQ(Table().State(), dataset::DataSetState::Browse);
    EXPECT_TRUE(TaggedRowDelegate::IsTagged(cell));
    // Reads a column other than TAG, because the whole row changes colour and not just the cell
    // clicked.
    EXPECT_EQ(look.TextColour(Model().index(row, Column("CITY"))), QColor(Qt::red));

    Grid().dbgMainCellClick(Model().index(row, tag));
    EXPECT_EQ(Dbi().GetFieldText("TAG"), "");
    EXPECT_NE(look.TextColour(Model().index(row, Column("CITY"))), QColor(Qt::red));
}

TEST_F(DatabaseTabTest, TaggingEveryRecordReddensTheRowsTheGridHasDrawnAtOnce) {
    const int current = Model().CurrentRow();
    // A row away from the current record. Its colour can change only if the tagging reaches rows
    // the grid already holds, beyond the one the table stands on.
    const QModelIndex other = Model().index(current + 4, Column("CITY"));
    TaggedColour look;
    // repaint() draws directly and does not wait for the event loop as update() does, so the row's
    // untagged state has been asked for before the tagging starts.
    View().viewport()->repaint();
    ASSERT_NE(look.TextColour(other), QColor(Qt::red));

    form->MenuAction("TagAllRecords1")->trigger();
    EXPECT_EQ(look.TextColour(other), QColor(Qt::red));
    EXPECT_EQ(look.TextColour(Model().index(current, Column("LAST"))), QColor(Qt::red));

    form->MenuAction("ClearAllTags1")->trigger();
    EXPECT_NE(look.TextColour(other), QColor(Qt::red));
}

// The setting decides whether a click in a cell copies the current address to the envelope box:
// with 1 the click fills it, with 0 the box keeps the earlier text although the current address
// has changed.
TEST_F(DatabaseTabTest, ClickingAnotherCellClearsTheTypedTextAndMayFillTheAddressBox) {
    Type('s');
    G().WhenToUseCurrentAddress = 1;
    G().CurrentAddress = {"Ann Smith", "1 Main Street"};
    Grid().dbgMainCellClick(Model().index(0, Column("CITY")));
    EXPECT_TRUE(Grid().TypeAheadText().isEmpty());
    EXPECT_TRUE(SearchBox().isEmpty());
    EXPECT_EQ(Component<QTextEdit>(*form, "AddressMemo")->toPlainText(),
              "Ann Smith\n1 Main Street");

    G().WhenToUseCurrentAddress = 0;
    G().CurrentAddress = {"Someone Else"};
    Grid().dbgMainCellClick(Model().index(0, Column("CITY")));
    EXPECT_EQ(Component<QTextEdit>(*form, "AddressMemo")->toPlainText(),
              "Ann Smith\n1 Main Street");
}

// --- Record commands ---

TEST_F(DatabaseTabTest, DeleteAsksAndOnlyYesDeletes) {
    ClickTab("S");
    // The answer is queued before the command runs, since the command asks its question and
    // receives the reply before it returns.
    dialogs.Answer(DialogResult::No);
    form->RunCommand("DeleteCMDClick");
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    const auto& asked = dialogs.Messages()[0];
    EXPECT_EQ(asked.text, "Do you want to delete the record for Smith?");
    EXPECT_EQ(asked.title, "DELETE RECORD?");
    EXPECT_EQ(asked.kind, platform::MessageKind::Error);
    EXPECT_EQ(asked.buttons, platform::Buttons::YesNo);
    EXPECT_EQ(Table().RecordCount(), kRecords);

    // Emptied so that the text read after the deletion must have been written by it, and is not
    // left over from an earlier status.
    Component<QLabel>(*form, "lblPnlStatus")->clear();
    dialogs.Answer(DialogResult::Yes);
    form->RunCommand("DeleteCMDClick");
    EXPECT_EQ(Table().RecordCount(), kRecords - 1);
    EXPECT_EQ(Component<QLabel>(*form, "lblPnlStatus")->text().toStdString(),
              G().AddressFileName + " ");
}

TEST_F(DatabaseTabTest, NewRecordAcceptedIsPostedAndBecomesTheCurrentAddress) {
    form->show();
    bool hiddenMeanwhile = false;
    // Plays the user in the record form: the table already has the new record open, so the fields
    // can be set directly. Accepted then makes the command post it.
    onModal = [&](QDialog& dialog) {
        // Noted while the command is still running, as the main window is shown again by the time
        // it returns.
        hiddenMeanwhile = !form->isVisible();
        EXPECT_EQ(dialog.findChild<QPushButton*>("CancelCMD")->text(), "&Cancel");
        Dbi().SetFieldText("LAST", "Newman");
        Dbi().SetFieldText("FIRST", "Nora");
        return static_cast<int>(QDialog::Accepted);
    };
    form->RunCommand("NewCMDClick");
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Table().RecordCount(), kRecords + 1);
    EXPECT_EQ(Table().State(), dataset::DataSetState::Browse);
    ASSERT_FALSE(G().CurrentAddress.empty());
    EXPECT_NE(G().CurrentAddress.front().find("Newman"), std::string::npos);
    EXPECT_TRUE(Dbi().LocateByField("LAST", "Newman", true, true));
}

// Two ways out without a record: the user cancels, or the form throws. After both the record that
// was begun must be given up, and after the exception the table has to be back in browse state
// with the main window visible again.
TEST_F(DatabaseTabTest, NewRecordCancelledOrFailedPostsNothing) {
    form->show();
    onModal = [&](QDialog&) {
        Dbi().SetFieldText("LAST", "Ghost");
        return static_cast<int>(QDialog::Rejected);
    };
    form->RunCommand("NewCMDClick");
    EXPECT_EQ(Table().RecordCount(), kRecords);

    // The return type is spelled out because the body only throws: it would otherwise be deduced
    // as void, which does not fit a function returning int.
    onModal = [&](QDialog&) -> int {
        Dbi().SetFieldText("LAST", "Ghost");
        throw std::runtime_error("the form failed");
    };
    // The program's error log reports it and offers to send it: No.
    dialogs.Answer(DialogResult::No);
    form->RunCommand("NewCMDClick");
    EXPECT_NE(Messages().back().find("the form failed"), std::string::npos) << Messages().back();
    EXPECT_EQ(Table().RecordCount(), kRecords);
    EXPECT_EQ(Table().State(), dataset::DataSetState::Browse);
    EXPECT_FALSE(Dbi().LocateByField("LAST", "Ghost", true, true));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(DatabaseTabTest, NewRecordTakesTheFormsCategoryList) {
    // The form is cancelled here, so the main window must take over the category list even when no
    // record is saved. Entries from before, such as Vendor, stay available.
    onModal = [](QDialog& dialog) {
        dialog.findChild<QComboBox*>("DBComboBox1")->addItem("Friends");
        return static_cast<int>(QDialog::Rejected);
    };
    form->RunCommand("NewCMDClick");
    QComboBox* categories = Component<QComboBox>(*form, "dbcmboCategory");
    EXPECT_GE(categories->findText("Friends"), 0);
    EXPECT_GE(categories->findText("Vendor"), 0);
}

// Both commands open the same form, one on the address page and the other on the notes page.
// Accepting saves the fields and, with the setting on, fills LASTUSED, which the generated records
// leave empty. Cancelling must undo a field that was already changed: Nobody goes and Yolanda
// stays.
TEST_F(DatabaseTabTest, EditSavesWithTheReferenceDateAndCancelKeepsTheRecord) {
    G().UpdateRefDateOnEdit = true;
    ClickTab("Y");
    onModal = [&](QDialog& dialog) {
        EXPECT_TRUE(dialog.findChild<QPushButton*>("SaveCMD")->isHidden());
        EXPECT_EQ(dialog.findChild<QPushButton*>("SaveExitCMD")->text(), "&Save");
        EXPECT_EQ(dialog.findChild<QTabWidget*>("PageControl1")->currentWidget()->objectName(),
                  "AddressSheet");
        Dbi().SetFieldText("FIRST", "Yolanda");
        return static_cast<int>(QDialog::Accepted);
    };
    form->RunCommand("EditCMDClick");
    EXPECT_EQ(Dbi().GetFieldText("FIRST"), "Yolanda");
    EXPECT_FALSE(Table().FieldByName("LASTUSED").IsNull());
    EXPECT_EQ(Table().State(), dataset::DataSetState::Browse);

    onModal = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QTabWidget*>("PageControl1")->currentWidget()->objectName(),
                  "NoteSheet");
        Dbi().SetFieldText("FIRST", "Nobody");
        return static_cast<int>(QDialog::Rejected);
    };
    form->RunCommand("editNoteCMDClick");
    EXPECT_EQ(Dbi().GetFieldText("FIRST"), "Yolanda");
    EXPECT_EQ(Table().RecordCount(), kRecords);
}

// The record form opens with the focus in its category box. A record whose category is not
// the list's first entry (or is one in other letter case): the user's first click in another
// field puts the caret there, and what is typed next goes into that field, not the one after.
TEST_F(DatabaseTabTest, TheFirstClickInTheRecordFormTypesIntoTheFieldClicked) {
    ClickTab("Y");
    for (const char* category : {"Vendor", "vendor"}) {
        Dbi().EditRecord();
        Dbi().SetFieldText("CATEGORY", category);
        Dbi().SetFieldText("EMAIL", "");
        // Holds a known text so that typing which lands in this field instead of the e-mail field
        // shows up as a change.
        Dbi().SetFieldText("WEBSITE", "www.example.com");
        Dbi().PostRecord();
        onModal = [&](QDialog& dialog) {
            dialog.show();
            dialog.activateWindow();
            // Qt gives keyboard focus only within the active window, so the focus steps below have
            // to wait for it.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            auto* box = dialog.findChild<QComboBox*>("DBComboBox1");
            EXPECT_EQ(box->currentText(), category);
            // A precondition: the category must not be the first entry of the list, as that is the
            // case under test.
            EXPECT_NE(box->itemText(0), "Vendor");
            // Starts from the category box, so the mouse click further down is what takes the
            // focus away from it.
            box->setFocus();
            auto* pages = dialog.findChild<QTabWidget*>("PageControl1");
            pages->setCurrentWidget(dialog.findChild<QWidget*>("PhoneSheet"));
            auto* email = dialog.findChild<QLineEdit*>("dbedEmail");
            QTest::mouseClick(email, Qt::LeftButton);
            EXPECT_EQ(QApplication::focusWidget(), email) << category;
            QTest::keyClicks(QApplication::focusWidget(), "yves@example.com");
            dialog.findChild<QPushButton*>("SaveExitCMD")->click();
            // The runner must return a result itself; the click on the save button has already set
            // it on the dialog.
            return dialog.result();
        };
        form->RunCommand("EditCMDClick");
        EXPECT_EQ(Dbi().GetFieldText("EMAIL"), "yves@example.com") << category;
        EXPECT_EQ(Dbi().GetFieldText("WEBSITE"), "www.example.com") << category;
    }
    // The second pass stored the category as "vendor". The check that follows is to run on the
    // spelling the list has.
    Dbi().EditRecord();
    Dbi().SetFieldText("CATEGORY", "Vendor");
    Dbi().PostRecord();

    // Looked at and closed, the record has no changes to ask about.
    const std::size_t asked = Messages().size();
    onModal = [&](QDialog& dialog) {
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.findChild<QComboBox*>("DBComboBox1")->setFocus();
        QTest::mouseClick(dialog.findChild<QPushButton*>("CancelCMD"), Qt::LeftButton);
        return dialog.result();
    };
    form->RunCommand("EditCMDClick");
    // The text after << is evaluated only when the comparison fails, so Messages() may be empty
    // when the check passes.
    EXPECT_EQ(Messages().size(), asked) << Messages().back();
}

// A record that cannot be written (a full disk) keeps the form open with what was typed, so
// the user can make room and save again; nothing is dropped.
TEST_F(DatabaseTabTest, ASaveThatFailsKeepsTheFormOpenWithTheRecordAsTyped) {
    ClickTab("Y");
    bool diskFull = true;
    // Makes every post fail while diskFull is set. The handler refers to this test's local
    // variable, so it is taken off the table again before the variable goes out of scope.
    Table().BeforePost = [&diskFull](dataset::TDataSet&) {
        if (diskFull) throw std::runtime_error("Error writing to table");
    };
    // Starts at a value no dialog result here has, so the check for 0 below also fails if the
    // dialog was never run.
    int resultAfterFailure = -1;
    onModal = [&](QDialog& dialog) {
        Dbi().SetFieldText("FIRST", "Yvonne");
        QPushButton* save = dialog.findChild<QPushButton*>("SaveExitCMD");
        save->click();
        // Still 0 after the failed save: the form has not been accepted. The record is still in
        // edit state with the typed text, so a second click can post the same record once there is
        // room.
        resultAfterFailure = dialog.result();
        EXPECT_EQ(Table().State(), dataset::DataSetState::Edit);
        EXPECT_EQ(Dbi().GetFieldText("FIRST"), "Yvonne");
        diskFull = false;
        save->click();
        return dialog.result();
    };
    dialogs.Answer(DialogResult::Ok);  // the error
    form->RunCommand("EditCMDClick");
    Table().BeforePost = nullptr;
    EXPECT_EQ(resultAfterFailure, 0);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "Error writing to table");
    EXPECT_EQ(Table().State(), dataset::DataSetState::Browse);
    EXPECT_EQ(Dbi().GetFieldText("FIRST"), "Yvonne");
    EXPECT_EQ(Table().RecordCount(), kRecords);

    // A new record the same way.
    diskFull = true;
    Table().BeforePost = [&diskFull](dataset::TDataSet&) {
        if (diskFull) throw std::runtime_error("Error writing to table");
    };
    onModal = [&](QDialog& dialog) {
        Dbi().SetFieldText("LAST", "Quincy");
        QPushButton* save = dialog.findChild<QPushButton*>("SaveExitCMD");
        save->click();
        resultAfterFailure = dialog.result();
        EXPECT_EQ(Dbi().GetFieldText("LAST"), "Quincy");
        diskFull = false;
        save->click();
        return dialog.result();
    };
    dialogs.Answer(DialogResult::Ok);
    form->RunCommand("NewCMDClick");
    Table().BeforePost = nullptr;
    EXPECT_EQ(resultAfterFailure, 0);
    EXPECT_EQ(Table().RecordCount(), kRecords + 1);
    // No generated name begins with Q, so this can only be the record saved on the second click.
    EXPECT_TRUE(Dbi().LocateByField("LAST", "Quincy", true, true));
}

// The copy starts with the fields of the current record: only FIRST is changed in the form, and
// the record found by that new value still has the last name Zeller. ENTDATE is filled although
// neither the original nor the form sets it.
TEST_F(DatabaseTabTest, CopyKeepsTheCopyOnlyWhenAccepted) {
    ClickTab("Z");
    onModal = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    form->RunCommand("CopyCMDClick");
    EXPECT_EQ(Table().RecordCount(), kRecords);

    onModal = [&](QDialog&) {
        Dbi().SetFieldText("FIRST", "Copied");
        return static_cast<int>(QDialog::Accepted);
    };
    form->RunCommand("CopyCMDClick");
    EXPECT_EQ(Table().RecordCount(), kRecords + 1);
    ASSERT_TRUE(Dbi().LocateByField("FIRST", "Copied", true, true));
    EXPECT_EQ(Dbi().GetFieldText("LAST"), "Zeller");
    EXPECT_FALSE(Table().FieldByName("ENTDATE").IsNull());
}

TEST_F(DatabaseTabTest, RecordsMenuMovesTheTable) {
    form->RunCommand("Last2Click");
    EXPECT_EQ(Last(), "Zeller");
    form->RunCommand("First1Click");
    EXPECT_EQ(Last(), "Adams");
    // The starting number is taken from the table, so two steps on and one back are checked as a
    // distance of one.
    const int first = Table().RecNo();
    form->RunCommand("Next1Click");
    form->RunCommand("Next1Click");
    form->RunCommand("Prior1Click");
    EXPECT_EQ(Table().RecNo(), first + 1);
}

// Clicks the real buttons, so the wiring from button to command is tested and not only the
// command.
TEST_F(DatabaseTabTest, TheTabsButtonsRunTheirCommands) {
    Component<QAbstractButton>(*form, "DBNav1Last")->click();
    EXPECT_EQ(Last(), "Zeller");
    dialogs.Answer(DialogResult::No);
    Component<QAbstractButton>(*form, "DeleteCMD")->click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Do you want to delete the record for Zeller?"});
    Component<QAbstractButton>(*form, "editNotesCMD")->click();
    // Only the notes button adds to this count, since the question about deleting is a message box
    // and does not go through the modal runner.
    EXPECT_EQ(modals, 1);
}

// The category is set on the last record and read after moving away and back, so the label has to
// follow the table's moves. A record without a category shows the bare caption with its trailing
// space.
TEST_F(DatabaseTabTest, TheCategoryLabelShowsTheCurrentRecordsCategory) {
    form->RunCommand("Last2Click");
    Table().Edit();
    Table().FieldByName("CATEGORY").SetAsString("Vendor");
    Table().Post();
    form->RunCommand("First1Click");
    EXPECT_EQ(Component<QLabel>(*form, "DBlblCategory")->text(), "Category: ");
    form->RunCommand("Last2Click");
    EXPECT_EQ(Component<QLabel>(*form, "DBlblCategory")->text(), "Category: Vendor");
}

TEST_F(DatabaseTabTest, CurrentAddressGoesToTheEnvelopeBoxAndTheClipboard) {
    G().CurrentAddress = {"Ann Smith", "1 Main Street", "Springfield IL 62701"};
    form->RunCommand("UseDatabaseAddressCMDClick");
    EXPECT_EQ(Component<QTextEdit>(*form, "AddressMemo")->toPlainText(),
              "Ann Smith\n1 Main Street\nSpringfield IL 62701");
    // Changed between the two commands, so the clipboard is seen to take the current address and
    // not the text already in the envelope box.
    G().CurrentAddress = {"Bo Stone"};
    form->RunCommand("CurrentAddresstoClipboard1Click");
    EXPECT_EQ(QApplication::clipboard()->text(), "Bo Stone");
}

TEST_F(DatabaseTabTest, DialPassesTheWholeNameOrTheOrganisation) {
    std::vector<QStringList> dialled;
    // Takes the dialer's place and notes the name and both numbers of each call.
    Records().Dialer = [&](const QString& name, const QString& one, const QString& two) {
        dialled.push_back({name, one, two});
    };
    Table().Edit();
    // The generated records have neither an initial nor a second number. With Q set, the name
    // passed on is the first name, the initial and the last name, joined by single spaces.
    Table().FieldByName("INIT").SetAsString("Q");
    Table().FieldByName("PHONE2").SetAsString("555-9999");
    Table().Post();
    const std::string first = Dbi().GetFieldText("FIRST");
    form->RunCommand("VoiceDialCMDClick");
    Table().Edit();
    // With all three parts of the name empty, the organisation is passed on in its place.
    for (const char* field : {"FIRST", "INIT", "LAST"}) Table().FieldByName(field).Clear();
    Table().Post();
    // Read after the post, from the record that is current when the command dials, because
    // clearing LAST changes that record's place in the order.
    const std::string org = Dbi().GetFieldText("ORG");
    const std::string phone = Dbi().GetFieldText("PHONE1");
    form->RunCommand("VoiceDialCMDClick");

    ASSERT_EQ(dialled.size(), 2u);
    EXPECT_EQ(dialled[0][0].toStdString(), first + " Q Adams");
    EXPECT_EQ(dialled[0][2], "555-9999");
    EXPECT_EQ(dialled[1][0].toStdString(), org);
    EXPECT_EQ(dialled[1][1].toStdString(), phone);
}

TEST_F(DatabaseTabTest, DialWithoutADialerSaysItIsNotThere) {
    // No modem dialer can be made.
    form->findChild<DialerCommands*>("DialerCommands")->SetDialerMaker([] {
        // A maker that returns null stands for a dialer that cannot be had; the command must
        // answer with a message.
        return std::unique_ptr<PhoneDialer>();
    });
    dialogs.Answer(DialogResult::Ok);
    form->RunCommand("VoiceDialCMDClick");
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "\"Dial Phone\" is not available in this version of Larkspur yet."});
}

TEST_F(DatabaseTabTest, ListEditorsReloadTheirListsFromTheFiles) {
    onModal = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Edit Category List");
        // Writes the file as the editor would on saving. The main window has to read it again once
        // the dialog is accepted, since nothing else passes the new entries on.
        WriteText(G().CategoriesFile, "Gold\r\nSilver\r\n");
        return static_cast<int>(QDialog::Accepted);
    };
    form->RunCommand("EditCategoryList1Click");
    QComboBox* categories = Component<QComboBox>(*form, "dbcmboCategory");
    // Exactly the two lines of the file: the old entries are replaced and not added to, and the
    // final line break does not make an empty third entry.
    ASSERT_EQ(categories->count(), 2);
    EXPECT_EQ(categories->itemText(1), "Silver");

    onModal = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Edit Prefix List");
        WriteText(G().PrefixesFile, "Prof.\r\n");
        return static_cast<int>(QDialog::Accepted);
    };
    form->RunCommand("TitleList1Click");
    // One prefix file feeds both lists, so both have to be reloaded.
    for (const char* list : {"lbTitles", "lbBkTitles"}) {
        QListWidget* titles = Component<QListWidget>(*form, list);
        ASSERT_EQ(titles->count(), 1) << list;
        EXPECT_EQ(titles->item(0)->text(), "Prof.");
    }
}

// --- The field names and address formats ---

TEST_F(DatabaseTabTest, TheTableWorksWithTheMainWindowsFieldNamesAndFormats) {
    ASSERT_NE(form->FldObj()->Names(), nullptr);
    ASSERT_NE(form->AddrFrmtObj()->Formats(), nullptr);
    // Compares pointers: the table must use the main window's own objects, not equal copies, so
    // that a change made in the window reaches the table.
    EXPECT_EQ(Module().FieldNames(), form->FldObj()->Names());
    EXPECT_EQ(Module().AddressFormats(), form->AddrFrmtObj()->Formats());
    EXPECT_EQ(form->FldObj()->Names()->GetDisplayName("CITY"), "City");

    onModal = [](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "FieldsForm");
        return static_cast<int>(QDialog::Rejected);
    };
    form->RunCommand("CustomizeFieldNames1Click");
    EXPECT_EQ(modals, 1);

    // Once the main window is gone the table works with its own again.
    addresses::TDBIDM& module = Module();
    const addresses::TFldObj* const windowsNames = form->FldObj()->Names();
    const addresses::TAddrFrmtObj* const windowsFormats = form->AddrFrmtObj()->Formats();
    const addresses::TFldObj* namesAfter = nullptr;
    const addresses::TAddrFrmtObj* formatsAfter = nullptr;
    // QObject emits destroyed from its own destructor, when the window's own part has already been
    // torn down, while the table's module can still be asked. The pointers are noted at that
    // moment because the module is not to be used once the reset has finished.
    QObject::connect(form, &QObject::destroyed, [&] {
        namesAfter = module.FieldNames();
        formatsAfter = module.AddressFormats();
    });
    program.reset();
    EXPECT_NE(namesAfter, nullptr);
    EXPECT_NE(formatsAfter, nullptr);
    // The window's pointers are stale by now and are only compared, never followed.
    EXPECT_NE(namesAfter, windowsNames);
    EXPECT_NE(formatsAfter, windowsFormats);
}

TEST_F(DatabaseTabTest, DiallingUsesOneDialerWindowForTheWholeRun) {
    auto* dialer = form->findChild<DialerCommands*>("DialerCommands");
    std::vector<std::vector<QString>> shown;
    int made = 0;
    // Each call of the maker is counted, while the calls to the dialer it made are collected in
    // shown. Three calls and one making prove that the window is kept and used again.
    dialer->SetDialerMaker([&] {
        ++made;
        return std::make_unique<RecordingPhoneDialer>(shown);
    });
    form->RunCommand("VoiceDialCMDClick");
    form->RunCommand("Next1Click");
    Component<QAbstractButton>(*form, "VoiceDialCMD")->click();
    // Texts longer than the dialer takes are cut.
    dialer->ShowDialer(QString(300, 'n'), QString(256, '5'), "");
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(made, 1);
    // The table has not moved since the second call, so the number dialled must be the current
    // record's. It also differs from the first, as each record has its own number.
    EXPECT_EQ(shown[1][1].toStdString(), Dbi().GetFieldText("PHONE1"));
    EXPECT_NE(shown[0][1], shown[1][1]);
    // Both texts are cut to 255 characters: one is well over at 300, the other just one over at
    // 256.
    EXPECT_EQ(shown[2][0].size(), 255);
    EXPECT_EQ(shown[2][1].size(), 255);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DatabaseTabTest, AddressFormatsOpensThePreferencesPageThenRefillsTheAddressBox) {
    // The stale text in both places shows the refill: the box must end up with lines freshly made
    // from the current record, even though the dialog is left by cancelling.
    G().CurrentAddress = {"stale"};
    Component<QTextEdit>(*form, "AddressMemo")->setPlainText("stale");
    std::vector<QString> pages;
    // This dialog is met while it is running, not through the fixture's modal runner. The & that
    // marks the shortcut letter is taken out of the tab's text before it is compared.
    testing::OnModal<TPrefForm>([&](TPrefForm& dialog) {
        pages.push_back(dialog.Pages()->tabText(dialog.Pages()->currentIndex()).remove('&'));
        dialog.reject();
    });
    form->RunCommand("AddressFormats1Click");
    EXPECT_EQ(pages, std::vector<QString>{"Address Format"});
    QStringList lines;
    for (const std::string& line : Dbi().GetAddressLines()) lines << QString::fromStdString(line);
    // More than one line is required, so that the comparison below is made with a real address and
    // not with an empty text.
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(Component<QTextEdit>(*form, "AddressMemo")->toPlainText(), lines.join('\n'));

    // Without the dialog the command says it is not there.
    auto* preferences = form->findChild<PreferencesCommands*>("PreferencesCommands");
    // An empty maker means there is no dialog to open. The list compared below holds just this one
    // message, so the first run of the command must have brought none.
    preferences->SetDialogMaker({});
    dialogs.Answer("OK");
    form->RunCommand("AddressFormats1Click");
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              TMainForm::NotAvailableText("Address Formats...").toStdString()});
}

}  // namespace
}  // namespace lks::shell
