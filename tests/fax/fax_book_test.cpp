// Fax phone books: their files, tags, the guard on "Save Tagged" and adding from the
// address stores.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "addresses/mem_dataset.h"
#include "fax/fax_book.h"
#include "tests/platform/scratch_folder.h"

namespace lks::fax {
namespace {

namespace fs = std::filesystem;

// The order is last name, first name, fax, organisation, as in the aggregate it fills. The final
// false means untagged, so tests set tags through the book itself.
FaxBookEntry Entry(std::string last, std::string first, std::string fax, std::string org = {}) {
    return {std::move(last), std::move(first), std::move(fax), std::move(org), false};
}

// googletest builds a new fixture for each test, so books written by one test are not seen by the
// next.
class FaxBookTest : public ::testing::Test {
  protected:
    // This subfolder does not exist at first. A test that puts a file there before a FaxBook has
    // made the folder must create it itself.
    fs::path Folder() const { return scratch_.path() / "FaxBooks"; }

    // The entries as a fresh book reads them from its file.
    std::vector<FaxBookEntry> Reread(const std::string& name) const {
        // A separate FaxBook shares no memory with the one under test, so a change shows up here
        // only once it is in the file. Many tests call this with their own book still open, which
        // proves the write did not wait for closing.
        FaxBook other(Folder());
        other.OpenBook(name);
        return other.Entries();
    }

    lks::testing::ScratchFolder scratch_;
};

TEST_F(FaxBookTest, TheDefaultBookIsMadeWithASampleEntry) {
    FaxBook book(Folder());
    // The requested book does not exist, so FAXBOOK.FBK is made and opened in its place, holding
    // one sample entry whose last name equals its organisation.
    book.OpenDefaultBook("Missing.fbk");
    EXPECT_EQ(book.Name(), "FAXBOOK.FBK");
    ASSERT_EQ(book.Count(), 1u);
    EXPECT_EQ(book.Entry(0).last, book.Entry(0).org);
    EXPECT_FALSE(book.Entry(0).fax.empty());
    EXPECT_TRUE(fs::exists(Folder() / "FAXBOOK.FBK"));
}

TEST_F(FaxBookTest, ABookThatCannotBeReadStaysClosedAndIsKept) {
    fs::create_directories(Folder());
    std::ofstream(Folder() / "FAXBOOK.FBK") << "not a table";
    FaxBook book(Folder());
    // An existing but unreadable FAXBOOK.FBK must raise an error. Treating it like a missing one
    // would replace the user's file with a new sample book.
    EXPECT_ANY_THROW(book.OpenDefaultBook("FAXBOOK.FBK"));
    EXPECT_FALSE(book.IsOpen());
    // Closing writes pending changes for an open book. Here nothing was opened, so the call must
    // do nothing; a write would destroy the text checked below.
    book.CloseBook();
    std::ifstream in(Folder() / "FAXBOOK.FBK");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a table");
}

TEST_F(FaxBookTest, EntriesAreKeptInOrderAndWrittenAtEachChange) {
    FaxBook book(Folder());
    book.NewBook("clients");
    EXPECT_EQ(book.Name(), "clients.fbk");
    book.AddEntry(Entry("Zeller", "Ann", "555-0100", "Zeller Co"));
    // AddEntry returns the entry's place after sorting, not the last index. Case is ignored:
    // "adams" goes before "Zeller" and gives 0, whereas a plain byte comparison would put "Z"
    // first and give 1.
    const std::size_t at = book.AddEntry(Entry("adams", "Bob", "555-0200"));
    EXPECT_EQ(at, 0u);
    EXPECT_EQ(book.Entry(0).RecipientName(), "Bob adams");
    EXPECT_EQ(Reread("clients.fbk").size(), 2u);
    // Replaces "adams" at index 0. "Young" still sorts before "Zeller", so the entry keeps its
    // place.
    book.EditEntry(0, Entry("Young", "", "555-0300"));
    EXPECT_EQ(book.Entry(0).last, "Young");
    // With an empty first name, no space is left in front of the last name.
    EXPECT_EQ(book.Entry(0).RecipientName(), "Young");
    book.DeleteEntry(0);
    const auto reread = Reread("clients.fbk");
    ASSERT_EQ(reread.size(), 1u);
    EXPECT_EQ(reread[0].last, "Zeller");
    EXPECT_EQ(reread[0].org, "Zeller Co");
}

TEST_F(FaxBookTest, AnEntryTheBookCannotHoldIsRefusedAndLaterChangesAreStillSaved) {
    FaxBook book(Folder());
    book.NewBook("clients");
    book.AddEntry(Entry("Adams", "", "555-0100"));
    // "\u0141" (a barred L) has no byte in the book's character set.
    EXPECT_ANY_THROW(book.AddEntry(Entry("\u0141ukasz", "", "555-0150")));
    // An edit that fails must leave the old entry whole: the first name is still empty afterwards.
    EXPECT_ANY_THROW(book.EditEntry(0, Entry("Adams", "\u0141", "555-0100")));
    ASSERT_EQ(book.Count(), 1u);
    EXPECT_EQ(book.Entry(0).first, "");
    EXPECT_EQ(Reread("clients.fbk").size(), 1u);
    // Had a refused entry stayed in memory, it would appear as an extra one in the reread or make
    // this write fail as well.
    book.AddEntry(Entry("Baker", "", "555-0160"));
    const auto reread = Reread("clients.fbk");
    ASSERT_EQ(reread.size(), 2u);
    EXPECT_EQ(reread[0].last, "Adams");
    EXPECT_EQ(reread[1].last, "Baker");
    // Closing may write the book once more, so the count is checked again afterwards.
    book.CloseBook();
    EXPECT_EQ(Reread("clients.fbk").size(), 2u);
}

TEST_F(FaxBookTest, TagClicksAndCtrlSpaceAreKeptWhenTheBookCloses) {
    {
        FaxBook book(Folder());
        book.NewBook("tags");
        book.AddEntry(Entry("Adams", "", "1"));
        book.AddEntry(Entry("Baker", "", "2"));
        book.AddEntry(Entry("Clark", "", "3"));
        // Tagging Adams first shows that ToggleAllTags inverts each entry instead of setting them
        // alike: one tagged and two untagged become two tagged and one untagged.
        book.ToggleTag(0);
        book.ToggleAllTags();  // Baker and Clark tagged, Adams not
        EXPECT_EQ(book.CountTagged(), 2);
        book.CloseBook();
    }
    const auto reread = Reread("tags.fbk");
    ASSERT_EQ(reread.size(), 3u);
    EXPECT_FALSE(reread[0].tagged);
    EXPECT_TRUE(reread[1].tagged);
    EXPECT_TRUE(reread[2].tagged);

    // Switching books writes them too.
    FaxBook book(Folder());
    book.OpenBook("tags.fbk");
    // Adams was stored untagged above, so a tag found on it later can only come from this click,
    // saved when NewBook replaces the open book.
    book.ToggleTag(0);
    book.NewBook("other");
    EXPECT_TRUE(Reread("tags.fbk")[0].tagged);
}

// Two sessions of the program with one book open: each changes it and writes it.
TEST_F(FaxBookTest, TwoSessionsWritingOneBookKeepEachOthersChanges) {
    struct Case {
        const char* name;
        std::function<void(FaxBook&)> first;
        std::function<void(FaxBook&)> second;
        // Last names in order, then a changed fax number, then " T" when tagged.
        std::vector<std::string> expected;
    };
    // These helpers return the action to run later on a session's book. The captured pointers
    // refer to string literals, so they stay valid after the helper has returned.
    const auto add = [](const char* last) {
        return [last](FaxBook& book) { book.AddEntry(Entry(last, "", "555-0100")); };
    };
    // Looks an entry up by name in the session's own book, since places shift as entries come and
    // go. A missing name throws, which fails the test instead of using a wrong index.
    const auto index = [](const FaxBook& book, const char* last) {
        for (std::size_t i = 0; i < book.Count(); ++i)
            if (book.Entry(i).last == last) return i;
        throw std::logic_error(last);
    };
    const auto remove = [index](const char* last) {
        return [index, last](FaxBook& book) { book.DeleteEntry(index(book, last)); };
    };
    const auto edit = [index](const char* last, const char* fax) {
        return [index, last, fax](FaxBook& book) {
            book.EditEntry(index(book, last), Entry(last, "", fax));
        };
    };
    // Toggling a tag does not promise a write by itself, so this action closes the book to have
    // the tag saved.
    const auto tagAndClose = [index](const char* last) {
        return [index, last](FaxBook& book) {
            book.ToggleTag(index(book, last));
            book.CloseBook();
        };
    };
    // In the last case the second session still holds Adams from before the first deleted it. Its
    // own delete then meets a file without Adams, and must neither fail nor remove Baker.
    const Case cases[] = {
        {"both add", add("Carter"), add("Dunn"), {"Adams", "Baker", "Carter", "Dunn"}},
        {"add, delete another", add("Carter"), remove("Adams"), {"Baker", "Carter"}},
        {"edit, add",
         edit("Adams", "555-0199"),
         add("Carter"),
         {"Adams 555-0199", "Baker", "Carter"}},
        {"add, tag on close", add("Carter"), tagAndClose("Baker"), {"Adams", "Baker T", "Carter"}},
        {"both delete it", remove("Adams"), remove("Adams"), {"Baker"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // NewBook runs over the office.fbk left by the previous case and has to start empty,
            // or Carter and Dunn from the first case would turn up in the second. The inner block
            // ends this session before the other two open the book.
            FaxBook setUp(Folder());
            setUp.NewBook("office");
            setUp.AddEntry(Entry("Adams", "", "555-0100"));
            setUp.AddEntry(Entry("Baker", "", "555-0100"));
        }
        FaxBook first(Folder());
        FaxBook second(Folder());
        // Both sessions open the book before either changes it, so the second works from entries
        // that are out of date by the time it writes. Saving just its own list would undo the
        // first session's change.
        first.OpenBook("office.fbk");
        second.OpenBook("office.fbk");
        c.first(first);
        c.second(second);

        // Writes each entry in the short form used by the cases: a changed number gives "Adams
        // 555-0199", a tag gives "Baker T", and an entry left as it was is just its last name.
        std::vector<std::string> names;
        for (const FaxBookEntry& entry : Reread("office.fbk"))
            names.push_back(entry.last + (entry.fax != "555-0100" ? " " + entry.fax : "") +
                            (entry.tagged ? " T" : ""));
        EXPECT_EQ(names, c.expected);
    }
}

TEST_F(FaxBookTest, TagAllUntagAllAndDeleteTagged) {
    FaxBook book(Folder());
    book.NewBook("b");
    for (const char* last : {"A", "B", "C"}) book.AddEntry(Entry(last, "", last));
    // SetAllTags reaches the file at once; the reread below sees the tag on C while the book is
    // still open.
    book.SetAllTags(true);
    EXPECT_TRUE(book.AllTagged());
    EXPECT_EQ(Reread("b.fbk")[2].tagged, true);
    book.SetAllTags(false);
    EXPECT_TRUE(book.NoneTagged());
    // Index 1 is B. Deleting the tagged entries leaves A and C, and C moves up from index 2 to 1.
    book.ToggleTag(1);
    book.DeleteTagged();
    ASSERT_EQ(Reread("b.fbk").size(), 2u);
    EXPECT_EQ(book.Entry(1).last, "C");
}

TEST_F(FaxBookTest, SaveTaggedNeverOverwritesTheOpenBookWhateverTheSpelling) {
    FaxBook book(Folder());
    book.NewBook("Clients");
    book.AddEntry(Entry("A", "", "1"));
    book.AddEntry(Entry("B", "", "2"));
    book.ToggleTag(1);
    // The spellings differ in letter case, extension and folder. Even a path into another folder
    // is refused, as the file name alone decides whether it is the open book.
    for (const char* typed : {"Clients", "Clients.fbk", "clients", "CLIENTS.FBK", "clients.Fbk",
                              "../FaxBooks/Clients", "/tmp/Clients.fbk"}) {
        SCOPED_TRACE(typed);
        EXPECT_TRUE(book.IsOpenBookName(typed));
        EXPECT_THROW(book.SaveTaggedToNewBook(typed), std::runtime_error);
    }
    // Both entries must still be there; had one of the calls written the tagged entries over the
    // book, B alone would remain.
    EXPECT_EQ(Reread("Clients.fbk").size(), 2u);

    // The new book receives just the tagged B, with its tag cleared. The open book stays in the
    // folder beside it.
    book.SaveTaggedToNewBook("Picked");
    const auto picked = Reread("Picked.fbk");
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].last, "B");
    EXPECT_FALSE(picked[0].tagged);
    EXPECT_EQ(book.ListBooks(), (std::vector<std::string>{"Clients.fbk", "Picked.fbk"}));
}

TEST_F(FaxBookTest, AnOlderFourFieldBookIsConvertedWithEmptyOrganisations) {
    // The old file is written by a dataset before a FaxBook exists, so the folder has to be made
    // here.
    fs::create_directories(Folder());
    addresses::TMemDataSet old;
    // Builds the older layout without an ORG field. TAG is the one name starting with "T" and gets
    // width 1; the others get 30.
    for (const char* name : {"TAG", "LAST", "FIRST", "FAX"})
        old.FieldsDefinition().Add(name, dataset::FieldType::String, name[0] == 'T' ? 1 : 30);
    old.Open();
    old.Append();
    old.FieldByName("TAG").SetAsString("T");
    old.FieldByName("LAST").SetAsString("Old");
    old.FieldByName("FAX").SetAsString("555-0101");
    old.Post();
    old.SaveToFile(Folder() / "old.fbk");

    FaxBook book(Folder());
    // Opening an older book succeeds and merely reports that it needs converting; the conversion
    // is a separate call.
    book.OpenBook("old.fbk");
    EXPECT_TRUE(book.NeedsConversion());
    book.ConvertFaxBook();
    EXPECT_FALSE(book.NeedsConversion());
    // Reads the file as a plain dataset, which shows the stored fields themselves and not what
    // FaxBook makes of them.
    addresses::TMemDataSet converted;
    converted.LoadFromFile(Folder() / "old.fbk");
    // FindField gives null for a field that is not there, so this stops the test before ORG is
    // read below.
    ASSERT_NE(converted.FindField("ORG"), nullptr);
    converted.First();
    EXPECT_EQ(converted.FieldByName("LAST").AsString(), "Old");
    EXPECT_EQ(converted.FieldByName("TAG").AsString(), "T");
    EXPECT_EQ(converted.FieldByName("ORG").AsString(), "");
}

TEST_F(FaxBookTest, AddingFromAnAddressStoreSkipsKnownNumbersAndNames) {
    FaxBook book(Folder());
    book.NewBook("adds");
    book.AddEntry(Entry("Known", "", "555-0001"));
    const std::vector<FaxBookEntry> records = {
        Entry("KNOWN", "", "555-0001"),     // both known: skipped
        Entry("Stranger", "", "555-0001"),  // number known, name not: added
        Entry("Known", "", "555-0999"),     // name known, number not: added
        Entry("NoFax", "", ""),             // no number: skipped
    };
    EXPECT_EQ(book.AddUnlessPresent(records), 2);
    // The two entries added by the first run are now in the book, so running the same records
    // again adds nothing.
    EXPECT_EQ(book.AddUnlessPresent(records), 0);
    EXPECT_EQ(Reread("adds.fbk").size(), 3u);

    // A record added earlier in the same run counts as known; the book comes out sorted.
    const std::vector<FaxBookEntry> more = {
        Entry("Zimmer", "", "555-0300"),       Entry("\xc3\x84rzte", "", "555-0200"),
        Entry("ZIMMER", "", "555-0300"),        // both known by now: skipped
        Entry("\xc3\xa4rzte", "", "555-0200"),  // the same, folded: skipped
        Entry("Adler", "", "555-0100"),
    };
    // Zimmer, Ärzte and Adler are added. "\xc3\x84" and "\xc3\xa4" are the UTF-8 bytes of "Ä" and
    // "ä", so the skipped repeat shows that case is ignored beyond ASCII too.
    EXPECT_EQ(book.AddUnlessPresent(more), 3);
    std::vector<std::string> lasts;
    // The six are the three from before plus these three. "Ärzte" comes after "Zimmer", so the
    // sort does not treat "Ä" as an "A".
    for (const FaxBookEntry& entry : Reread("adds.fbk")) lasts.push_back(entry.last);
    EXPECT_EQ(lasts, (std::vector<std::string>{"Adler", "Known", "Known", "Stranger", "Zimmer",
                                               "\xc3\x84rzte"}));
}

TEST_F(FaxBookTest, FindNearestSearchesTheSortFieldFromItsStart) {
    FaxBook book(Folder());
    book.NewBook("find");
    book.AddEntry(Entry("Baker", "Zoe", "3"));
    book.AddEntry(Entry("Adams", "Yves", "2"));
    book.AddEntry(Entry("Bates", "Abe", "1"));
    // By last name the order is Adams, Baker, Bates. "bat" matches the start of "Bates" whatever
    // the case, giving index 2.
    EXPECT_EQ(book.FindNearest("bat"), 2u);
    // When no entry starts with the text the result is empty, not the closest neighbour.
    EXPECT_EQ(book.FindNearest("x"), std::nullopt);
    // Changing the order also changes the field searched: by first name the book runs Abe, Yves,
    // Zoe, so "Y" finds index 1.
    book.SetOrder(FaxBookField::First);
    EXPECT_EQ(book.Entry(0).first, "Abe");
    EXPECT_EQ(book.FindNearest("Y"), 1u);
}

}  // namespace
}  // namespace lks::fax
