// The Address Book tab on a real address book, in the program as shipped (its own start-up
// wiring, in this process): the grid, the entry editor and the entry commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addresses/address_book.h"
#include "shell/address_book/address_book_editor.h"
#include "shell/address_book/address_book_entries.h"
#include "shell/address_book/address_book_tags.h"
#include "tests/shell/address_book_program_support.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::WriteText;
using testing::BookEntry;
using testing::Component;
using testing::GeneratedEntries;
using testing::ReadBook;

// Many expected numbers follow from this count: with the three entries added in Entries() the book
// holds 303, and those three take rows 300 to 302. The row checks use the constant, but the record
// counts in the book name label (302, 303 and 304) are written out as text and must be changed
// along with it.
constexpr int kGenerated = 300;

// The generated entries and a few whose descriptions the tests look for.
std::vector<BookEntry> Entries() {
    // The three named entries are added in reverse of the order the grid must show, so the
    // expected order cannot come from the order here. The lower case "smiley, al" has to land
    // between "Small, Sam" and "Smith, Zoe", which only an order that ignores case gives; by
    // character code it would come after both.
    std::vector<BookEntry> entries = GeneratedEntries(kGenerated);
    // The one named entry with every part filled: five extra fields, a note and tag 1. The tests
    // of saving, notes, tags and the bar code rely on these exact values, while the other two have
    // empty extra fields, no note and tag 0.
    entries.push_back({"Smith, Zoe",
                       {"Zoe Smith", "12 Oak Road", "Boston, MA 02101-1234"},
                       {"555-0101", "555-0102", "zoe@example.com", "555-0103", "friend"},
                       "Met at the fair",
                       1});
    entries.push_back({"smiley, al", {"Al Smiley", "1 Elm Street", "Dover, DE 19901"}, {}, "", 0});
    entries.push_back({"Small, Sam", {"Sam Small", "7 Pine Lane", "Salem, OR 97301"}, {}, "", 0});
    return entries;
}

// Runs `act` on the modal dialog that the next command opens.
void OnNextModal(std::function<void(QDialog&)> act) {
    // The function is moved into the timer's lambda because the timer fires after OnNextModal has
    // returned. What `act` itself captures by reference must live until the command returns.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

// Starts each test with the program running over a fresh default book that holds Entries(). The
// tests drive it through the grid, the buttons or Run() and then compare up to three places: the
// widgets, the book in memory (Book()) and the file read again from disk (ReadBook).
class AddressBookTabTest : public testing::BookProgramTest {
  protected:
    AddressBookTabTest() : BookProgramTest(Entries()) {}

    void Select(const std::string& description) {
        const int row = RowOf(description);
        // A failed assertion here leaves only Select, not the test that called it, so a missing
        // description is reported and the test then goes on with the old selection.
        ASSERT_GE(row, 0) << description;
        Tab().SelectRow(row);
    }
    QPlainTextEdit& Memo() { return *Component<QPlainTextEdit>(Form(), "mmoBook"); }
};

TEST_F(AddressBookTabTest, TheGridShowsTheBookInDescriptionOrderWithTheFirstEntryInTheEditor) {
    QTableWidget& grid = Grid();
    ASSERT_EQ(grid.rowCount(), kGenerated + 3);
    EXPECT_EQ(RowText(0), "Person 000");
    EXPECT_EQ(RowText(kGenerated), "Small, Sam");
    EXPECT_EQ(RowText(kGenerated + 1), "smiley, al");
    EXPECT_EQ(RowText(kGenerated + 2), "Smith, Zoe");
    // A row's key finds its entry, whose position is the row.
    for (int row : {0, 150, kGenerated + 2}) {
        // Checks that three things agree for the first, a middle and the last row: the grid's row,
        // the entry found for it and the description stored at that position.
        Tab().SelectRow(row);
        EXPECT_EQ(Tab().SelectedEntry(), row);
        EXPECT_EQ(Book().GetDescription(row), RowText(row));
    }
    EXPECT_EQ(Component<QLabel>(Form(), "lblBookName")->text(), "Default   303 records");
    Tab().SelectRow(0);
    EXPECT_EQ(Lines(), "Person 000\n100 Main Street\nSpringfield, IL 62701");
    EXPECT_EQ(Description(), "Person 000");
    EXPECT_EQ(Misc(0), "555-1000");
}

// The same click is made under both values of the setting. With 0 the envelope must stay empty,
// with 1 it must hold the same lines as the editor, and the editor is filled in both cases.
TEST_F(AddressBookTabTest, ClickingARowShowsItsEntryAndCopiesItToTheEnvelopeUnderSettingOne) {
    auto* envelope = Component<QTextEdit>(Form(), "AddressMemo");
    for (const int when : {0, 1}) {
        SCOPED_TRACE(when);
        G().WhenToUseCurrentAddress = static_cast<std::uint8_t>(when);
        // Emptied on each pass so that text found afterwards can only come from this pass's
        // selection.
        envelope->clear();
        Grid().setCurrentCell(RowOf("Smith, Zoe"), 1);  // as the user does
        EXPECT_EQ(Description(), "Smith, Zoe");
        EXPECT_EQ(Lines(), "Zoe Smith\n12 Oak Road\nBoston, MA 02101-1234");
        EXPECT_EQ(Misc(2), "zoe@example.com");
        EXPECT_EQ(Misc(4), "friend");
        EXPECT_EQ(envelope->toPlainText().toStdString(), when == 1 ? Lines() : "");
        // Moves off the entry so that the next pass makes a real change of cell; setting the cell
        // that is already current would signal nothing.
        Grid().setCurrentCell(0, 1);
    }
}

TEST_F(AddressBookTabTest, ClickingTheTagColumnTogglesTheRedTagAndWritesTheBookAtOnce) {
    QTableWidget& grid = Grid();
    const int row = RowOf("Person 007");
    const QRect cell = grid.visualRect(grid.model()->index(row, 0));
    // Mouse positions are relative to the viewport, so the row is brought into view first and its
    // rectangle is then taken again. A rectangle measured before the scroll could point at another
    // row.
    grid.scrollTo(grid.model()->index(row, 0));
    const QRect shown = grid.visualRect(grid.model()->index(row, 0));
    ASSERT_TRUE(shown.isValid()) << cell.y();
    EXPECT_NE(Tab().RowTextColour(row), QColor(Qt::red));

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, shown.center());
    EXPECT_EQ(grid.currentRow(), row);
    EXPECT_EQ(grid.item(row, 0)->text(), "T");
    EXPECT_EQ(Tab().RowTextColour(row), QColor(Qt::red));
    // The file is read again rather than the book in memory, since the point is that the click
    // alone has written the tag, with no save command.
    EXPECT_EQ(ReadBook(DefaultBook())->GetTag(row), 1);

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, shown.center());
    EXPECT_EQ(grid.item(row, 0)->text(), "");
    EXPECT_NE(Tab().RowTextColour(row), QColor(Qt::red));
    EXPECT_EQ(ReadBook(DefaultBook())->GetTag(row), 0);

    // A click on the description column selects without tagging.
    const QRect description = grid.visualRect(grid.model()->index(row, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, description.center());
    EXPECT_EQ(grid.item(row, 0)->text(), "");
    // The tagged entry of the file shows red from the start.
    EXPECT_EQ(Tab().RowTextColour(RowOf("Smith, Zoe")), QColor(Qt::red));
}

TEST_F(AddressBookTabTest, TypingSelectsTheFirstMatchingDescriptionInAnyCase) {
    QTableWidget& grid = Grid();
    grid.setFocus();
    struct Step {
        char key;
        const char* selected;
        const char* typed;
    };
    // Each step types one more character, and the first description that begins with the whole
    // text is selected: "s" and "sM" give "Small, Sam", "sMi" passes it for "smiley, al", and
    // "sMit" reaches "Smith, Zoe". The typed text keeps the case of the keys although the match
    // ignores it.
    const Step steps[] = {{'s', "Small, Sam", "s"},
                          {'M', "Small, Sam", "sM"},
                          {'i', "smiley, al", "sMi"},
                          {'t', "Smith, Zoe", "sMit"},
                          {'q', "Smith, Zoe", "sMitq"}};  // no match: selection and text stay
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        QTest::keyClick(&grid, step.key);
        EXPECT_EQ(RowText(grid.currentRow()), step.selected);
        EXPECT_EQ(Tab().BookTypeAheadText().toStdString(), step.typed);
    }
    EXPECT_EQ(Description(), "Smith, Zoe");
    // Down empties the typed text and moves on as usual.
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(Tab().BookTypeAheadText(), "");
    EXPECT_EQ(RowText(grid.currentRow()), "smiley, al");
    // This finds "Person 000" only because the arrow key emptied the text. Were "sMitq" still
    // there, "sMitqp" would match nothing and the selection would stay.
    QTest::keyClick(&grid, 'p');
    EXPECT_EQ(RowText(grid.currentRow()), "Person 000");
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(Tab().BookTypeAheadText(), "");
    // Backspace takes a typed character back, Escape empties the text.
    for (char key : {'s', 'x'}) QTest::keyClick(&grid, key);
    QTest::keyClick(&grid, Qt::Key_Backspace);
    EXPECT_EQ(Tab().BookTypeAheadText(), "s");
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(Tab().BookTypeAheadText(), "");
}

// Saves over an entry that has a note and a tag, neither of which is among the values edited here,
// so both must be carried over from the stored entry.
TEST_F(AddressBookTabTest, SaveChangesKeepsNoteAndTagAndStoresEightLinesOfFiftyCharacters) {
    Select("Smith, Zoe");
    const std::string longLine(60, 'x');
    // The first line is 63 characters long, so its stored form is "L1 " and 47 of the 60 x's, 50
    // in all. Of the ten lines, L9 and L10 must be dropped.
    Memo().setPlainText(
        QString::fromStdString("L1 " + longLine + "\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9\nL10"));
    Component<QLineEdit>(Form(), "edMisc1")->setText("555-9999");
    // The answer is queued before the command runs, because the command waits inside the input
    // dialog until FormScript's timer has answered it.
    forms.AnswerInput(true, "Smith, Zoe Ann");
    Run("SaveChangesCMDClick");

    ASSERT_EQ(forms.Calls().size(), 1u);
    EXPECT_EQ(forms.Calls()[0].message, "Save record to: ");
    EXPECT_EQ(forms.Calls()[0].caption1, "Smith, Zoe");
    const int row = RowOf("Smith, Zoe Ann");
    ASSERT_GE(row, 0);  // shown at once; the order waits for the next refill
    EXPECT_EQ(Description(), "Smith, Zoe Ann");
    const auto saved = ReadBook(DefaultBook());
    // The entry is looked up by its key, not by the grid's row: after a rename the grid keeps the
    // old order until it is refilled, so row and position in the file need not agree.
    const int index = saved->IndexOfKey(std::to_string(Tab().SelectedBookKey()));
    ASSERT_GE(index, 0);
    EXPECT_EQ(saved->GetDescription(index), "Smith, Zoe Ann");
    EXPECT_EQ(saved->GetLine(index, 0), ("L1 " + longLine).substr(0, 50));
    EXPECT_EQ(saved->GetLine(index, 7), "L8");
    EXPECT_EQ(saved->GetLines(index).size(), 8u);
    EXPECT_EQ(saved->GetExtraField(index, 1), "555-9999");
    EXPECT_EQ(saved->GetNote(index), "Met at the fair");
    EXPECT_EQ(saved->GetTag(index), 1);
}

TEST_F(AddressBookTabTest, SaveChangesKeepsExtraFieldsLongerThanTypingAllows) {
    // Entries copied from a table hold up to 50 characters in an extra field; only typing
    // stops at 40.
    Select("Smith, Zoe");
    // At 46 characters the address lies between the two limits: too long to type into the field,
    // short enough for the book to store. The other value is exactly 50, the longest stored.
    const std::string email = "zoe.smith.of.the.long.address@example-mail.com";
    const std::string other(50, 'o');
    ASSERT_GT(email.size(), 40u);
    const int index = Tab().SelectedEntry();
    // Written straight into the book, since the edit's own limit of 40 stands in the way of
    // entering such values through the form.
    Book().Entry(index)->SetExtraField(2, email);
    Book().Entry(index)->SetExtraField(4, other);
    ASSERT_TRUE(Book().SaveToFile());
    // Selecting another entry and coming back makes the editor load the changed fields. A
    // QLineEdit cuts text set from code to its maximum length as well, so finding both values
    // whole shows that the limit was raised for this entry.
    Select("Small, Sam");
    Select("Smith, Zoe");
    EXPECT_EQ(Misc(2), email);
    EXPECT_EQ(Misc(4), other);

    Memo().setPlainText("Zoe Smith\n14 Oak Road\nBoston, MA 02101-1234");
    // Only an address line is changed here. The save takes the extra fields from the edits, so a
    // limit of 40 there would have cut both long values in the file.
    forms.AnswerInput(true, "Smith, Zoe");
    Run("SaveChangesCMDClick");
    const auto saved = ReadBook(DefaultBook());
    const int stored = saved->IndexOfKey(std::to_string(Tab().SelectedBookKey()));
    ASSERT_GE(stored, 0);
    EXPECT_EQ(saved->GetLine(stored, 1), "14 Oak Road");
    EXPECT_EQ(saved->GetExtraField(stored, 2), email);
    EXPECT_EQ(saved->GetExtraField(stored, 4), other);

    // An entry with short fields takes typing up to 40 characters again.
    Select("Small, Sam");
    EXPECT_EQ(Component<QLineEdit>(Form(), "edMisc4")->maxLength(), 40);
}

TEST_F(AddressBookTabTest, SaveChangesRefusesACharacterTheBookCannotHoldAndChangesNothing) {
    struct Case {
        const char* description;
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"\u0141ukasz Nowak", "Sam Small", "The description cannot hold the character U+0141"},
        {"Small, Sam", "\u0141ukasz Nowak", "An address line cannot hold the character U+0141"},
    };
    for (const Case& c : cases) {
        Select("Small, Sam");
        // Comparing the whole file afterwards shows that a refusal writes nothing at all, not even
        // the part of the entry that would have been acceptable.
        const std::string before = ReadText(DefaultBook());
        Memo().setPlainText(QString::fromUtf8(c.line) + "\n7 Pine Lane");
        forms.AnswerInput(true, QString::fromUtf8(c.description));
        // The number of messages is noted first so that the check demands exactly one new message;
        // a second one, or none, fails.
        const std::size_t shown = Messages().size();
        dialogs.Answer("OK");
        Run("SaveChangesCMDClick");
        ASSERT_EQ(Messages().size(), shown + 1) << c.message;
        EXPECT_EQ(Messages().back(), c.message);
        EXPECT_EQ(dialogs.Messages().back().kind, platform::MessageKind::Information);
        EXPECT_EQ(ReadText(DefaultBook()), before) << c.message;
        EXPECT_EQ(Description(), "Small, Sam") << c.message;
        EXPECT_EQ(RowText(Grid().currentRow()), "Small, Sam") << c.message;
        EXPECT_EQ(Book().GetLine(Tab().SelectedEntry(), 0), "Sam Small") << c.message;
        // The book and the description go back to what they were, but the typed lines must stay in
        // the editor so that the user can correct them.
        EXPECT_EQ(Memo().toPlainText(), QString::fromUtf8(c.line) + "\n7 Pine Lane");
    }
}

TEST_F(AddressBookTabTest, SaveChangesCancelledOrLeftEmptyChangesNothing) {
    Select("Small, Sam");
    const std::string before = ReadText(DefaultBook());
    Memo().setPlainText("Changed");
    for (const bool ok : {false, true}) {
        // The two passes are Cancel after typing a name, and OK with the name left empty. Both
        // must leave the file and the shown description alone, even though the lines in the editor
        // have been changed.
        forms.AnswerInput(ok, ok ? "" : "New name");
        Run("SaveChangesCMDClick");
    }
    EXPECT_EQ(ReadText(DefaultBook()), before);
    EXPECT_EQ(Description(), "Small, Sam");
}

TEST_F(AddressBookTabTest, DeletingAnEntryAsksAndSelectsTheSameRowOrTheOneBeforeTheLast) {
    const int last = Grid().rowCount() - 1;
    Tab().SelectRow(last);
    dialogs.Answer("No");
    Run("DeleteBkCMDClick");
    EXPECT_EQ(Messages().back(), "Permanently delete \rSmith, Zoe?\r\n");
    EXPECT_EQ(dialogs.Messages().back().kind, platform::MessageKind::Warning);
    EXPECT_EQ(Book().Count(), kGenerated + 3);

    dialogs.Answer("Yes");
    Run("DeleteBkCMDClick");
    // `last` was the index of the last row, 302, which is also the number of rows once one is
    // gone. No row 302 is left to select, so the selection falls back to row 301, "smiley, al".
    EXPECT_EQ(Grid().rowCount(), last);
    EXPECT_EQ(Grid().currentRow(), last - 1);
    EXPECT_EQ(Description(), "smiley, al");
    EXPECT_EQ(ReadBook(DefaultBook())->Count(), kGenerated + 2);
    EXPECT_EQ(Component<QLabel>(Form(), "lblBookName")->text(), "Default   302 records");

    Select("Person 010");
    dialogs.Answer("Yes");
    Run("DeleteBkCMDClick");
    // When a row in the middle goes, the selection stays on the same row number, which now shows
    // the entry that followed: "Person 011" moves up into the place of "Person 010".
    EXPECT_EQ(RowText(Grid().currentRow()), "Person 011");
    EXPECT_EQ(Description(), "Person 011");
}

TEST_F(AddressBookTabTest, ANewEntryIsSelectedAndShownEvenOnTheRowThatWasSelected) {
    // "Person 000" is selected; the new entry sorts before it, onto row 0.
    ASSERT_EQ(Grid().currentRow(), 0);
    forms.AnswerInput(true, "Abbot, Ann");
    dialogs.Answer("No");  // "Save another?"
    // The entry form must be the first dialog to open, since the timer acts on that one; the input
    // dialog comes once Save is pressed. FormScript may see the entry form too, but its input
    // answer refuses any other form and stays queued until the input dialog appears.
    OnNextModal([](QDialog& form) {
        Component<QPlainTextEdit>(form, "AddressMemo")->setPlainText("Ann Abbot\n3 Bay Road");
        Component<QLineEdit>(form, "edMisc2")->setText("ann@example.com");
        Component<QPushButton>(form, "SaveCMD")->click();
    });
    Run("NewAddressCMDClick");
    // Row 0 was selected before and is selected after, but it now holds another entry. The editor
    // therefore has to be refilled although the row number has not changed, which the next checks
    // confirm.
    EXPECT_EQ(Grid().currentRow(), 0);
    EXPECT_EQ(RowText(0), "Abbot, Ann");
    EXPECT_EQ(Description(), "Abbot, Ann");
    EXPECT_EQ(Lines(), "Ann Abbot\n3 Bay Road");
    EXPECT_EQ(Misc(2), "ann@example.com");
    EXPECT_EQ(ReadBook(DefaultBook())->Count(), kGenerated + 4);
    EXPECT_EQ(Component<QLabel>(Form(), "lblBookName")->text(), "Default   304 records");
}

TEST_F(AddressBookTabTest, ANewEntryKeepsWhatASecondSessionAddedAndIsTheOneSelected) {
    {
        // A second copy of the program on the same data folder adds an entry meanwhile.
        std::unique_ptr<addresses::TBookList> other = ReadBook(DefaultBook());
        const std::vector<std::string> lines = {"Zed Zorn", "9 Quay Street"};
        // This entry goes only into the file; the running program's book in memory does not have
        // it. Writing that memory back as it stands would lose the entry.
        other->AddEntry(lines, "Zorn, Zed", 0, "", {});
        ASSERT_TRUE(other->SaveToFile());
    }
    forms.AnswerInput(true, "Abbot, Ann");
    dialogs.Answer("No");  // "Save another?"
    OnNextModal([](QDialog& form) {
        Component<QPlainTextEdit>(form, "AddressMemo")->setPlainText("Ann Abbot\n3 Bay Road");
        Component<QPushButton>(form, "SaveCMD")->click();
    });
    Run("NewAddressCMDClick");
    EXPECT_EQ(Description(), "Abbot, Ann");
    EXPECT_EQ(Lines(), "Ann Abbot\n3 Bay Road");
    EXPECT_GE(RowOf("Zorn, Zed"), 0);
    const std::unique_ptr<addresses::TBookList> saved = ReadBook(DefaultBook());
    // 303 entries from the start, one from the other session and the new one make 305. "Zorn, Zed"
    // sorts last, so it must also be the final entry in the file.
    EXPECT_EQ(saved->Count(), kGenerated + 5);
    EXPECT_EQ(saved->GetDescription(saved->Count() - 1), "Zorn, Zed");
}

TEST_F(AddressBookTabTest, TheCaseButtonsConvertTheSelectionOrEveryLine) {
    struct Case {
        const char* handler;
        const char* all;
        const char* selected;
    };
    // With nothing selected both lines are converted; with the first three characters selected
    // only "zoe" is, and the rest keeps its lower case. Mixed case also raises the letter after an
    // apostrophe, as in O'Neil.
    const Case cases[] = {
        {"BkCapsCMDClick", "ZOE O'NEIL\n12 OAK ROAD", "ZOE o'neil\n12 oak road"},
        {"bkMixedCMDClick", "Zoe O'Neil\n12 Oak Road", "Zoe o'neil\n12 oak road"},
        {"bkLowerCMDClick", "zoe o'neil\n12 oak road", "zoe o'neil\n12 oak road"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        Memo().setPlainText("zoe o'neil\n12 oak road");
        Run(c.handler);
        EXPECT_EQ(Lines(), c.all);
        // Setting the plain text clears the undo history, so one undo here can only take back the
        // conversion, and it has to restore all the lines in a single step.
        Memo().undo();  // Ctrl+Z in the lines
        EXPECT_EQ(Lines(), "zoe o'neil\n12 oak road");
        Memo().setPlainText("zoe o'neil\n12 oak road");
        QTextCursor cursor = Memo().textCursor();
        cursor.setPosition(0);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        Memo().setTextCursor(cursor);
        Run(c.handler);
        EXPECT_EQ(Lines(), c.selected);
    }
}

TEST_F(AddressBookTabTest, ClearCopyPasteAndTheClipboardCommandWorkOnTheLines) {
    QClipboard* clipboard = QApplication::clipboard();
    Memo().setPlainText("Zoe Smith\n12 Oak Road");
    Run("CopyBkClipboardCMDClick");
    EXPECT_EQ(clipboard->text(), "Zoe Smith\n12 Oak Road");
    QTextCursor cursor = Memo().textCursor();
    // Selects the first four characters, "Zoe " with its blank. Copy must then take the selection
    // instead of all the lines and leave it in place, because the Clear that follows is expected
    // to remove just those four characters.
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    Memo().setTextCursor(cursor);
    Run("CopyBkClipboardCMDClick");
    EXPECT_EQ(clipboard->text(), "Zoe ");
    Run("ClearBookCMDClick");
    EXPECT_EQ(Lines(), "Smith\n12 Oak Road");
    // The first Clear used up the selection, so this one empties all the lines. A single undo
    // brings back only what this second Clear removed.
    Run("ClearBookCMDClick");
    EXPECT_EQ(Lines(), "");
    Memo().undo();
    EXPECT_EQ(Lines(), "Smith\n12 Oak Road");
    clipboard->setText("Pasted\nLines");
    Memo().setPlainText("Old");
    Run("PasteBkCMDClick");
    EXPECT_EQ(Lines(), "Pasted\nLines");
    Memo().undo();
    EXPECT_EQ(Lines(), "Old");
    // Puts the pasted lines back for the next check, which expects the clipboard command to copy
    // all of them and to leave nothing selected.
    Memo().redo();

    clipboard->clear();
    Run("CurrentBookAddresstoClipboard1Click");
    EXPECT_EQ(clipboard->text(), "Pasted\nLines");
    EXPECT_FALSE(Memo().textCursor().hasSelection());
}

TEST_F(AddressBookTabTest, APrefixGoesBeforeTheCaretsLineWhenThatIsLineOneOrTwo) {
    auto* prefixes = Component<QListWidget>(Form(), "lbBkTitles");
    Run("AddBkTitleCMDClick");
    EXPECT_TRUE(prefixes->isVisible());
    Run("AddBkTitleCMDClick");
    EXPECT_FALSE(prefixes->isVisible());
    for (const auto& [caretLine, expected] :
         std::vector<std::pair<int, std::string>>{{1, "Ann\nDr Bay Road\nBoston"},
                                                  {2, "Dr Ann\nBay Road\nBoston"},
                                                  {0, "Dr Ann\nBay Road\nBoston"}}) {
        Memo().setPlainText("Ann\nBay Road\nBoston");
        QTextCursor cursor(Memo().document()->findBlockByNumber(caretLine));
        // The caret is put at the end of its line to show that only the line matters, not the
        // column: the prefix still goes to the front.
        cursor.movePosition(QTextCursor::EndOfBlock);
        Memo().setTextCursor(cursor);
        // The command shows the list when it is hidden and hides it when it is shown, so each pass
        // depends on the last one having left it hidden.
        Run("AddBkTitleCMDClick");
        Commands().Editor().lbBkTitlesClick("Dr");
        EXPECT_EQ(Lines(), expected) << caretLine;
        EXPECT_FALSE(prefixes->isVisible());
    }
}

TEST_F(AddressBookTabTest, AClickOnTheLinesOrAPanelHidesThePrefixList) {
    auto* prefixes = Component<QListWidget>(Form(), "lbBkTitles");
    for (const char* target : {"mmoBook", "GradPanel2", "pnlAddress", "pnlOptional", "pnlUse"}) {
        SCOPED_TRACE(target);
        Run("AddBkTitleCMDClick");
        ASSERT_TRUE(prefixes->isVisible());
        QWidget* clicked = Component<QWidget>(Form(), target);
        // A QPlainTextEdit receives mouse input through its viewport, so a click sent to the
        // widget itself would not act like a user's click on the lines.
        if (std::string(target) == "mmoBook") clicked = Memo().viewport();
        QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_FALSE(prefixes->isVisible());
    }
}

TEST_F(AddressBookTabTest, TheNoteEditorKeepsWhatIsTypedHoweverItCloses) {
    Select("Smith, Zoe");
    OnNextModal([](QDialog& editor) {
        EXPECT_EQ(editor.windowTitle(), "Notes for : Smith, Zoe");
        EXPECT_EQ(Component<QPushButton>(editor, "SaveCMD")->text(), "&Save to File");
        EXPECT_EQ(Component<QPushButton>(editor, "PrintCMD")->text(), "&Print Note");
        auto* memo = Component<QPlainTextEdit>(editor, "Memo1");
        EXPECT_EQ(memo->toPlainText(), "Met at the fair");
        memo->setPlainText("Call in May");
        // The editor is closed by rejecting it, without its Save button, and the note must still
        // reach the file.
        editor.reject();
    });
    Run("NoteCMDClick");
    const auto saved = ReadBook(DefaultBook());
    EXPECT_EQ(saved->GetNote(Tab().SelectedEntry()), "Call in May");
}

TEST_F(AddressBookTabTest, ANoteTheBookCannotHoldIsSaidAndShownAgainToBeCorrected) {
    Select("Smith, Zoe");
    const std::string before = ReadText(DefaultBook());
    const QString typed = QString::fromUtf8("Ask for \u0141ukasz");
    // The message, then the editor again with what was typed. The watch outlives the test
    // when no second editor comes, so it owns what it writes.
    struct Watch {
        QString shownAgain;
        bool stop = false;
        std::function<void(std::shared_ptr<Watch>)> poll;
    };
    auto watch = std::make_shared<Watch>();
    watch->poll = [](const std::shared_ptr<Watch>& self) {
        if (self->stop) return;
        auto* again = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The first editor may still be the active dialog when the timer fires, so it carries the
        // "seen" mark and is passed over. With no unmarked dialog yet, the watch looks again after
        // 5 ms.
        if (again == nullptr || again->property("seen").toBool()) {
            QTimer::singleShot(5, [self] { self->poll(self); });
            return;
        }
        auto* memo = Component<QPlainTextEdit>(*again, "Memo1");
        self->shownAgain = memo->toPlainText();
        memo->setPlainText("Ask for Lukasz");
        again->reject();
    };
    OnNextModal([&typed, watch](QDialog& editor) {
        editor.setProperty("seen", true);
        Component<QPlainTextEdit>(editor, "Memo1")->setPlainText(typed);
        // The watch is started before the first editor closes, because control returns to the test
        // only after the message and the second editor have both been dealt with.
        QTimer::singleShot(5, [watch] { watch->poll(watch); });
        editor.reject();
    });
    dialogs.Answer("OK");
    Run("NoteCMDClick");
    // Ends the polling if no second editor came; without this, the watch would go on rearming its
    // timer and could act on a dialog of a later test.
    watch->stop = true;
    EXPECT_EQ(Messages().back(), "The note cannot hold the character U+0141");
    EXPECT_EQ(watch->shownAgain.toStdString(), typed.toStdString());
    EXPECT_NE(ReadText(DefaultBook()), before);
    EXPECT_EQ(ReadBook(DefaultBook())->GetNote(Tab().SelectedEntry()), "Ask for Lukasz");
}

TEST_F(AddressBookTabTest, UseThisAddressFillsTheEnvelopeAndItsBarCode) {
    Select("Smith, Zoe");
    Run("UseCMDClick");
    EXPECT_EQ(Component<QTextEdit>(Form(), "AddressMemo")->toPlainText().toStdString(),
              "Zoe Smith\n12 Oak Road\nBoston, MA 02101-1234");
    // The ZIP+4 code and the delivery point of the street line.
    EXPECT_EQ(Component<QLabel>(Form(), "Barcode1")->property("Data").toString(), "02101-123412");
}

TEST_F(AddressBookTabTest, ThePopUpMenuNamesTheSelectedEntry) {
    Select("Small, Sam");
    Tab().popupBookPopup();
    // The captions are read only after popupBookPopup, which puts the selected entry's description
    // into them.
    QStringList captions;
    for (QAction* action : Tab().PopupMenu().actions())
        if (!action->isSeparator()) captions << action->text();
    EXPECT_EQ(
        captions,
        QStringList({"Print &Envelope for: Small, Sam", "Print &Label for: Small, Sam?",
                     "&Write Letter to: Small, Sam", "Em&ail to: Small, Sam",
                     "Dial Phone for: Small, Sam", "Current Address to Clipboard  (Small, Sam)",
                     "&New Record", "&Delete Record"}));
}

TEST_F(AddressBookTabTest, TheSearchFormSelectsAnEntryAndGivesItsLinesToTheEnvelope) {
    // The book is the address source: the Search button searches the book.
    G().DatabaseMode = false;
    OnNextModal([](QDialog& form) {
        // "smi" fits "smiley, al" and "Smith, Zoe" but not "Small, Sam". Smith is expected as the
        // second result, so choosing it also shows that the selected result is used and not simply
        // the first.
        Component<QLineEdit>(form, "edSearch")->setText("smi");
        Component<QPushButton>(form, "SrchDescriptionCMD")->click();
        auto* results = Component<QTableWidget>(form, "SrchGrid");
        ASSERT_EQ(results->item(1, 1)->text(), "Smith, Zoe");
        results->setCurrentCell(1, 1);
        Component<QPushButton>(form, "SelectCMD")->click();
    });
    Component<QAbstractButton>(Form(), "SearchBkCMD")->click();
    EXPECT_EQ(RowText(Grid().currentRow()), "Smith, Zoe");
    EXPECT_EQ(Description(), "Smith, Zoe");
    EXPECT_EQ(Component<QTextEdit>(Form(), "AddressMemo")->toPlainText().toStdString(),
              "Zoe Smith\n12 Oak Road\nBoston, MA 02101-1234");
}

TEST_F(AddressBookTabTest, WhileABookLoadsTheNoticeStandsOnTheBookToolbar) {
    auto* notice = Component<QLabel>(Form(), "pnlWarning");
    // Parent and position are noted first because the notice is lent to the book toolbar while
    // loading and must return to exactly the same place, hidden and with its text emptied.
    QWidget* home = notice->parentWidget();
    const QPoint place = notice->pos();
    Tab().ShowBookBusy("Loading...");
    EXPECT_EQ(notice->parentWidget()->objectName(), "pnlBookToolbar");
    EXPECT_EQ(notice->pos(), QPoint(200, 2));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(Grid().isEnabled());
    Tab().HideBookBusy();
    EXPECT_EQ(notice->parentWidget(), home);
    EXPECT_EQ(notice->pos(), place);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(notice->text(), "");
    EXPECT_TRUE(Grid().isEnabled());
}

TEST_F(AddressBookTabTest, TheRightButtonSelectsTheRowAndOpensTheMenuForIt) {
    QTableWidget& grid = Grid();
    const int row = RowOf("Person 004");
    const QRect cell = grid.visualRect(grid.model()->index(row, 1));
    // Only a press is sent: it must select the row before the menu opens, so that the captions and
    // the item run below apply to the row under the pointer and not to the one selected before.
    QTest::mousePress(grid.viewport(), Qt::RightButton, {}, cell.center());
    EXPECT_EQ(grid.currentRow(), row);
    EXPECT_EQ(Description(), "Person 004");
    QMenu& menu = Tab().PopupMenu();
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.actions().front()->text(), "Print &Envelope for: Person 004");
    menu.close();
    // An item runs its handler for the entry: e-mail to an entry without an address says so.
    dialogs.Answer("OK");
    menu.findChild<QAction*>("Emailto1")->trigger();
    EXPECT_EQ(Messages().back(), "Person 004 has no valid Email Address");
}

// Presses the real buttons instead of calling Run(), so it covers the link from button to command
// that the tests by handler name leave out.
TEST_F(AddressBookTabTest, TheButtonsRunTheirCommands) {
    Select("Small, Sam");
    dialogs.Answer("No");
    Component<QAbstractButton>(Form(), "DeleteBkCMD")->click();
    EXPECT_EQ(Messages().back(), "Permanently delete \rSmall, Sam?\r\n");
    Memo().setPlainText("low");
    Component<QAbstractButton>(Form(), "BkCapsCMD")->click();
    EXPECT_EQ(Lines(), "LOW");
}

}  // namespace
}  // namespace lks::shell
