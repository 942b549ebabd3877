/*
 * Checks the helpers that take table file names apart, compare them and find the files they mean.
 * The first tests work on strings alone; the later ones need a scratch folder, since links and the
 * case of existing names can only be resolved on disk.
 */
#include "tablestore/file_names.h"
#include "files_support.h"
#include "tablestore/file_handler.h"
#include "tablestore/file_list.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lks::tablestore {
namespace {

// Trailing blanks are dropped but leading ones stay. An extension that matches apart from case is
// kept as written, and a dot in a folder name does not start an extension.
TEST(FileNames, ExtensionsAndFolders) {
    const struct {
        std::string name, forcedDat, forcedIdx, stripped, bare;
    } cases[] = {
        {"PEOPLE.dat", "PEOPLE.dat", "PEOPLE.IDX", "PEOPLE", "PEOPLE"},
        {"  people.DaT ", "people.DaT", "people.IDX", "  people", "  people"},
        {"PEOPLE", "PEOPLE.DAT", "PEOPLE.IDX", "PEOPLE", "PEOPLE"},
        {"/data/v1.2/PEOPLE", "/data/v1.2/PEOPLE.DAT", "/data/v1.2/PEOPLE.IDX", "/data/v1.2/PEOPLE",
         "PEOPLE"},
        {"/data/v1.2/a.b.dat", "/data/v1.2/a.b.dat", "/data/v1.2/a.b.IDX", "/data/v1.2/a.b", "a.b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ForceFileExt(c.name, ".DAT"), c.forcedDat);
        EXPECT_EQ(ForceFileExt(c.name, ".IDX"), c.forcedIdx);
        EXPECT_EQ(StripFileExt(c.name), c.stripped);
        EXPECT_EQ(ExtractBareFileName(c.name), c.bare);
    }
    EXPECT_EQ(AddTrailingBackslash(" /data "), "/data/");
    EXPECT_EQ(AddTrailingBackslash("/data/"), "/data/");
    EXPECT_EQ(AddTrailingBackslash(""), "");
    // An empty name counts as having a directory part.
    EXPECT_TRUE(HasDirectoryPart(""));
    EXPECT_TRUE(HasDirectoryPart("data/PEOPLE.DAT"));
    EXPECT_FALSE(HasDirectoryPart("PEOPLE.DAT"));
    EXPECT_FALSE(HasPathChars("a:b.DAT"));
    EXPECT_TRUE(SameFileName(" people.dat", "PEOPLE.DAT "));
    EXPECT_FALSE(SameFileName("people.dat", "people.da"));
}

TEST(FileNames, VersionTexts) {
    const char* texts[] = {"1.00", "1.02", "1.04", "1.08", "2.00", ""};
    // Code 5 has an empty text, as does a code out of range.
    for (int code = 0; code < 6; ++code) EXPECT_EQ(FormatVersionText(code), texts[code]);
    EXPECT_EQ(FormatVersionText(-1), "");
}

TEST(FileNames, TwoNamesOfOneFolderShareTheUniversalPath) {
    testing::ScratchDir dir;
    std::filesystem::create_directory(dir.File("real"));
    std::filesystem::create_directory_symlink(dir.File("real"), dir.File("link"));
    const std::string universal = GetUniversalPath(dir.File("real/"));
    EXPECT_EQ(GetUniversalPath(dir.File("link/")), universal);
    EXPECT_EQ(GetUniversalPath(dir.File("real/../link/")), universal);
    EXPECT_EQ(universal.back(), '/');
    EXPECT_EQ(GetUniversalPath(""), "");
}

// Opening and renaming reach people.idx through the upper-case name. The new name is written
// exactly as given.
TEST(FileNames, TableFilesAreFoundWithoutRegardToCase) {
    testing::ScratchDir dir;
    testing::WriteDiskFile(dir.File("people.idx"), "index");
    EXPECT_TRUE(EngineFileExists(dir.File("PEOPLE.IDX"), FileKind::Disk));
    TFileHandler file;
    file.SetFileName(dir.File("PEOPLE.IDX"));
    file.Open();
    // The five bytes of "index".
    EXPECT_EQ(file.GetSize(), 5);
    file.Close();
    file.Rename(dir.File("PEOPLE.IBK"));
    EXPECT_TRUE(std::filesystem::exists(dir.File("PEOPLE.IBK")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("people.idx")));
}

}  // namespace
}  // namespace lks::tablestore
