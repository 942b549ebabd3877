/*
 * Exercises the address book list, comparing its file byte for byte with fixtures and then
 * checking editing, matching, grids and start-up. The fixture class gives a test a scratch folder,
 * a book pointed at Book.bks in it and known captions. File tests either save the list and read
 * the bytes back, or write prepared bytes and load them. Two-session tests point several lists at
 * one file, which shows that saving also takes in what another list saved meanwhile. The captions
 * are shared state outside the book objects, so the fixture sets them before a test and clears
 * them after it.
 */
#include "addresses/address_book.h"

#include "addresses/address_book_startup.h"
#include "addresses/short_string_slot.h"
#include "memory_text_grid.h"
#include "tests/platform/scratch_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace lks::addresses {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::MemoryTextGrid;

const fs::path kFixtures = fs::path(LKS_TEST_SOURCE_DIR) / "tests/fixtures/address_books";
const std::array<std::string, 5> kCaptions = {"Phone", "Fax", "E-mail", "Cell", "Notes"};

void WriteBytes(const fs::path& file, std::string_view bytes) {
    // The stream is a temporary, so the file is closed at the end of the statement and a load
    // right after it sees the bytes. Binary mode keeps line ends as given.
    std::ofstream(file, std::ios::binary) << bytes;
}

class AddressBook : public ::testing::Test {
  protected:
    AddressBook() {
        ExtraFieldCaptions = kCaptions;
        book.SetFileName((folder / "Book.bks").string());
        // Saved books are compared with stored files, so the date text is fixed instead of
        // following the calendar.
        book.SetDateText([] { return "12/12/2026"; });
    }
    ~AddressBook() override { ExtraFieldCaptions = {}; }

    // Copies a fixture into the scratch folder as the book's file.
    void UseFixture(const char* name) { fs::copy_file(kFixtures / name, book.FileName()); }
    std::string BookBytes() const { return ReadText(book.FileName()); }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (int i = 0; i < book.Count(); ++i) keys.push_back(book.Strings(i));
        return keys;
    }
    std::vector<std::string> Descriptions() const {
        std::vector<std::string> texts;
        for (int i = 0; i < book.Count(); ++i) texts.push_back(book.GetDescription(i));
        return texts;
    }
    void Add(std::vector<std::string> lines, const std::string& description, int tag = 0,
             const std::string& note = "", const std::array<std::string, 5>& extras = {}) {
        book.AddEntry(lines, description, tag, note, extras);
    }
    void AddTwoEntries() {
        Add({"Baker & Sons", "Caf\u00e9 Row 5", "", "Salem, OR 97301"}, "Baker & Sons", 1,
            "Call before noon", {"503-555-0199", "503-555-0198", "", "503-555-0197", "wholesale"});
        // Index 0 is the Baker entry just now; once "Adams, Ann" is added it sorts in front and
        // Baker moves to index 1. The value 77 shows later that the reserved field survives a
        // load.
        book.Entry(0)->SetReserved(77);
        Add({"Ann Adams", "12 Elm Street", "Dover, DE 19901"}, "Adams, Ann", 0, "",
            {"302-555-0111", "", "ann@example.com", "", ""});
    }

    ScratchFolder folder;
    TBookList book;
};

TEST_F(AddressBook, SavedBookMatchesTheGoldenFileByteForByte) {
    AddTwoEntries();
    ASSERT_TRUE(book.SaveToFile());
    EXPECT_EQ(BookBytes(), ReadText(kFixtures / "two_entries.bks"));
}

TEST_F(AddressBook, EmptyBookIsOneHeaderRecordAndNumbersFromZero) {
    ASSERT_TRUE(book.SaveToFile());
    EXPECT_EQ(BookBytes(), ReadText(kFixtures / "empty.bks"));

    TBookList loaded;
    loaded.SetFileName(book.FileName());
    loaded.SetKeyCounter(5);
    ExtraFieldCaptions = {};
    ASSERT_TRUE(loaded.LoadFromFile());
    EXPECT_EQ(loaded.Count(), 0);
    // Loading numbers entries from 0 and leaves the counter at the last key given, which is -1 for
    // no entries, so the 5 set above is gone and the next entry gets "0". A book that was not
    // loaded starts at 0 and gives "1" first.
    EXPECT_EQ(loaded.KeyCounter(), -1);
    EXPECT_EQ(ExtraFieldCaptions, kCaptions);
    const std::vector<std::string> lines = {"x"};
    loaded.AddEntry(lines, "x", 0, "", {});
    EXPECT_EQ(loaded.Strings(0), "0");
}

TEST_F(AddressBook, LoadAndSaveKeepEveryByteAndRenumberTheKeys) {
    std::string bytes = ReadText(kFixtures / "two_entries.bks");
    // The header record takes 975 bytes and LINE1 starts 52 bytes into the entry with its length
    // byte, so this is character 40 of a slot whose text, "Ann Adams", has 9. Saving has to write
    // the byte back all the same.
    bytes[975 + 52 + 40] = 'Q';  // inside LINE1 of the first entry, past its text
    WriteBytes(book.FileName(), bytes);
    ASSERT_TRUE(book.LoadFromFile());
    EXPECT_THAT(Keys(), ElementsAre("0", "1"));
    EXPECT_THAT(Descriptions(), ElementsAre("Adams, Ann", "Baker & Sons"));
    EXPECT_EQ(book.GetNote(1), "Call before noon");
    EXPECT_EQ(book.Entry(1)->Reserved(), 77);
    EXPECT_EQ(book.GetLine(1, 1), "Caf\u00e9 Row 5");
    // With the file gone, the bytes compared below can come from nowhere but the list.
    std::remove(book.FileName().c_str());
    ASSERT_TRUE(book.SaveToFile());
    EXPECT_EQ(BookBytes(), bytes);
}

TEST_F(AddressBook, Version12BookIsConvertedAndRewrittenKeepingABackup) {
    UseFixture("version12.bks");
    ASSERT_TRUE(book.LoadFromFile());
    EXPECT_THAT(Descriptions(), ElementsAre("Abbott", "Brown", "Carter"));
    // Conversion numbers from 1, where a plain load numbers from 0. Carter has key 1 but stands
    // last, so keys do not follow the sorted order. The loop below checks that the reserved field
    // holds the same number as the key.
    EXPECT_THAT(Keys(), ElementsAre("2", "3", "1"));
    EXPECT_EQ(book.KeyCounter(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(book.Entry(i)->Reserved(), std::stoi(book.Strings(i)));
        EXPECT_EQ(book.GetNote(i), "");
    }
    EXPECT_EQ(book.GetLine(2, 7), "USA");
    EXPECT_EQ(book.GetExtraField(2, 4), "friend");
    EXPECT_EQ(book.GetTag(2), 1);
    EXPECT_EQ(BookBytes(), ReadText(kFixtures / "version12_converted.bks"));
    EXPECT_EQ(BookBytes().size(), 4 * TAddressObj::kRecordSize);
    EXPECT_EQ(ReadText(book.FileName() + ".bak"), ReadText(kFixtures / "version12.bks"));
}

TEST_F(AddressBook, Version12BookOfAHeaderAloneOpensEmpty) {
    // In the older layout a record ends at byte 715, where the current one has its NOTE slot, so
    // this is the header without entries.
    WriteBytes(book.FileName(), ReadText(kFixtures / "version12.bks").substr(0, 715));
    ASSERT_TRUE(book.LoadFromFile());
    EXPECT_EQ(book.Count(), 0);
    EXPECT_EQ(BookBytes(), ReadText(kFixtures / "empty.bks"));
}

TEST_F(AddressBook, TextsAreCutToTheirSlots) {
    const std::string sixty(60, 'x');
    std::vector<std::string> lines(9, "line");
    lines[0] = sixty;
    lines[8] = "ninth";
    book.AddEntry(lines, sixty, 0, std::string(300, 'n'), {sixty, sixty, sixty, sixty, sixty});
    EXPECT_EQ(book.GetDescription(0), std::string(50, 'x'));
    EXPECT_EQ(book.GetLine(0, 0), std::string(50, 'x'));
    EXPECT_EQ(book.GetExtraField(0, 4), std::string(50, 'x'));
    EXPECT_EQ(book.GetNote(0).size(), 255u);
    EXPECT_EQ(book.GetLines(0).size(), 8u);
    // The eighth slot still holds its own text, so the ninth line was dropped and did not replace
    // it.
    EXPECT_EQ(book.GetLine(0, 7), "line");
    book.SetNote(0, std::string(256, 'm'));
    EXPECT_EQ(book.GetNote(0), std::string(255, 'm'));
}

TEST_F(AddressBook, AddingWithoutLinesOrWithAnUnstorableCharacterAddsNothing) {
    book.AddEntry({}, "nothing", 0, "", {});
    EXPECT_EQ(book.Count(), 0);
    EXPECT_EQ(book.KeyCounter(), 0);
    const std::vector<std::string> lines = {"\u4e2d\u6587"};
    // A slot cannot hold these characters. The error has to come before the list or the counter
    // changes, or a failed add would leave a gap in the keys.
    EXPECT_THROW(book.AddEntry(lines, "d", 0, "", {}), SlotTextError);
    EXPECT_EQ(book.Count(), 0);
    EXPECT_EQ(book.KeyCounter(), 0);
}

TEST_F(AddressBook, LengthByteBeyondItsSlotIsClampedOnReading) {
    std::string bytes = ReadText(kFixtures / "two_entries.bks");
    // The byte claims 255 characters in a slot of 50. Taken at its word, the line would run on
    // into LINE2 and the slots after it.
    bytes[975 + 52] = static_cast<char>(255);   // LINE1 of "Adams, Ann"
    bytes[975 + 715] = static_cast<char>(255);  // NOTE: the whole slot is text already
    WriteBytes(book.FileName(), bytes);
    ASSERT_TRUE(book.LoadFromFile());
    EXPECT_EQ(book.GetLine(0, 0).size(), 50u);
    EXPECT_THAT(book.GetLine(0, 0), ::testing::StartsWith("Ann Adams"));
    EXPECT_EQ(book.GetNote(0).size(), 255u);
    EXPECT_EQ(book.GetLine(0, 1), "12 Elm Street");
}

// Descriptions of ASCII characters are compared as stored, others decoded: the order is the
// locale's either way, without regard to case.
TEST_F(AddressBook, EntriesAreOrderedByDescriptionInTheLocaleIgnoringCase) {
    for (const char* description : {"zebra", "\xc3\x89mile", "apple", "Eve", "\u00e9clair",
                                    "BANANA", "banana split", "Cherry"})
        Add({"line"}, description, 0, "", {});
    std::vector<std::string> order;
    for (int i = 0; i < book.Count(); ++i) order.push_back(book.GetDescription(i));
    // An accented e sorts among the plain ones, so eclair, Emile and Eve go by their second
    // letters c, m and v; by byte value both accented names would follow zebra. The literal is
    // split because the c of "clair" is a hex digit and would be read into the escape.
    EXPECT_THAT(order, ElementsAre("apple", "BANANA", "banana split", "Cherry",
                                   "\xc3\xa9"
                                   "clair",
                                   "\xc3\x89mile", "Eve", "zebra"));

    TAddressObj upper;
    upper.SetDescription("APPLE");
    EXPECT_EQ(book.Entry(0)->CompareDescription(upper), 0);
    // A length byte beyond the slot reads as the slot's 50 characters.
    TAddressObj::Record bytes{};
    bytes[0] = 255;
    std::fill_n(bytes.begin() + 1, 50, 'a');
    TAddressObj fifty;
    fifty.SetDescription(std::string(50, 'A'));
    EXPECT_EQ(TAddressObj(bytes).CompareDescription(fifty), 0);
    EXPECT_LT(fifty.CompareDescription(upper), 0);
}

TEST_F(AddressBook, ReadersAndFieldNames) {
    Add({"One", "", "Three", " "}, "Desc", 0, "a note", {"p", "f", "e", "p2", "c"});
    EXPECT_THAT(book.GetLines(0), ElementsAre("One", "Three", " "));
    struct Case {
        const char* name;
        const char* value;
    };
    // Names are taken without regard to case, and LINE3 means the third slot even though the
    // second is empty. NOTE gives nothing although the entry has a note, and LINE9 lies past the
    // eight slots.
    for (const Case& c : {Case{"DESCRIPTION", "Desc"}, Case{"line3", "Three"}, Case{"Line1", "One"},
                          Case{"EMAIL", "e"}, Case{"phone2", "p2"}, Case{"COMMENTS", "c"},
                          Case{"NOTE", ""}, Case{"LINE9", ""}})
        EXPECT_EQ(book.GetFieldValue(c.name, 0), c.value) << c.name;
    EXPECT_EQ(book.GetFieldValue("DESCRIPTION", 1), "");
    EXPECT_EQ(book.GetLine(5, 0), "");
    EXPECT_EQ(book.GetTag(-1), 0);
    book.SetTag(3, 1);  // outside: nothing
    EXPECT_EQ(book.CountTagged(), 0);
}

TEST_F(AddressBook, TagOperations) {
    for (const char* d : {"a", "b", "c"}) Add({d}, d);
    book.SetTag(1, 1);
    EXPECT_EQ(book.CountTagged(), 1);
    book.InvertTags();
    EXPECT_EQ(book.CountTagged(), 2);
    EXPECT_EQ(book.GetTag(1), 0);
    book.DeleteTagged();
    EXPECT_THAT(Descriptions(), ElementsAre("b"));
    book.SetAllTags(1);
    book.DeleteTagged();
    EXPECT_EQ(book.Count(), 0);
}

TEST_F(AddressBook, MatchingByCriterionAndCase) {
    Add({"Main Street 5", "Springfield"}, "Jones", 0, "", {"", "", "Jo@Example.com", "", ""});
    struct Case {
        int kind;  // 0 description, 1 lines, 2 extra fields
        const char* text;
        bool caseSensitive;
        int criterion;
        bool matches;
    };
    // Lines are tested one at a time: "spr" starts the second line, while "Street" is inside the
    // first and starts none. Letter case counts where the third column is true.
    const Case cases[] = {
        {0, "Jones", true, kExactMatch, true},
        {0, "jones", true, kExactMatch, false},
        {0, "jones", false, kExactMatch, true},
        {0, "Jon", false, kExactMatch, false},
        {1, "spr", false, kStartsWith, true},
        {1, "spr", true, kStartsWith, false},
        {1, "Street", false, kStartsWith, false},
        {1, "street", false, kIncludes, true},
        {2, "example.COM", false, kIncludes, true},
        {2, "example.COM", true, kIncludes, false},
        {2, "jo@example.com", false, kExactMatch, true},
        {1, "x", false, kIncludes, false},
    };
    // A match gives the entry's key, here 1, and not its index, 0; -1 means no match.
    const int key = std::stoi(book.Strings(0));
    for (const Case& c : cases) {
        int result = 0;
        if (c.kind == 0) result = book.MatchDescription(c.text, 0, c.caseSensitive, c.criterion);
        if (c.kind == 1) result = book.MatchLines(c.text, 0, c.caseSensitive, c.criterion);
        if (c.kind == 2) result = book.MatchExtraFields(c.text, 0, c.caseSensitive, c.criterion);
        EXPECT_EQ(result, c.matches ? key : -1)
            << c.kind << " " << c.text << " " << c.caseSensitive << " " << c.criterion;
    }
    EXPECT_EQ(book.MatchLines("Main", 4, false, kIncludes), -1);
}

TEST_F(AddressBook, IdenticalAddressComparesEightLinesIgnoringCase) {
    Add({"Ann Adams", "12 Elm St"}, "Ann");
    Add({"Ann Adams", "12 Elm St", "Dover"}, "Ann in Dover");
    Add({"Nameless"}, "");
    // The two Ann entries differ in their third line alone, so the shorter address must not match
    // the longer one.
    std::vector<std::string> given = {"ANN ADAMS", "12 elm st"};
    EXPECT_EQ(book.FindIdenticalAddress(given), "Ann");
    // The caller's own list is padded: two given lines become eight.
    EXPECT_EQ(given.size(), 8u);
    given = {"Ann Adams", "12 Elm St", "DOVER", "", "", "", "", "", "ninth is ignored"};
    EXPECT_EQ(book.FindIdenticalAddress(given), "Ann in Dover");
    given = {"Ann Adams"};
    EXPECT_EQ(book.FindIdenticalAddress(given), "");
    given = {"nameless"};
    EXPECT_EQ(book.FindIdenticalAddress(given), "");  // matches, but has no description
}

TEST_F(AddressBook, GridsHoldEachRowsKey) {
    for (const char* d : {"Cole", "Abel", "Bree"}) Add({d}, d);
    // Sorting has moved the entries, so Cole is found by its key: added first, it has 1.
    book.SetTag(book.IndexOfKey("1"), 1);  // Cole
    // The grid starts with more rows than the book has entries, so a fill that did not shrink it
    // would leave the stale cell.
    MemoryTextGrid grid(2, 7);
    grid.SetCell(1, 6, "stale");
    book.FillGrid(grid);
    EXPECT_THAT(grid.Column(1), ElementsAre("Abel", "Bree", "Cole"));
    EXPECT_THAT(grid.Column(0), ElementsAre("", "", "T"));
    // A description cell carries its entry's key as object: Abel was added second, so row 0 has 2.
    EXPECT_EQ(grid.Object(1, 0), 2);
    EXPECT_EQ(grid.Object(1, 2), 1);
    EXPECT_TRUE(TBookList::GridHasTag(grid, 0));
    EXPECT_FALSE(TBookList::GridHasTag(grid, 1));

    TBookList empty;
    empty.FillGrid(grid);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Cell(1, 0), "");
}

TEST_F(AddressBook, EmailGridLeavesRowZeroAndCanSkipEntriesWithoutAnAddress) {
    Add({"a"}, "Ann", 0, "", {"", "", "ann@x.org", "", ""});
    Add({"b"}, "Bob", 0, "", {"", "", "no address", "", ""});
    MemoryTextGrid grid(3, 5);
    grid.SetCell(0, 0, "Tag");
    // With true, Bob is left out, as his e-mail text is no address, and two rows remain: the
    // headings and Ann. With false below, he takes row 2.
    book.FillEmailGrid(grid, true);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cell(1, 1), "Ann");
    EXPECT_EQ(grid.Cell(2, 1), "ann@x.org");
    EXPECT_EQ(grid.Object(1, 1), 1);
    book.FillEmailGrid(grid, false);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(1, 2), "Bob");

    // From an empty book the e-mail fill keeps the grid's rows, where FillGrid cuts it to one
    // blank row.
    MemoryTextGrid unchanged(3, 4);
    TBookList empty;
    empty.FillEmailGrid(unchanged, true);
    EXPECT_EQ(unchanged.RowCount(), 4);
}

TEST_F(AddressBook, SelectInGridPicksTheKeyAmongEqualDescriptions) {
    for (int i = 0; i < 3; ++i) Add({"line"}, "Same");
    Add({"line"}, "Other");
    MemoryTextGrid grid(2);
    book.FillGrid(grid);
    const int wanted = grid.Object(1, 3);  // rows: Other, Same, Same, Same
    grid.SetRow(0);
    TBookList::SelectInGrid(grid, "Same", wanted);
    EXPECT_EQ(grid.Row(), 3);
    TBookList::SelectInGrid(grid, "OTHER", grid.Object(1, 0));
    EXPECT_EQ(grid.Row(), 0);
    grid.SetRow(3);
    TBookList::SelectInGrid(grid, "Missing", wanted);
    TBookList::SelectInGrid(grid, "", wanted);
    EXPECT_EQ(grid.Row(), 3);
}

TEST_F(AddressBook, SampleBookHasTwoSortedEntriesAndIsSaved) {
    book.CreateSampleList();
    EXPECT_THAT(Keys(), ElementsAre("1", "2"));
    EXPECT_EQ(book.KeyCounter(), 2);
    EXPECT_LT(platform::CompareTextInUserLocale(book.GetDescription(0), book.GetDescription(1)), 0);
    EXPECT_EQ(book.GetLine(0, 3), "US");
    EXPECT_EQ(BookBytes().size(), 3 * TAddressObj::kRecordSize);
}

TEST_F(AddressBook, FileThatIsNotABookGivesFalseAndAnEmptyList) {
    Add({"kept"}, "kept");
    EXPECT_FALSE(book.LoadFromFile());  // missing: the list stays
    EXPECT_EQ(book.Count(), 1);

    TAddressObj header;
    // The file has the size of one record, but its description is not the one a book's header
    // bears, so the load refuses it.
    header.SetDescription("Something else");
    header.SetExtraField(0, "A caption longer than twenty");
    WriteBytes(book.FileName(), std::string(reinterpret_cast<const char*>(header.Bytes().data()),
                                            TAddressObj::kRecordSize));
    EXPECT_FALSE(book.LoadFromFile());
    // Unlike a missing file, one that is read and refused clears the list and sets the captions,
    // cut to 20 characters.
    EXPECT_EQ(book.Count(), 0);
    EXPECT_EQ(ExtraFieldCaptions[0], "A caption longer tha");
}

TEST_F(AddressBook, PartialTrailingRecordRaisesKeepingTheEntriesReadWithUniqueKeys) {
    const std::string bytes = ReadText(kFixtures / "two_entries.bks");
    WriteBytes(book.FileName(), bytes.substr(0, bytes.size() - 100));
    EXPECT_THROW(book.LoadFromFile(), BookReadError);
    EXPECT_THAT(Descriptions(), ElementsAre("Adams, Ann"));
    Add({"new"}, "new");
    // The load raised, yet the counter had followed the entry it read under key 0, so the new one
    // gets 1 and not the same key again.
    EXPECT_THAT(Keys(), ElementsAre("0", "1"));
}

TEST_F(AddressBook, SaveThatCannotCreateTheFileSaysWhyAndWritesNothing) {
    book.SetFileName((folder / "missing-folder" / "Book.bks").string());
    EXPECT_FALSE(book.SaveToFile());
    EXPECT_THAT(book.LastSaveError(), HasSubstr("Book.bks"));
}

// Two sessions of the program on one book: each loads it, changes its own list and saves.
struct TwoSessionsCase {
    const char* name;
    // Runs after both sessions have loaded the same book; its result is saved before second makes
    // its change.
    std::function<void(TBookList&)> first;
    std::function<void(TBookList&)> second;
    // The book on disk afterwards: each entry's description and tag, in list order.
    std::vector<std::string> expected;
};

int IndexOfDescription(const TBookList& book, std::string_view description) {
    for (int i = 0; i < book.Count(); ++i)
        if (book.GetDescription(i) == description) return i;
    return -1;
}

std::vector<std::string> DescriptionsAndTags(const TBookList& book) {
    std::vector<std::string> texts;
    for (int i = 0; i < book.Count(); ++i)
        texts.push_back(book.GetDescription(i) + (book.GetTag(i) != 0 ? " T" : ""));
    return texts;
}

void AddOne(TBookList& book, const std::string& description) {
    const std::vector<std::string> lines = {description, "1 Main St"};
    book.AddEntry(lines, description, 0, "", {});
}

TEST_F(AddressBook, TwoSessionsSavingOneBookKeepEachOthersChanges) {
    const auto tag = [](const char* description) {
        return [description](TBookList& book) {
            book.SetTag(IndexOfDescription(book, description), 1);
        };
    };
    const auto remove = [](const char* description) {
        return
            [description](TBookList& book) { book.Delete(IndexOfDescription(book, description)); };
    };
    const auto add = [](const char* description) {
        return [description](TBookList& book) { AddOne(book, description); };
    };
    const auto nothing = [](TBookList&) {};
    // Additions and tags of both sessions survive. A deletion holds unless the other session
    // changed the entry: in "delete, tag it" the second still has Adams, and its tag brings the
    // entry back.
    const TwoSessionsCase cases[] = {
        {"both add", add("Carter"), add("Dunn"), {"Adams", "Baker", "Carter", "Dunn"}},
        {"add, delete another", add("Carter"), remove("Adams"), {"Baker", "Carter"}},
        {"delete, add", remove("Baker"), add("Carter"), {"Adams", "Carter"}},
        {"tag different entries", tag("Adams"), tag("Baker"), {"Adams T", "Baker T"}},
        {"tag the same entry", tag("Adams"), tag("Adams"), {"Adams T", "Baker"}},
        {"delete, tag it", remove("Adams"), tag("Adams"), {"Adams T", "Baker"}},
        {"both delete it", remove("Adams"), remove("Adams"), {"Baker"}},
        {"second changes nothing", add("Carter"), nothing, {"Adams", "Baker", "Carter"}},
    };
    for (const TwoSessionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new file: a save that found the last case's book there could
        // take in its entries.
        std::filesystem::remove(book.FileName());
        book.Clear();
        AddOne(book, "Adams");
        AddOne(book, "Baker");
        ASSERT_TRUE(book.SaveToFile());

        TBookList first;
        TBookList second;
        // Both load before either changes anything, so the second session saves from a list that
        // no longer matches the disk.
        for (TBookList* session : {&first, &second}) {
            session->SetFileName(book.FileName());
            ASSERT_TRUE(session->LoadFromFile());
        }
        c.first(first);
        ASSERT_TRUE(first.SaveToFile());
        c.second(second);
        ASSERT_TRUE(second.SaveToFile());

        // Saving also brings the first session's changes into the second's own list; the reload
        // below checks the disk.
        EXPECT_THAT(DescriptionsAndTags(second), ::testing::ElementsAreArray(c.expected));
        ASSERT_TRUE(book.LoadFromFile());
        EXPECT_THAT(DescriptionsAndTags(book), ::testing::ElementsAreArray(c.expected));
    }
}

TEST_F(AddressBook, EntriesKeepTheirKeysWhenAnotherSessionsChangesAreTakenIn) {
    AddOne(book, "Adams");
    AddOne(book, "Baker");
    ASSERT_TRUE(book.SaveToFile());
    TBookList other;
    other.SetFileName(book.FileName());
    ASSERT_TRUE(other.LoadFromFile());
    // Loaded, the other list numbers Adams and Baker 0 and 1, while this one gave them 1 and 2.
    // Keys are thus a list's own, and taking in Aaron must not renumber this list.
    AddOne(other, "Aaron");
    ASSERT_TRUE(other.SaveToFile());

    const std::string bakerKey = book.Strings(IndexOfDescription(book, "Baker"));
    book.SetNote(IndexOfDescription(book, "Baker"), "call first");
    ASSERT_TRUE(book.SaveToFile());
    EXPECT_THAT(Descriptions(), ElementsAre("Aaron", "Adams", "Baker"));
    EXPECT_EQ(book.GetNote(book.IndexOfKey(bakerKey)), "call first");
    // Adams and Baker keep 1 and 2, and Aaron gets 3 though it stands first.
    EXPECT_THAT(Keys(), ::testing::UnorderedElementsAre("1", "2", "3"));
}

// Start-up never writes over a book that failed to load.
class BookAtStartup : public AddressBook {};

TEST_F(BookAtStartup, MissingBookBecomesTheSampleBook) {
    const BookOpening opening = OpenBookAtStartup(book);
    EXPECT_EQ(opening.outcome, BookOpening::Outcome::SampleCreated);
    EXPECT_EQ(opening.message, "");
    EXPECT_EQ(book.Count(), 2);
    EXPECT_TRUE(fs::exists(book.FileName()));
}

TEST_F(BookAtStartup, DamagedBookIsKeptAsideAndWhatCouldBeReadIsLoaded) {
    const std::string bytes = ReadText(kFixtures / "two_entries.bks");
    const std::string damaged = bytes.substr(0, bytes.size() - 10);
    WriteBytes(book.FileName(), damaged);
    // An earlier kept file has the name already, so this one goes to the next free number and the
    // older is left alone.
    WriteBytes(book.FileName() + ".bad", "an older casualty");
    const BookOpening opening = OpenBookAtStartup(book);
    EXPECT_EQ(opening.outcome, BookOpening::Outcome::Recovered);
    EXPECT_EQ(opening.keptAs, book.FileName() + ".bad1");
    EXPECT_EQ(ReadText(opening.keptAs), damaged);
    EXPECT_EQ(ReadText(book.FileName() + ".bad"), "an older casualty");
    EXPECT_THAT(opening.message, HasSubstr(opening.keptAs));
    EXPECT_THAT(opening.message, HasSubstr("the 1 entries that could be read"));
    EXPECT_THAT(Descriptions(), ElementsAre("Adams, Ann"));
    // The book is written again without the broken end: the header and the one whole entry.
    EXPECT_EQ(BookBytes(), bytes.substr(0, 2 * TAddressObj::kRecordSize));
}

TEST_F(BookAtStartup, FileThatIsNoBookIsKeptAsideForTheSampleBook) {
    // At 2000 bytes the file is longer than a header record, so it is refused for what it holds,
    // not for its length.
    WriteBytes(book.FileName(), std::string(2000, 'z'));
    const BookOpening opening = OpenBookAtStartup(book);
    EXPECT_EQ(opening.outcome, BookOpening::Outcome::Recovered);
    EXPECT_EQ(ReadText(opening.keptAs), std::string(2000, 'z'));
    EXPECT_THAT(opening.message, HasSubstr("not an address book"));
    EXPECT_EQ(book.Count(), 2);
    EXPECT_EQ(book.GetDescription(0).empty(), false);
}

TEST_F(BookAtStartup, GoodBookLoadsWithoutAWord) {
    UseFixture("two_entries.bks");
    const BookOpening opening = OpenBookAtStartup(book);
    EXPECT_EQ(opening.outcome, BookOpening::Outcome::Loaded);
    EXPECT_EQ(opening.message, "");
    EXPECT_EQ(book.Count(), 2);
}

}  // namespace
}  // namespace lks::addresses
