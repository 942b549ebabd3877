/*
 * Fills the path fields of Globals by appending fixed names to the program folder, looks for a
 * picture editor and makes the folders. SetProgramDirPaths must run first, since
 * SetDefaultPathsAndSettings builds on the ProgramDir and ConfigDir it sets. Each folder-making
 * function needs its paths set beforehand, because an empty one throws. Folder paths carry a
 * trailing slash, and file names are joined to them by plain concatenation.
 */
#include "shell/core/program_paths.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <system_error>

#include "platform/file_case.h"
#include "platform/folders.h"

namespace lks::shell {

namespace {

namespace fs = std::filesystem;

using platform::WithTrailingSlash;

// Makes the folder and its parents. A folder that cannot be made stays missing: start-up
// goes on and whatever needs it reports the problem then.
void ForceFolder(const std::string& folder) {
    // An empty path means the field was never set, so it throws, unlike a folder that the system
    // refuses to make.
    if (folder.empty()) throw std::invalid_argument("Unable to create directory");
    std::error_code ignored;
    fs::create_directories(folder, ignored);
}

}  // namespace

void SetProgramDirPaths(Globals& globals, std::string_view program_dir,
                        std::string_view windows_dir) {
    globals.ProgramDir = WithTrailingSlash(std::string(program_dir));
    // Refers to the field just set, whose trailing slash the concatenations below rely on.
    const std::string& dir = globals.ProgramDir;
    globals.LastVerDir = dir + "LastVer/";
    globals.ConfigDirLocFile = dir + "ConfigDir.loc";
    globals.ConfigDir = dir + "Config/";
    globals.FiltersDir = dir + "Filters/";
    globals.TemplateDir = dir + "TEMPLATE/";
    globals.LayoutsDir = dir + "Layouts/";
    globals.LabelDataDir = dir + "LabelData/";
    globals.PasswordFile = WithTrailingSlash(std::string(windows_dir)) + "lkspwd.dll";
}

std::string FindProgramOnPath(std::string_view name, std::string_view search_path) {
    std::string_view rest = search_path;
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // Drops the folder just taken and its colon. For "/a::/b" the rounds see "/a", an empty
        // part and "/b"; without a colon the rest is used up and the loop ends.
        rest.remove_prefix(colon == rest.npos ? rest.size() : colon + 1);
        // An empty part is skipped and not taken as the current folder, as a shell would.
        if (folder.empty()) continue;
        std::string candidate = WithTrailingSlash(std::string(folder)) + std::string(name);
        std::error_code ec;
        // The file test is needed because X_OK also succeeds for a folder that may be searched.
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string FindPaintProgram(std::string_view search_path) {
    // The order of this list outranks the order of the folders: a kolourpaint in the last folder
    // is chosen over a pinta in the first.
    for (const char* program : {"kolourpaint", "pinta", "mtpaint", "gimp"}) {
        std::string found = FindProgramOnPath(program, search_path);
        if (!found.empty()) return found;
    }
    return {};
}

void SetDefaultPathsAndSettings(Globals& globals, std::string_view search_path) {
    globals.DefaultPaperSource = -10000;
    globals.SortKey = 1;
    globals.PrintBarcode = false;
    globals.PrintReturnAddress = true;
    globals.PrintLogo = true;

    globals.PaintProgram = FindPaintProgram(search_path);

    const std::string& dir = globals.ProgramDir;
    globals.DataDir = dir + "Data/";
    globals.LogosDir = dir + "Logos/";
    globals.LocDataDir = dir + "LocData/";
    globals.FaxBooksDir = dir + "FaxBooks/";
    globals.AddBooksDir = dir + "AddBooks/";
    globals.EmailBooksDir = dir + "EmailBooks/";
    globals.ReportsDir = dir + "Reports/";
    globals.FaxArchiveDir = dir + "FaxArchive/";
    globals.MacrosDir = dir + "MACROS/";
    // Only empty fields get a default here, so a path that was redirected earlier survives.
    if (globals.LayoutsDir.empty()) globals.LayoutsDir = dir + "Layouts/";
    if (globals.TemplateDir.empty()) globals.TemplateDir = dir + "TEMPLATE/";
    if (globals.FiltersDir.empty()) globals.FiltersDir = dir + "Filters/";

    globals.NoteListFile = globals.ConfigDir + "NOTELIST.CFG";
    globals.PrefixesFile = globals.ConfigDir + "PREFIXES.CFG";
    globals.EnvelopeTypeFileName = dir + "ENVUS.CFG";
    globals.PlacementFile = dir + "Larkspur.set";
    globals.AddressBookFileName = WithTrailingSlash(globals.AddBooksDir) + "Default.bks";
    globals.SettingsFileName = dir + "Larkspur.INI";
    globals.AddressFileName = globals.DataDir + "SampleLKS.dat";
    globals.CategoriesFile = globals.ConfigDir + "CATEG.CFG";

    std::error_code ec;
    // The name is matched to the case found on disk first. With ec passed, an error in the test
    // counts as absent instead of throwing.
    globals.ZipDataPresent =
        fs::exists(platform::ResolveFileCase(globals.LocDataDir + "0-1.mem"), ec);

    globals.CurrentEnvelopeNumber = 1;
    globals.EnvelopeFeedMethod = 0;

    globals.ConfirmEnvelopePrint = true;
    globals.WarnTextOverflow = true;
    globals.ShiftReturnForLogo = true;
}

void CreateConfigurationFolders(const Globals& globals) {
    for (const std::string* folder :
         {&globals.ConfigDir, &globals.LayoutsDir, &globals.TemplateDir, &globals.FiltersDir})
        ForceFolder(*folder);
}

// Needs SetDefaultPathsAndSettings to have run, which sets these paths.
void CreateDataFolders(const Globals& globals) {
    for (const std::string* folder :
         {&globals.FaxArchiveDir, &globals.LocDataDir, &globals.DataDir, &globals.LogosDir,
          &globals.FaxBooksDir, &globals.ReportsDir, &globals.MacrosDir, &globals.AddBooksDir})
        ForceFolder(*folder);
}

}  // namespace lks::shell
