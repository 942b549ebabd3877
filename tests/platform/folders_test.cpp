/*
 * Checks how the program's folders are worked out and how they are created. The resolving tests
 * pass ResolveProgramFolders an optional command option and a lookup over a made-up map, so the
 * variables come from the test and not from the process that runs it. The tests for links and for
 * creation work on real entries in a scratch folder, where later steps build on what earlier ones
 * left.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/scratch_folder.h"

namespace lks::platform {
namespace {

namespace fs = std::filesystem;
using lks::testing::ScratchFolder;

// The returned lookup owns its map, so it outlives the caller's temporary. An unset name gives
// nullopt while a name set to "" gives an empty string, which lets the cases tell the two apart.
// std::less<> allows find() to take the string_view directly.
Environment Env(std::map<std::string, std::string, std::less<>> vars) {
    return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(ProgramFolders, DataFolderByPrecedence) {
    const std::string cwd = WithTrailingSlash(std::filesystem::current_path().string());
    struct Case {
        const char* label;
        std::optional<std::string> option;
        std::map<std::string, std::string, std::less<>> env;
        std::string data;
    };
    // The order shown is option, LARKSPUR_HOME, XDG_DATA_HOME, then HOME. Only the last two get
    // "Larkspur/" added: "/xdg/data" becomes "/xdg/data/Larkspur/", but "/lks" just "/lks/". A
    // relative path is dropped for XDG_DATA_HOME, yet joined to the current folder for the option
    // and LARKSPUR_HOME.
    const std::vector<Case> cases = {
        {"home only", {}, {{"HOME", "/home/ann"}}, "/home/ann/.local/share/Larkspur/"},
        {"xdg", {}, {{"HOME", "/h"}, {"XDG_DATA_HOME", "/xdg/data"}}, "/xdg/data/Larkspur/"},
        {"empty xdg", {}, {{"HOME", "/h"}, {"XDG_DATA_HOME", ""}}, "/h/.local/share/Larkspur/"},
        {"relative xdg ignored",
         {},
         {{"HOME", "/h"}, {"XDG_DATA_HOME", "rel"}},
         "/h/.local/share/Larkspur/"},
        {"variable beats xdg",
         {},
         {{"HOME", "/h"}, {"XDG_DATA_HOME", "/x"}, {"LARKSPUR_HOME", "/lks"}},
         "/lks/"},
        {"empty variable ignored",
         {},
         {{"HOME", "/h"}, {"LARKSPUR_HOME", ""}},
         "/h/.local/share/Larkspur/"},
        {"option beats variable", "/opt/d", {{"HOME", "/h"}, {"LARKSPUR_HOME", "/lks"}}, "/opt/d/"},
        {"option keeps one slash", "/opt/d/", {{"HOME", "/h"}}, "/opt/d/"},
        {"option normalised", "/opt/x/../d/.", {{"HOME", "/h"}}, "/opt/d/"},
        {"relative option from the current folder",
         "here/data",
         {{"HOME", "/h"}},
         cwd + "here/data/"},
        {"relative variable from the current folder",
         {},
         {{"HOME", "/h"}, {"LARKSPUR_HOME", "v"}},
         cwd + "v/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveProgramFolders(c.option, Env(c.env)).data, c.data) << c.label;
    }
}

TEST(ProgramFolders, DotDotClimbsFromWhereALinkLeads) {
    ScratchFolder root;
    fs::create_directories(root / "real" / "inner");
    fs::create_directory_symlink(root / "real" / "inner", root / "link");
    const auto folders =
        ResolveProgramFolders((root / "link/../data").string(), Env({{"HOME", "/h"}}));
    // link leads to real/inner, so "link/.." is real and the result real/data. Striking out
    // "link/.." as text would give root/data instead.
    EXPECT_EQ(folders.data, (root / "real" / "data/").string());
    // Without a "..", a link stays as it was given.
    EXPECT_EQ(ResolveProgramFolders((root / "link/./d").string(), Env({{"HOME", "/h"}})).data,
              (root / "link" / "d/").string());
}

TEST(CreateOwnerOnlyFolders, MakesMissingFoldersForTheOwnerAndSaysWhyItCannot) {
    ScratchFolder root;
    std::error_code error;
    EXPECT_TRUE(CreateOwnerOnlyFolders(root / "a" / "b", error));
    EXPECT_EQ(fs::status(root / "a").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(root / "a" / "b").permissions(), fs::perms::owner_all);
    // A folder that already exists counts as success and keeps its mode; 0755 is not narrowed to
    // 0700.
    fs::permissions(root / "a", fs::perms(0755));
    EXPECT_TRUE(CreateOwnerOnlyFolders(root / "a", error));
    EXPECT_EQ(fs::status(root / "a").permissions(), fs::perms(0755));

    lks::testing::WriteText(root / "file", "");
    EXPECT_FALSE(CreateOwnerOnlyFolders(root / "file", error));
    EXPECT_EQ(error, std::errc::not_a_directory);
    EXPECT_FALSE(CreateOwnerOnlyFolders(root / "file" / "sub", error));
    EXPECT_EQ(error, std::errc::not_a_directory);
    // The link itself exists but its target does not, so the call must fail rather than take the
    // name as present.
    fs::create_symlink(root / "missing", root / "dangling");
    EXPECT_FALSE(CreateOwnerOnlyFolders(root / "dangling", error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST(ProgramFolders, ConfigAndRuntimeFolders) {
    auto folders = ResolveProgramFolders({}, Env({{"HOME", "/h"}}));
    EXPECT_EQ(folders.config, "/h/.config/Larkspur/");
    EXPECT_EQ(folders.runtime, "/h/.config/Larkspur/");

    folders = ResolveProgramFolders(
        "/d", Env({{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_RUNTIME_DIR", "/run/u"}}));
    // The runtime folder is XDG_RUNTIME_DIR itself with a slash, without "Larkspur/"; unset or
    // relative, it gives way to the config folder.
    EXPECT_EQ(folders, (ProgramFolders{"/d/", "/cfg/Larkspur/", "/run/u/"}));

    folders = ResolveProgramFolders({}, Env({{"HOME", "/h"}, {"XDG_RUNTIME_DIR", "run"}}));
    EXPECT_EQ(folders.runtime, "/h/.config/Larkspur/");
}

TEST(ProgramFolders, WithoutHomeVariableUsesThePasswordEntry) {
    const auto folders = ResolveProgramFolders({}, Env({}));
    // Only the ending can be compared, because the home folder differs from account to account.
    EXPECT_TRUE(folders.data.ends_with("/.local/share/Larkspur/")) << folders.data;
    EXPECT_TRUE(std::filesystem::path(folders.data).is_absolute());
}

TEST(WithTrailingSlash, AddsOnlyWhenMissing) {
    // An empty path stays empty; adding a slash would turn it into the root folder.
    EXPECT_EQ(WithTrailingSlash(""), "");
    EXPECT_EQ(WithTrailingSlash("/"), "/");
    EXPECT_EQ(WithTrailingSlash("/a"), "/a/");
    EXPECT_EQ(WithTrailingSlash("/a/"), "/a/");
}

}  // namespace
}  // namespace lks::platform
