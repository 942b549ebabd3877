/*
 * Follows the list of recently used tables through adding names, loading and saving its text file,
 * and building the menu from it. The newest name stands first, the list is cut at its maximum, and
 * the menu takes its captions and visibility from the entries in that order. Most tests use
 * made-up paths; the one about links needs real files, since it depends on what the names lead to.
 */
#include "addresses/recent_tables.h"

#include "tests/platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lks::addresses {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

std::string Table(int n) {
    return "/d/t" + std::to_string(n) + ".dat";
}

TEST(RecentTables, ElevenTablesLeaveTheTenNewestWithTheLastOnTop) {
    RecentTables list;
    // Tables 0 to 10 are added, so table 0 is the one pushed out, which leaves 10 on top and 1 at
    // the bottom.
    for (int i = 0; i < 11; ++i) list.Add(Table(i));
    ASSERT_EQ(list.Names().size(), RecentTables::kMaximum);
    EXPECT_EQ(list.Names().front(), Table(10));
    EXPECT_EQ(list.Names().back(), Table(1));
    const RecentMenu menu = list.Menu();
    EXPECT_TRUE(menu.reopenVisible);
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        EXPECT_TRUE(menu.items[i].visible);
        EXPECT_EQ(menu.items[i].caption, Table(10 - static_cast<int>(i)));
    }
}

TEST(RecentTables, ATableAlreadyListedMovesToTheTopOnce) {
    struct Case {
        std::string added;
        std::vector<std::string> names;
    };
    // The lists start as a, b, c. Adding b lifts it from the middle without leaving a second copy,
    // and an empty name changes nothing.
    for (const Case& c : std::vector<Case>{
             {"/d/b.dat", {"/d/b.dat", "/d/a.dat", "/d/c.dat"}},
             // Letter case makes another file, as the file system sees it.
             {"/d/B.DAT", {"/d/B.DAT", "/d/a.dat", "/d/b.dat", "/d/c.dat"}},
             {"", {"/d/a.dat", "/d/b.dat", "/d/c.dat"}},
         }) {
        RecentTables list;
        // Added in reverse, because the last one added ends up on top.
        for (const char* name : {"/d/c.dat", "/d/b.dat", "/d/a.dat"}) list.Add(name);
        list.Add(c.added);
        EXPECT_EQ(list.Names(), c.names) << c.added;
    }
}

TEST(RecentTables, AnotherNameOfTheSameFileIsTheSameTable) {
    ScratchFolder folder;
    const std::filesystem::path table = folder.path() / "Addr.dat";
    WriteText(table, "x");
    std::filesystem::create_symlink(table, folder.path() / "link.dat");
    // This name differs from the table's in letter case alone and must stay a separate entry. The
    // test therefore needs a file system that tells letter case apart; elsewhere this would
    // overwrite Addr.dat.
    WriteText(folder.path() / "addr.dat", "y");
    RecentTables list;
    list.Add(table.string());
    list.Add((folder.path() / "addr.dat").string());
    list.Add((folder.path() / "link.dat").string());
    // The link leads to Addr.dat, so it takes over that entry under its own name and moves to the
    // top, while addr.dat stays.
    EXPECT_EQ(list.Names(), (std::vector<std::string>{(folder.path() / "link.dat").string(),
                                                      (folder.path() / "addr.dat").string()}));
}

TEST(RecentTables, TheFileIsReadToItsFirstTenLinesAndWrittenWhole) {
    ScratchFolder folder;
    const std::string file = (folder.path() / kRecentTablesFileName).string();
    RecentTables list;
    // Gives Load something to throw away: a missing file has to empty the list, not leave it as it
    // was.
    list.Add("/d/x.dat");
    list.Load(file);  // missing: an empty list
    EXPECT_TRUE(list.Names().empty());
    EXPECT_FALSE(list.Menu().reopenVisible);
    EXPECT_FALSE(list.Menu().items[0].visible);

    std::string lines;
    // Twelve lines with CR LF: the last two must be dropped, and the CR must not stay on the
    // names.
    for (int i = 0; i < 12; ++i) lines += Table(i) + "\r\n";
    WriteText(folder.path() / kRecentTablesFileName, lines);
    list.Load(file);
    ASSERT_EQ(list.Names().size(), 10u);
    EXPECT_EQ(list.Names().front(), Table(0));
    EXPECT_EQ(list.Names().back(), Table(9));

    // Table 5 is already listed, so it moves to the top and the saved file has to begin with it,
    // now ended by a bare line feed.
    list.Add(Table(5));
    list.Save(file);
    RecentTables again;
    again.Load(file);
    EXPECT_EQ(again.Names(), list.Names());
    EXPECT_TRUE(ReadText(folder.path() / kRecentTablesFileName).starts_with(Table(5) + "\n"));
}

TEST(RecentTables, AnEmptyLineHidesItsItemAndAnEmptyFirstLineTheWholeMenu) {
    ScratchFolder folder;
    WriteText(folder.path() / kRecentTablesFileName, "\n/d/a.dat\n");
    RecentTables list;
    list.Load((folder.path() / kRecentTablesFileName).string());
    const RecentMenu menu = list.Menu();
    // The empty line keeps its place instead of being dropped, so a.dat remains the second item.
    // The menu as a whole goes by the first entry, hence it is hidden although an item is visible.
    EXPECT_FALSE(menu.items[0].visible);
    EXPECT_TRUE(menu.items[1].visible);
    EXPECT_EQ(menu.items[1].caption, "/d/a.dat");
    EXPECT_FALSE(menu.reopenVisible);
}

}  // namespace
}  // namespace lks::addresses
