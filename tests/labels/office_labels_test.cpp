/*
 * Checks the table of office label kinds kept in UtilData.cfg, the grid of positions on an office
 * label sheet, and the layout file names that carry a kind number. The table reads its file when
 * it is built, so tests write the file first and open a fresh table to see what a save left on
 * disk. Geometry and descriptions come from the built-in kinds; the file supplies just the last
 * layout chosen for a kind.
 */
#include "labels/office_labels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "labels/office_label_layouts.h"
#include "labels/office_label_sheet.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

namespace lks::labels {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

// Passes the size along with the pointer, since a record holds zero bytes that would end a plain C
// string early.
std::string Bytes(const OfficeLabelRecord& record) {
    const auto bytes = record.ToBytes();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class OfficeLabelsTest : public ::testing::Test {
  protected:
    std::string File() const { return (folder / "UtilData.cfg").string(); }

    ScratchFolder folder;
    platform::ScriptedDialogs dialogs;
};

TEST_F(OfficeLabelsTest, WithoutAFileEveryKindHasItsBuiltInGeometry) {
    const TlblUT table(folder.path().string(), dialogs);
    EXPECT_FALSE(table.FileExists());
    EXPECT_EQ(table.FileName(), File());
    const OfficeLabelRecord& disk = table.Record(0);
    EXPECT_EQ(disk.description, "3.5\" Disk 2.75\" x 2.75\" (5196)");
    EXPECT_EQ(disk.columns, 3);
    EXPECT_EQ(disk.rows, 3);
    EXPECT_EQ(disk.top, 0.516f);
    EXPECT_EQ(disk.verticalGap, 0.25f);
    EXPECT_EQ(table.Record(22).description, "Video face  7620 x 4656 (L7671)");
    EXPECT_EQ(table.Record(26).rows, 4);
    for (int kind = 0; kind < kOfficeLabelKinds; ++kind) {
        EXPECT_EQ(table.Record(kind).metric, kind >= kFirstMetricOfficeLabel) << kind;
        EXPECT_TRUE(table.LastLayout(kind).empty()) << kind;
    }
    // A missing file is a normal start and must not bring up a message.
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(OfficeLabelsTest, TheFileRoundTripsWithItsLastLayouts) {
    {
        TlblUT table(folder.path().string(), dialogs);
        table.SetLastLayout(3, "Tapes~3.lut");
        table.SetLastLayout(26, "Badges~26.lut");
        ASSERT_TRUE(table.SaveToFile());
    }
    const std::string bytes = ReadText(File());
    // One 168-byte record for each of the 27 kinds, in kind order, so kind 3 starts at byte 504.
    ASSERT_EQ(bytes.size(), 27u * 168);
    // Record 3 as the table describes it: geometry, metric byte, the two strings, padding.
    const std::string record3 = bytes.substr(3 * 168, 168);
    // Within a record the metric flag is byte 32. Byte 33 holds the description's length and 34 to
    // 83 its text; byte 84 holds the last layout's length and 85 to 164 its text. Three zero bytes
    // fill it up to 168.
    EXPECT_EQ(record3[0], 2);
    EXPECT_EQ(record3[4], 5);
    EXPECT_EQ(record3[32], 0);
    EXPECT_EQ(static_cast<unsigned char>(record3[33]), 31u);
    EXPECT_EQ(record3.substr(34, 31), "VHS Video face 3\" x 1.8\" (5199)");
    EXPECT_EQ(record3[84], 11);
    EXPECT_EQ(record3.substr(85, 11), "Tapes~3.lut");
    EXPECT_EQ(record3.substr(165), std::string(3, '\0'));
    EXPECT_EQ(bytes[26 * 168 + 32], 1);

    const TlblUT again(folder.path().string(), dialogs);
    EXPECT_EQ(again.LastLayout(3), "Tapes~3.lut");
    EXPECT_EQ(again.LastLayout(26), "Badges~26.lut");
    for (int kind = 0; kind < kOfficeLabelKinds; ++kind) {
        OfficeLabelRecord expected = BuiltInOfficeLabel(kind);
        expected.lastLayout = again.LastLayout(kind);
        EXPECT_EQ(again.Record(kind), expected) << kind;
    }
}

// Two sessions of the program, each opening a layout on another kind of office label.
TEST_F(OfficeLabelsTest, SavingKeepsTheLastLayoutAnotherSessionChoseMeanwhile) {
    // Both tables are loaded before either saves, so the second knows nothing of layout 3 from its
    // own load. A save has to take over the file's layouts for kinds its session did not change,
    // while its own choices win, as Boxes.lyt does over Folders.lyt.
    TlblUT first(folder.path().string(), dialogs);
    TlblUT second(folder.path().string(), dialogs);
    first.SetLastLayout(3, "Folders.lyt");
    ASSERT_TRUE(first.SaveToFile());
    second.SetLastLayout(5, "Disks.lyt");
    ASSERT_TRUE(second.SaveToFile());
    first.SetLastLayout(3, "Boxes.lyt");
    ASSERT_TRUE(first.SaveToFile());

    const TlblUT again(folder.path().string(), dialogs);
    EXPECT_EQ(again.LastLayout(3), "Boxes.lyt");
    EXPECT_EQ(again.LastLayout(5), "Disks.lyt");
    // The second table took this over while saving; it does not see Boxes.lyt, which was saved
    // later.
    EXPECT_EQ(second.LastLayout(3), "Folders.lyt");
}

TEST_F(OfficeLabelsTest, BuiltInGeometryWinsOverTheFileAndIsSavedBack) {
    OfficeLabelRecord old = BuiltInOfficeLabel(5);
    old.columns = 7;
    old.width = 9.5f;
    old.description = "Old audio tape";
    old.lastLayout = "Cassette~5.lut";
    std::string bytes;
    // Kinds 0 to 4 come first because a record's place in the file is its kind.
    for (int kind = 0; kind < 5; ++kind) bytes += Bytes(BuiltInOfficeLabel(kind));
    bytes += Bytes(old);
    WriteText(File(), bytes);

    TlblUT table(folder.path().string(), dialogs);
    EXPECT_EQ(table.Record(5).columns, 2);
    EXPECT_EQ(table.Record(5).width, 3.5f);
    EXPECT_EQ(table.Record(5).description, "Audio Tape 1.6\" x 3.5\" (5198)");
    EXPECT_EQ(table.LastLayout(5), "Cassette~5.lut");
    ASSERT_TRUE(table.SaveToFile());
    EXPECT_EQ(ReadText(File()).substr(5 * 168, 168), [&] {
        OfficeLabelRecord saved = BuiltInOfficeLabel(5);
        saved.lastLayout = "Cassette~5.lut";
        return Bytes(saved);
    }());
}

TEST_F(OfficeLabelsTest, ATenRecordFileRestoresTheLastLayoutsOfKindsZeroToNine) {
    std::string bytes;
    for (int kind = 0; kind < 12; ++kind) {
        OfficeLabelRecord record = BuiltInOfficeLabel(kind);
        record.lastLayout = "L" + std::to_string(kind) + "~" + std::to_string(kind) + ".lut";
        bytes += Bytes(record);
    }
    // Ten whole records and a partial eleventh.
    WriteText(File(), bytes.substr(0, 10 * 168 + 100));
    // The partial record's 100 bytes even include its whole name, at bytes 85 to 94, yet kind 10
    // stays empty: a record counts only when it is complete.
    const TlblUT table(folder.path().string(), dialogs);
    for (int kind = 0; kind < kOfficeLabelKinds; ++kind)
        EXPECT_EQ(table.LastLayout(kind).empty(), kind >= 10) << kind;
    EXPECT_EQ(table.LastLayout(9), "L9~9.lut");
}

// A damaged length byte is read as its field's room, and the file's geometry (NaN included)
// never reaches the kinds.
TEST_F(OfficeLabelsTest, StoredLengthsAreClampedAndBadGeometryIsIgnored) {
    std::string record = Bytes(BuiltInOfficeLabel(0));
    // The description has room for 50 bytes and the last layout for 80, so both lengths point past
    // their fields.
    record[33] = static_cast<char>(200);
    record[84] = static_cast<char>(255);
    for (int i = 85; i < 165; ++i) record[static_cast<std::size_t>(i)] = 'a';
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The width lies at byte 8; finding 2.75 in the table afterwards shows that the built-in value
    // is used.
    std::memcpy(record.data() + 8, &nan, 4);
    WriteText(File(), record);
    const TlblUT table(folder.path().string(), dialogs);
    EXPECT_EQ(table.LastLayout(0), std::string(80, 'a'));
    EXPECT_EQ(table.Record(0).width, 2.75f);
    EXPECT_EQ(table.Record(0).description, BuiltInOfficeLabel(0).description);
    // Read directly, without the table's built-in values on top, the record shows the clamp: 200
    // becomes 50.
    EXPECT_EQ(
        OfficeLabelRecord::FromBytes(std::span<const std::uint8_t, 168>(
                                         reinterpret_cast<const std::uint8_t*>(record.data()), 168))
            .description.size(),
        50u);
}

// The last layout is kept as the file's name in the layouts folder, so a long home folder
// cannot cut it; an older file's full path keeps its name part.
TEST_F(OfficeLabelsTest, TheLastLayoutIsANameInTheLayoutsFolder) {
    TlblUT table(folder.path().string(), dialogs);
    const std::string longHome =
        "/home/" + std::string(120, 'x') + "/.local/share/Larkspur/Layouts/";
    table.SetLastLayout(4, longHome + "Spines~4.lut");
    EXPECT_EQ(table.LastLayout(4), "Spines~4.lut");
    OfficeLabelRecord old = BuiltInOfficeLabel(0);
    old.lastLayout = "C:\\LKS\\Layouts\\Disks~0.lut";
    WriteText(File(), Bytes(old));
    // A backslash separates folders here just as a slash does above.
    EXPECT_EQ(TlblUT(folder.path().string(), dialogs).LastLayout(0), "Disks~0.lut");
    EXPECT_EQ(TlblUT::ExtractLayoutName(longHome + "Spines~4.lut"), "Spines");
    // Without a tilde and kind the name comes back whole, extension included.
    EXPECT_EQ(TlblUT::ExtractLayoutName("Plain.lut"), "Plain.lut");
    EXPECT_EQ(TlblUT::ExtractLayoutName(""), "");
}

// The folder does not exist and SaveToFile does not make it, so the file cannot be created; the
// failure gives one message and false.
TEST_F(OfficeLabelsTest, ASaveThatCannotMakeTheFileSaysSo) {
    TlblUT table((folder / "missing").string(), dialogs);
    dialogs.Answer("OK");
    EXPECT_FALSE(table.SaveToFile());
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text,
              "can't make " + (folder / "missing" / "UtilData.cfg").string());
}

// Positions count from 0, left to right and then down. Position 4 is row 4 / 3 = 1 and column 4 %
// 3 = 1, so it lies one step of 2.75 inches across from 0.125 and one of 2.75 + 0.25 down from
// 0.516.
TEST(OfficeLabelSheet, PositionsRunRowByRow) {
    OfficeLabelSheet sheet;
    sheet.BuildLabelGrid(BuiltInOfficeLabel(0));
    EXPECT_EQ(sheet.Count(), 9);
    EXPECT_EQ(sheet.LastPosition(), 8);
    EXPECT_EQ(sheet.CaptionLength(), 8);                   // Round(2.75 x 3)
    const OfficeLabelPosition& fifth = sheet.Position(4);  // row 2, column 2
    EXPECT_NEAR(fifth.x, 2.875, 1e-6);
    EXPECT_NEAR(fifth.y, 3.516, 1e-6);
    EXPECT_NEAR(sheet.Position(2).x, 5.625, 1e-6);
    EXPECT_NEAR(sheet.Position(6).y, 6.516, 1e-6);
    EXPECT_FALSE(sheet.AnyInUse());
    sheet.Assign(4, "{\\rtf1 x}");
    EXPECT_TRUE(sheet.AnyInUse());
    // Takes the printer's margins off and returns twips, 1440 to the inch; 0.12 inch is added
    // across but not down.
    const TwipsPoint at = sheet.PrintOrigin(4, 0.25f, 0.25f);
    EXPECT_EQ(at.x, 3953);  // (2.875 - 0.25 + 0.12) x 1440
    EXPECT_EQ(at.y, 4703);  // (3.516 - 0.25) x 1440
    sheet.FreeAll();
    EXPECT_FALSE(sheet.AnyInUse());
}

TEST(OfficeLabelSheet, EveryBuiltInSheetFitsAndTooManyLabelsAreRefused) {
    OfficeLabelSheet sheet;
    for (int kind = 0; kind < kOfficeLabelKinds; ++kind) {
        sheet.BuildLabelGrid(BuiltInOfficeLabel(kind));
        EXPECT_EQ(sheet.Count(), BuiltInOfficeLabel(kind).rows * BuiltInOfficeLabel(kind).columns);
    }
    // Nine by nine makes 81, one over the limit; zero and negative counts are refused with the
    // same message.
    for (const auto& [columns, rows] : {std::pair{9, 9}, std::pair{0, 3}, std::pair{2, -1}}) {
        OfficeLabelRecord record = BuiltInOfficeLabel(0);
        record.columns = columns;
        record.rows = rows;
        try {
            sheet.BuildLabelGrid(record);
            ADD_FAILURE() << columns << " x " << rows;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Labels are limited to 80 labels per sheet.");
        }
    }
}

// The number between the tilde and the extension is the kind. A name without it, with something
// other than digits there, or with another extension gives kNoLayoutKind; the case of the
// extension does not matter.
TEST(OfficeLabelLayouts, FileNamesCarryTheKind) {
    EXPECT_EQ(OfficeLayoutFileName("Backup", 5), "Backup~5.lut");
    EXPECT_EQ(OfficeLayoutPath("/l", "Backup", 26), "/l/Backup~26.lut");
    EXPECT_EQ(OfficeLayoutPath("/l/", "Backup", 0), "/l/Backup~0.lut");
    EXPECT_EQ(OfficeLayoutKind("Backup~5.lut"), 5);
    EXPECT_EQ(OfficeLayoutKind("Backup~12.LUT"), 12);
    EXPECT_EQ(OfficeLayoutKind("Backup.lut"), kNoLayoutKind);
    EXPECT_EQ(OfficeLayoutKind("Backup~x.lut"), kNoLayoutKind);
    EXPECT_EQ(OfficeLayoutKind("Backup~.lut"), kNoLayoutKind);
    EXPECT_EQ(OfficeLayoutKind("Backup~5.lyt"), kNoLayoutKind);
}

TEST(OfficeLabelLayouts, EachKindListsItsOwnLayouts) {
    ScratchFolder folder;
    // Stray has no kind, Mailing has another extension, and 5x is not a number, so none of the
    // three may be listed.
    for (const char* file :
         {"Tapes~5.lut", "Audio~5.LUT", "Other~6.lut", "Stray.lut", "Mailing~5.lbt", "Bad~5x.lut"})
        WriteText(folder / file, "{\\rtf1 }");
    const auto five = ListOfficeLayouts(folder.path().string(), 5);
    ASSERT_EQ(five.size(), 2u);
    // Listed by name, not in the order written; the path keeps the extension as it is on disk.
    EXPECT_EQ(five[0].name, "Audio");
    EXPECT_EQ(five[0].path, (folder / "Audio~5.LUT").string());
    EXPECT_EQ(five[1].name, "Tapes");
    const auto six = ListOfficeLayouts(folder.path().string(), 6);
    ASSERT_EQ(six.size(), 1u);
    EXPECT_EQ(six[0].name, "Other");
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ListOfficeLayouts((folder / "none").string(), 5).empty());
}

}  // namespace
}  // namespace lks::labels
