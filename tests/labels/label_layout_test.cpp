/*
 * Checks label layout files: how unit and kind are written into the file name, how a folder is
 * searched for the layouts that fit a sheet, and what passes between a file and the working
 * record. A layout has the byte form of a LabelKindRecord but carries only part of its fields; the
 * others are zero in the file and keep the sheet's values on loading. The file tests fill
 * Working(), save or load, and look at Working() again, or at FileImage() for what was written.
 * The answer to an expected message is queued before the call.
 */
#include "labels/label_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

namespace lks::labels {
namespace {

namespace fs = std::filesystem;

// A record that can be laid out, with its fields filled so that a lost one shows. The tests of bad
// files compare the working record with a fresh Sample() to prove that nothing changed.
LabelKindRecord Sample() {
    LabelKindRecord record;
    record.columns = 3;
    record.rows = 10;
    record.left = 0.2F;
    record.top = 0.5F;
    record.width = 2.625F;
    record.height = 1;
    record.horizontalGap = 0.15F;
    record.verticalGap = 0.01F;
    // The values follow the order of the block's members: x, y, right inset, font name, size,
    // style and colour.
    record.addressBlock = {0.5F, 0.1F, 0.05F, "Arial", 10, 1, 0x0000FF};
    record.returnBlock = {0.7F, 0.08F, 0.04F, "Times", 7, 2, 0};
    record.barcodeBlock = {0.1F, 0.8F, 0.03F, "Arial", 6, 0, 0};
    record.logoX = 0.1F;
    record.logoY = 0.08F;
    record.logoWidth = 0.3F;
    record.logoHeight = 0.3F;
    record.logoFile = "/home/ann/logos/dove.bmp";
    record.printLogo = true;
    record.returnAddressKey = "Office";
    record.printReturnAddress = true;
    record.printBarcode = true;
    return record;
}

TEST(LabelLayoutNames, AreBuiltAndReadBackByUnitAndKind) {
    // The name is followed by the unit (0 for US, 1 for metric) and the kind, each after a tilde.
    EXPECT_EQ(LabelLayoutFileName("/l/", "Wide", false, 1), "/l/Wide~0~1.lbt");
    EXPECT_EQ(LabelLayoutFileName("/l/", "Big", true, 12), "/l/Big~1~12.lbt");
    EXPECT_EQ(GetLayoutName("/l/Wide~0~1.lbt"), "Wide");

    // The kind is compared as a whole number, so a file of kind 1 does not fit kind 11. A name
    // with a missing or unreadable kind does not count as kind 0, and three digits are refused
    // even when that very number is asked for.
    const struct {
        const char* file;
        bool metric;
        int kind;
        bool belongs;
    } cases[] = {
        {"/l/name~0~1.lbt", false, 1, true},   {"/l/name~0~1.lbt", true, 1, false},
        {"/l/name~0~1.lbt", false, 11, false}, {"/l/name~1~12.lbt", true, 12, true},
        {"/l/name~1~12.lbt", true, 1, false},  {"/l/name~1~12.lbt", false, 12, false},
        {"/l/name.lbt", false, 0, false},      {"/l/name~0~.lbt", false, 0, false},
        {"/l/name~0~x.lbt", false, 0, false},  {"/l/name~0~123.lbt", false, 123, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayoutBelongsTo(c.file, c.metric, c.kind), c.belongs) << c.file;

    // The name becomes part of a path, so one that leads out of the folder is refused, as are an
    // empty one and one with a space.
    EXPECT_TRUE(IsLayoutName("Office2"));
    EXPECT_FALSE(IsLayoutName(""));
    EXPECT_FALSE(IsLayoutName("../x"));
    EXPECT_FALSE(IsLayoutName("a b"));
}

TEST(LabelLayoutFiles, ListOnlyTheUnitAndKindOfTheSheet) {
    lks::testing::ScratchFolder scratch;
    const std::string folder = scratch.path().string() + "/";
    // The files contain no layout at all: listing goes by the name alone. "b" is created before
    // "a" to show that the result is sorted.
    for (const char* name :
         {"b~0~1.lbt", "a~0~1.lbt", "c~1~1.lbt", "d~0~11.lbt", "e~1~12.lbt", "f.lbt", "g~0~1.txt"})
        std::ofstream(folder + name) << "x";
    EXPECT_EQ(ListLabelLayouts(folder, false, 1),
              (std::vector<std::string>{folder + "a~0~1.lbt", folder + "b~0~1.lbt"}));
    EXPECT_EQ(ListLabelLayouts(folder, true, 12),
              (std::vector<std::string>{folder + "e~1~12.lbt"}));
    // "f.lbt" names no kind and must not turn up under kind 0. A folder that does not exist gives
    // an empty list.
    EXPECT_TRUE(ListLabelLayouts(folder, true, 0).empty());
    EXPECT_TRUE(ListLabelLayouts(folder + "missing/", false, 1).empty());
}

TEST(LabelLayoutFiles, LoadingKeepsTheSheetAndTakesTheCarriedFields) {
    lks::testing::ScratchFolder scratch;
    platform::ScriptedDialogs dialogs;
    const std::string file = LabelLayoutFileName(scratch.path().string() + "/", "Wide", false, 1);

    TLabelLayoutObj saver(dialogs);
    saver.Working() = Sample();
    ASSERT_TRUE(saver.SaveLayout(file));
    EXPECT_EQ(fs::file_size(file), LabelKindRecord::kSize);
    // What a layout does not carry is written as zeros.
    EXPECT_EQ(saver.FileImage().columns, 0);
    EXPECT_EQ(saver.FileImage().horizontalGap, 0);
    EXPECT_EQ(saver.FileImage().addressBlock.rightInset, 0);

    TLabelLayoutObj loader(dialogs);
    // These values differ from those of Sample(), so each check below tells whether the sheet or
    // the file won.
    LabelKindRecord sheet;
    sheet.columns = 2;
    sheet.rows = 5;
    sheet.horizontalGap = 0.19F;
    sheet.verticalGap = 0.02F;
    sheet.width = 4;
    sheet.height = 2;
    sheet.addressBlock.rightInset = 0.25F;
    sheet.returnBlock.rightInset = 0.2F;
    sheet.barcodeBlock.rightInset = 0.1F;
    loader.Working() = sheet;
    ASSERT_TRUE(loader.LoadLayout(file));
    const LabelKindRecord& loaded = loader.Working();
    // Grid, gaps and right insets stay those of the sheet. Copying the whole record would bring in
    // the file's zeros and leave a sheet without cells.
    EXPECT_EQ(loaded.columns, 2);
    EXPECT_EQ(loaded.rows, 5);
    EXPECT_EQ(loaded.horizontalGap, 0.19F);
    EXPECT_EQ(loaded.verticalGap, 0.02F);
    EXPECT_EQ(loaded.addressBlock.rightInset, 0.25F);
    EXPECT_EQ(loaded.returnBlock.rightInset, 0.2F);
    EXPECT_EQ(loaded.barcodeBlock.rightInset, 0.1F);
    const LabelKindRecord expected = Sample();
    // The label size does come from the layout: 2.625 replaces the sheet's width of 4.
    EXPECT_EQ(loaded.width, expected.width);
    EXPECT_EQ(loaded.left, expected.left);
    EXPECT_EQ(loaded.addressBlock.x, expected.addressBlock.x);
    EXPECT_EQ(loaded.addressBlock.fontName, "Arial");
    EXPECT_EQ(loaded.addressBlock.fontColor, 0x0000FF);
    EXPECT_EQ(loaded.returnBlock.fontStyle, 2);
    EXPECT_EQ(loaded.logoFile, expected.logoFile);
    EXPECT_EQ(loaded.returnAddressKey, "Office");
    EXPECT_TRUE(loaded.printLogo && loaded.printReturnAddress && loaded.printBarcode);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST(LabelLayoutFiles, BadFilesAreSaidAndLeaveTheRecord) {
    lks::testing::ScratchFolder scratch;
    const std::string folder = scratch.path().string() + "/";
    platform::ScriptedDialogs dialogs;
    TLabelLayoutObj layout(dialogs);
    layout.Working() = Sample();

    dialogs.Answer("OK");
    // False means that the file could not be opened.
    EXPECT_FALSE(layout.LoadLayout(folder + "none~0~1.lbt"));
    EXPECT_EQ(dialogs.Messages().back().text, "Can't open " + folder + "none~0~1.lbt");

    std::ofstream(folder + "short~0~1.lbt") << "too short";
    dialogs.Answer("OK");
    // The result is true although nothing was loaded: the file was opened, but its nine bytes are
    // no record. A caller learns of the failure from the message and the unchanged record, not
    // from the result.
    EXPECT_TRUE(layout.LoadLayout(folder + "short~0~1.lbt"));
    EXPECT_EQ(dialogs.Messages().back().text, "Error reading label layout File");
    EXPECT_EQ(layout.Working(), Sample());

    // A layout whose label has no size is refused.
    LabelKindRecord flat = Sample();
    flat.width = 0;
    // Written directly, not through SaveLayout, so that the file holds exactly these bytes.
    const LabelKindRecord::Bytes bytes = flat.ToBytes();
    std::ofstream(folder + "flat~0~1.lbt", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    dialogs.Answer("OK");
    EXPECT_TRUE(layout.LoadLayout(folder + "flat~0~1.lbt"));
    EXPECT_EQ(dialogs.Messages().back().text, "Error reading label layout File");
    // The record read has to be checked before any of it is copied into the working one.
    EXPECT_EQ(layout.Working(), Sample());

    // So is one with a finite position far off the paper.
    LabelKindRecord far = Sample();
    // A check for NaN and infinity alone would let this value through.
    far.addressBlock.x = 2e9F;
    const LabelKindRecord::Bytes farBytes = far.ToBytes();
    std::ofstream(folder + "far~0~1.lbt", std::ios::binary)
        .write(reinterpret_cast<const char*>(farBytes.data()), farBytes.size());
    dialogs.Answer("OK");
    EXPECT_TRUE(layout.LoadLayout(folder + "far~0~1.lbt"));
    EXPECT_EQ(dialogs.Messages().back().text, "Error reading label layout File");
    EXPECT_EQ(layout.Working(), Sample());

    dialogs.Answer("OK");
    // Saving does not create the missing folder. It says so and returns false.
    EXPECT_FALSE(layout.SaveLayout(folder + "missing/x~0~1.lbt"));
    EXPECT_EQ(dialogs.Messages().back().text, "can't make " + folder + "missing/x~0~1.lbt");
}

}  // namespace
}  // namespace lks::labels
