/*
 * Checks how TGridObj turns a grid's columns into a layout file and back. The file is a plain run
 * of number pairs, the entry number of a field and its width; captions are not stored but come
 * from the short names in TFldObj when the layout is loaded. Init takes the folder and sets the
 * grid's own file, used by SaveLayout and LoadLayout, while the ToFile and FromFile calls work on
 * a path given to them. Ints builds the file bytes independently of the class.
 */
#include "addresses/grid_layout.h"

#include "addresses/config_store_file.h"
#include "addresses/field_names.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace lks::addresses {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

// Writes each value as four bytes, lowest first: 29 becomes 1D 00 00 00, and -1 becomes four FF
// bytes.
std::string Ints(std::initializer_list<std::int32_t> values) {
    std::string bytes;
    for (std::int32_t v : values)
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

class GridLayout : public ::testing::Test {
  protected:
    GridLayout() {
        // The names are filled before Init, which builds the column table with their short names
        // as captions.
        names.SetDefaults();
        grid.Init(folder.path().string() + "/");
    }

    ScratchFolder folder;
    platform::ScriptedDialogs dialogs;
    TFldObj names{dialogs};
    // Declared last because it is constructed from names and dialogs.
    TGridObj grid{names, dialogs};
};

TEST_F(GridLayout, InitFillsTheTableAndDeletesTheOldLayout) {
    // The fixture has already called Init once, so the old file is made now and a second call has
    // something to delete.
    WriteText(folder / "LARKSPUR.GRI", "old");
    grid.Init(folder.path().string() + "/");
    EXPECT_FALSE(std::filesystem::exists(folder / "LARKSPUR.GRI"));
    EXPECT_EQ(grid.FileName(), folder / "LarkspurGrid.cfg");
    EXPECT_EQ(grid.Column(0).FieldName, "LAST");
    EXPECT_EQ(grid.Column(11).Caption, "ST");
    EXPECT_EQ(grid.Column(7).Width, 130);
    EXPECT_EQ(grid.Column(26).Width, 150);
    EXPECT_EQ(grid.Column(33).FieldName, "SUFFIX");
    EXPECT_EQ(grid.Column(33).Width, 20);
}

TEST_F(GridLayout, DefaultColumns) {
    TGridColumns columns;
    grid.SetDefaultColumns(columns);
    std::vector<std::string> fields;
    for (const TGridColumn& c : columns) fields.push_back(c.FieldName);
    EXPECT_EQ(fields, (std::vector<std::string>{"TAG", "LAST", "FIRST", "ORG", "ADDRESS1", "CITY",
                                                "STATE", "ZIP"}));
    EXPECT_EQ(columns[0], (TGridColumn{"TAG", 16, "T", false}));
    EXPECT_TRUE(columns[1].IndexTitle);
    EXPECT_FALSE(columns[2].IndexTitle);
}

TEST_F(GridLayout, SaveAndLoadByteForByte) {
    TGridColumns columns = {
        {"TAG", 16, "T", false}, {"LAST", 100, "LAST", true}, {"ZIP", 40, "x", false}};
    grid.SaveLayout(columns);
    // TAG is entry 29, LAST 0 and ZIP 12. The caption "x" and the index mark of LAST leave no
    // trace in the file.
    EXPECT_EQ(ReadText(grid.FileName()), Ints({29, 16, 0, 100, 12, 40}));

    names.SetShortName(12, "POSTCODE");
    // A changed short name reaches the loaded columns only after LoadCaptions has copied it into
    // the grid's table.
    grid.LoadCaptions();
    WriteText(grid.FileName(), Ints({29, 16, 0, 70, 12, 55}));
    TGridColumns loaded;
    ASSERT_TRUE(grid.LoadLayout(loaded));
    EXPECT_EQ(loaded, (TGridColumns{{"TAG", 16, "T", false},
                                    {"LAST", 70, "LAST", false},
                                    {"ZIP", 55, "POSTCODE", false}}));
}

TEST_F(GridLayout, IdColumnIsSavedAsEntryZeroAndComesBackAsLast) {
    grid.SaveLayout({{"ID", 30, "ID", false}});
    // The grid's table ends with SUFFIX at 33 and has no ID; a field name it does not hold gets
    // the number 0, which is LAST.
    EXPECT_EQ(ReadText(grid.FileName()), Ints({0, 30}));
    TGridColumns loaded;
    ASSERT_TRUE(grid.LoadLayout(loaded));
    EXPECT_EQ(loaded, (TGridColumns{{"LAST", 30, "LAST", false}}));
}

TEST_F(GridLayout, ForeignAndDamagedFiles) {
    TGridColumns columns;
    grid.SetDefaultColumns(columns);
    const TGridColumns defaults = columns;
    // Missing: the grid stays.
    EXPECT_FALSE(grid.LoadLayoutFromFile(columns, folder / "none.cfg"));
    EXPECT_EQ(columns, defaults);
    // Column numbers outside the table are skipped.
    WriteText(folder / "foreign.cfg", Ints({34, 10, -1, 10, 33, 21, 1000000, 5}));
    // 33 is the last entry, so 34 and 1000000 lie above the table and -1 below it. Only the pair
    // 33, 21 yields a column, and it replaces the whole earlier set.
    ASSERT_TRUE(grid.LoadLayoutFromFile(columns, folder / "foreign.cfg"));
    EXPECT_EQ(columns, (TGridColumns{{"SUFFIX", 21, "SUFFIX", false}}));
    // A cut record changes nothing.
    columns = defaults;
    // Eleven bytes hold one full pair and three left over. Even the full pair is not applied, so
    // the caller's columns survive the exception.
    WriteText(folder / "cut.cfg", Ints({1, 50}) + "abc");
    EXPECT_THROW(grid.LoadLayoutFromFile(columns, folder / "cut.cfg"), ConfigStoreReadError);
    EXPECT_EQ(columns, defaults);
    // An empty file: no columns.
    WriteText(folder / "empty.cfg", "");
    ASSERT_TRUE(grid.LoadLayoutFromFile(columns, folder / "empty.cfg"));
    EXPECT_TRUE(columns.empty());
}

// A table's layout that did not load at its opening is kept aside ("<file>.bad") when the
// table's close saves the columns there; a layout that loaded is written over.
TEST_F(GridLayout, SavingOverALayoutThatDidNotLoadKeepsIt) {
    TGridColumns columns;
    grid.SetDefaultColumns(columns);
    const std::string cut = Ints({1, 50}) + "abc";
    WriteText(folder / "People_Grd.cfg", cut);
    EXPECT_THROW(grid.LoadLayoutFromFile(columns, folder / "People_Grd.cfg"), ConfigStoreReadError);
    grid.SaveLayout(columns);
    // The failure belongs to the file that was read, so saving the grid's own layout sets nothing
    // aside.
    EXPECT_FALSE(std::filesystem::exists(grid.FileName().string() + ".bad"));
    grid.SaveLayoutToFile(columns, folder / "People_Grd.cfg");
    EXPECT_EQ(ReadText(folder / "People_Grd.cfg.bad"), cut);
    // The file written by the save loads, which ends its failed state: the next save overwrites
    // it, and no second ".bad1" appears.
    ASSERT_TRUE(grid.LoadLayoutFromFile(columns, folder / "People_Grd.cfg"));
    grid.SaveLayoutToFile(columns, folder / "People_Grd.cfg");
    EXPECT_FALSE(std::filesystem::exists(folder / "People_Grd.cfg.bad1"));
}

TEST_F(GridLayout, FileThatCannotBeMadeShowsCantMake) {
    // The answer is queued first, because the save shows its message before it returns.
    dialogs.Answer("OK");
    grid.SaveLayoutToFile({}, folder / "missing" / "x.cfg");
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(dialogs.Texts()[0], "can't make " + (folder / "missing" / "x.cfg").string());
}

TEST_F(GridLayout, CaptionsIndexColumnAndLookups) {
    TGridColumns columns = {
        {"CITY", 90, "old", false}, {"ID", 6, "ID", false}, {"city", 5, "c", false}};
    names.SetShortName(10, "TOWN");
    // Two steps are needed: LoadCaptions brings the new short name into the table, and
    // ApplyCaptions carries it from there to the columns.
    grid.LoadCaptions();
    grid.ApplyCaptions(columns);
    EXPECT_EQ(columns[0].Caption, "TOWN");
    // ID is not in the grid's table, so its column keeps the caption it had.
    EXPECT_EQ(columns[1].Caption, "ID");
    EXPECT_EQ(columns[2].Caption, "c");  // field names match exactly
    // Unlike the captions, the index mark ignores case: "City" marks both CITY and city.
    TGridObj::HighlightIndexColumn(columns, "City");
    EXPECT_TRUE(columns[0].IndexTitle);
    EXPECT_FALSE(columns[1].IndexTitle);
    EXPECT_TRUE(columns[2].IndexTitle);
    EXPECT_TRUE(TGridObj::ShowsIndexField(columns, "id"));
    EXPECT_FALSE(TGridObj::ShowsIndexField(columns, "ZIP"));
    EXPECT_EQ(grid.IndexOfFieldName("ZIP"), 12);
    // This lookup needs the exact spelling and answers a miss with 0, which is also the number of
    // LAST. GetFieldNameOfCaption below answers a miss with an empty text instead.
    EXPECT_EQ(grid.IndexOfFieldName("zip"), 0);
    EXPECT_EQ(grid.IndexOfCaption("TOWN"), 10);
    EXPECT_EQ(grid.IndexOfCaption("nothing"), 0);
    EXPECT_EQ(grid.GetFieldNameOfCaption("PCODE"), "ZIP");
    EXPECT_EQ(grid.GetFieldNameOfCaption("nothing"), "");
}

}  // namespace
}  // namespace lks::addresses
