// The thesaurus reader over small index and data files, and over the installed English one.
#include "letters/thesaurus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/platform/scratch_folder.h"

namespace lks::letters {
namespace {

namespace fs = std::filesystem;

// Writes base.dat with the blocks and base.idx pointing at them.
void WriteThesaurus(const fs::path& base, const std::string& charset,
                    const std::vector<std::pair<std::string, std::string>>& blocks) {
    // Both files open with a line naming the character set; the index adds a second line with the
    // number of entries.
    std::string data = charset + "\n";
    std::string index = charset + "\n" + std::to_string(blocks.size()) + "\n";
    for (const auto& [entry, block] : blocks) {
        // The offset is taken before the block is appended, so it points at the block's first
        // byte. With "UTF-8" and its line end taking 6 bytes, the first entry reads "big|6". Sizes
        // are in bytes, so an accented letter in UTF-8 counts as two.
        index += entry + "|" + std::to_string(data.size()) + "\n";
        data += block;
    }
    // Binary mode matters: if line ends were expanded on writing, the offsets in the index would
    // point to the wrong places.
    std::ofstream(base.string() + ".dat", std::ios::binary) << data;
    std::ofstream(base.string() + ".idx", std::ios::binary) << index;
}

TEST(ThesaurusTest, ReadsEveryMeaningOfAnEntryInEitherLetterCase) {
    testing::ScratchFolder scratch;
    const fs::path base = scratch.path() / "th_test";
    // The "big" block mixes both kinds of line end. "odd" promises three meanings but has one, and
    // it must stay last so that the reader runs into the end of the file.
    WriteThesaurus(base, "UTF-8",
                   {{"big", "big|2\n(adj)|large|huge\r\n(adv)|boastfully\n"},
                    {"café", "café|1\n(noun)|coffee shop|bistro\n"},
                    {"odd", "odd|3\n(adj)|strange\n"}});
    const Thesaurus thesaurus(base.string());
    EXPECT_EQ(thesaurus.EntryCount(), 3u);
    // Blanks around the word and its letter case are ignored.
    const auto big = thesaurus.Lookup("  Big ");
    ASSERT_EQ(big.size(), 2u);
    EXPECT_EQ(big[0].partOfSpeech, "(adj)");
    // "huge" is followed by a carriage return in the file, which must not become part of the word.
    EXPECT_EQ(big[0].synonyms, (QStringList{"large", "huge"}));
    EXPECT_EQ(big[1].synonyms, QStringList{"boastfully"});
    ASSERT_EQ(thesaurus.Lookup("café").size(), 1u);
    EXPECT_EQ(thesaurus.Lookup("café")[0].synonyms.front(), "coffee shop");
    // A block shorter than its count stops at the end of the file.
    EXPECT_EQ(thesaurus.Lookup("odd").size(), 1u);
    EXPECT_TRUE(thesaurus.Lookup("missing").empty());
    EXPECT_TRUE(thesaurus.Lookup("").empty());
}

TEST(ThesaurusTest, ReadsLatinOneDataAndRefusesMissingOrEmptyFiles) {
    testing::ScratchFolder scratch;
    const fs::path base = scratch.path() / "th_latin";
    // Here each accented letter is a single byte, so the word is found only if the reader decodes
    // by the character set named in the file.
    WriteThesaurus(base, "ISO8859-1", {{"caf\xe9", "caf\xe9|1\n(noun)|bistro|br\xfbl\xe9\n"}});
    const auto meanings = Thesaurus(base.string()).Lookup(QString::fromUtf8("café"));
    ASSERT_EQ(meanings.size(), 1u);
    EXPECT_EQ(meanings[0].synonyms.back(), QString::fromUtf8("brûlé"));

    EXPECT_THROW(Thesaurus((scratch.path() / "none").string()), std::runtime_error);
    const fs::path empty = scratch.path() / "th_empty";
    WriteThesaurus(empty, "UTF-8", {});
    // Both files exist here but hold no entries, which is refused just like missing files.
    EXPECT_THROW(Thesaurus(empty.string()), std::runtime_error);
}

TEST(ThesaurusTest, TheInstalledEnglishThesaurusKnowsCommonWords) {
    // Built without a path, it reads the installed data, so this test needs that data in place.
    const Thesaurus thesaurus;
    bool glad = false;
    // The word may have several meanings; it is enough that one of them lists the synonym.
    for (const auto& meaning : thesaurus.Lookup("happy"))
        glad = glad || meaning.synonyms.contains("glad");
    EXPECT_TRUE(glad);
}

}  // namespace
}  // namespace lks::letters
