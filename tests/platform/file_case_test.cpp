/*
 * Checks name comparison that ignores letter case, and a path lookup that finds existing entries
 * asked for in another case. A fixture builds a small tree in a scratch folder, and its helper
 * resolves a path below that root and returns the answer relative to it. The tests need a
 * case-sensitive file system, because the tree holds two names that differ in case alone.
 */
#include "platform/file_case.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/scratch_folder.h"

namespace lks::platform {
namespace {

namespace fs = std::filesystem;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

TEST(FileNamesMatch, IgnoresCaseOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool match;
    };
    // Simple folding maps one character to one character, so the sharp s cannot equal the two
    // letters SS.
    const std::vector<Case> cases = {
        {"x.DAT", "x.dat", true},
        {"Clients.IDX", "clients.idx", true},
        {"\u00DCber.txt", "\u00FCBER.TXT", true},  // non-ASCII letters fold too
        {"stra\u00DFe", "STRASSE", false},         // simple folding, as file systems do
        {"x.dat", "x.dat ", false},
        {"a", "ab", false},
        {"\xFF", "\xFF", true},  // not UTF-8: equal only to itself
        {"\xFF", "\xFE", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FileNamesMatch(c.a, c.b), c.match) << c.a << " " << c.b;
}

// The files stay empty because only their names matter. both.blb and BOTH.BLB force a choice
// between two matches.
class ResolveFileCaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root_ / "Data");
        fs::create_directories(root_ / "Config" / "Sub");
        WriteText(root_ / "Data" / "Clients.DAT", "");
        WriteText(root_ / "Data" / "Clients.IDX", "");
        WriteText(root_ / "Data" / "both.blb", "");
        WriteText(root_ / "Data" / "BOTH.BLB", "");
        WriteText(root_ / "Config" / "Sub" / "FieldNames.cfg", "");
    }
    std::string Resolve(const std::string& relative) {
        // The root is cut off lexically, without normalising, so a ".." or a trailing slash that
        // the lookup kept stays visible in the result.
        const fs::path resolved = ResolveFileCase(root_ / relative);
        return resolved.lexically_relative(root_.path()).string();
    }
    ScratchFolder root_;
};

TEST_F(ResolveFileCaseTest, FindsExistingNamesAndKeepsNewOnes) {
    struct Case {
        const char* asked;
        const char* resolved;
    };
    // Each component is matched in turn. An exact name wins, otherwise the first match in byte
    // order, where B (0x42) comes before b (0x62). From the first component without a match, the
    // rest is kept as asked: data/New/Clients.dat only has data corrected to Data.
    const std::vector<Case> cases = {
        {"Data/Clients.DAT", "Data/Clients.DAT"},  // exact
        {"data/clients.dat", "Data/Clients.DAT"},  // every component
        {"DATA/CLIENTS.idx", "Data/Clients.IDX"},
        {"config/SUB/fieldnames.CFG", "Config/Sub/FieldNames.cfg"},
        {"Data/Clients.blb", "Data/Clients.blb"},          // new file
        {"data/New/Clients.dat", "Data/New/Clients.dat"},  // new folder and below
        {"Data/Both.blb", "Data/BOTH.BLB"},                // first in byte order
        {"Data/both.blb", "Data/both.blb"},                // exact wins
        {"data/", "Data/"},
        {"data/../CONFIG/sub", "Data/../Config/Sub"},
    };
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.asked), c.resolved) << c.asked;
}

TEST_F(ResolveFileCaseTest, RelativePathsResolveFromTheCurrentFolder) {
    const fs::path previous = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before the result is
    // checked.
    fs::current_path(root_.path());
    const fs::path resolved = ResolveFileCase("data/clients.idx");
    fs::current_path(previous);
    EXPECT_EQ(resolved, fs::path("Data/Clients.IDX"));
}

TEST_F(ResolveFileCaseTest, UnreadableFolderMatchesNothing) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    // Without read permission the folder cannot be listed, so Sub is not discovered and the asked
    // name comes back unchanged.
    fs::permissions(root_ / "Config", fs::perms::owner_read, fs::perm_options::remove);
    EXPECT_EQ(Resolve("Config/sub"), "Config/sub");
    // Listing has to work again before the tree can be removed recursively.
    fs::permissions(root_ / "Config", fs::perms::owner_read, fs::perm_options::add);
}

}  // namespace
}  // namespace lks::platform
