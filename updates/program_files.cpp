#include "updates/program_files.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "platform/data_folder_marker.h"
#include "platform/text_case.h"

namespace lks::updates {

namespace {

using platform::EndsWithIgnoringAsciiCase;
using platform::EqualsIgnoringAsciiCase;

// The table engine's files: the data, index and BLOB files, the journal, the copies a
// restructure keeps (".DBK", ".IBK", ".BBK") and its work files.
const std::vector<std::string_view> kTableFiles = {".DAT", ".IDX", ".BLB", ".JNL",
                                                   ".DBK", ".IBK", ".BBK", ".TMP"};

struct ProgramFolder {
    // "" is the data folder itself (and the configuration and state folders).
    std::string_view folder;
    std::vector<std::string_view> names;
    // Extensions, with the dot.
    std::vector<std::string_view> kinds;
    // Whether the program's help pages go here, and the last version's program file.
    bool helpPages = false;
    bool programCopy = false;
    // Names of a prefix and a number, with one of the table engine's extensions.
    std::string_view numberedTables = {};
};

// Whether the name is the prefix, digits and one of the table engine's data, index or BLOB
// extensions.
bool IsNumberedTable(std::string_view name, std::string_view prefix) {
    if (prefix.empty() || !platform::StartsWithIgnoringAsciiCase(name, prefix)) return false;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot <= prefix.size()) return false;
    const std::string_view number = name.substr(prefix.size(), dot - prefix.size());
    if (!std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; })) return false;
    const std::string_view extension = name.substr(dot);
    return std::ranges::any_of(
        std::initializer_list<std::string_view>{".DAT", ".IDX", ".BLB"},
        [&](std::string_view kind) { return EqualsIgnoringAsciiCase(kind, extension); });
}

// Each folder the program makes and what it writes there, as the writers name them.
const std::vector<ProgramFolder> kProgramFolders = {
    ProgramFolder{
        "",
        {platform::kDataFolderMarker, "Larkspur.INI", "Larkspur.set", "ConfigDir.loc", "ENVUS.CFG",
         "ENVMET.CFG", "MRUDBI.MRU", "MRUFILES.MRU", "RETURN.DTA", "PrnInit.cfg", "PrnDrv1.cfg",
         "PrnDrv2.cfg", "PrnDrv3.cfg", "PrnDrv4.cfg", "spell.cfg", "Signon.cfg", "EmailHst.cfg",
         "EnvPrt.Log", "FAXLOG.LOG", "FaxRslt.Log", "faxhist.log", "email.log", "errorlog.log",
         "TEMP.LOG", "FAXPORT.TRC", "FAXPORT.LOG", "LKSFAX.HIS", "Current.fxf", "TempCvr.fxf",
         "~zip.txt", "Temp.dat", "addict.thr", "American.dct", "Larkspur.hlp",
         // The configuration folder: password, program place, single-instance lock,
         // the fax printer's link.
         "lkspwd.dll", "lksloc.dsp", "Larkspur.lock", "Larkspur.gate", "larkspur-fax.sock"},
        {},
        false,
        false,
        // The blank table opened when no other can be.
        "Blank"},
    ProgramFolder{"Config", {"Emailhst.log"}, {".CFG", ".GRI", ".TIM", ".FLT"}},
    ProgramFolder{"Data", {"~zip.txt"}, kTableFiles},
    // Where a restructure builds its work tables.
    ProgramFolder{"Private", {}, kTableFiles},
    ProgramFolder{"AddBooks", {}, {".BKS", ".ADD"}},
    ProgramFolder{"EmailBooks", {}, {".EBK"}},
    ProgramFolder{"FaxBooks", {}, {".FBK", ".CVR"}},
    ProgramFolder{"FaxArchive", {}, {".FXF"}},
    ProgramFolder{"Reports", {}, {".RPC"}},
    ProgramFolder{"Layouts", {}, {".LBT", ".LUT", ".LYT"}},
    ProgramFolder{"Filters", {}, {".FLT", ".QFL"}},
    ProgramFolder{"TEMPLATE", {}, {".TPT", ".LHD"}},
    ProgramFolder{"MACROS", {}, {".MCR"}},
    // Pictures are the user's: the program only reads them.
    ProgramFolder{"Logos", {}, {}},
    ProgramFolder{"LocData", {"zipcodes-LICENSE"}, {".MEM"}},
    // The update's download: its descriptor, signature and package.
    ProgramFolder{"downloads", {}, {".INF", ".SIG", ".ZIP", ".PART"}},
    ProgramFolder{"LastVer", {}, {}, false, true},
    ProgramFolder{"help", {"pages.stamp"}, {}, true},
    // The fax printer's spool in the run-time folder (the configuration folder without one).
    ProgramFolder{"larkspur-fax-spool", {}, {".FXF"}},
};

const ProgramFolder* Find(std::string_view folder) {
    const auto found = std::ranges::find_if(kProgramFolders, [&](const ProgramFolder& own) {
        return EqualsIgnoringAsciiCase(own.folder, folder);
    });
    return found == kProgramFolders.end() ? nullptr : &*found;
}

}  // namespace

std::string_view ProgramFolderName(std::string_view name) {
    if (name.empty()) return {};
    const ProgramFolder* own = Find(name);
    return own == nullptr ? std::string_view() : own->folder;
}

bool IsProgramFile(std::string_view folder, std::string_view name, const RunNames& run) {
    const ProgramFolder* own = Find(folder);
    if (own == nullptr) return false;
    const auto same = [&](std::string_view ours) { return EqualsIgnoringAsciiCase(ours, name); };
    if (std::ranges::any_of(own->names, same)) return true;
    if (std::ranges::any_of(own->kinds, [&](std::string_view kind) {
            return name.size() > kind.size() && EndsWithIgnoringAsciiCase(name, kind);
        }))
        return true;
    if (own->helpPages && std::ranges::any_of(run.helpPages, same)) return true;
    if (IsNumberedTable(name, own->numberedTables)) return true;
    return own->programCopy && !run.programName.empty() && name == run.programName;
}

}  // namespace lks::updates
