/*
 * Checks that return addresses survive the trip through their table file, including when two
 * stores save to the same file or the file can't be read. A test changes entries through a tRT
 * built on a TDMReturn, then opens a further TDMReturn on the same path and reads with a new tRT.
 * That second pair shares no memory with the first, so what it finds must have come from the disk.
 * The order matters: the reading store is made after the changes it is to see.
 */
#include "labels/return_addresses.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/platform/scratch_folder.h"

namespace lks::labels {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;
using Lines = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so no test sees the table file of another.
class ReturnAddressesTest : public ::testing::Test {
  protected:
    std::filesystem::path File() const { return folder / kReturnAddressFile; }

    ScratchFolder folder;
};

TEST_F(ReturnAddressesTest, SampleLivesInMemoryUntilTheFirstSave) {
    TDMReturn store(File());
    tRT rt(store);
    EXPECT_TRUE(rt.IsEmpty());
    rt.CreateSampleEntry();
    EXPECT_FALSE(rt.IsEmpty());
    Lines lines;
    rt.GetLines(kSampleReturnAddress, lines);
    EXPECT_EQ(lines, (Lines{"Sample Return Address", "500 Broadway", "Anytown, USA  99000"}));
    EXPECT_FALSE(std::filesystem::exists(File()));

    // The sample goes before the first save, so the file read back below must hold Office alone.
    rt.DeleteEntry(kSampleReturnAddress);
    rt.AddEntry("Office", Lines{"Larkspur Office", "1 Main St", "Boston MA 02101"});
    ASSERT_TRUE(std::filesystem::exists(File()));
    TDMReturn again(File());
    tRT read(again);
    Lines descriptions;
    read.ListDescriptions(descriptions);
    EXPECT_EQ(descriptions, Lines{"Office"});
    EXPECT_TRUE(again.LoadError().empty());
}

TEST_F(ReturnAddressesTest, SixLinesKeptAndEmptyLinesLeaveTheirFieldsEmpty) {
    TDMReturn store(File());
    tRT rt(store);
    rt.AddEntry("Seven", Lines{"1", "2", "3", "4", "5", "6", "7"});
    rt.AddEntry("Gap", Lines{"Jane Doe", "", "Springfield"});
    TDMReturn again(File());
    tRT read(again);
    Lines lines;
    read.GetLines("Seven", lines);
    EXPECT_EQ(lines, (Lines{"1", "2", "3", "4", "5", "6"}));
    // The list still holds the six lines of the entry before; finding two shows that GetLines
    // replaces the contents and doesn't append. The empty second line is skipped here, though its
    // field keeps its place in the table.
    read.GetLines("Gap", lines);
    EXPECT_EQ(lines, (Lines{"Jane Doe", "Springfield"}));
    auto& table = again.tblReturn();
    table.Open();
    // Without this stop, a failed search would let the field checks below run on some other
    // record.
    ASSERT_TRUE(table.Locate("DESCRIPT", dataset::Variant(std::string("Gap")), {}));
    EXPECT_EQ(table.FieldByName("LINE1").AsString(), "Jane Doe");
    EXPECT_EQ(table.FieldByName("LINE2").AsString(), "");
    EXPECT_EQ(table.FieldByName("LINE3").AsString(), "Springfield");
    table.Close();
    // A description that is not there leaves the list alone.
    lines = {"kept"};
    // The stored description is "Gap": lookups distinguish upper and lower case.
    read.GetLines("gap", lines);
    EXPECT_EQ(lines, Lines{"kept"});
}

TEST_F(ReturnAddressesTest, ReplaceDeleteRenameAndOrder) {
    TDMReturn store(File());
    tRT rt(store);
    rt.AddEntry("Zeta", Lines{"Z1", "Z2", "Z3"});
    rt.AddEntry("Alpha", Lines{"A1"});
    // One line replaces three, so the old second and third lines have to be cleared as well;
    // otherwise GetLines would still return Z2 and Z3.
    rt.ReplaceLines("Zeta", Lines{"New 1"});
    rt.Rename("Alpha", "Beta");
    EXPECT_FALSE(rt.Exists("Alpha"));
    EXPECT_TRUE(rt.Exists("Beta"));
    EXPECT_FALSE(rt.Exists("beta"));
    // Neither call may create an entry or throw when the description is unknown; the list read
    // back below shows only Beta and Zeta.
    rt.ReplaceLines("Missing", Lines{"x"});
    rt.DeleteEntry("Missing");

    TDMReturn again(File());
    tRT read(again);
    Lines descriptions;
    read.ListDescriptions(descriptions);
    EXPECT_EQ(descriptions, (Lines{"Beta", "Zeta"}));  // ordered by description
    Lines lines;
    read.GetLines("Zeta", lines);
    EXPECT_EQ(lines, Lines{"New 1"});
    read.DeleteEntry("Beta");
    TDMReturn third(File());
    tRT last(third);
    last.ListDescriptions(descriptions);
    EXPECT_EQ(descriptions, Lines{"Zeta"});
}

// Two sessions of the program: each changes the return addresses and saves them.
TEST_F(ReturnAddressesTest, TwoSessionsSavingKeepEachOthersChanges) {
    struct Case {
        const char* name;
        std::function<void(tRT&)> first;
        std::function<void(tRT&)> second;
        Lines expected;  // each description and its first line
    };
    // Returns a function that adds an entry whose only line is its own description, so "Home"
    // later reads back as "Home Home". The pointer captured is to a string literal, which outlives
    // the call.
    const auto add = [](const char* description) {
        return [description](tRT& rt) { rt.AddEntry(description, Lines{description}); };
    };
    const Case cases[] = {
        {"both add", add("Home"), add("Shop"), {"Home Home", "Office O1", "Shop Shop"}},
        {"add, delete another",
         add("Home"),
         [](tRT& rt) { rt.DeleteEntry("Office"); },
         {"Home Home"}},
        {"replace, add",
         [](tRT& rt) { rt.ReplaceLines("Office", Lines{"O2"}); },
         add("Shop"),
         {"Office O2", "Shop Shop"}},
        {"rename, add",
         [](tRT& rt) { rt.Rename("Office", "Work"); },
         add("Shop"),
         {"Shop Shop", "Work O1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so entries left by the case before would turn up in this
        // one. Removing a file that isn't there is no error.
        std::filesystem::remove(File());
        {
            TDMReturn setUp(File());
            tRT(setUp).AddEntry("Office", Lines{"O1"});
        }
        // Both stores are opened before either changes anything, so the second starts from the
        // state without the first one's change. Its save must still keep that change: in "replace,
        // add" the file has to end with O2, not the O1 that was there when the second store was
        // opened.
        TDMReturn firstStore(File());
        TDMReturn secondStore(File());
        tRT first(firstStore);
        tRT second(secondStore);
        c.first(first);
        c.second(second);

        TDMReturn again(File());
        tRT read(again);
        Lines descriptions;
        read.ListDescriptions(descriptions);
        Lines found;
        for (const std::string& description : descriptions) {
            // A new list for each description, since GetLines leaves the list alone when it finds
            // nothing and old lines would pass for a result.
            Lines lines;
            read.GetLines(description, lines);
            found.push_back(description + " " + (lines.empty() ? "" : lines[0]));
        }
        EXPECT_EQ(found, c.expected);
    }
}

TEST_F(ReturnAddressesTest, UnreadableFileIsKeptAside) {
    WriteText(File(), "not a table");
    TDMReturn store(File());
    EXPECT_FALSE(store.LoadError().empty());
    tRT rt(store);
    EXPECT_TRUE(rt.IsEmpty());
    // Opening and reading leave the damaged file untouched; it is moved aside only when a save is
    // about to take its name.
    EXPECT_EQ(ReadText(File()), "not a table");
    rt.AddEntry("Office", Lines{"1 Main St"});
    EXPECT_EQ(ReadText(folder / "RETURN.DTA.bad"), "not a table");
    TDMReturn again(File());
    tRT read(again);
    EXPECT_TRUE(read.Exists("Office"));
}

TEST_F(ReturnAddressesTest, AFileKeptAsideEarlierStaysBesideTheNextOne) {
    WriteText(folder / "RETURN.DTA.bad", "kept before");
    WriteText(File(), "not a table");
    TDMReturn store(File());
    tRT rt(store);
    rt.AddEntry("Office", Lines{"1 Main St"});
    // The name ending in .bad is taken, so the file kept aside now gets a number and the earlier
    // one isn't overwritten.
    EXPECT_EQ(ReadText(folder / "RETURN.DTA.bad"), "kept before");
    EXPECT_EQ(ReadText(folder / "RETURN.DTA.bad1"), "not a table");
}

}  // namespace
}  // namespace lks::labels
