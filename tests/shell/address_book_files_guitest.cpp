// The Address Book tab's book files and tags on real address books, in the program as shipped
// (its own start-up wiring, in this process): new, open, save as, delete, the tag commands and
// copying tagged entries to other books.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTableWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "addresses/address_book.h"
#include "shell/address_book/address_book_files.h"
#include "tests/shell/address_book_program_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::WriteText;
using testing::BookEntry;
using testing::Component;
using testing::GeneratedEntries;
using testing::ReadBook;
using testing::WriteBook;

// Compared as a whole with the message shown, so a change of wording in the program has to be made
// here too.
constexpr const char* kCantDelete =
    "You can't delete the current address list. Switch to another, or start a new address book "
    "first.";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// 200 entries, every tenth tagged, the tagged ones with a note.
std::vector<BookEntry> Entries() {
    std::vector<BookEntry> entries = GeneratedEntries(200);
    // Entries 0, 10, ... 190 are tagged, which makes the 20 that the save and append tests count.
    // Each note carries the entry's index, so a copy can be traced to its source.
    for (std::size_t i = 0; i < entries.size(); i += 10) {
        entries[i].tag = 1;
        entries[i].note = "note " + std::to_string(i);
    }
    return entries;
}

// Each test starts with the 200 entries as the open default book. Answers are queued before a
// command runs, in the order its questions come up; file choices and message buttons share the
// queue in dialogs, while typed names wait separately in forms.
class AddressBookFilesTest : public testing::BookProgramTest {
  protected:
    AddressBookFilesTest() : BookProgramTest(Entries()) {}

    // Gives the path alone; a test that needs the book to exist writes it first.
    std::string Other() { return (Books() / "Other.bks").string(); }
};

TEST_F(AddressBookFilesTest, ANewBookAsksBeforeOverwritingAndStartsEmpty) {
    WriteBook(Other(), GeneratedEntries(3));
    forms.AnswerInput(true, "Other");
    dialogs.Answer("No");
    // Called directly rather than through Run, because the return value tells whether a new book
    // was started.
    EXPECT_FALSE(Commands().Files().NewAddressBook());
    EXPECT_EQ(Messages().back(), Other() + " Exists.\r\n\r\nOverwrite?");
    EXPECT_EQ(ReadBook(Other())->Count(), 3);
    EXPECT_EQ(Book().Count(), 200);

    // False stands for a cancelled input box: the name typed must then have no effect.
    forms.AnswerInput(false, "Fresh");
    EXPECT_FALSE(Commands().Files().NewAddressBook());

    // A pasted name that would leave the books' folder is refused.
    forms.AnswerInput(true, "../Fresh");
    dialogs.Answer("OK");
    EXPECT_FALSE(Commands().Files().NewAddressBook());
    EXPECT_EQ(Messages().back(), "\"../Fresh\" is not a valid file name");
    // With the extension added, "../Fresh" would have landed one level above the books' folder, so
    // that is where the test looks.
    EXPECT_FALSE(fs::exists(Books().parent_path() / "Fresh.bks"));

    forms.AnswerInput(true, "Fresh");
    Run("NewBookCMDClick");
    const std::string fresh = (Books() / "Fresh.bks").string();
    EXPECT_EQ(forms.Calls().back().message, "Enter a name for the new address book");
    EXPECT_EQ(Book().FileName(), fresh);
    EXPECT_EQ(G().AddressBookFileName, fresh);
    EXPECT_TRUE(Contains(IniText(), "Address Book Name=" + fresh)) << IniText();
    EXPECT_EQ(ReadBook(fresh)->Count(), 0);
    // The grid keeps one row even for a book without entries, so its row count is not the record
    // count here.
    EXPECT_EQ(Grid().rowCount(), 1);
    EXPECT_EQ(BookName(), "Fresh   0 records");
    EXPECT_EQ(ReadBook(DefaultBook())->Count(), 200);  // the old book stays as it was
}

TEST_F(AddressBookFilesTest, OpeningABookLoadsItAndRecordsIt) {
    WriteBook(Other(), GeneratedEntries(5));
    dialogs.Answer(Other());
    Run("OpenBookCMDClick");
    const platform::FileRequest& request = dialogs.FileRequests().back();
    EXPECT_EQ(request.title, "Open Address Book");
    EXPECT_EQ(request.filter, "Address Book files    *.[bks]|*.bks|");
    EXPECT_EQ(request.folder, G().AddBooksDir);
    EXPECT_EQ(Book().Count(), 5);
    EXPECT_EQ(Grid().rowCount(), 5);
    EXPECT_EQ(BookName(), "Other   5 records");
    EXPECT_TRUE(Contains(IniText(), "Address Book Name=" + Other()));
    EXPECT_FALSE(Component<QLabel>(Form(), "pnlWarning")->isVisible());
    EXPECT_TRUE(Grid().isEnabled());

    // A cancelled file dialog must leave the book opened just before, not fall back to the default
    // one.
    dialogs.Answer("Cancel");
    Run("OpenBookCMDClick");
    EXPECT_EQ(Book().FileName(), Other());
}

TEST_F(AddressBookFilesTest, ABookThatCannotBeReadIsRefusedAndNeverWrittenOver) {
    struct Bad {
        const char* name;
        std::string contents;
        const char* reason;
    };
    // Each case fails for its own reason: 1950 bytes of "x" are long enough but hold no address
    // book, the eight bytes of "Larkspur" are too short, and empty contents mean that no file is
    // written at all.
    const Bad bads[] = {
        {"Letter.bks", std::string(975 * 2, 'x'), "it is not an address book"},
        {"Short.bks", "Larkspur", "too short"},
        {"Missing.bks", "", "it does not exist"},
    };
    for (const Bad& bad : bads) {
        SCOPED_TRACE(bad.name);
        const fs::path file = Books() / bad.name;
        if (!bad.contents.empty()) WriteText(file, bad.contents);
        // The first answer picks the file, the second closes the error message.
        dialogs.Answer(file.string());
        dialogs.Answer("OK");
        Run("OpenBookCMDClick");
        const std::string message = Messages().back();
        EXPECT_TRUE(message.starts_with("The address book " + file.string() + " could not be read"))
            << message;
        EXPECT_TRUE(Contains(message, bad.reason)) << message;
        // The open book stays open, and a later write goes to its own file.
        EXPECT_EQ(Book().FileName(), DefaultBook().string());
        EXPECT_EQ(Book().Count(), 200);
        // Tagging everything makes the program write its book. Had the failed open left the bad
        // file's name behind, this write would have gone over that file.
        Run("TaggAllRecords1Click");
        if (!bad.contents.empty()) {
            EXPECT_EQ(ReadText(file), bad.contents);
        }
        EXPECT_EQ(ReadBook(DefaultBook())->CountTagged(), 200);
        EXPECT_TRUE(Grid().isEnabled());
    }
    // The setting must not name a refused book, or the next start would try to open it.
    EXPECT_FALSE(Contains(IniText(), "Letter.bks"));
}

TEST_F(AddressBookFilesTest, SaveAsAsksBeforeOverwritingAndMovesTheBookToTheNewName) {
    WriteBook(Other(), GeneratedEntries(2));
    // The existing book is picked and the overwrite question declined, so its two entries must
    // survive.
    dialogs.Answer(Other());
    dialogs.Answer("No");
    Run("SaveAddressBookAs1Click");
    const platform::FileRequest& request = dialogs.FileRequests().back();
    EXPECT_EQ(request.title, "Select New Address Book Name");
    EXPECT_EQ(request.filter, "Address Books    *.[bks]|*.bks|");
    EXPECT_EQ(request.file_name, "Default.bks");
    EXPECT_EQ(Messages().back(), Other() + " exists.\r\n\r\nOverwrite?");
    EXPECT_EQ(ReadBook(Other())->Count(), 2);

    dialogs.Answer((Books() / "Copy").string());  // the extension is the book's
    Run("SaveAddressBookAs1Click");
    const std::string copy = (Books() / "Copy.bks").string();
    EXPECT_EQ(ReadBook(copy)->Count(), 200);
    EXPECT_EQ(Book().FileName(), copy);
    EXPECT_TRUE(Contains(IniText(), "Address Book Name=" + copy));
    EXPECT_EQ(BookName(), "Copy   200 records");

    // A name that cannot be written leaves the book and the setting as they were.
    dialogs.Answer((scratch.path() / "gone/Lost.bks").string());
    dialogs.Answer("OK");
    Run("SaveAddressBookAs1Click");
    EXPECT_TRUE(Messages().back().starts_with("can't make ")) << Messages().back();
    // The book had already moved to Copy, so a failed save has to leave it there, neither at the
    // lost name nor back at Default.
    EXPECT_EQ(Book().FileName(), copy);
    EXPECT_FALSE(Contains(IniText(), "Lost.bks"));
}

TEST_F(AddressBookFilesTest, ANewBookThatCannotBeWrittenLeavesTheOpenBookAsItWas) {
    // This folder is never created, so writing the new book fails. The open book must not be
    // emptied or renamed before that write has succeeded.
    G().AddBooksDir = (scratch.path() / "gone").string() + "/";
    forms.AnswerInput(true, "Fresh");
    dialogs.Answer("OK");
    EXPECT_FALSE(Commands().Files().NewAddressBook());
    EXPECT_TRUE(Messages().back().starts_with("can't make ")) << Messages().back();
    EXPECT_EQ(Book().Count(), 200);
    EXPECT_EQ(Book().FileName(), DefaultBook().string());
}

TEST_F(AddressBookFilesTest, TheOpenBookCannotBeDeletedUnderAnyNameButAnotherGoesToTheTrash) {
    const fs::path trash = scratch.path() / "xdg";
    fs::create_directories(trash);
    // The desktop trash lives under this folder, so the deleted book ends up in the scratch folder
    // and not in the trash of whoever runs the tests. It has to be set before the first delete.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(trash.string()));
    fs::create_symlink(DefaultBook(), Books() / "Link.bks");
    // Four ways to name the open book: its own path, other letter case, a symbolic link and a
    // detour through "..". A plain comparison of strings would catch just the first.
    for (const fs::path& name : {DefaultBook(), Books() / "DEFAULT.BKS", Books() / "Link.bks",
                                 Books() / ".." / "AddBooks" / "Default.bks"}) {
        SCOPED_TRACE(name.string());
        dialogs.Answer(name.string());
        dialogs.Answer("OK");
        Run("DeleteAddressBook1Click");
        EXPECT_EQ(Messages().back(), kCantDelete);
        EXPECT_EQ(dialogs.FileRequests().back().title, "Select an Address Book to Delete");
    }
    EXPECT_TRUE(fs::exists(DefaultBook()));

    WriteBook(Other(), GeneratedEntries(2));
    // A neighbour whose name begins with the deleted book's full name shows that exactly one file
    // is taken.
    WriteText(Books() / "Other.bks.bak", "kept");
    dialogs.Answer(Other());
    dialogs.Answer("Yes");  // the trash question
    Run("DeleteAddressBook1Click");
    EXPECT_FALSE(fs::exists(Other()));
    EXPECT_TRUE(fs::exists(Books() / "Other.bks.bak"));
    EXPECT_TRUE(fs::exists(trash / "Trash/files/Other.bks"));
    // The environment belongs to the whole process, so the variable must not reach the tests that
    // follow.
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(AddressBookFilesTest, TheTagCommandsTagUntagInvertAndDelete) {
    Run("UntagAllRecords1Click");
    // The counts are read from the file, not from the open book, which shows that a tag command
    // has written its change by the time it returns.
    EXPECT_EQ(ReadBook(DefaultBook())->CountTagged(), 0);
    // With nothing tagged, each of these commands stops at a message before it asks for
    // confirmation or a file name, so a single answer is enough.
    for (const char* handler :
         {"DeleteAllTaggedrecords2Click", "SaveTaggedRecordstoNewAddressBook1Click",
          "AppendTaggedRecordstoanExistingList1Click"}) {
        dialogs.Answer("OK");
        Run(handler);
        EXPECT_EQ(Messages().back(), "No records tagged") << handler;
    }
    Tab().SelectRow(3);
    Run("TagUntagCurrentRecordClick");
    EXPECT_EQ(Grid().item(3, 0)->text(), "T");
    Run("InvertTags1Click");
    // One entry was tagged, so inverting leaves 200 - 1 = 199, with row 3 now the untagged one.
    EXPECT_EQ(ReadBook(DefaultBook())->CountTagged(), 199);
    EXPECT_EQ(Grid().item(3, 0)->text(), "");
    EXPECT_EQ(Grid().currentRow(), 3);  // the editor stays on the selected entry
    EXPECT_EQ(Description(), RowText(3));
    Run("TaggAllRecords1Click");
    EXPECT_EQ(Grid().item(3, 0)->text(), "T");

    // All 200 were tagged, so this clears every tag; rows 3 and 7 are then tagged by hand, giving
    // the 2 in the question below.
    Run("InvertTags1Click");
    Tab().SelectRow(3);
    Run("TagUntagCurrentRecordClick");
    Tab().SelectRow(7);
    Run("TagUntagCurrentRecordClick");
    dialogs.Answer("No");
    Run("DeleteAllTaggedrecords2Click");
    EXPECT_EQ(Messages().back(), "Permanently delete 2 records?");
    EXPECT_EQ(Book().Count(), 200);
    dialogs.Answer("Yes");
    Run("DeleteAllTaggedrecords2Click");
    EXPECT_EQ(ReadBook(DefaultBook())->Count(), 198);
    EXPECT_EQ(Grid().rowCount(), 198);
    // Entry 3 is gone and entry 4 has moved up into its row. Entry 7 was deleted too, but it lay
    // further down and does not affect this row.
    EXPECT_EQ(RowText(3), "Person 004");
    EXPECT_EQ(BookName(), "Default   198 records");
}

TEST_F(AddressBookFilesTest, TaggedEntriesSavedToANewBookKeepTagsAndNotesAndTheOpenBookStays) {
    // The order is: confirm the save, type the new book's name, then decline to switch to it.
    dialogs.Answer("Yes");
    forms.AnswerInput(true, "Tagged");
    const std::string tagged = (Books() / "Tagged.bks").string();
    dialogs.Answer("No");
    Run("SaveTaggedRecordstoNewAddressBook1Click");
    const std::vector<std::string> texts = Messages();
    // Messages holds all texts since the start, so the exact count also shows that no overwrite
    // question came up for a new name.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Save 20 tagged records to new file?");
    EXPECT_EQ(texts[1],
              "20 records Saved to " + tagged + ".\r\n\r\nDo you want to use it now?\r\n");
    const auto saved = ReadBook(tagged);
    ASSERT_EQ(saved->Count(), 20);
    EXPECT_EQ(saved->CountTagged(), 20);
    // Index 1 in the new book is the second tagged entry, number 10 of the source, so the untagged
    // ones in between were skipped and the order kept.
    EXPECT_EQ(saved->GetDescription(1), "Person 010");
    EXPECT_EQ(saved->GetNote(1), "note 10");
    EXPECT_EQ(Book().FileName(), DefaultBook().string());
    EXPECT_EQ(Book().Count(), 200);

    // Yes switches to it; its own name (the open book) is refused.
    dialogs.Answer("Yes");
    forms.AnswerInput(true, "Tagged2");
    dialogs.Answer("Yes");
    Run("SaveTaggedRecordstoNewAddressBook1Click");
    const std::string tagged2 = (Books() / "Tagged2.bks").string();
    EXPECT_EQ(Book().FileName(), tagged2);
    EXPECT_EQ(Book().Count(), 20);
    EXPECT_EQ(Grid().rowCount(), 20);
    EXPECT_EQ(BookName(), "Tagged2   20 records");
    EXPECT_TRUE(Contains(IniText(), "Address Book Name=" + tagged2));
    // After the switch no entry is selected, so the editor must not go on showing one from the
    // previous book.
    EXPECT_EQ(Description(), "");

    dialogs.Answer("Yes");
    forms.AnswerInput(true, "Tagged2");
    // Tagged2 exists by now and is the open book. The overwrite question comes first and is
    // answered with Yes, yet the name is still refused and the file keeps its 20 entries.
    dialogs.Answer("Yes");  // overwrite?
    dialogs.Answer("OK");
    Run("SaveTaggedRecordstoNewAddressBook1Click");
    EXPECT_EQ(Messages().back(), tagged2 + " is the current list name, please select another name");
    EXPECT_EQ(ReadBook(tagged2)->Count(), 20);
}

TEST_F(AddressBookFilesTest, AppendingTaggedEntriesRefusesTheOpenBookAndUnreadableBooks) {
    const fs::path link = Books() / "Same.bks";
    fs::create_symlink(DefaultBook(), link);
    // The link leads to the same file under another name, so the refusal has to compare files and
    // not just paths. The message quotes the name as it was chosen.
    for (const fs::path& name : {DefaultBook(), link}) {
        dialogs.Answer("Yes");
        dialogs.Answer(name.string());
        dialogs.Answer("OK");
        Run("AppendTaggedRecordstoanExistingList1Click");
        EXPECT_EQ(Messages().back(),
                  name.string() + " is the current list name, please select another name");
    }
    // Had either attempt gone through, the book would have grown by its own 20 tagged entries.
    EXPECT_EQ(ReadBook(DefaultBook())->Count(), 200);

    const fs::path bad = Books() / "Bad.bks";
    WriteText(bad, std::string(975 * 2, 'x'));
    dialogs.Answer("Yes");
    dialogs.Answer(bad.string());
    // This Yes agrees to the copying; the failure to read the destination is reported after it and
    // closed with OK.
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    Run("AppendTaggedRecordstoanExistingList1Click");
    EXPECT_TRUE(
        Messages().back().starts_with("The address book " + bad.string() + " could not be read"));
    // The bytes must be unchanged: a destination that cannot be read must not be replaced by a
    // book holding just the copied entries.
    EXPECT_EQ(ReadText(bad), std::string(975 * 2, 'x'));
}

TEST_F(AddressBookFilesTest, AppendingTaggedEntriesAddsCopiesToTheChosenBook) {
    WriteBook(Other(), GeneratedEntries(3));
    // The four answers in order: agree to append, choose the destination, confirm both file names,
    // and stay with the open book.
    dialogs.Answer("Yes");
    dialogs.Answer(Other());
    dialogs.Answer("Yes");
    dialogs.Answer("No");
    Run("AppendTaggedRecordstoanExistingList1Click");
    const std::vector<std::string> texts = Messages();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Append 20 tagged records to an existing file?");
    EXPECT_EQ(dialogs.FileRequests().back().title, "Select Destination List");
    // The breaks at the end of this question are "\n\r", unlike the "\r\n" of the other messages,
    // and the comparison is exact.
    EXPECT_EQ(texts[1], "Save 20 tagged addresses from " + DefaultBook().string() + " to " +
                            Other() + "?\n\r\n\r");
    EXPECT_EQ(texts[2],
              "20 records Saved to " + Other() + ".\r\n\r\nDo you want to use it now?\r\n");
    const auto other = ReadBook(Other());
    // The 3 entries already there plus 20 copies. Just the copies are tagged, so the count of 20
    // below shows that tags come along and that the old entries stay as they were.
    ASSERT_EQ(other->Count(), 23);
    EXPECT_EQ(other->CountTagged(), 20);
    // The copy of source entry 0 is found under key "3", following on from the three entries
    // already in the book. In the source, entry 3 has no note, so the note identifies the copy.
    EXPECT_EQ(other->GetNote(other->IndexOfKey("3")), "note 0");
    EXPECT_EQ(Book().FileName(), DefaultBook().string());

    // One tagged entry is one "address".
    Run("UntagAllRecords1Click");
    Tab().SelectRow(0);
    Run("TagUntagCurrentRecordClick");
    dialogs.Answer("Yes");
    dialogs.Answer(Other());
    // Declining the second question ends the command there: that question stays the last message,
    // with no report of saved records after it.
    dialogs.Answer("No");
    Run("AppendTaggedRecordstoanExistingList1Click");
    EXPECT_EQ(Messages().back(), "Save 1 tagged address from " + DefaultBook().string() + " to " +
                                     Other() + "?\n\r\n\r");
}

// The program as shipped starting on a data folder whose book is damaged.
class AddressBookStartup : public testing::ProgramTest {};

// The damaged book has to be on disk before the program starts, so this test uses the plain
// program fixture and calls Start itself.
TEST_F(AddressBookStartup, ABookThatCannotBeReadIsKeptAsideWithAMessage) {
    fs::create_directories(Data() / "AddBooks");
    const fs::path book = Data() / "AddBooks/Default.bks";
    const std::string damaged(975 * 3, 'x');
    WriteText(book, damaged);
    // Queued before Start, because the message comes up during start-up.
    dialogs.Answer("OK");
    TMainForm& form = Start();
    ASSERT_FALSE(Messages().empty());
    const std::string message = Messages().at(0);
    EXPECT_TRUE(message.starts_with("The address book " + book.string() + " could not be read"))
        << message;
    // The damaged contents survive byte for byte under the added ".bad" ending, which frees the
    // original name for the sample book.
    EXPECT_EQ(ReadText(book.string() + ".bad"), damaged);
    EXPECT_EQ(form.Booklist()->Count(), 2);  // the sample book in its place
    // The grid must show the sample book's two entries, so the program is usable after the message
    // and not left without a book.
    EXPECT_EQ(Component<QTableWidget>(form, "AddBkGrid")->rowCount(), 2);
}

}  // namespace
}  // namespace lks::shell
