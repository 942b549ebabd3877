// The spell checker's settings file: the chosen dictionary round trip, the defaults, the
// dictionaries found installed and the names that may not leave the dictionary folder.
#include "shell/core/spell_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/scratch_folder.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

TEST(SpellSettingsTest, TheDictionaryIsKeptPerKeyAndDefaultsWhenMissing) {
    lks::testing::ScratchFolder scratch;
    const fs::path file = scratch.path() / "spell.cfg";
    EXPECT_EQ(ReadSpellSettings(file, "Speller").Dictionary, "en_US");
    WriteSpellSettings(file, "Speller", {"de_DE"});
    EXPECT_EQ(ReadSpellSettings(file, "Speller").Dictionary, "de_DE");
    EXPECT_EQ(ReadSpellSettings(file, "Other").Dictionary, "en_US");
    // A folder in the file's place reads as the defaults.
    EXPECT_EQ(ReadSpellSettings(scratch.path(), "Speller").Dictionary, "en_US");
}

TEST(SpellSettingsTest, OnlyDictionariesWithBothFilesAreInstalled) {
    lks::testing::ScratchFolder scratch;
    for (const char* name : {"en_US.aff", "en_US.dic", "fr_FR.dic", "de_DE.aff", "de_CH.dic",
                             "de_CH.aff", "notes.txt"})
        lks::testing::WriteText(scratch.path() / name, "x");
    EXPECT_EQ(InstalledDictionaries(scratch.path()), (std::vector<std::string>{"de_CH", "en_US"}));
    EXPECT_TRUE(InstalledDictionaries(scratch.path() / "missing").empty());
}

TEST(SpellSettingsTest, ANameThatIsNotAPlainFileNameGivesTheDefaultDictionary) {
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"de_DE", "/dicts/de_DE"},    {"", "/dicts/en_US"},       {"..", "/dicts/en_US"},
        {"../etc/x", "/dicts/en_US"}, {"/tmp/x", "/dicts/en_US"}, {"a\\b", "/dicts/en_US"},
    };
    for (const auto& c : cases) EXPECT_EQ(DictionaryBasePath({c.name}, "/dicts"), c.path) << c.name;
}

}  // namespace
}  // namespace lks::shell
