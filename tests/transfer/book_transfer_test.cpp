/*
 * Checks the copying of address table records into an address book and the export of a book to
 * delimited text. A copy builds a description of the chosen kind for a record, looks for its
 * address in the book and then adds it, skips it or asks, depending on the mode. The CopyToBook
 * tests share a fixture with a two-person table and an empty book. The others build a BookRecord
 * by hand, whose function answers a field name with its text, and need no table.
 */
#include "transfer/book_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include "address_module_support.h"
#include "addresses/address_book.h"
#include "tabledb/table.h"
#include "tests/platform/scratch_folder.h"

namespace lks::transfer {
namespace {

using addresses::testing::ModuleFixture;
using addresses::testing::Row;

// Without askSave the callback stays empty, which suits the modes that do not ask.
BookCopyOptions Options(BookCopyMode mode, BookDescription description = BookDescription::LastFirst,
                        std::function<bool(const std::string&)> askSave = {}) {
    BookCopyOptions options;
    options.mode = mode;
    options.description = description;
    options.askSave = std::move(askSave);
    return options;
}

BookCopyOptions Described(BookDescription description) {
    return Options(BookCopyMode::NoDuplicates, description);
}

class CopyToBook : public ::testing::Test {
  protected:
    // Only the second person has an organization, and only the first has an email, a phone and a
    // note; the tests below rely on these differences.
    CopyToBook() {
        f.MakeTable(f.File("people.dat"),
                    {Row{{"FIRST", "Ann"},
                         {"LAST", "Lee"},
                         {"ADDRESS1", "1 Elm St"},
                         {"EMAIL", "ann@example.com"},
                         {"PHONE1", "555-1"},
                         {"NOTE", "friend"}},
                     Row{{"FIRST", "Bob"}, {"LAST", "Ray"}, {"ORG", "Acme"}, {"CITY", "Troy"}}});
        f.Dbi().OpenAddressTable(f.File("people.dat"), false);
    }
    int CopyAll(const BookCopyOptions& options) {
        // The flag selects the whole table; the tests that pass false copy only the current
        // record.
        return CopyTableToBook(f.Module(), book, true, options);
    }

    ModuleFixture f;
    addresses::TBookList book;
};

TEST_F(CopyToBook, NoDuplicatesAddsNothingTheSecondTimeAllowDuplicatesAddsAllAgain) {
    // Default options act as NoDuplicates: the first copy adds two entries, the second none.
    // AllowDuplicates then adds both again, which makes four.
    EXPECT_EQ(CopyAll({}), 2);
    EXPECT_EQ(CopyAll({}), 0);
    EXPECT_EQ(book.Count(), 2);
    EXPECT_EQ(CopyAll(Options(BookCopyMode::AllowDuplicates)), 2);
    EXPECT_EQ(book.Count(), 4);
}

// An entry whose description came out empty (Organization for a record without one) still
// holds its address: the second copy finds it, one record as all of them.
TEST_F(CopyToBook, NoDuplicatesFindsTheAddressOfAnEntryWithoutADescription) {
    const BookCopyOptions byOrganization = Described(BookDescription::Organization);
    EXPECT_EQ(CopyAll(byOrganization), 2);
    // Asserted first, since the test proves nothing unless an entry really has an empty
    // description.
    ASSERT_EQ(book.GetDescription(0), "");
    f.Table().First();
    EXPECT_EQ(CopyTableToBook(f.Module(), book, false, byOrganization), 0);
    EXPECT_EQ(CopyAll(byOrganization), 0);
    EXPECT_EQ(book.Count(), 2);
}

// A line longer than its slot is held cut, and a record is compared as the book would hold
// it: the same record again is found.
TEST_F(CopyToBook, ALineCutToItsSlotIsComparedAsTheBookHoldsIt) {
    // The function answers "Ann" for whatever field is asked, so only the 300-character line puts
    // the slot length to the test.
    BookRecord record{{std::string(300, 'x')}, [](std::string_view) { return std::string("Ann"); }};
    ASSERT_TRUE(SaveRecordToBook(record, book, {}));
    EXPECT_FALSE(SaveRecordToBook(record, book, {}));
    // Takes the line back as the book holds it, so the cut form must match just as the full one
    // did.
    record.lines = {book.GetLine(0, 0)};
    EXPECT_FALSE(SaveRecordToBook(record, book, {}));
    EXPECT_EQ(book.Count(), 1);
}

TEST_F(CopyToBook, AskBeforeSavingNamesTheEntryThatHoldsTheAddress) {
    // Fills the book, so that both records are duplicates in the next copy.
    CopyAll({});
    std::vector<std::string> asked;
    // The callback is asked once for each of the two duplicates and agrees only to the second, so
    // one entry is added.
    const int added = CopyAll(Options(BookCopyMode::AskBeforeSaving, BookDescription::LastFirst,
                                      [&](const std::string& description) {
                                          asked.push_back(description);
                                          return description == "Ray Bob";
                                      }));
    EXPECT_EQ(asked, (std::vector<std::string>{"Lee Ann", "Ray Bob"}));
    EXPECT_EQ(added, 1);
}

TEST_F(CopyToBook, TheEntryTakesLinesExtrasNoteAndTheTablePositionIsKept) {
    // Moves to the last record, so a copy that walks the table and does not return would leave
    // another one current.
    f.Table().Last();
    CopyAll(Described(BookDescription::FirstLast));
    EXPECT_EQ(f.Dbi().GetFieldText("LAST"), "Ray");
    // The order of the entries in the book is not assumed; the index is looked up by description.
    int ann = book.GetDescription(0) == "Ann Lee" ? 0 : 1;
    EXPECT_EQ(book.GetDescription(ann), "Ann Lee");
    // rfind with position 0 tests for a prefix, so more text may follow the name on that line.
    EXPECT_EQ(book.GetLines(ann).front().rfind("Ann Lee", 0), 0u);
    EXPECT_EQ(book.GetFieldValue("Phone", ann), "555-1");
    EXPECT_EQ(book.GetFieldValue("Email", ann), "ann@example.com");
    EXPECT_EQ(book.GetNote(ann), "friend");
}

TEST_F(CopyToBook, TheCurrentRecordAlone) {
    f.Table().First();
    EXPECT_EQ(CopyTableToBook(f.Module(), book, false, Described(BookDescription::Organization)),
              1);
    ASSERT_EQ(book.Count(), 1);
}

TEST(BookDescriptionOf, EachKindAndARecordWithoutAddressLines) {
    // The transparent comparator lets find take a string_view without building a string.
    const std::map<std::string, std::string, std::less<>> fields = {
        {"FIRST", "Ann"}, {"LAST", "Lee"}, {"ORG", " Acme "}};
    BookRecord record{{" 1 Elm St "}, [&](std::string_view name) {
                          const auto found = fields.find(name);
                          return found == fields.end() ? std::string() : found->second;
                      }};
    // Outer blanks are trimmed from the finished description, not from its parts. " Acme " joined
    // to "Lee" by a blank gives " Acme  Lee", so two blanks remain in the middle.
    const std::pair<BookDescription, std::string> cases[] = {
        {BookDescription::LastFirst, "Lee Ann"},          {BookDescription::FirstLast, "Ann Lee"},
        {BookDescription::OrganizationLast, "Acme  Lee"}, {BookDescription::Organization, "Acme"},
        {BookDescription::FirstAddressLine, "1 Elm St"},
    };
    for (const auto& [kind, expected] : cases)
        EXPECT_EQ(BookDescriptionOf(record, kind), expected) << static_cast<int>(kind);
    // With no address line to use, FirstAddressLine falls back to the last and first name.
    record.lines.clear();
    EXPECT_EQ(BookDescriptionOf(record, BookDescription::FirstAddressLine), "Lee Ann");
}

TEST(SaveRecordToBook, ARecordWithoutAddressLinesConvertsWithItsPhoneAndName) {
    addresses::TBookList book;
    const BookRecord record{
        {}, [](std::string_view name) {
            return std::string(name == "LAST" ? "Lee" : name == "PHONE1" ? "555-9" : "");
        }};
    EXPECT_TRUE(SaveRecordToBook(record, book, Described(BookDescription::FirstAddressLine)));
    ASSERT_EQ(book.Count(), 1);
    EXPECT_EQ(book.GetDescription(0), "Lee");
    EXPECT_EQ(book.GetFieldValue("Phone", 0), "555-9");
}

TEST(ExportAddressBook, AFileThatMayNotBeWrittenKeepsWhatItHeld) {
    addresses::TBookList book;
    // The entry gives the export something to write, so the refusal is not that of an empty book.
    book.AddEntry(std::vector<std::string>{"Ann Lee"}, "Lee, Ann", 0, "", {"", "", "", "", ""});
    const lks::testing::ScratchFolder folder;
    const auto file = folder.path() / "book.txt";
    // Written and closed within one statement, before the write permission is taken away.
    std::ofstream(file, std::ios::binary) << "kept";
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    EXPECT_THROW(ExportAddressBook(book, std::vector<std::string>{"Description"},
                                   ExportSeparator::Comma, file),
                 std::runtime_error);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

TEST(ExportAddressBook, BookFieldNamesHeadTheFileAndAnEmptyBookWritesOnlyThem) {
    addresses::TBookList book;
    const lks::testing::ScratchFolder folder;
    const auto file = folder.path() / "book.txt";
    const std::vector<std::string> fields = {"Description", "Line2", "Email"};
    // The count covers entries only, so a file with nothing but the header gives 0.
    EXPECT_EQ(ExportAddressBook(book, fields, ExportSeparator::Comma, file), 0);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "\"Description\",\"Line2\",\"Email\"\r\n");
    const std::vector<std::string> lines = {"Ann \"A\" Lee", "1 Elm St"};
    // The third of the five values is the one exported as Email below.
    book.AddEntry(lines, "Lee, Ann", 0, "", {"", "", "a@b.c", "", ""});
    // Exports to the same path again, and the old header must be replaced, not added to. With tabs
    // the comma in "Lee, Ann" needs no quotes. The first line with its inner quotes is not among
    // the chosen fields, so it does not appear.
    EXPECT_EQ(ExportAddressBook(book, fields, ExportSeparator::Tab, file), 1);
    std::ifstream again(file, std::ios::binary);
    std::ostringstream written;
    written << again.rdbuf();
    EXPECT_EQ(written.str(), "Description\tLine2\tEmail\r\nLee, Ann\t1 Elm St\ta@b.c\r\n");
}

}  // namespace
}  // namespace lks::transfer
