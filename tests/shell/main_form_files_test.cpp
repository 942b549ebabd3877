// The files and folders that the main window's creation reads and writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "addresses/pick_lists.h"
#include "shell/core/config_dir_loc.h"
#include "shell/core/globals.h"
#include "shell/core/program_paths.h"
#include "shell/core/version1_migration.h"
#include "shell/hint_text.h"
#include "tests/platform/scratch_folder.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

// Gives each test an empty program folder and the settings worked out from it. The configuration
// folders are not made here, so tests that need them call CreateConfigurationFolders first.
class ProgramFolderTest : public ::testing::Test {
  protected:
    ProgramFolderTest() {
        SetProgramDirPaths(globals_, Dir().string(), (scratch_ / "config").string());
        fs::create_directories(Dir());
    }
    fs::path Dir() const { return scratch_ / "Larkspur"; }

    ScratchFolder scratch_;
    Globals globals_;
};

TEST_F(ProgramFolderTest, ConfigDirLocKeepsOnlyLinesNamingFoldersThatExist) {
    const std::string elsewhere = (scratch_ / "shared/config").string();
    const std::string layouts = (scratch_ / "shared/layouts").string();
    fs::create_directories(elsewhere);
    fs::create_directories(layouts);
    struct Case {
        std::string text;
        std::string config, layouts, templates, filters;
    };
    const std::string d = Dir().string() + "/";
    const std::vector<Case> cases = {
        {elsewhere + "/\n" + layouts + "/\n" + elsewhere + "/\n" + layouts + "\n", elsewhere + "/",
         layouts + "/", elsewhere + "/", layouts + "/"},
        {elsewhere + "/\r\n/no/such/folder/\r\n" + elsewhere + "/\r\n\r\n", elsewhere + "/",
         d + "Layouts/", elsewhere + "/", d + "Filters/"},
        // Fewer than four lines: the missing ones count as naming missing folders.
        {elsewhere + "/\n" + layouts + "/\n", elsewhere + "/", layouts + "/", d + "TEMPLATE/",
         d + "Filters/"},
        {"", d + "Config/", d + "Layouts/", d + "TEMPLATE/", d + "Filters/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from a copy with the default folders, so what one case sets cannot leak
        // into the next.
        Globals g = globals_;
        WriteText(g.ConfigDirLocFile, c.text);
        // The result says that the file was there, not that it held usable lines: it is true even
        // for the empty text.
        ASSERT_TRUE(ReadConfigDirLoc(g));
        EXPECT_EQ(g.ConfigDir, c.config);
        EXPECT_EQ(g.LayoutsDir, c.layouts);
        EXPECT_EQ(g.TemplateDir, c.templates);
        EXPECT_EQ(g.FiltersDir, c.filters);
    }
}

TEST_F(ProgramFolderTest, AMissingConfigDirLocIsWrittenWithTheFourFolders) {
    // A missing file gives false, which tells the caller to write one.
    EXPECT_FALSE(ReadConfigDirLoc(globals_));
    WriteConfigDirLoc(globals_);
    const std::string d = Dir().string() + "/";
    EXPECT_EQ(ReadText(globals_.ConfigDirLocFile),
              d + "Config/\n" + d + "Layouts/\n" + d + "TEMPLATE/\n" + d + "Filters/\n");
}

TEST_F(ProgramFolderTest, Version1FilesMoveToTheirNewNamesWithoutOverwriting) {
    fs::create_directories(globals_.LabelDataDir);
    const fs::path dir = Dir();
    // This file and the next both belong under the name ADDRFRMT.cfg. The first takes it, and the
    // second stays where it is.
    WriteText(dir / "ADDRFRMT.CFG", "formats");
    WriteText(dir / "ADDRFRMT.DAT", "older formats");  // its target is already taken
    WriteText(dir / "categ.cfg", "categories");        // found in any case
    WriteText(dir / "LABUSA.DAT", "label kinds");
    WriteText(dir / "Titles.txt", "titles");
    WriteText(dir / "business~0~1.LYT", "layout");
    WriteText(dir / "keep.lyt", "new");
    WriteText(fs::path(globals_.LabelDataDir) / "sheet.lbt", "sheet");
    WriteText(fs::path(globals_.LabelDataDir) / "keep.lyt", "left over");
    WriteText(fs::path(globals_.LabelDataDir) / "UtilData.Dat", "office labels");
    ASSERT_TRUE(IsVersion1Installation(globals_));

    // The folders are made before the migration so that a layout can be placed in the way of
    // keep.lyt.
    CreateConfigurationFolders(globals_);
    // A layout of that name is already in the layouts folder: it stays as it is.
    WriteText(fs::path(globals_.LayoutsDir) / "keep.lyt", "existing");
    MigrateVersion1Files(globals_);

    const fs::path config = globals_.ConfigDir;
    const fs::path layouts = globals_.LayoutsDir;
    // The moved files get the new spelling of their names, with a small "cfg" whatever the old
    // extension was. That matters where the file system tells capitals from small letters.
    EXPECT_EQ(ReadText(config / "ADDRFRMT.cfg"), "formats");
    EXPECT_EQ(ReadText(dir / "ADDRFRMT.DAT"), "older formats");
    EXPECT_EQ(ReadText(config / "CATEG.cfg"), "categories");
    EXPECT_EQ(ReadText(config / "LABUSA.cfg"), "label kinds");
    EXPECT_EQ(ReadText(config / "Titles.cfg"), "titles");
    // This one comes from the label data folder but goes to the configuration folder, while
    // sheet.lbt beside it goes to the layouts.
    EXPECT_EQ(ReadText(config / "UtilData.cfg"), "office labels");
    EXPECT_EQ(ReadText(layouts / "business~0~1.LYT"), "layout");
    EXPECT_EQ(ReadText(layouts / "sheet.lbt"), "sheet");
    EXPECT_EQ(ReadText(layouts / "keep.lyt"), "existing");
    // The name was taken in the layouts folder, so the file in the program folder stays and
    // neither text is lost.
    EXPECT_EQ(ReadText(dir / "keep.lyt"), "new");
    EXPECT_FALSE(fs::exists(dir / "ADDRFRMT.CFG"));
    // The folder goes although its own keep.lyt could not move; an .lbt file in the same position
    // keeps the folder, as the next test shows.
    EXPECT_FALSE(fs::exists(globals_.LabelDataDir));
}

TEST_F(ProgramFolderTest, Version1LabelLayoutsThatCannotMoveAreKept) {
    fs::create_directories(globals_.LabelDataDir);
    WriteText(Dir() / "ADDRFRMT.CFG", "formats");
    WriteText(fs::path(globals_.LabelDataDir) / "sheet.lbt", "version 1 sheet");
    // A file of no known kind is removed in the clean-up, even when the folder itself has to stay
    // for the sheet.
    WriteText(fs::path(globals_.LabelDataDir) / "stale.tmp", "scratch");
    CreateConfigurationFolders(globals_);
    WriteText(fs::path(globals_.LayoutsDir) / "sheet.lbt", "version 2 sheet");

    MigrateVersion1Files(globals_);

    EXPECT_EQ(ReadText(fs::path(globals_.LayoutsDir) / "sheet.lbt"), "version 2 sheet");
    EXPECT_EQ(ReadText(fs::path(globals_.LabelDataDir) / "sheet.lbt"), "version 1 sheet");
    EXPECT_FALSE(fs::exists(fs::path(globals_.LabelDataDir) / "stale.tmp"));
    // The formats file has moved, so the installation no longer counts as version 1, although the
    // label data folder is still there. The next start does not migrate again.
    EXPECT_FALSE(IsVersion1Installation(globals_));
}

TEST_F(ProgramFolderTest, NothingMovesWhenTheFormatsAreAlreadyInTheConfigurationFolder) {
    fs::create_directories(globals_.LabelDataDir);
    CreateConfigurationFolders(globals_);
    // The name is spelled differently from ADDRFRMT.cfg on purpose: the check for existing formats
    // ignores case.
    WriteText(fs::path(globals_.ConfigDir) / "AddrFrmt.cfg", "version 2");
    WriteText(Dir() / "CATEG.CFG", "version 1");
    // Called without asking IsVersion1Installation first, so the migration has to find out by
    // itself that there is nothing to do.
    MigrateVersion1Files(globals_);
    EXPECT_EQ(ReadText(Dir() / "CATEG.CFG"), "version 1");
    EXPECT_FALSE(fs::exists(fs::path(globals_.ConfigDir) / "CATEG.cfg"));
    EXPECT_TRUE(fs::exists(globals_.LabelDataDir));
}

TEST_F(ProgramFolderTest, PickListsAreReadWrittenWhenMissingAndKeptWhenUnreadable) {
    using addresses::DefaultCategories;
    using addresses::DefaultTitles;
    using addresses::LoadOrCreatePickList;
    using addresses::PickList;
    const std::string file = (Dir() / "PREFIXES.CFG").string();
    // The file does not exist yet: the defaults are returned and also written, one entry to a
    // line.
    EXPECT_EQ(LoadOrCreatePickList(file, DefaultTitles()), DefaultTitles());
    EXPECT_EQ(ReadText(file), "Mr\r\nMrs\r\nMs\r\nMr & Mrs\r\nDr\r\nRev.\r\n");

    // The literal is split after \xe9 because a hex escape takes in every hex digit that follows,
    // and the "d" is one.
    WriteText(file,
              "Herr\r\nFrau\r\nDr. m\xe9"
              "d.\r\n");  // Windows-1252, line ends of DOS
    // The list comes back as UTF-8, so the single byte E9 has become the two bytes C3 A9. The
    // file's entries replace the defaults and are not added to them.
    EXPECT_EQ(LoadOrCreatePickList(file, DefaultTitles()), (PickList{"Herr", "Frau",
                                                                     "Dr. m\xc3\xa9"
                                                                     "d."}));

    const std::string unreadable = (Dir() / "CATEG.CFG").string();
    fs::create_directories(unreadable);  // a folder where the list should be
    std::string problem;
    // The defaults are used for this run, but nothing is written over what could not be read.
    EXPECT_EQ(LoadOrCreatePickList(unreadable, DefaultCategories(), &problem), DefaultCategories());
    EXPECT_TRUE(fs::is_directory(unreadable));
}

TEST(HintText, BreaksAfterEveryNinthBlank) {
    const QString twenty =
        "one two three four five six seven eight nine ten eleven twelve "
        "thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty";
    const QString wrapped = WrapHintText(twenty);
    // Twenty words have nineteen blanks, so breaks fall at the ninth and the eighteenth, giving
    // lines of nine, nine and two words. The break replaces the blank, so no line ends in one.
    EXPECT_EQ(wrapped.count('\r'), 2);
    EXPECT_EQ(wrapped.split('\r'),
              (QStringList{"one two three four five six seven eight nine",
                           "ten eleven twelve thirteen fourteen fifteen sixteen seventeen eighteen",
                           "nineteen twenty"}));
    // With fewer than nine blanks the text comes back unchanged.
    EXPECT_EQ(WrapHintText("short hint"), "short hint");
}

}  // namespace
}  // namespace lks::shell
