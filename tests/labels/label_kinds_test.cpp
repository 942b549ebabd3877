/*
 * Checks the table of label sheets and the 716-byte record each stored sheet is kept as. The table
 * tests name a file, call EnsureLabelKindsLoaded and then read or change slots; a further table on
 * the same file shows what really reached the disk. Dialogs are scripted, so a test that expects a
 * message queues its answer before the call that shows it, and one that expects silence checks
 * that the message list is empty. The byte and geometry tests work on single records and need
 * neither table nor folder.
 */
#include "labels/label_kinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

namespace lks::labels {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

// The stored form as a string, to compare with text read from a file or to join to other text. The
// size is passed along because the bytes contain zeros, at which a plain C string would end.
std::string Bytes(const LabelKindRecord& record) {
    const auto bytes = record.ToBytes();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class LabelKindsTest : public ::testing::Test {
  protected:
    // Naming the file reads nothing yet; loading waits for EnsureLabelKindsLoaded. A test can
    // therefore still name another file or write one first.
    LabelKindsTest() { kinds.SetLabelKindFile(File(), false); }
    std::string File(const char* name = "LABUSA.CFG") const { return (folder / name).string(); }

    // The order matters: kinds is built from dialogs, so dialogs must be declared before it, and
    // it is then also destroyed after it.
    ScratchFolder folder;
    platform::ScriptedDialogs dialogs;
    LabelKindTable kinds{dialogs};
};

TEST(LabelKindSlots, KindsSixAndSevenTradeSlots) {
    // The exchange is its own inverse: kind 6 lives in slot 7 and kind 7 in slot 6, while every
    // other kind has the slot of its own number.
    for (int kind = 0; kind < kLabelKinds; ++kind)
        EXPECT_EQ(GetKindSlot(kind), kind == 6 ? 7 : kind == 7 ? 6 : kind) << kind;
    EXPECT_TRUE(IsMiniKind(8));
    EXPECT_FALSE(IsMiniKind(7));
    EXPECT_EQ(LabelKindFileName("/c/", false), "/c/LABUSA.CFG");
    EXPECT_EQ(LabelKindFileName("/c/", true), "/c/LABMETR.CFG");
}

TEST_F(LabelKindsTest, UsDefaults) {
    kinds.EnsureLabelKindsLoaded();
    // Kind takes a kind number and Slot a slot number. The two agree for 1, but not for 6 and 7.
    const LabelKindRecord& k5160 = kinds.Kind(1);
    EXPECT_EQ(k5160.columns, 3);
    EXPECT_EQ(k5160.rows, 10);
    EXPECT_FLOAT_EQ(k5160.left, 0.16875F);
    EXPECT_FLOAT_EQ(k5160.width, 2.625F);
    EXPECT_FLOAT_EQ(k5160.horizontalGap, 0.14625F);
    EXPECT_EQ(k5160.addressBlock.fontName, "ARIAL");
    EXPECT_EQ(k5160.addressBlock.fontSize, 10);
    EXPECT_FLOAT_EQ(k5160.addressBlock.rightInset, 0.04F);
    EXPECT_TRUE(k5160.printLogo);
    EXPECT_FALSE(k5160.printReturnAddress);
    EXPECT_TRUE(k5160.logoFile.empty());
    // The bar code's y is the single-precision height minus its distance.
    EXPECT_EQ(kinds.Kind(3).barcodeBlock.y, 1.333F - 0.1F);
    EXPECT_NEAR(kinds.Kind(3).barcodeBlock.y, 1.2329999, 1e-7);
    // Kind 6 is the upright 2-by-3 sheet, kind 7 the turned 3-by-2 one.
    EXPECT_EQ(kinds.Kind(6).columns, 2);
    EXPECT_EQ(kinds.Kind(6).rows, 3);
    EXPECT_EQ(kinds.Kind(7).columns, 3);
    EXPECT_EQ(kinds.Kind(7).rows, 2);
    // Mini sheets.
    EXPECT_EQ(kinds.Kind(12).rows, 6);
    EXPECT_FLOAT_EQ(kinds.Kind(12).height, 0.65F);
    EXPECT_FLOAT_EQ(kinds.Kind(13).addressBlock.y, 0.8F);
    // A missing file gives the defaults and is not written.
    EXPECT_FALSE(std::filesystem::exists(File()));
    // Having no file is a normal start, not an error, so the user is told nothing.
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(LabelKindsTest, MetricDefaultsKeepTheUsTextFieldsTheyDoNotName) {
    // Replaces the name given by the fixture before anything has been loaded; the second argument
    // chooses the metric defaults.
    kinds.SetLabelKindFile(File("LABMETR.CFG"), true);
    kinds.EnsureLabelKindsLoaded();
    const LabelKindRecord& slot5 = kinds.Slot(5);
    EXPECT_EQ(slot5.columns, 3);
    EXPECT_FLOAT_EQ(slot5.height, 2.83F);
    EXPECT_FLOAT_EQ(slot5.addressBlock.x, 0.138F);
    EXPECT_EQ(slot5.addressBlock.fontSize, 11);
    // Worked out from the metric height: 2.83 - 0.15 = 2.68. The comparison is exact, so the
    // expected value has to be subtracted in single precision too.
    EXPECT_EQ(slot5.barcodeBlock.y, 2.83F - 0.15F);
    EXPECT_FLOAT_EQ(slot5.logoWidth, 0.4F);
    EXPECT_TRUE(slot5.printReturnAddress);
    EXPECT_FALSE(slot5.printBarcode);
    // The mini sheets are the same in both unit systems.
    EXPECT_FLOAT_EQ(kinds.Kind(9).height, 1.333F);
}

TEST_F(LabelKindsTest, TextBlocksFollowTheCurrentHeight) {
    kinds.EnsureLabelKindsLoaded();
    // Resetting the text blocks uses the height the slot has at that moment: 2 - 0.1 = 1.9, where
    // the default height of 1.333 would give 1.233. The height itself must survive the reset.
    kinds.Slot(3).height = 2;
    kinds.Slot(3).printReturnAddress = false;
    kinds.ResetKindTextBlocks(3);
    EXPECT_EQ(kinds.Slot(3).barcodeBlock.y, 2.0F - 0.1F);
    EXPECT_TRUE(kinds.Slot(3).printReturnAddress);
    EXPECT_FLOAT_EQ(kinds.Slot(3).height, 2);
    // Portrait 5164 resets its own slot, not the landscape one.
    kinds.Kind(7).addressBlock.x = 3;
    // GetKindSlot(6) is 7, whereas Kind(7) sits in slot 6, so the 3 set above must still be there.
    // Passing the bare kind number 6 would reset the wrong sheet.
    kinds.ResetKindTextBlocks(GetKindSlot(6));
    EXPECT_FLOAT_EQ(kinds.Kind(7).addressBlock.x, 3);
    // The geometry reset is the other half: it puts back the height that the text block reset left
    // at 2.
    kinds.ResetKindGeometry(3);
    EXPECT_FLOAT_EQ(kinds.Slot(3).height, 1.333F);
}

TEST_F(LabelKindsTest, FileRoundTripsByteForByteWithSlotsFourAndFiveSwappedOnDisk) {
    kinds.EnsureLabelKindsLoaded();
    // Each stored slot gets a margin and a logo of its own (slot 2: 0.2 and "/logos/2.bmp"), so a
    // record that lands in the wrong place is noticed.
    for (int slot = 0; slot < kStoredLabelKinds; ++slot) {
        kinds.Slot(slot).left = 0.1F * static_cast<float>(slot);
        kinds.Slot(slot).logoFile = "/logos/" + std::to_string(slot) + ".bmp";
    }
    kinds.Slot(2).returnAddressKey = "Office";
    ASSERT_TRUE(kinds.SaveLabelKinds());
    const std::string written = ReadText(File());
    // Eight records of 716 bytes with nothing before or after them: 8 * 716 = 5728. The mini
    // sheets are not in the file.
    ASSERT_EQ(written.size(), 5728U);
    // File record 4 starts at byte 2864 and holds slot 5; record 5 starts at 3580 and holds slot
    // 4. From record 6 on, the numbers agree again.
    EXPECT_EQ(written.substr(4 * 716, 716), Bytes(kinds.Slot(5)));
    EXPECT_EQ(written.substr(5 * 716, 716), Bytes(kinds.Slot(4)));
    EXPECT_EQ(written.substr(6 * 716, 716), Bytes(kinds.Slot(6)));

    LabelKindTable again(dialogs);
    again.SetLabelKindFile(File(), false);
    again.EnsureLabelKindsLoaded();
    // Runs over the mini sheets too. They are not stored, so both tables must have them from the
    // defaults.
    for (int slot = 0; slot < kLabelKinds; ++slot)
        EXPECT_EQ(again.Slot(slot), kinds.Slot(slot)) << slot;
    // Loading has to undo the exchange that saving makes; otherwise slots 4 and 5 would change
    // places with each save.
    ASSERT_TRUE(again.SaveLabelKinds());
    EXPECT_EQ(ReadText(File()), written);
    EXPECT_TRUE(dialogs.Messages().empty());
}

// Two sessions of the program: each changes the margin of another sheet and saves.
TEST_F(LabelKindsTest, SavingKeepsTheSheetAnotherSessionChangedMeanwhile) {
    // Without a file at the start, both sessions hold plain defaults and the first save creates
    // the file. With one, both have read the same records before either changes anything.
    for (const bool fileAtStart : {false, true}) {
        SCOPED_TRACE(fileAtStart ? "file at start" : "no file at start");
        // Clears what the previous round saved, so that each round really starts as its name says.
        std::filesystem::remove(File());
        if (fileAtStart) {
            LabelKindTable setUp(dialogs);
            setUp.SetLabelKindFile(File(), false);
            setUp.EnsureLabelKindsLoaded();
            ASSERT_TRUE(setUp.SaveLabelKinds());
        }
        LabelKindTable first(dialogs);
        LabelKindTable second(dialogs);
        // Both sessions load before either saves, so each holds an outdated copy of the slot the
        // other one changes.
        for (LabelKindTable* session : {&first, &second}) {
            session->SetLabelKindFile(File(), false);
            session->EnsureLabelKindsLoaded();
        }
        first.Slot(4).left = 0.3F;  // stored as file record 5
        ASSERT_TRUE(first.SaveLabelKinds());
        // This session still has the old margin in slot 4. Writing all its slots as they stand
        // would undo the 0.3 saved just before.
        second.Slot(1).left = 0.7F;
        ASSERT_TRUE(second.SaveLabelKinds());
        // The save also brings the other session's value into this table's memory, not just into
        // the file.
        EXPECT_FLOAT_EQ(second.Slot(4).left, 0.3F);

        LabelKindTable again(dialogs);
        again.SetLabelKindFile(File(), false);
        again.EnsureLabelKindsLoaded();
        EXPECT_FLOAT_EQ(again.Slot(4).left, 0.3F);
        EXPECT_FLOAT_EQ(again.Slot(1).left, 0.7F);
    }
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST(LabelKindRecordBytes, SlackIsZeroAndLengthBytesAreClamped) {
    LabelKindRecord record;
    record.columns = 1;
    record.rows = 1;
    record.width = record.height = 1;
    record.addressBlock.fontName = std::string(40, 'A');  // longer than its room
    record.logoFile = "x";
    auto bytes = record.ToBytes();
    // The address block starts at byte 83, and three four-byte floats come before its font name,
    // so byte 95 is the name's length. The 40 letters are cut to the 31 that fit.
    EXPECT_EQ(bytes[83 + 12], 31);  // the font name cut to 31
    EXPECT_EQ(bytes[201], 1);
    // The logo name has its length at 201 and its characters from 202, with room for 255 of them.
    // The single "x" fills 202, so bytes 203 to 456 are unused and must be zero.
    for (std::size_t i = 203; i < 457; ++i) ASSERT_EQ(bytes[i], 0) << i;
    // A damaged length byte reads no further than its field.
    bytes[201] = 255;
    bytes[83 + 12] = 200;
    const LabelKindRecord read =
        LabelKindRecord::FromBytes(std::span<const std::uint8_t, 716>(bytes));
    // 255 is both the most a length byte can say and the room of this field, so it is taken as it
    // is. The font name's 200 is more than its room and is cut to 31.
    EXPECT_EQ(read.logoFile.size(), 255U);
    EXPECT_EQ(read.addressBlock.fontName, std::string(31, 'A'));
    EXPECT_EQ(read.returnAddressKey, "");
}

TEST(LabelKindRecordBytes, GeometryThatCannotBeLaidOutIsRefused) {
    LabelKindRecord good;
    good.columns = 3;
    good.rows = 10;
    good.width = 2.625F;
    good.height = 1;
    EXPECT_TRUE(good.HasUsableGeometry());
    EXPECT_EQ(good.CellCount(), 30);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One way to spoil a sound record. NaN and infinity are passed in as arguments because a
    // lambda that captures them could not be stored as a plain function pointer.
    struct Case {
        const char* what;
        void (*spoil)(LabelKindRecord&, float, float);
    };
    // The huge column count also matters for the cell count: 2^30 columns times 10 rows does not
    // fit in a 32-bit int.
    const Case cases[] = {
        {"zero-filled", [](LabelKindRecord& r, float, float) { r = LabelKindRecord{}; }},
        {"no columns", [](LabelKindRecord& r, float, float) { r.columns = 0; }},
        {"negative rows", [](LabelKindRecord& r, float, float) { r.rows = -2; }},
        {"huge columns", [](LabelKindRecord& r, float, float) { r.columns = 1 << 30; }},
        {"zero width", [](LabelKindRecord& r, float, float) { r.width = 0; }},
        {"negative height", [](LabelKindRecord& r, float, float) { r.height = -1; }},
        {"NaN gap", [](LabelKindRecord& r, float n, float) { r.horizontalGap = n; }},
        {"infinite top", [](LabelKindRecord& r, float, float i) { r.top = i; }},
        {"NaN address x", [](LabelKindRecord& r, float n, float) { r.addressBlock.x = n; }},
        // Finite but far off any paper: printing would overflow the device's pixels.
        {"huge left", [](LabelKindRecord& r, float, float) { r.left = 3e38F; }},
        {"huge negative address x",
         [](LabelKindRecord& r, float, float) { r.addressBlock.x = -1e9F; }},
        {"huge return inset",
         [](LabelKindRecord& r, float, float) { r.returnBlock.rightInset = 1e12F; }},
        {"huge width", [](LabelKindRecord& r, float, float) { r.width = 101; }},
        {"huge logo height", [](LabelKindRecord& r, float, float) { r.logoHeight = 5e5F; }},
    };
    // The limit itself is still allowed, in both directions.
    LabelKindRecord farthest = good;
    farthest.top = -LabelKindRecord::kMostLength;
    farthest.barcodeBlock.y = LabelKindRecord::kMostLength;
    EXPECT_TRUE(farthest.HasUsableGeometry());
    for (const Case& c : cases) {
        // Starts from the sound record each time, so that one case cannot hide behind the fault of
        // another. An unusable record counts 0 cells, not columns times rows.
        LabelKindRecord spoilt = good;
        c.spoil(spoilt, nan, inf);
        EXPECT_FALSE(spoilt.HasUsableGeometry()) << c.what;
        EXPECT_EQ(spoilt.CellCount(), 0) << c.what;
    }
}

TEST_F(LabelKindsTest, ShortFileKeepsItsWholeRecordsAndIsNotRewritten) {
    kinds.EnsureLabelKindsLoaded();
    LabelKindRecord custom = kinds.Slot(0);
    custom.columns = 2;
    custom.rows = 4;
    // One record and a half: slot 0 from the file, every other slot its default.
    const std::string file = Bytes(custom) + std::string(300, '\x7f');
    // The file has 716 + 300 = 1016 bytes. The table in kinds has loaded already and keeps the
    // defaults to compare with.
    WriteText(File(), file);
    dialogs.Answer("OK");
    LabelKindTable fresh(dialogs);
    fresh.SetLabelKindFile(File(), false);
    fresh.EnsureLabelKindsLoaded();
    EXPECT_EQ(fresh.Slot(0).columns, 2);
    EXPECT_EQ(fresh.Slot(0).rows, 4);
    EXPECT_EQ(fresh.Slot(1), kinds.Slot(1));
    // Slot 5 would be file record 4, which lies past the end of this file.
    EXPECT_EQ(fresh.Slot(5), kinds.Slot(5));
    ASSERT_EQ(dialogs.Messages().size(), 1U);
    EXPECT_NE(dialogs.Messages()[0].text.find("LABUSA.CFG"), std::string::npos);
    // Loading only reports the damage. The file keeps its bytes, the broken tail included.
    EXPECT_EQ(ReadText(File()), file);
}

TEST_F(LabelKindsTest, DamagedRecordsFallBackToDefaultsInMemory) {
    kinds.EnsureLabelKindsLoaded();
    ASSERT_TRUE(kinds.SaveLabelKinds());
    std::string file = ReadText(File());
    // Record 1 (slot 1) gets zero columns, record 4 (slot 5) a NaN width.
    file.replace(716, 4, std::string(4, '\0'));
    // The width follows four four-byte fields, hence offset 16. The length 4 must be given because
    // the text begins with a zero byte and would otherwise count as empty.
    file.replace(4 * 716 + 16, 4, "\x00\x00\xc0\x7f", 4);
    // Record 2 (slot 2) is changed but sound.
    file.replace(2 * 716, 4, "\x01\x00\x00\x00", 4);
    WriteText(File(), file);
    dialogs.Answer("OK");
    LabelKindTable fresh(dialogs);
    fresh.SetLabelKindFile(File(), false);
    fresh.EnsureLabelKindsLoaded();
    EXPECT_EQ(fresh.Slot(1), kinds.Slot(1));
    EXPECT_EQ(fresh.Slot(5), kinds.Slot(5));
    EXPECT_EQ(fresh.Slot(2).columns, 1);
    // Two records are damaged, but the user gets a single message for the file.
    EXPECT_EQ(dialogs.Messages().size(), 1U);
    EXPECT_EQ(ReadText(File()), file);
    // Every slot can be laid out.
    for (int slot = 0; slot < kLabelKinds; ++slot)
        EXPECT_GT(fresh.Slot(slot).CellCount(), 0) << slot;
}

TEST_F(LabelKindsTest, LaterGroupsWinAndUnitSwitchReadsTheOtherFile) {
    kinds.EnsureLabelKindsLoaded();
    ASSERT_TRUE(kinds.SaveLabelKinds());
    const std::string first = ReadText(File());
    kinds.Slot(3).rows = 9;
    ASSERT_TRUE(kinds.SaveLabelKinds());
    // The file now holds two groups of eight records, so slot 3 is read twice: first with the
    // default rows, then with 9. A length of whole groups is not reported as damage.
    WriteText(File(), first + ReadText(File()));
    LabelKindTable fresh(dialogs);
    fresh.SetLabelKindFile(File(), false);
    fresh.EnsureLabelKindsLoaded();
    EXPECT_EQ(fresh.Slot(3).rows, 9);
    EXPECT_TRUE(dialogs.Messages().empty());

    fresh.Slot(10).rows = 7;  // a mini sheet changed in memory only
    // Naming another file drops what was loaded. The next load starts from the defaults, so the 7
    // rows given to slot 10 are gone as well.
    fresh.SetLabelKindFile(File("LABMETR.CFG"), true);
    EXPECT_FALSE(fresh.LabelKindsLoaded());
    fresh.EnsureLabelKindsLoaded();
    EXPECT_EQ(fresh.Slot(3).rows, 8);  // the metric default
    EXPECT_EQ(fresh.Slot(10).rows, 2);
}

TEST_F(LabelKindsTest, UnwritableFileSaysSo) {
    // The folder does not exist, so the file cannot be created. Loading merely finds no file and
    // stays silent; the one message counted below comes from saving.
    kinds.SetLabelKindFile((folder / "missing" / "LABUSA.CFG").string(), false);
    kinds.EnsureLabelKindsLoaded();
    dialogs.Answer("OK");
    EXPECT_FALSE(kinds.SaveLabelKinds());
    ASSERT_EQ(dialogs.Messages().size(), 1U);
    EXPECT_EQ(dialogs.Messages()[0].text,
              "can't make " + (folder / "missing" / "LABUSA.CFG").string());
    // A failed save leaves the table in memory usable.
    EXPECT_EQ(kinds.Slot(1).columns, 3);
}

}  // namespace
}  // namespace lks::labels
