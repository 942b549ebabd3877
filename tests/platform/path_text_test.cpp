#include "platform/path_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lks::platform {
namespace {

struct ShortenCase {
    std::string path;
    int maximum;
    std::string shown;
};

TEST(ShortenPathText, Cases) {
    // A 70-character path whose file part ("/Addresses.dat") is 14 characters long.
    const std::string head(56, 'd');
    const std::string path = head + "/Addresses.dat";
    ASSERT_EQ(path.size(), 70u);
    const ShortenCase cases[] = {
        {path, 50, head.substr(0, 33) + "..." + "/Addresses.dat"},
        {path, 70, path},                                  // fits exactly
        {path, 18, "d.../Addresses.dat"},                  // one character of room before "..."
        {path, 17, ".../Addresses.dat"},                   // no room: none of the head
        {path, 16, ".../Addresses.dat"},                   // less than three characters of room
        {path, 14, "/Addresses.dat"},                      // the tail alone fills the maximum
        {path, 5, "/Addresses.dat"},                       // a tail longer than the maximum
        {std::string(80, 'x'), 50, std::string(80, 'x')},  // no "/": unchanged
        {"/a/b", 2, "/b"},
        {"", 0, ""},
        // Characters, not bytes, are counted.
        {"/home/\xc3\xa9l\xc3\xa8ve/Adresses.dat", 23, "/home/\xc3\xa9.../Adresses.dat"},
    };
    for (const ShortenCase& c : cases)
        EXPECT_EQ(ShortenPathText(c.path, c.maximum), c.shown) << c.path << " to " << c.maximum;
}

TEST(ShortenPathText, MaximumAbove255CountsAs255) {
    const std::string path = std::string(300, 'a') + "/t.dat";
    const std::string shown = ShortenPathText(path, 1000);
    EXPECT_EQ(shown, std::string(246, 'a') + ".../t.dat");
    EXPECT_EQ(shown.size(), 255u);
}

TEST(NamesFileInItsFolder, RefusesNamesThatLeaveTheFolderOrNameItself) {
    const struct {
        std::string name;
        bool names;
    } cases[] = {
        {"Friends", true},     {"Spring Offer 2", true},
        {"...", true},         {".hidden", true},
        {"back\\slash", true}, {"", false},
        {".", false},          {"..", false},
        {"../Friends", false}, {"sub/Friends", false},
        {"/etc", false},       {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(NamesFileInItsFolder(c.name), c.names) << c.name;
}

}  // namespace
}  // namespace lks::platform
