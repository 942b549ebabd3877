// Uninstalling in a home folder full of decoys: only the program's own entries, icon and (when
// asked) the files it wrote in its data folders go; every other file stays as it was.
#include "updates/uninstall_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/data_folder_marker.h"
#include "tests/platform/scratch_folder.h"
#include "updates/program_files.h"

namespace lks::updates {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed at the end of the statement and the text
// is on disk before the next step reads it.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Every entry under the folder (links not followed) with its content or link target.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // Names are kept relative to the root, so tests can erase what should be gone by its short
    // path and compare the rest in one go. Folders get an entry of their own, which makes the loss
    // of an empty folder show up.
    std::map<std::string, std::string> seen;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path path = it->path();
        const std::string name = path.lexically_relative(root).string();
        // symlink_status looks at the link itself. With the plain status, a link to a file would
        // be read as that file and a swapped link could go unnoticed.
        if (fs::is_symlink(it->symlink_status())) {
            seen[name] = "-> " + fs::read_symlink(path).string();
        } else if (fs::is_regular_file(it->symlink_status())) {
            std::ifstream in(path);
            seen[name] = std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            seen[name] = "(folder)";
        }
    }
    return seen;
}

class UninstallTest : public ::testing::Test {
  protected:
    // Builds the same home folder anew for each test. The decoys each miss one mark of the
    // program's own files, so a plan that checks too little takes one of them and the snapshots
    // differ.
    UninstallTest() {
        // The Exec line ties an entry to this program file. The entry in the autostart folder has
        // the right file name but starts another program, and must stay for that reason.
        const std::string ours =
            "[Desktop Entry]\nType=Application\nName=larkspur\nExec=" + Program().string() + "\n";
        // What the program made.
        Write(Home() / "Desktop" / "larkspur.desktop", ours);
        Write(Home() / ".local/share/applications/larkspur.desktop", ours);
        Write(Home() / ".local/share/icons/hicolor/64x64/apps/larkspur.png", "icon");
        Write(Home() / "Larkspur" / "Larkspur.INI", "[OPTIONS]\n");
        Write(Home() / "Larkspur" / "Data" / "People.dat", "table");
        Write(Home() / ".config/larkspur/ConfigDir.loc", "folders");
        Write(Home() / ".local/state/larkspur/errorlog.log", "log");
        // Decoys.
        Write(Home() / ".config/autostart/larkspur.desktop",
              "[Desktop Entry]\nType=Application\nName=larkspur\nExec=/usr/bin/another\n");
        // The opposite case: it starts this program, but its file name is not the program's entry
        // name. The same holds for larkspur-viewer.desktop below, which even has the full text of
        // a genuine entry.
        Write(Home() / "Desktop" / "other.desktop", "[Desktop Entry]\nExec=" + Program().string());
        Write(Home() / "Desktop" / "larkspur-notes.txt", "mine");
        // A folder whose name merely begins like a data folder's. It guards against comparing
        // paths by their leading characters, as does .config/larkspur2 below.
        Write(Home() / "Larkspur-old" / "Larkspur.INI", "old");
        Write(Home() / "Documents" / "letter.rtf", "{\\rtf1 dear}");
        Write(Home() / ".local/share/applications/larkspur-viewer.desktop", ours);
        Write(Home() / ".config/larkspur2/settings", "another program");
        // A link to a folder of the user's, inside a data folder. It must not be followed, or the
        // letter in Documents would come within reach of the removal.
        fs::create_directory_symlink(Home() / "Documents", Home() / "Larkspur" / "Linked");
        // The program file itself is in no expected removal, so the whole-folder comparisons also
        // prove that it stays.
        Write(Home() / "bin" / "larkspur", "the program");
    }

    fs::path Home() const { return scratch.path() / "home"; }
    fs::path Program() const { return Home() / "bin" / "larkspur"; }
    // Larkspur/Data is listed besides Larkspur, which contains it, so the plan has to cope with
    // overlapping folders and name the inner one just once. The autostart folder is among those
    // searched, which is what puts its decoy to the test.
    UninstallPlaces Places() const {
        return {.programFile = Program(),
                .entryName = "larkspur",
                .entryFolders = {Home() / "Desktop", Home() / ".local/share/applications",
                                 Home() / ".config/autostart"},
                .iconFile = Home() / ".local/share/icons/hicolor/64x64/apps/larkspur.png",
                .dataFolders = {Home() / "Larkspur", Home() / ".config/larkspur",
                                Home() / ".local/state/larkspur", Home() / "Larkspur" / "Data"},
                .helpPages = {},
                .home = Home()};
    }

    lks::testing::ScratchFolder scratch;
};

TEST_F(UninstallTest, ANormalUninstallRemovesOnlyTheEntriesAndTheIconTheProgramMade) {
    // Not const, because the entries expected to go are erased from it. What is then left must
    // equal the home folder afterwards, so a file that is removed, changed or added by mistake
    // fails the test.
    auto before = Snapshot(Home());
    const UninstallPlan plan = PlanUninstall(Places(), false);
    // Two desktop entries and the icon. With false as the second argument the data folders are
    // left out, so no folder may be planned either.
    EXPECT_EQ(plan.files.size(), 3u);
    EXPECT_TRUE(plan.folders.empty());
    EXPECT_TRUE(CarryOut(plan).empty());
    for (const char* gone :
         {"Desktop/larkspur.desktop", ".local/share/applications/larkspur.desktop",
          ".local/share/icons/hicolor/64x64/apps/larkspur.png"})
        before.erase(gone);
    EXPECT_EQ(Snapshot(Home()), before);
}

TEST_F(UninstallTest, RemovingEverythingTakesTheProgramsFilesAndNoLinkTarget) {
    // The link has a name of the kind the program writes in Data, so the link goes while the
    // letter it points to stays. It is made before the snapshot so that its removal can be checked
    // there.
    fs::create_symlink(Home() / "Documents" / "letter.rtf", Home() / "Larkspur" / "Data" / "L.dat");
    auto before = Snapshot(Home());
    const UninstallPlan plan = PlanUninstall(Places(), true);
    // The folders nothing is left in, inner ones first; the one with the user's link stays.
    EXPECT_EQ(plan.folders,
              (std::vector<fs::path>{Home() / "Larkspur" / "Data", Home() / ".config/larkspur",
                                     Home() / ".local/state/larkspur"}));
    // Linked matches no file of the program, so it is kept and listed. That in turn keeps the
    // Larkspur folder, which is why only its inner Data folder is planned above.
    EXPECT_EQ(plan.kept, std::vector<fs::path>{Home() / "Larkspur" / "Linked"});
    EXPECT_TRUE(CarryOut(plan).empty());
    // Folders are named along with their files because the snapshot has entries for both. Erasing
    // must return 1, or a misspelt path here would pass without checking anything.
    for (const char* gone :
         {"Desktop/larkspur.desktop", ".local/share/applications/larkspur.desktop",
          ".local/share/icons/hicolor/64x64/apps/larkspur.png", "Larkspur/Larkspur.INI",
          "Larkspur/Data/People.dat", "Larkspur/Data/L.dat", "Larkspur/Data", ".config/larkspur",
          ".config/larkspur/ConfigDir.loc", ".local/state/larkspur",
          ".local/state/larkspur/errorlog.log"})
        EXPECT_EQ(before.erase(gone), 1u) << gone;
    EXPECT_EQ(Snapshot(Home()), before);
    EXPECT_TRUE(fs::exists(Home() / "Documents" / "letter.rtf"));
}

TEST_F(UninstallTest, TheHomeFolderAndTheFoldersAboveItAreNeverRemoved) {
    UninstallPlaces places = Places();
    // The last path is the scratch folder again, written as home/./.. so that a comparison of the
    // bare text would not recognise it as lying above the home folder.
    places.dataFolders = {Home(), scratch.path(), fs::path("/"), Home() / "." / ".."};
    EXPECT_TRUE(PlanUninstall(places, true).folders.empty());
}

// A data folder the user chose among their own files (a shared office folder, without the
// marker), or the program's own: only the files the program writes go, in it and in the
// folders the program makes there, whatever their case; a folder goes only when nothing is left
// in it. Everything else stays and is listed.
TEST_F(UninstallTest, OnlyTheFilesTheProgramWritesGoFromADataFolder) {
    // A path below the data folder, and whether the file there counts as the program's and so must
    // be gone afterwards.
    struct Entry {
        const char* path;
        bool programs;
    };
    // The pairs set a program file beside a user's file in the same folder, as with
    // Data/People.DAT and Data/my-own-list.csv. Data and data are two folders here, as are the two
    // spellings of Larkspur.INI, so the test needs a file system that tells case apart.
    const Entry entries[] = {
        {"Larkspur.INI", true},
        {"MRUFILES.MRU", true},
        {"errorlog.log", true},
        {"larkspur.ini", true},
        {platform::kDataFolderMarker, true},
        {"larkspur.ini.bak", false},
        {"notes.txt", false},
        {".profile", false},
        {"Data/People.DAT", true},
        {"Data/People.idx", true},
        {"Data/People.BLB", true},
        {"Data/People.JNL", true},
        {"Data/my-own-list.csv", false},
        {"Data/Archive/Old.dat", false},
        {"data/budget.csv", false},
        {"work/thesis.odt", false},
        {"Reports/tax_2025.xls", false},
        {"Reports/Monthly.rpc", true},
        {"Layouts/Sheet.lbt", true},
        {"Layouts/Envelope.LYT", true},
        {"CONFIG/LarkspurGrid.cfg", true},
        {"CONFIG/Larkspur.gri", true},
        {"CONFIG/LastImp.tim", true},
        {"FaxArchive/Fax0001.fxf", true},
        {"FaxArchive/scan.pdf", false},
        {"help/index.html", true},
        {"help/pages.stamp", true},
        {"help/my-notes.html", false},
        {"LastVer/larkspur", true},
        {"LastVer/larkspur-1.0.tar", false},
        {"downloads/lksupgr.inf", true},
        {"downloads/lksupgr.inf.sig", true},
        {"Logos/dove.png", false},
        {"MACROS/Greeting.mcr", true},
        {"Private/1234_0.DAT", true},
        {"Photos/cat.jpg", false},
    };
    // Both rounds have the same expectations: the marker does not widen what may be removed.
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "marked" : "chosen by the user");
        const fs::path office = Home() / (marked ? "Larkspur-made" : "office");
        for (const Entry& entry : entries) Write(office / entry.path, entry.path);
        // The marker was written with the other entries. Its check further down still holds in
        // this round, since a program file only has to be absent at the end.
        if (!marked) fs::remove(office / platform::kDataFolderMarker);
        UninstallPlaces places = Places();
        places.dataFolders = {office};
        // Of the pages in the help folder only those named here count as the program's, so
        // my-notes.html stays. pages.stamp goes without being named.
        places.helpPages = {"index.html", "database.html"};
        const UninstallPlan plan = PlanUninstall(places, true);
        // Just the folders that end up empty, in path order, where capitals sort before small
        // letters. The office folder is missing because the user's files remain in it.
        EXPECT_EQ(plan.folders,
                  (std::vector<fs::path>{office / "CONFIG", office / "Layouts", office / "MACROS",
                                         office / "Private", office / "downloads"}));
        // A folder the program does not know, such as Photos, work or Data/Archive, is listed as
        // one entry without its contents. In a folder it does know, each remaining file is listed
        // by itself, as with Logos/dove.png.
        EXPECT_EQ(plan.kept, (std::vector<fs::path>{
                                 office / ".profile",
                                 office / "Data" / "Archive",
                                 office / "Data" / "my-own-list.csv",
                                 office / "FaxArchive" / "scan.pdf",
                                 office / "LastVer" / "larkspur-1.0.tar",
                                 office / "Logos" / "dove.png",
                                 office / "Photos",
                                 office / "Reports" / "tax_2025.xls",
                                 office / "data" / "budget.csv",
                                 office / "help" / "my-notes.html",
                                 office / "larkspur.ini.bak",
                                 office / "notes.txt",
                                 office / "work",
                             }));
        EXPECT_TRUE(CarryOut(plan).empty());
        for (const Entry& entry : entries)
            EXPECT_EQ(fs::exists(office / entry.path), !entry.programs) << entry.path;
        // These are folders of the program's too, but each still holds a file of the user's.
        for (const char* folder : {"Data", "Reports", "FaxArchive", "help", "LastVer", "Logos"})
            EXPECT_TRUE(fs::is_directory(office / folder)) << folder;
        for (const char* folder : {"CONFIG", "Layouts", "MACROS", "Private", "downloads"})
            EXPECT_FALSE(fs::exists(office / folder)) << folder;
    }
}

// A folder holding nothing but the program's files goes once they have; the kinds belong to
// their folders (a table is the program's in "Data", a user's file at the top).
TEST_F(UninstallTest, AFolderOfOnlyTheProgramsFilesGoesAndKindsBelongToTheirFolder) {
    const fs::path data = Home() / "Mailings";
    Write(data / "Larkspur.INI", "[OPTIONS]\n");
    Write(data / "Data" / "SampleLKS.dat", "table");
    Write(data / "AddBooks" / "Default.bks", "book");
    UninstallPlaces places = Places();
    places.dataFolders = {data};
    // The plan is made from what is on disk at the moment of the call, so it is not const and is
    // made again once the new files are written.
    UninstallPlan plan = PlanUninstall(places, true);
    EXPECT_TRUE(plan.kept.empty());
    // The outer folder comes last, since it can be removed only when AddBooks and Data are gone.
    EXPECT_EQ(plan.folders, (std::vector<fs::path>{data / "AddBooks", data / "Data", data}));
    EXPECT_TRUE(CarryOut(plan).empty());
    EXPECT_FALSE(fs::exists(data));

    // Write makes the folder again after its removal. The same kind of file went from Data above,
    // but at the top and in Reports it is kept.
    Write(data / "People.dat", "a table of the user's, outside the program's Data folder");
    Write(data / "Reports" / "People.dat", "and another");
    plan = PlanUninstall(places, true);
    EXPECT_EQ(plan.kept,
              (std::vector<fs::path>{data / "People.dat", data / "Reports" / "People.dat"}));
}

// An empty folder name stands for the top of the data folder.
struct FileCase {
    const char* folder;
    const char* name;
    bool programs;
};

class ProgramFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(ProgramFileTest, TellsTheProgramsFilesFromTheUsers) {
    const FileCase& c = GetParam();
    const std::vector<std::string> pages = {"index.html"};
    const RunNames run{.programName = "larkspur", .helpPages = pages};
    // ProgramFolderName turns data into Data, the spelling IsProgramFile is given for a known
    // folder. For an unknown one it returns an empty name, so the name is passed as it stands;
    // otherwise work would be taken for the top folder.
    EXPECT_EQ(
        IsProgramFile(ProgramFolderName(c.folder).empty() ? c.folder : ProgramFolderName(c.folder),
                      c.name, run),
        c.programs)
        << c.folder << "/" << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ProgramFileTest,
    ::testing::Values(
        FileCase{"", "Larkspur.INI", true}, FileCase{"", "mrufiles.mru", true},
        FileCase{"", "PrnDrv4.cfg", true}, FileCase{"", "PrnDrv5.cfg", false},
        FileCase{"", "MRUFILES.MRU.bak", false}, FileCase{"", "RETURN.DTA.bad", false},
        FileCase{"", "budget.csv", false}, FileCase{"", "People.dat", false},
        FileCase{"", "lkspwd.dll", true}, FileCase{"", "Blank0.dat", true},
        FileCase{"", "blank12.IDX", true}, FileCase{"", "Blank.dat", false},
        FileCase{"", "Blanket.dat", false}, FileCase{"", "Blank1.csv", false},
        FileCase{"", "errorlog.log", true}, FileCase{"data", "People.dat", true},
        FileCase{"Data", ".DAT", false}, FileCase{"Data", "People.IBK", true},
        FileCase{"Data", "budget.csv", false}, FileCase{"AddBooks", "Default.bks", true},
        FileCase{"FaxBooks", "Default.cvr", true}, FileCase{"FaxBooks", "FAXBOOK.FBK", true},
        FileCase{"EmailBooks", "EMAILBOOK.EBK", true}, FileCase{"Reports", "tax_2025.xls", false},
        FileCase{"Filters", "Ohio.qfl", true}, FileCase{"TEMPLATE", "Letter.TPT", true},
        FileCase{"template", "Head.lhd", true}, FileCase{"LocData", "0-1.mem", true},
        FileCase{"LocData", "zipcodes-LICENSE", true}, FileCase{"Logos", "dove.bmp", false},
        FileCase{"help", "index.html", true}, FileCase{"help", "other.html", false},
        FileCase{"LastVer", "larkspur", true}, FileCase{"LastVer", "Larkspur", false},
        FileCase{"work", "thesis.odt", false}, FileCase{"work", "People.dat", false},
        FileCase{"Speller", "American.dic", false}));

// The folders the program makes, in any case; others are not its own.
TEST(ProgramFolderNameTest, NamesTheProgramsFoldersInAnyCase) {
    EXPECT_EQ(ProgramFolderName("data"), "Data");
    EXPECT_EQ(ProgramFolderName("REPORTS"), "Reports");
    EXPECT_EQ(ProgramFolderName("Template"), "TEMPLATE");
    // Whole names are compared, so Data2 and tempdir do not pass for Data or TEMPLATE. An empty
    // result means that the folder is not one of the program's.
    for (const char* other : {"work", "Speller", "tempdir", "Photos", "Data2", ""})
        EXPECT_TRUE(ProgramFolderName(other).empty()) << other;
}

}  // namespace
}  // namespace lks::updates
