#include "platform/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lks::platform {
namespace {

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

TEST(ProgramFolders, ConfigAndRuntimeFolders) {
    auto folders = ResolveProgramFolders({}, Env({{"HOME", "/h"}}));
    EXPECT_EQ(folders.config, "/h/.config/Larkspur/");
    EXPECT_EQ(folders.runtime, "/h/.config/Larkspur/");

    folders = ResolveProgramFolders(
        "/d", Env({{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_RUNTIME_DIR", "/run/u"}}));
    EXPECT_EQ(folders, (ProgramFolders{"/d/", "/cfg/Larkspur/", "/run/u/"}));

    folders = ResolveProgramFolders({}, Env({{"HOME", "/h"}, {"XDG_RUNTIME_DIR", "run"}}));
    EXPECT_EQ(folders.runtime, "/h/.config/Larkspur/");
}

TEST(ProgramFolders, WithoutHomeVariableUsesThePasswordEntry) {
    const auto folders = ResolveProgramFolders({}, Env({}));
    EXPECT_TRUE(folders.data.ends_with("/.local/share/Larkspur/")) << folders.data;
    EXPECT_TRUE(std::filesystem::path(folders.data).is_absolute());
}

TEST(WithTrailingSlash, AddsOnlyWhenMissing) {
    EXPECT_EQ(WithTrailingSlash(""), "");
    EXPECT_EQ(WithTrailingSlash("/"), "/");
    EXPECT_EQ(WithTrailingSlash("/a"), "/a/");
    EXPECT_EQ(WithTrailingSlash("/a/"), "/a/");
}

}  // namespace
}  // namespace lks::platform
