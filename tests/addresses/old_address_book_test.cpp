/*
 * Checks reading and writing of old-format address books and their conversion to and from the
 * current TBookList. The fixture gives each test a scratch folder and a TSortList with its file
 * name set, and tests then write or copy bytes to that name before reading. Saved files are
 * compared byte for byte with fixtures, so captions and date text must be fixed beforehand.
 */
#include "addresses/old_address_book.h"

#include "addresses/address_book.h"
#include "tests/platform/scratch_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lks::addresses {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using ::testing::ElementsAre;

const fs::path kFixtures = fs::path(LKS_TEST_SOURCE_DIR) / "tests/fixtures/address_books";

class OldAddressBook : public ::testing::Test {
  protected:
    OldAddressBook() {
        old.SetFileName((folder / "Old.wbk").string());
        // A fixed date text keeps the saved bytes from depending on the day the test runs.
        old.SetDateText([] { return "12/12/2026"; });
    }
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // next read.
    void Write(std::string_view bytes) { std::ofstream(old.FileName(), std::ios::binary) << bytes; }

    ScratchFolder folder;
    TSortList old;
};

TEST_F(OldAddressBook, ReadsRecordsAndTheirSlots) {
    fs::copy_file(kFixtures / "old_two.wbk", old.FileName());
    ASSERT_TRUE(old.ReadFile());
    ASSERT_EQ(old.Count(), 2);
    EXPECT_EQ(old.GetLine(0, 0), "Dana Dole");
    EXPECT_EQ(old.GetLine(1, 3), "Troy, NY 12180");
    // Slots 0 to 4 are the address lines and the extra fields follow, so extra field 2 is slot 5 +
    // 2 = 7.
    EXPECT_EQ(old.GetExtraField(0, 2), "dana@example.com");  // slot 7
    EXPECT_EQ(old.GetExtraField(1, 1), "518-555-0142");
    // Record 2 and extra field 5 are both one past the end, and read as empty strings.
    EXPECT_EQ(old.GetLine(2, 0), "");
    EXPECT_EQ(old.GetExtraField(0, 5), "");
}

TEST_F(OldAddressBook, HeaderAloneReadsAsAnEmptyList) {
    Write(ReadText(kFixtures / "old_two.wbk").substr(0, 410));
    old.AddRecord(TOldAddressObj());
    ASSERT_TRUE(old.ReadFile());
    EXPECT_EQ(old.Count(), 0);
}

// A file of the wrong format clears the list, whereas a missing file leaves it as it was.
TEST_F(OldAddressBook, CurrentBookIsRefusedWithAnEmptyList) {
    old.AddRecord(TOldAddressObj());
    fs::copy_file(kFixtures / "two_entries.bks", old.FileName());
    EXPECT_FALSE(old.ReadFile());
    EXPECT_EQ(old.Count(), 0);
}

TEST_F(OldAddressBook, MissingFileLeavesTheListAndPartialRecordRaises) {
    old.AddRecord(TOldAddressObj());
    EXPECT_FALSE(old.ReadFile());
    EXPECT_EQ(old.Count(), 1);
    // The header's 410 bytes, another 410 and 5 more make the file end partway through a record.
    Write(ReadText(kFixtures / "old_two.wbk").substr(0, 410 * 2 + 5));
    EXPECT_THROW(old.ReadFile(), BookReadError);
    EXPECT_EQ(old.Count(), 1);
}

TEST_F(OldAddressBook, EmptyListWritesOneHeaderWithTheCaptions) {
    ASSERT_TRUE(old.SaveFile());
    const std::string bytes = ReadText(old.FileName());
    EXPECT_EQ(bytes, ReadText(kFixtures / "old_two.wbk").substr(0, 410));
}

TEST_F(OldAddressBook, BookWrittenAsOldBookMatchesTheGoldenFile) {
    ExtraFieldCaptions = {"Phone", "Fax", "E-mail", "Cell", "Notes"};
    TBookList book;
    book.SetFileName((folder / "Book.bks").string());
    fs::copy_file(kFixtures / "two_entries.bks", book.FileName());
    ASSERT_TRUE(book.LoadFromFile());
    FillOldBook(book, old);
    ASSERT_TRUE(old.SaveFile());
    EXPECT_EQ(ReadText(old.FileName()), ReadText(kFixtures / "two_entries_as_old.wbk"));
    // The captions are shared by all tests in the program, so they are put back to empty.
    ExtraFieldCaptions = {};
}

TEST_F(OldAddressBook, OldLongLinesAreCutToFortyAndOnlyTheFirstFiveLinesKept) {
    TBookList book;
    // The empty second line is skipped and does not use up a place: the five kept are the cut "a"
    // line, "b", "c", "d" and "e", and "f" is dropped.
    const std::vector<std::string> lines = {std::string(45, 'a'), "", "b", "c", "d", "e", "f"};
    book.AddEntry(lines, "d", 1, "note", {std::string(45, 'p'), "", "", "", ""});
    FillOldBook(book, old);
    EXPECT_EQ(old.GetLine(0, 0), std::string(40, 'a'));
    EXPECT_EQ(old.GetLine(0, 1), "b");
    EXPECT_EQ(old.GetLine(0, 4), "e");
    EXPECT_EQ(old.GetExtraField(0, 0), std::string(40, 'p'));
}

TEST_F(OldAddressBook, OldRecordsBecomeEntriesDescribedByTheirFirstLine) {
    fs::copy_file(kFixtures / "old_two.wbk", old.FileName());
    ASSERT_TRUE(old.ReadFile());
    TBookList book;
    AddOldBookEntries(old, book);
    ASSERT_EQ(book.Count(), 2);
    EXPECT_EQ(book.GetDescription(1), "Evans Ltd");
    // GetLines leaves out the blank line, while GetLine on the next line still finds the city at
    // its old position, 3.
    EXPECT_THAT(book.GetLines(1), ElementsAre("Evans Ltd", "PO Box 9", "Troy, NY 12180"));
    EXPECT_EQ(book.GetLine(1, 3), "Troy, NY 12180");
    EXPECT_EQ(book.GetExtraField(0, 2), "dana@example.com");
    EXPECT_EQ(book.GetTag(0), 0);
    EXPECT_EQ(book.GetNote(0), "");
}

}  // namespace
}  // namespace lks::addresses
