// Envelope layout files: names, listing per unit system and envelope, and whole-or-nothing
// reading and writing.
#include "labels/envelope_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "labels/envelope_types.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

namespace lks::labels {
namespace {

namespace fs = std::filesystem;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

// Returns a copy of a stock record with a moved address block and two filled text fields, so that
// a load which lost them or fell back on the stock values would not compare equal.
EnvelopeTypeRecord Catalog() {
    platform::ScriptedDialogs dialogs;
    EnvelopeTypes types(dialogs);
    types.ResetEnvelopeTypes(false);
    EnvelopeTypeRecord record = types.Slot(3);
    record.addressBlock.x += 0.5F;
    record.reserved1 = "/home/ann/logo.png";
    record.reserved3 = "URGENT";
    return record;
}

class EnvelopeLayoutTest : public ::testing::Test {
  protected:
    // The trailing slash is needed because the layout functions join folder and file name as plain
    // text.
    std::string Dir() const { return folder.path().string() + "/"; }
    ScratchFolder folder;
};

TEST_F(EnvelopeLayoutTest, NamesJoinNameUnitAndEnvelope) {
    // The unit flag is written as 1 or 0 between the name and the envelope number.
    EXPECT_EQ(EnvelopeLayoutFileName("/l/", "Office2", true, 3), "/l/Office2~1~3.lyt");
    EXPECT_EQ(GetLayoutName("/l/Office2~1~3.lyt"), "Office2");
    // Without a "~" there is nothing to cut at, so the name comes back whole, extension included.
    EXPECT_EQ(GetLayoutName("Plain.lyt"), "Plain.lyt");
    // A "~" would be confused with the separator, and a slash or ".." would lead out of the layout
    // folder.
    for (const char* bad : {"", "a b", "../x", "x/y", "a~1", "é"})
        EXPECT_FALSE(IsLayoutName(bad)) << bad;
    EXPECT_TRUE(IsLayoutName("Office2"));
}

TEST_F(EnvelopeLayoutTest, ALayoutRoundTripsEveryField) {
    const std::string file = EnvelopeLayoutFileName(Dir(), "Office", false, 3);
    SaveEnvelopeLayout(file, Catalog());
    EXPECT_EQ(fs::file_size(file), EnvelopeTypeRecord::kSize);
    EXPECT_EQ(LoadEnvelopeLayout(file), Catalog());
}

TEST_F(EnvelopeLayoutTest, OnlyTheLayoutsOfTheUnitsAndEnvelopeAreListed) {
    for (const char* name : {"B~0~2.lyt", "A~0~2.lyt", "C~1~2.lyt", "D~0~3.lyt", "E~x~2.lyt",
                             "F~0~y.lyt", "G.lyt", "H~0~2.txt", "I~0"})
        WriteText(folder.path() / name, "x");
    const auto listed = ListEnvelopeLayouts(Dir(), false, 2);
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed[0], (EnvelopeLayoutEntry{"A", Dir() + "A~0~2.lyt"}));
    EXPECT_EQ(listed[1].name, "B");
    EXPECT_EQ(ListEnvelopeLayouts(Dir(), true, 2).size(), 1U);
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ListEnvelopeLayouts(Dir() + "missing/", false, 2).empty());
}

TEST_F(EnvelopeLayoutTest, DamagedFilesAreRefusedWhole) {
    const std::string file = Dir() + "Cut~0~1.lyt";
    const EnvelopeTypeRecord::Bytes bytes = Catalog().ToBytes();
    // The length is passed explicitly because the record may contain zero bytes, which would end a
    // C string early.
    const std::string whole(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    struct Case {
        const char* what;
        std::string contents;
    };
    // This record is complete in length, so it is the zero width that gets it refused.
    EnvelopeTypeRecord unusable = Catalog();
    unusable.width = 0;
    const auto unusableBytes = unusable.ToBytes();
    const Case cases[] = {
        {"empty", ""},
        {"cut short", whole.substr(0, 500)},
        {"a byte too many", whole + "x"},
        {"no usable size",
         std::string(reinterpret_cast<const char*>(unusableBytes.data()), unusableBytes.size())},
    };
    for (const Case& c : cases) {
        WriteText(file, c.contents);
        try {
            LoadEnvelopeLayout(file);
            ADD_FAILURE() << c.what;
        } catch (const EnvelopeLayoutError& error) {
            EXPECT_STREQ(error.what(), "Error reading envelope layout File") << c.what;
        }
    }
    try {
        // A file that cannot be opened has its own message with the path, distinct from the one
        // for damaged contents.
        LoadEnvelopeLayout(Dir() + "None~0~1.lyt");
        ADD_FAILURE();
    } catch (const EnvelopeLayoutError& error) {
        EXPECT_EQ(std::string(error.what()), "Can't open " + Dir() + "None~0~1.lyt");
    }
}

TEST_F(EnvelopeLayoutTest, AFailedSaveSaysSo) {
    try {
        // Saving does not create the absent folder; it throws with the full path.
        SaveEnvelopeLayout(Dir() + "missing/Keep~0~1.lyt", Catalog());
        ADD_FAILURE();
    } catch (const EnvelopeLayoutError& error) {
        EXPECT_EQ(std::string(error.what()), "can't make " + Dir() + "missing/Keep~0~1.lyt");
    }
}

}  // namespace
}  // namespace lks::labels
