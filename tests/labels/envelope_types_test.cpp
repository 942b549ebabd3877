/*
 * Checks the four envelope types: their defaults, their fixed byte layout and how they survive
 * loading and saving. The file is four records of 837 bytes one after another, and EnvelopeTypes
 * reads and writes them as a set. If one record is unusable or absent, the defaults replace the
 * whole set, and the next save first moves the old file aside. Failures show up as messages in the
 * scripted dialogs, so a test queues an answer before it provokes one. The last test covers how a
 * feed method places an envelope on the sheet.
 */
#include "labels/envelope_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

namespace lks::labels {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

// Gives the record as a string that can be cut and compared with file contents. The size is passed
// along because the bytes contain zeros, which would otherwise end the string early.
std::string Bytes(const EnvelopeTypeRecord& record) {
    const auto bytes = record.ToBytes();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class EnvelopeTypesTest : public ::testing::Test {
  protected:
    std::string File(const char* name = "ENVUS.CFG") const { return (folder / name).string(); }

    ScratchFolder folder;
    platform::ScriptedDialogs dialogs;
    // Built from the dialogs, which must therefore stay declared above it.
    EnvelopeTypes types{dialogs};
};

TEST_F(EnvelopeTypesTest, DefaultsBySizeAndUnitSystem) {
    types.ResetEnvelopeTypes(false);
    const EnvelopeTypeRecord& business = types.Slot(1);
    EXPECT_FLOAT_EQ(business.width, 9.5F);
    EXPECT_FLOAT_EQ(business.height, 4.12F);
    EXPECT_EQ(business.orientation, 1);
    // Block places follow from the envelope's size: 9.5 x 0.46 = 4.37 across and 4.12 x 0.46 =
    // 1.90 down. A change to a default size moves these with it.
    EXPECT_FLOAT_EQ(business.addressBlock.x, 9.5F * 0.46F);
    EXPECT_FLOAT_EQ(business.addressBlock.y, 4.12F * 0.46F);
    EXPECT_FLOAT_EQ(business.noteBlock.y, 4.12F - 4.12F * 0.2F);
    EXPECT_FLOAT_EQ(business.barcodeBlock.x, 9.5F - 4.25F);
    EXPECT_FLOAT_EQ(business.barcodeBlock.y, 4.12F - 0.48F);
    EXPECT_FLOAT_EQ(business.logoWidth, 0.75F);
    EXPECT_EQ(business.returnBlock.fontName, "ARIAL");
    EXPECT_EQ(business.returnBlock.fontStyle, font_style::kBold);
    EXPECT_TRUE(business.printLogo && business.printReturnAddress && business.printBarcode);
    EXPECT_EQ(types.Slot(3).returnBlock.fontSize, 14);
    EXPECT_EQ(types.Slot(4).addressBlock.fontSize, 12);
    EXPECT_EQ(types.Slot(4).noteBlock.fontSize, 10);
    EXPECT_FLOAT_EQ(types.Slot(4).height, 4.375F);

    types.ResetEnvelopeTypes(true);
    // The metric set is still stored in inches: 6.38 by 4.49 is about 162 by 114 mm.
    EXPECT_FLOAT_EQ(types.Slot(2).width, 6.38F);
    EXPECT_FLOAT_EQ(types.Slot(2).height, 4.49F);
    EXPECT_FLOAT_EQ(types.Slot(4).width, 4.49F);
}

TEST_F(EnvelopeTypesTest, RecordsRoundTripByteForByte) {
    types.ResetEnvelopeTypes(false);
    EnvelopeTypeRecord& custom = types.Slot(2);
    custom.originX = 1.25F;
    custom.originY = -0.5F;
    // 255 characters is the most that a single length byte can express. The 100 and 31 characters
    // below likewise fill their fields to the last byte.
    custom.reserved1 = std::string(255, 'r');
    custom.reserved2 = "layout \xE9";
    custom.reserved3 = std::string(100, 'z');
    custom.noteBlock.fontName = std::string(31, 'N');
    custom.noteBlock.fontStyle = font_style::kItalic | font_style::kStrikeOut;
    custom.noteBlock.fontColor = 0x00FF8040;
    // A negative size in the bar code block must come through loading, although a zero size in the
    // return block makes a record unusable.
    custom.barcodeBlock.fontSize = -3;
    custom.printLogo = false;
    types.SaveEnvelopeTypes(File());
    const std::string written = ReadText(File());
    ASSERT_EQ(written.size(), 4 * EnvelopeTypeRecord::kSize);

    EnvelopeTypes reread(dialogs);
    reread.LoadEnvelopeTypes(File(), false);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(reread.Slot(i), types.Slot(i)) << i;
    reread.SaveEnvelopeTypes(File("ENVUS2.CFG"));
    // Saving what was just loaded must give the same bytes, so loading may not lose or tidy
    // anything.
    EXPECT_EQ(ReadText(File("ENVUS2.CFG")), written);
    EXPECT_TRUE(dialogs.Messages().empty());
}

// Two sessions of the program: each moves a block of another envelope and saves.
TEST_F(EnvelopeTypesTest, SavingKeepsTheEnvelopeAnotherSessionChangedMeanwhile) {
    types.ResetEnvelopeTypes(false);
    types.SaveEnvelopeTypes(File());
    EnvelopeTypes other{dialogs};
    // Both sessions start from the same file, so each can tell its own later changes from those
    // found on disk.
    types.LoadEnvelopeTypes(File(), false);
    other.LoadEnvelopeTypes(File(), false);

    other.Slot(2).addressBlock.x = 2.5F;
    other.SaveEnvelopeTypes(File());
    types.Slot(1).noteBlock.fontSize = 18;
    // This session did not touch envelope 2, so its save has to take that record from the file,
    // and its own slot is updated as well.
    types.SaveEnvelopeTypes(File());
    EXPECT_FLOAT_EQ(types.Slot(2).addressBlock.x, 2.5F);

    // The other session still has the old note size of envelope 1 in memory. Writing its slots as
    // they stand would undo the 18 saved in between.
    other.SaveEnvelopeTypes(File());  // a further save of the other session, nothing changed
    EnvelopeTypes reread(dialogs);
    reread.LoadEnvelopeTypes(File(), false);
    EXPECT_FLOAT_EQ(reread.Slot(2).addressBlock.x, 2.5F);
    EXPECT_EQ(reread.Slot(1).noteBlock.fontSize, 18);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(EnvelopeTypesTest, FieldsLieAtTheirOffsets) {
    EnvelopeTypeRecord record;
    record.width = 9.5F;
    record.orientation = 1;
    record.addressBlock.fontName = "ARIAL";
    record.addressBlock.fontSize = 14;
    record.printLogo = true;
    record.printBarcode = true;
    record.reserved3 = "x";
    const std::string bytes = Bytes(record);
    ASSERT_EQ(bytes.size(), 837U);
    // The float 9.5 is 0x41180000, stored with the lowest byte first. The length is given because
    // the literal starts with zeros.
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x00\x00\x18\x41", 4));  // 9.5
    EXPECT_EQ(bytes[16], 1);
    // The address block starts at byte 80 and its font name 8 bytes in, as a length byte followed
    // by the text. The literal is split because "A" is a hex digit and would otherwise become part
    // of the escape.
    EXPECT_EQ(bytes.substr(80 + 8, 6),
              "\x05"
              "ARIAL");
    // The font size takes two bytes with the lower one first, so 14 is 0E 00.
    EXPECT_EQ(bytes.substr(80 + 40, 2), std::string("\x0E\x00", 2));
    // The two switches set above are at 477 and 735, while 734 belongs to one left off.
    EXPECT_EQ(bytes[477], 1);
    EXPECT_EQ(bytes[734], 0);
    EXPECT_EQ(bytes[735], 1);
    EXPECT_EQ(bytes.substr(736, 2), "\x01x");
}

TEST_F(EnvelopeTypesTest, ShortFileLeavesEmptySlotsAndFallsBackToTheDefaults) {
    types.ResetEnvelopeTypes(false);
    // A value that differs from the default of 0.3 shows whether the record in the file was used.
    types.Slot(1).returnBlock.x = 1.5F;
    const std::string two = Bytes(types.Slot(1)) + Bytes(types.Slot(2));
    WriteText(File(), two);
    EnvelopeTypes fresh(dialogs);
    fresh.LoadEnvelopeTypes(File(), false);
    // The first record is complete and usable, yet it is dropped together with the missing ones,
    // without a message.
    EXPECT_FLOAT_EQ(fresh.Slot(1).returnBlock.x, 0.3F) << "all four get the defaults";
    EXPECT_FLOAT_EQ(fresh.Slot(3).width, 9.5F);
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(ReadText(File()), two) << "the file is kept";
}

TEST_F(EnvelopeTypesTest, UnusableRecordsGiveTheDefaults) {
    // Each change spoils envelope 4 in one way: no font size, too low a height, or a number that
    // is not finite.
    const auto spoil = std::initializer_list<void (*)(EnvelopeTypeRecord&)>{
        [](EnvelopeTypeRecord& r) { r.returnBlock.fontSize = 0; },
        [](EnvelopeTypeRecord& r) { r.height = 0.5F; },
        [](EnvelopeTypeRecord& r) { r.width = std::numeric_limits<float>::quiet_NaN(); },
        [](EnvelopeTypeRecord& r) { r.logoX = std::numeric_limits<float>::infinity(); },
    };
    for (const auto change : spoil) {
        types.ResetEnvelopeTypes(false);
        change(types.Slot(4));
        // Envelope 1 stays usable but is marked with 2, so finding its default of 4.37 afterwards
        // shows that one bad record discards the whole set.
        types.Slot(1).addressBlock.x = 2;
        types.SaveEnvelopeTypes(File());
        EnvelopeTypes fresh(dialogs);
        fresh.LoadEnvelopeTypes(File(), false);
        EXPECT_FLOAT_EQ(fresh.Slot(1).addressBlock.x, 9.5F * 0.46F);
        EXPECT_FLOAT_EQ(fresh.Slot(4).height, 4.375F);
    }
}

TEST_F(EnvelopeTypesTest, DamagedFileIsReportedAndKept) {
    types.ResetEnvelopeTypes(false);
    // 837 + 400 bytes end in the middle of the second record. Unlike a file that stops after a
    // whole record, this is reported.
    const std::string cut = Bytes(types.Slot(1)) + Bytes(types.Slot(2)).substr(0, 400);
    WriteText(File(), cut);
    dialogs.Answer("OK");
    EnvelopeTypes fresh(dialogs);
    // The slot is marked first, so that the metric width of 8.66 can only have come from the load.
    fresh.Slot(1).width = 3;
    fresh.LoadEnvelopeTypes(File(), true);
    ASSERT_EQ(dialogs.Messages().size(), 1U);
    EXPECT_EQ(dialogs.Messages()[0].text, "Error reading envelope data File");
    EXPECT_FLOAT_EQ(fresh.Slot(1).width, 8.66F) << "metric defaults";
    EXPECT_EQ(ReadText(File()), cut);
}

// The defaults that stand in for a file that did not load do not take its place: the next save
// moves it aside to its name + ".bad" (".bad1"...) first. A file that loaded is written over.
TEST_F(EnvelopeTypesTest, SavingOverAFileThatDidNotLoadKeepsIt) {
    types.ResetEnvelopeTypes(false);
    types.Slot(1).returnBlock.x = 1.5F;
    const std::string kept[] = {
        Bytes(types.Slot(1)) + Bytes(types.Slot(2)).substr(0, 400),  // cut: reported
        Bytes(types.Slot(1)) + Bytes(types.Slot(2)),                 // short: silent
    };
    // One answer is enough, since only the cut file brings up a message.
    dialogs.Answer("OK");
    for (const std::string& bytes : kept) {
        WriteText(File(), bytes);
        EnvelopeTypes fresh(dialogs);
        fresh.LoadEnvelopeTypes(File(), false);
        fresh.Slot(2).width = 7;
        fresh.SaveEnvelopeTypes(File());
        // The second save finds the file written by the first, which is no longer the one that
        // failed to load, so nothing more is moved aside.
        fresh.SaveEnvelopeTypes(File());
    }
    EXPECT_EQ(ReadText(File() + ".bad"), kept[0]);
    EXPECT_EQ(ReadText(File() + ".bad1"), kept[1]);
    EXPECT_FALSE(std::filesystem::exists(File() + ".bad2"));
    EnvelopeTypes reread(dialogs);
    reread.LoadEnvelopeTypes(File(), false);
    EXPECT_FLOAT_EQ(reread.Slot(2).width, 7);
    // This file loaded properly, so it is written over and no ".bad2" appears.
    reread.SaveEnvelopeTypes(File());
    EXPECT_FALSE(std::filesystem::exists(File() + ".bad2"));
}

TEST_F(EnvelopeTypesTest, OverlongStringLengthsAreCutToTheirRoom) {
    types.ResetEnvelopeTypes(false);
    std::string bytes = Bytes(types.Slot(1));
    // The return block starts at byte 33 and its font name 8 bytes in. A length of 200 exceeds the
    // 31 characters of room, and reading that far would run into the fields behind it.
    bytes[33 + 8] = static_cast<char>(200);  // return font name length
    bytes[736] = static_cast<char>(255);     // reserved text 3 length
    std::array<std::uint8_t, 837> raw{};
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    const EnvelopeTypeRecord record = EnvelopeTypeRecord::FromBytes(raw);
    EXPECT_EQ(record.returnBlock.fontName.size(), 31U);
    EXPECT_EQ(record.returnBlock.fontName.substr(0, 5), "ARIAL");
    EXPECT_EQ(record.reserved3.size(), 100U);
}

TEST_F(EnvelopeTypesTest, MissingFileIsReportedAndTheSlotsStay) {
    types.ResetEnvelopeTypes(false);
    // The changed width shows that a missing file leaves the slots alone, whereas a damaged one
    // resets them.
    types.Slot(2).width = 7;
    dialogs.Answer("OK");
    types.LoadEnvelopeTypes(File("NONE.CFG"), false);
    ASSERT_EQ(dialogs.Messages().size(), 1U);
    EXPECT_EQ(dialogs.Messages()[0].text, "Can't open " + File("NONE.CFG"));
    EXPECT_FLOAT_EQ(types.Slot(2).width, 7);
}

TEST_F(EnvelopeTypesTest, UnwritableFileIsReported) {
    types.ResetEnvelopeTypes(false);
    dialogs.Answer("OK");
    // The folder does not exist, and saving reports this instead of creating it.
    const std::string file = (folder / "missing" / "ENVUS.CFG").string();
    types.SaveEnvelopeTypes(file);
    ASSERT_EQ(dialogs.Messages().size(), 1U);
    EXPECT_EQ(dialogs.Messages()[0].text, "can't make " + file);
}

TEST(EnvelopeFeeds, FeedMethodsPlaceTheEnvelope) {
    platform::ScriptedDialogs dialogs;
    EnvelopeTypes types(dialogs);
    types.ResetEnvelopeTypes(false);
    EnvelopeTypeRecord stored = types.Slot(1);
    // The stored values differ from those that feeds 1 to 11 set, so a case that returns them
    // shows that the feed left the placement alone.
    stored.orientation = 0;
    stored.originX = 0.7F;
    stored.originY = 0.9F;
    struct Case {
        int feed;
        int orientation;
        float x;
        float y;
    };
    // Feeds 0 and 12 keep the stored placement. The 4.38 is 8.5 - 4.12, an envelope at the bottom
    // of the sheet, and feed 3 centres it at 4.25 less half its height.
    const Case cases[] = {
        {0, 0, 0.7F, 0.9F},  {1, 1, 1.5F, 0},     {2, 1, 1.5F, 0},  {3, 1, 1.5F, 4.25F - 2.06F},
        {4, 1, 1.5F, 4.38F}, {5, 1, 1.5F, 4.38F}, {6, 1, 0, 4.38F}, {7, 1, 0, 4.38F},
        {8, 1, 0, 4.38F},    {9, 0, 0, 0},        {10, 0, 0, 0},    {11, 1, 0, 0},
        {12, 0, 0.7F, 0.9F},
    };
    for (const Case& c : cases) {
        // The result is a separate record. The stored one is used again for each feed, and the
        // last case still finds its original origin.
        const EnvelopeTypeRecord current = SelectEnvelopeForPrinting(stored, c.feed);
        EXPECT_EQ(current.orientation, c.orientation) << c.feed;
        EXPECT_NEAR(current.originX, c.x, 1e-5) << c.feed;
        EXPECT_NEAR(current.originY, c.y, 1e-5) << c.feed;
    }
    EXPECT_EQ(FeedMethodName(7), "Ink Jet Compatible Front Feed");
    // The folder is given with its closing slash, and the unit system picks the file name.
    EXPECT_EQ(EnvelopeTypeFileName("/data/Config/", false), "/data/Config/ENVUS.CFG");
    EXPECT_EQ(EnvelopeTypeFileName("/data/Config/", true), "/data/Config/ENVMET.CFG");
    EXPECT_EQ(FeedMethodName(11), "Using Printer Driver");
}

}  // namespace
}  // namespace lks::labels
