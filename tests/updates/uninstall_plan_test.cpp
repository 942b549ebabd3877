// Uninstalling in a home folder full of decoys: only the program's own entries, icon and (when
// asked) data folders go; every other file stays as it was.
#include "updates/uninstall_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/data_folder_marker.h"
#include "tests/platform/scratch_folder.h"

namespace lks::updates {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Every entry under the folder (links not followed) with its content or link target.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> seen;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path path = it->path();
        const std::string name = path.lexically_relative(root).string();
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
    UninstallTest() {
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
        Write(Home() / "Desktop" / "other.desktop", "[Desktop Entry]\nExec=" + Program().string());
        Write(Home() / "Desktop" / "larkspur-notes.txt", "mine");
        Write(Home() / "Larkspur-old" / "Larkspur.INI", "old");
        Write(Home() / "Documents" / "letter.rtf", "{\\rtf1 dear}");
        Write(Home() / ".local/share/applications/larkspur-viewer.desktop", ours);
        Write(Home() / ".config/larkspur2/settings", "another program");
        fs::create_directory_symlink(Home() / "Documents", Home() / "Larkspur" / "Linked");
        Write(Home() / "bin" / "larkspur", "the program");
    }

    fs::path Home() const { return scratch.path() / "home"; }
    fs::path Program() const { return Home() / "bin" / "larkspur"; }
    UninstallPlaces Places() const {
        return {.programFile = Program(),
                .entryName = "larkspur",
                .entryFolders = {Home() / "Desktop", Home() / ".local/share/applications",
                                 Home() / ".config/autostart"},
                .iconFile = Home() / ".local/share/icons/hicolor/64x64/apps/larkspur.png",
                .dataFolders = {Home() / "Larkspur", Home() / ".config/larkspur",
                                Home() / ".local/state/larkspur", Home() / "Larkspur" / "Data"},
                .ownFolders = {Home() / "Larkspur", Home() / ".config/larkspur",
                               Home() / ".local/state/larkspur"},
                .home = Home()};
    }

    lks::testing::ScratchFolder scratch;
};

TEST_F(UninstallTest, ANormalUninstallRemovesOnlyTheEntriesAndTheIconTheProgramMade) {
    auto before = Snapshot(Home());
    const UninstallPlan plan = PlanUninstall(Places(), false);
    EXPECT_EQ(plan.files.size(), 3u);
    EXPECT_TRUE(plan.folders.empty());
    EXPECT_TRUE(CarryOut(plan).empty());
    for (const char* gone :
         {"Desktop/larkspur.desktop", ".local/share/applications/larkspur.desktop",
          ".local/share/icons/hicolor/64x64/apps/larkspur.png"})
        before.erase(gone);
    EXPECT_EQ(Snapshot(Home()), before);
}

TEST_F(UninstallTest, RemovingEverythingTakesExactlyTheListedDataFoldersAndNoLinkTarget) {
    auto before = Snapshot(Home());
    const UninstallPlan plan = PlanUninstall(Places(), true);
    // Listed first: the data folders once each (the one inside another is not listed again).
    EXPECT_EQ(plan.folders, (std::vector<fs::path>{Home() / "Larkspur", Home() / ".config/larkspur",
                                                   Home() / ".local/state/larkspur"}));
    EXPECT_TRUE(CarryOut(plan).empty());
    for (auto it = before.begin(); it != before.end();) {
        const std::string& name = it->first;
        const bool ours = name == "Desktop/larkspur.desktop" ||
                          name == ".local/share/applications/larkspur.desktop" ||
                          name == ".local/share/icons/hicolor/64x64/apps/larkspur.png" ||
                          name == "Larkspur" || name.starts_with("Larkspur/") ||
                          name == ".config/larkspur" || name.starts_with(".config/larkspur/") ||
                          name == ".local/state/larkspur" ||
                          name.starts_with(".local/state/larkspur/");
        it = ours ? before.erase(it) : std::next(it);
    }
    EXPECT_EQ(Snapshot(Home()), before);
    EXPECT_TRUE(fs::exists(Home() / "Documents" / "letter.rtf"));
}

TEST_F(UninstallTest, TheHomeFolderAndTheFoldersAboveItAreNeverRemoved) {
    UninstallPlaces places = Places();
    places.dataFolders = {Home(), scratch.path(), fs::path("/"), Home() / "." / ".."};
    EXPECT_TRUE(PlanUninstall(places, true).folders.empty());
}

// A data folder the user chose among their own files (the documents folder, a shared office
// folder): only what the program makes there goes; every other entry is listed and stays.
TEST_F(UninstallTest, ADataFolderOfTheUsersOwnKeepsEverythingThatIsNotTheProgramsOwn) {
    const fs::path documents = Home() / "Documents";
    Write(documents / "Larkspur.INI", "[OPTIONS]\n");
    Write(documents / "errorlog.log", "log");
    Write(documents / "Data" / "SampleLKS.dat", "table");
    Write(documents / "TEMPLATE" / "letter.lkt", "template");
    Write(documents / "taxes.ods", "mine");
    Write(documents / "Photos" / "cat.jpg", "mine too");
    Write(documents / "larkspur.ini.bak", "a copy of mine");
    UninstallPlaces places = Places();
    places.dataFolders = {documents, Home() / ".config/larkspur"};
    const UninstallPlan plan = PlanUninstall(places, true);
    EXPECT_EQ(plan.folders, (std::vector<fs::path>{documents / "Data", documents / "TEMPLATE",
                                                   Home() / ".config/larkspur"}));
    EXPECT_EQ(plan.kept,
              (std::vector<fs::path>{documents / "Photos", documents / "larkspur.ini.bak",
                                     documents / "letter.rtf", documents / "taxes.ods"}));
    EXPECT_TRUE(CarryOut(plan).empty());
    EXPECT_TRUE(fs::is_directory(documents));
    for (const char* mine : {"taxes.ods", "Photos/cat.jpg", "larkspur.ini.bak", "letter.rtf"})
        EXPECT_TRUE(fs::exists(documents / mine)) << mine;
    for (const char* ours : {"Larkspur.INI", "errorlog.log", "Data", "TEMPLATE"})
        EXPECT_FALSE(fs::exists(documents / ours)) << ours;
}

// Every file the program writes at the top of its data folder goes from a folder of the
// user's own, whatever its case; a name that merely resembles one stays.
TEST_F(UninstallTest, EveryFileTheProgramWritesInItsFolderIsItsOwn) {
    for (const char* name :
         {"Larkspur.INI", "Larkspur.set", "MRUFILES.MRU", "MRUDBI.MRU",  "mrufiles.mru",
          "ENVUS.CFG",    "EnvPrt.Log",   "RETURN.DTA",   "PrnInit.cfg", "PrnDrv1.cfg",
          "PrnDrv2.cfg",  "PrnDrv3.cfg",  "PrnDrv4.cfg",  "FAXLOG.LOG",  "FaxRslt.Log",
          "faxhist.log",  "email.log",    "EmailHst.cfg", "Signon.cfg",  "spell.cfg",
          "errorlog.log", "Current.fxf",  "TempCvr.fxf"})
        EXPECT_TRUE(IsProgramFileName(name)) << name;
    for (const char* name : {"MRUFILES.MRU.bak", "PrnDrv5.cfg", "RETURN.DTA.bad", "notes.txt"})
        EXPECT_FALSE(IsProgramFileName(name)) << name;
}

// A folder the program made itself carries its marker and goes whole, wherever it is.
TEST_F(UninstallTest, AFolderTheProgramMadeGoesWholeByItsMarker) {
    const fs::path made = Home() / "Office" / "Mailings";
    Write(made / platform::kDataFolderMarker, "made");
    Write(made / "notes.txt", "kept with the folder");
    UninstallPlaces places = Places();
    places.dataFolders = {made};
    const UninstallPlan plan = PlanUninstall(places, true);
    EXPECT_EQ(plan.folders, std::vector<fs::path>{made});
    EXPECT_TRUE(plan.kept.empty());
}

}  // namespace
}  // namespace lks::updates
