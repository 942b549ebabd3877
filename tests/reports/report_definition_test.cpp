// Report definition files: the 1271-byte record, its round trip byte for byte, and the column
// operations the designer and the report window use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "addresses/field_names.h"
#include "addresses/short_string_slot.h"
#include "platform/scripted_dialogs.h"
#include "reports/report_definition.h"
#include "tests/platform/scratch_folder.h"

namespace lks::reports {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
// cannot be opened gives an empty string.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    // The stream is a temporary, so the file is closed at the end of the statement and can be read
    // by the next one.
    std::ofstream(file, std::ios::binary) << bytes;
}

class ReportDefinitionTest : public ::testing::Test {
  protected:
    ReportDefinitionTest() : names(dialogs) { names.SetDefaults(); }
    fs::path File(const char* name) const { return folder.path() / name; }

    lks::testing::ScratchFolder folder;
    // Declared before names, which takes it in its constructor: members are built in the order of
    // their declaration.
    platform::ScriptedDialogs dialogs;
    addresses::TFldObj names;
};

TEST_F(ReportDefinitionTest, ANewDefinitionIs1271ZeroBytes) {
    TRptObj definition;
    ASSERT_TRUE(definition.SaveToFile(File("Empty.rpc")));
    // The record is 41 slots of 31 bytes, one reserved and two for each of 20 columns: 41 * 31 =
    // 1271. A slot is a length byte and up to 30 characters.
    EXPECT_EQ(Bytes(File("Empty.rpc")), std::string(1271, '\0'));
    EXPECT_EQ(definition.GetColumnCount(), 0);
}

TEST_F(ReportDefinitionTest, TextsSitInTheirSlots) {
    TRptObj definition;
    ASSERT_TRUE(definition.AddColumn("LAST", "Surname"));
    ASSERT_TRUE(definition.AddColumn("CITY", "Café"));
    // After the reserved slot, column n has its field name at 31 + 62n and its heading at 62 +
    // 62n. Column 1 is therefore at 93 and 124, and column 2 would start at 155.
    const std::string bytes = definition.Serialize();
    ASSERT_EQ(bytes.size(), 1271u);
    EXPECT_EQ(bytes.substr(0, 31), std::string(31, '\0'));
    // The length is given because the text holds a zero byte, which would otherwise end it. That
    // zero shows the rest of the slot is padded.
    EXPECT_EQ(bytes.substr(31, 6), std::string("\x04LAST\0", 6));
    EXPECT_EQ(bytes.substr(62, 9), std::string("\x07Surname\0", 9));
    // The literal is split because C is a hex digit: written together, the escape would take it in
    // as part of the number.
    EXPECT_EQ(bytes.substr(93, 5), std::string("\x04"
                                               "CITY",
                                               5));
    // The heading in Windows-1252: é is one byte.
    EXPECT_EQ(bytes.substr(124, 5), std::string("\x04"
                                                "Caf\xE9",
                                                5));
    EXPECT_EQ(bytes[155], '\0');  // column 2 is empty
}

TEST_F(ReportDefinitionTest, FilesRoundTripByteForByte) {
    TRptObj definition;
    // All 20 columns are filled, and the ñ makes the headings pass through Windows-1252 in both
    // directions.
    for (int i = 0; i < TRptObj::kColumns; ++i)
        ASSERT_TRUE(
            definition.AddColumn(names.Entry(i).FieldName, "Heading " + std::to_string(i) + " ñ"));
    ASSERT_TRUE(definition.SaveToFile(File("Full.rpc")));
    const std::string written = Bytes(File("Full.rpc"));

    TRptObj loaded;
    ASSERT_TRUE(loaded.LoadFromFile(File("Full.rpc")));
    EXPECT_EQ(loaded, definition);
    ASSERT_TRUE(loaded.SaveToFile(File("Again.rpc")));
    EXPECT_EQ(Bytes(File("Again.rpc")), written);
}

TEST_F(ReportDefinitionTest, TheReservedTextIsNotReadAndWrittenAsZeros) {
    TRptObj definition;
    ASSERT_TRUE(definition.AddColumn("ZIP", "Zip"));
    std::string bytes = definition.Serialize();
    // Puts a five-character text with its length byte in the reserved slot. Neither this nor the
    // bytes added after the record may reach the loaded object, which must equal the definition
    // without them.
    bytes.replace(0, 6, "\x05Title");
    WriteBytes(File("Titled.rpc"), bytes + "trailing bytes after the record");
    TRptObj loaded;
    ASSERT_TRUE(loaded.LoadFromFile(File("Titled.rpc")));
    EXPECT_EQ(loaded, definition);
    EXPECT_EQ(loaded.Serialize().substr(0, 31), std::string(31, '\0'));
}

TEST_F(ReportDefinitionTest, AShortFileRaisesAndAMissingOneLeavesTheObject) {
    // One byte less than a full record is already too short.
    WriteBytes(File("Short.rpc"), std::string(1270, '\0'));
    TRptObj definition;
    ASSERT_TRUE(definition.AddColumn("LAST", "Last"));
    const TRptObj before = definition;
    EXPECT_THROW(definition.LoadFromFile(File("Short.rpc")), ReportFileError);
    EXPECT_FALSE(definition.LoadFromFile(File("Missing.rpc")));
    // Neither the failed read nor the missing file has changed the column added before; a partly
    // read record must not show in the object.
    EXPECT_EQ(definition, before);
    EXPECT_FALSE(definition.SaveToFile(File("no such folder") / "x.rpc"));
}

TEST_F(ReportDefinitionTest, TwentyColumnsAtMostAndTextsCutTo30) {
    TRptObj definition;
    for (int i = 0; i < TRptObj::kColumns; ++i)
        ASSERT_TRUE(definition.AddColumn("LAST", std::string(40, 'x')));
    EXPECT_FALSE(definition.AddColumn("CITY", "City"));
    EXPECT_EQ(definition.GetColumnCount(), 20);
    EXPECT_EQ(definition.ColumnAt(19).Heading, std::string(30, 'x'));
    TRptObj other;
    // This character has no Windows-1252 code. The call throws instead of storing a substitute,
    // and no column is left behind.
    EXPECT_THROW(other.AddColumn("LAST", "\u4e2d"), addresses::SlotTextError);
    EXPECT_EQ(other.GetColumnCount(), 0);
}

TEST_F(ReportDefinitionTest, DeletingAColumnMovesTheRestUp) {
    TRptObj definition;
    for (int i = 0; i < TRptObj::kColumns; ++i)
        ASSERT_TRUE(definition.AddColumn(names.Entry(i).FieldName, "h" + std::to_string(i)));
    definition.DeleteColumn(3);
    EXPECT_EQ(definition.GetColumnCount(), 19);
    EXPECT_EQ(definition.ColumnAt(3).Heading, "h4");
    EXPECT_EQ(definition.ColumnAt(18).Heading, "h19");
    // The last column is emptied after the move; otherwise h19 would stand there twice.
    EXPECT_EQ(definition.ColumnAt(19), TRptObj::Column{});
}

TEST_F(ReportDefinitionTest, RemappingFollowsTheListAndKeepsHeadings) {
    TRptObj definition;
    ASSERT_TRUE(definition.AddColumn("LAST", "Surname"));
    ASSERT_TRUE(definition.AddColumn("CITY", "Town"));
    ASSERT_TRUE(definition.AddColumn("LAST", "Second"));
    const std::vector<std::string> list{names.GetDisplayName("CITY"), "Unknown",
                                        names.GetDisplayName("LAST"), names.GetDisplayName("LAST")};
    // The list gives display names and sets the new order. "Unknown" matches no field and is
    // skipped without a gap, so four names make three columns.
    definition.RemapColumns(list, names);
    ASSERT_EQ(definition.GetColumnCount(), 3);
    EXPECT_EQ(definition.ColumnAt(0), (TRptObj::Column{"CITY", "Town"}));
    // The same field twice takes the heading of its first column both times.
    EXPECT_EQ(definition.ColumnAt(1), (TRptObj::Column{"LAST", "Surname"}));
    EXPECT_EQ(definition.ColumnAt(2), (TRptObj::Column{"LAST", "Surname"}));
}

TEST_F(ReportDefinitionTest, HeadingsLeaveOutEmptyOnes) {
    TRptObj definition;
    ASSERT_TRUE(definition.AddColumn("LAST", "Last"));
    ASSERT_TRUE(definition.AddColumn("CITY", ""));
    ASSERT_TRUE(definition.AddColumn("ZIP", "Zip"));
    // The column with the empty heading still counts as a column, so positions in this list are
    // not column numbers: "Zip" is second here but belongs to column 2, counted from 0.
    EXPECT_EQ(definition.GetHeadings(), (std::vector<std::string>{"Last", "Zip"}));
    definition.Clear();
    EXPECT_EQ(definition.GetColumnCount(), 0);
}

}  // namespace
}  // namespace lks::reports
