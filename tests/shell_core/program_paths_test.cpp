/*
 * Checks how the program's folder and file paths are filled into Globals, which folders are
 * created, and how helper programs are looked up. SetProgramDirPaths comes first with the base
 * folders, and SetDefaultPathsAndSettings later derives the remaining paths from them. Paths set
 * between those two calls are kept, which is how redirected folders work. CreateDataFolders needs
 * the finished paths and so runs last. Lookups get their search path as an argument, so the
 * results do not depend on the machine's own PATH.
 */
#include "shell/core/program_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "shell/core/globals.h"
#include "shell/core/settings_loader.h"
#include "tests/platform/scratch_folder.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    // A directory iterator gives its entries in no fixed order, so the names are sorted to compare
    // them with a list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ProgramPaths, FreshDataFolderGetsItsFolders) {
    ScratchFolder scratch;
    const std::string data = (scratch / "share/Larkspur").string();  // parents missing too
    Globals globals;

    // Both folders are passed without a closing slash; the paths checked below show that the slash
    // is added where needed.
    SetProgramDirPaths(globals, data, (scratch / "config/Larkspur").string());
    CreateConfigurationFolders(globals);
    SetDefaultPathsAndSettings(globals, "");
    CreateDataFolders(globals);

    EXPECT_EQ(Entries(data), (std::vector<std::string>{"AddBooks", "Config", "Data", "FaxArchive",
                                                       "FaxBooks", "Filters", "Layouts", "LocData",
                                                       "Logos", "MACROS", "Reports", "TEMPLATE"}));
    const std::string dir = data + "/";
    EXPECT_EQ(globals.ProgramDir, dir);
    // These are paths only, not a list of what was created: EmailBooks, LastVer and LabelData have
    // a path here but are absent from the folder listing above.
    for (const auto& [folder, name] :
         std::vector<std::pair<std::string, std::string>>{{globals.ConfigDir, "Config/"},
                                                          {globals.LayoutsDir, "Layouts/"},
                                                          {globals.TemplateDir, "TEMPLATE/"},
                                                          {globals.FiltersDir, "Filters/"},
                                                          {globals.DataDir, "Data/"},
                                                          {globals.LogosDir, "Logos/"},
                                                          {globals.LocDataDir, "LocData/"},
                                                          {globals.FaxBooksDir, "FaxBooks/"},
                                                          {globals.AddBooksDir, "AddBooks/"},
                                                          {globals.EmailBooksDir, "EmailBooks/"},
                                                          {globals.ReportsDir, "Reports/"},
                                                          {globals.FaxArchiveDir, "FaxArchive/"},
                                                          {globals.MacrosDir, "MACROS/"},
                                                          {globals.LastVerDir, "LastVer/"},
                                                          {globals.LabelDataDir, "LabelData/"}})
        EXPECT_EQ(folder, dir + name);
    EXPECT_EQ(globals.ExportDir, "");
    EXPECT_EQ(globals.BackupTableDir, "");

    EXPECT_EQ(globals.ConfigDirLocFile, dir + "ConfigDir.loc");
    EXPECT_EQ(globals.SettingsFileName, dir + "Larkspur.INI");
    EXPECT_EQ(globals.PlacementFile, dir + "Larkspur.set");
    EXPECT_EQ(globals.AddressFileName, dir + "Data/SampleLKS.dat");
    EXPECT_EQ(globals.AddressBookFileName, dir + "AddBooks/Default.bks");
    EXPECT_EQ(globals.PrefixesFile, dir + "Config/PREFIXES.CFG");
    EXPECT_EQ(globals.CategoriesFile, dir + "Config/CATEG.CFG");
    EXPECT_EQ(globals.NoteListFile, dir + "Config/NOTELIST.CFG");
    // The envelope file sits directly in the data folder, unlike the other CFG files, which follow
    // ConfigDir.
    EXPECT_EQ(globals.EnvelopeTypeFileName, dir + "ENVUS.CFG");
    // This path comes from the second argument of SetProgramDirPaths, the configuration folder,
    // and not from the data folder.
    EXPECT_EQ(globals.PasswordFile, (scratch / "config/Larkspur/lkspwd.dll").string());
    EXPECT_FALSE(globals.ZipDataPresent);
}

TEST(ProgramPaths, RedirectedFoldersKeepTheirPaths) {
    Globals globals;
    SetProgramDirPaths(globals, "/srv/lks/", "/srv/config/");
    globals.LayoutsDir = "/shared/Layouts/";  // as the folder-redirection file set it
    globals.ConfigDir = "/shared/Config/";
    // Fills in only the folders that have no path yet. TemplateDir therefore gets its default
    // below the program folder, while PrefixesFile is built from the redirected ConfigDir.
    SetDefaultPathsAndSettings(globals, "");
    EXPECT_EQ(globals.LayoutsDir, "/shared/Layouts/");
    EXPECT_EQ(globals.TemplateDir, "/srv/lks/TEMPLATE/");
    EXPECT_EQ(globals.ConfigDir, "/shared/Config/");
    EXPECT_EQ(globals.PrefixesFile, "/shared/Config/PREFIXES.CFG");
}

TEST(ProgramPaths, ZipDataIsFoundInAnyCase) {
    ScratchFolder scratch;
    Globals globals;
    SetProgramDirPaths(globals, scratch.path().string(), "/srv/config/");
    fs::create_directories(scratch / "LocData");
    // The file has to be there before SetDefaultPathsAndSettings runs, since that call looks for
    // it and sets the flag.
    WriteText(scratch / "LocData" / "0-1.MEM", "");
    SetDefaultPathsAndSettings(globals, "");
    EXPECT_TRUE(globals.ZipDataPresent);
}

// Only the folders of the list are looked in: an empty list finds nothing, whatever the
// process's own PATH holds.
TEST(ProgramPaths, AProgramIsFoundOnlyInTheFoldersOfTheSearchPath) {
    ScratchFolder scratch;
    fs::create_directories(scratch / "a");
    fs::create_directories(scratch / "b");
    WriteText(scratch / "a" / "calc", "not executable");
    WriteText(scratch / "b" / "calc", "#!/bin/sh\n");
    ::chmod((scratch / "b" / "calc").c_str(), 0755);
    fs::create_directories(scratch / "c" / "calc");  // a folder of that name is no program
    const std::string a = (scratch / "a").string(), b = (scratch / "b").string(),
                      c = (scratch / "c").string();

    // The search passes over three entries before it succeeds: in "a" the file lacks the execute
    // permission, in "c" the name belongs to a folder, and the entry between the two colons is
    // empty.
    EXPECT_EQ(FindProgramOnPath("calc", a + ":" + c + "::" + b), (scratch / "b" / "calc").string());
    EXPECT_EQ(FindProgramOnPath("calc", a + ":" + c), "");
    EXPECT_EQ(FindProgramOnPath("calc", ""), "");
    // A program that Unix systems normally have, so a lookup that fell back on the process's PATH
    // would find it.
    EXPECT_EQ(FindProgramOnPath("sh", ""), "");
    EXPECT_EQ(FindProgramOnPath("sh", a), "");
}

TEST(ProgramPaths, PaintProgramIsTheFirstEditorOnThePath) {
    ScratchFolder scratch;
    fs::create_directories(scratch / "a");
    fs::create_directories(scratch / "b");
    WriteText(scratch / "a" / "gimp", "#!/bin/sh\n");
    WriteText(scratch / "b" / "pinta", "#!/bin/sh\n");
    WriteText(scratch / "a" / "kolourpaint", "not executable");
    ::chmod((scratch / "a" / "gimp").c_str(), 0755);
    ::chmod((scratch / "b" / "pinta").c_str(), 0755);
    const std::string path = (scratch / "a").string() + "::" + (scratch / "b").string();

    // The order of the known editors counts for more than the order of the folders: pinta in "b"
    // wins over gimp, although "a" is searched first. The kolourpaint in "a" cannot be executed
    // and is passed over.
    EXPECT_EQ(FindPaintProgram(path), (scratch / "b" / "pinta").string());
    EXPECT_EQ(FindPaintProgram((scratch / "a").string()), (scratch / "a" / "gimp").string());
    EXPECT_EQ(FindPaintProgram(""), "");

    // The settings file may name another one.
    Globals globals;
    SetProgramDirPaths(globals, scratch.path().string(), "/srv/config/");
    // Finds an editor as the default. LoadSettings has to run after it, so that the name from the
    // settings file replaces the one found.
    SetDefaultPathsAndSettings(globals, path);
    EXPECT_EQ(globals.PaintProgram, (scratch / "b" / "pinta").string());
    WriteText(scratch / "Larkspur.INI", "[LOGO FILE]\nLogo Edit Prog Name=/opt/draw\n");
    LoadSettings(platform::IniFile(scratch / "Larkspur.INI"), globals);
    EXPECT_EQ(globals.PaintProgram, "/opt/draw");
}

TEST(ProgramPaths, FolderThatCannotBeMadeIsLeftMissing) {
    ScratchFolder scratch;
    WriteText(scratch / "Data", "a file in the way");
    Globals globals;
    SetProgramDirPaths(globals, scratch.path().string(), "/srv/config/");
    SetDefaultPathsAndSettings(globals, "");
    // A file blocks the Data folder. The failure is swallowed, the file stays as it is, and the
    // other folders, such as Logos, are still made.
    EXPECT_NO_THROW(CreateDataFolders(globals));
    EXPECT_TRUE(fs::is_regular_file(scratch / "Data"));
    EXPECT_TRUE(fs::is_directory(scratch / "Logos"));
}

}  // namespace
}  // namespace lks::shell
