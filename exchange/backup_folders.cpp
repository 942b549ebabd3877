/*
 * Maps files of a backup to names in the archive and back to places on disk. On the way in,
 * GroupSources gives the folders and patterns of a ticked group, ListFilesByMask turns each into
 * full paths, and StoredNameOf makes the archive name from a path. On the way back,
 * RestoreTargetOf tries the kind folders first and the program folder second, and what finds no
 * place goes through NeedsChosenFolder and ChosenTargetOf. Both directions read the one table in
 * KindFolders, so a label changed there no longer matches names in archives already written. Paths
 * are joined as plain text, which relies on each folder ending in "/".
 */
#include "exchange/backup_folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/text_case.h"

namespace lks::exchange {

namespace fs = std::filesystem;
using platform::AsciiUpperCase;
using platform::EndsWithIgnoringAsciiCase;
using platform::EqualsIgnoringAsciiCase;
using platform::StartsWithIgnoringAsciiCase;

namespace {

struct KindFolder {
    std::string_view label;
    // A pointer to member rather than a path, so that the one static table serves whichever
    // BackupFolders a caller passes, as folders.*kind.folder.
    const std::string BackupFolders::*folder;
    // Upper case with the leading dot, the form ExtensionOf returns; KindTargetOf compares them
    // exactly, so a lower-case entry would never match.
    std::vector<std::string_view> extensions;
};

// Checked in order; the first whose folder holds the file names it. The routing on restore
// uses the same labels and extensions.
const std::vector<KindFolder>& KindFolders() {
    // ".FLT" stands under two kinds, so the extension alone does not settle the folder:
    // "Filters/a.flt" goes to the filters folder and "Config/a.flt" to the config folder.
    static const std::vector<KindFolder> kinds = {
        {"AddBooks", &BackupFolders::address_books, {".BKS"}},
        {"Data", &BackupFolders::data, {".DAT", ".IDX", ".BLB"}},
        {"Templates", &BackupFolders::templates, {".TPT", ".LHD"}},
        {"Reports", &BackupFolders::reports, {".RPC"}},
        {"Layouts", &BackupFolders::layouts, {".LBT", ".LUT", ".LYT"}},
        {"EmailBooks", &BackupFolders::email_books, {".EBK"}},
        {"FaxBooks", &BackupFolders::fax_books, {".FBK"}},
        {"Filters", &BackupFolders::filters, {".QFL", ".FLT"}},
        {"Config", &BackupFolders::config, {".CFG", ".FLT"}},
    };
    return kinds;
}

constexpr std::string_view kOther = "Other";

// The path of `path` below `folder` ("/"-terminated), or nothing when it does not lie there.
std::optional<std::string> Below(const std::string& path, const std::string& folder) {
    // A path equal to the folder has nothing below it and is refused too. An unset folder must not
    // match, since an empty prefix fits every path.
    if (folder.empty() || path.size() <= folder.size()) return std::nullopt;
    // The comparison is by exact case, and the closing "/" of the folder keeps "/p/Database/x"
    // from counting as below "/p/Data/".
    if (path.compare(0, folder.size(), folder) != 0) return std::nullopt;
    return path.substr(folder.size());
}

// Accepts only names made of non-empty parts joined by "/", none of them "." or "..", so that a
// folder put in front cannot be left again by climbing upwards.
bool IsSafeRelative(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find(':') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // Runs while start equals the size as well, so that a closing slash is seen as an empty last
    // part: in "Data/" the second round starts at 5, finds nothing and refuses the name.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string FileNameOf(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// Cuts the folders off first, so a dot in a folder name does not count: "old.d/readme" has no
// extension, and "Data/a.b.dat" gives ".DAT".
std::string ExtensionOf(std::string_view name) {
    const std::string file = FileNameOf(name);
    const std::size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : AsciiUpperCase(file.substr(dot));
}

}  // namespace

// A group is not the same as a kind folder: PhoneBooks draws on two folders, and Config also takes
// files from the program folder, which RestoreTargetOf then has to accept by extension or name.
std::vector<GroupSource> GroupSources(BackupGroup group, const BackupFolders& f) {
    switch (group) {
        case BackupGroup::Data:
            return {{f.data, "*.dat"}, {f.data, "*.idx"}, {f.data, "*.blb"}};
        case BackupGroup::AddressBooks:
            return {{f.address_books, "*.bks"}};
        case BackupGroup::Config:
            return {{f.config, "*.cfg"}, {f.program, "*.ini"}, {f.program, "RETURN.DTA"}};
        case BackupGroup::Templates:
            return {{f.templates, "*.tpt"}, {f.templates, "*.lhd"}};
        case BackupGroup::Reports:
            return {{f.reports, "*.rpc"}};
        case BackupGroup::Layouts:
            return {{f.layouts, "*.lbt"}, {f.layouts, "*.lut"}, {f.layouts, "*.lyt"}};
        case BackupGroup::PhoneBooks:
            return {{f.email_books, "*.ebk"}, {f.fax_books, "*.fbk"}};
        case BackupGroup::LogFiles:
            return {{f.program, "*.log"}};
        case BackupGroup::ListFiles:
            return {{f.program, "*.lst"}};
        case BackupGroup::Filters:
            return {{f.filters, "*.flt"}, {f.filters, "*.qfl"}};
    }
    return {};
}

std::vector<std::string> ListFilesByMask(const std::string& folder, std::string_view pattern) {
    std::vector<std::string> files;
    std::error_code error;
    // With the error code a missing or unreadable folder ends in an empty list instead of an
    // exception.
    fs::directory_iterator it(folder, error);
    if (error) return files;
    const bool by_extension = pattern.starts_with("*.");
    // Drops only the star, so "*.dat" is compared as the ending ".dat". The length test below then
    // leaves out a file named just ".dat".
    const std::string_view wanted = by_extension ? pattern.substr(1) : pattern;
    for (const fs::directory_entry& entry : it) {
        if (!entry.is_regular_file(error)) continue;
        const std::string name = entry.path().filename().string();
        const bool matches =
            by_extension ? EndsWithIgnoringAsciiCase(name, wanted) && name.size() > wanted.size()
                         : EqualsIgnoringAsciiCase(name, wanted);
        if (matches) files.push_back(entry.path().string());
    }
    // A directory is read in no particular order; sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// The kind folders are tried before the program folder because they can lie inside it; the other
// way round, a file there would get its path below the program folder instead of its kind's label.
// The extension plays no part here, only on restore.
std::string StoredNameOf(const std::string& path, const BackupFolders& folders) {
    for (const KindFolder& kind : KindFolders()) {
        if (auto below = Below(path, folders.*kind.folder))
            return std::string(kind.label) + "/" + *below;
    }
    if (auto below = Below(path, folders.program)) return *below;
    // Every leading slash goes, since "Other//home" would hold an empty part and IsSafeRelative
    // would refuse the name on restore.
    std::string_view full = path;
    while (full.starts_with('/')) full.remove_prefix(1);
    return std::string(kOther) + "/" + std::string(full);
}

// Looks for a label as a whole folder name at any depth. Names under "Other/" are turned away
// first, because "Other/old/Data/A.DAT" also holds "/DATA/" and would otherwise land in the
// program's data folder.
std::optional<std::string> KindTargetOf(std::string_view stored_name,
                                        const BackupFolders& folders) {
    if (!IsSafeRelative(stored_name)) return std::nullopt;
    // A file added by browsing keeps out of the kind folders, whatever folder it came from.
    if (StartsWithIgnoringAsciiCase(stored_name, std::string(kOther) + "/")) return std::nullopt;
    // The slash in front lets a label at the very start match like one further down: "data/a.dat"
    // becomes "/DATA/A.DAT" and holds "/DATA/", while "/MYDATA/A.DAT" does not.
    const std::string upper = "/" + AsciiUpperCase(stored_name);
    const std::string extension = ExtensionOf(stored_name);
    for (const KindFolder& kind : KindFolders()) {
        const std::string marker = "/" + AsciiUpperCase(kind.label) + "/";
        if (upper.find(marker) == std::string::npos) continue;
        // A wrong extension moves on to the next kind rather than giving up, as a name may hold
        // several labels: "Data/Filters/x.flt" fails for Data and is taken by Filters.
        if (std::find(kind.extensions.begin(), kind.extensions.end(), extension) ==
            kind.extensions.end())
            continue;
        const std::string& folder = folders.*kind.folder;
        // Without a folder the bare file name would be a path relative to the working directory.
        if (folder.empty()) return std::nullopt;
        return folder + FileNameOf(stored_name);
    }
    return std::nullopt;
}

std::optional<std::string> RestoreTargetOf(std::string_view stored_name,
                                           const BackupFolders& folders) {
    if (!IsSafeRelative(stored_name)) return std::nullopt;
    if (auto target = KindTargetOf(stored_name, folders)) return target;
    // The program folder takes back only the files of its own groups.
    if (stored_name.find('/') != std::string_view::npos || folders.program.empty())
        return std::nullopt;
    // These are the program folder's shares of the Config, LogFiles and ListFiles groups; a new
    // pattern for that folder in GroupSources needs its counterpart here.
    const std::string extension = ExtensionOf(stored_name);
    if (extension == ".INI" || extension == ".LOG" || extension == ".LST" ||
        EqualsIgnoringAsciiCase(stored_name, "RETURN.DTA"))
        return folders.program + std::string(stored_name);
    return std::nullopt;
}

// False has two meanings: the name has a place already, or IsSafeRelative refuses it. A name whose
// own folder is unset does need a chosen one.
bool NeedsChosenFolder(std::string_view stored_name, const BackupFolders& folders) {
    return IsSafeRelative(stored_name) && !RestoreTargetOf(stored_name, folders);
}

// Drops the stored folders and checks nothing itself; the check of the name is made in
// NeedsChosenFolder.
std::string ChosenTargetOf(std::string_view stored_name, const std::string& chosen_folder) {
    return chosen_folder + FileNameOf(stored_name);
}

std::string DefaultBackupFolder(const std::optional<std::string>& home,
                                const std::string& program_folder) {
    constexpr std::string_view kFolderName = "Larkspur Backups/";
    std::error_code error;
    // The home must be absolute and exist as a folder. Joining with "" adds a closing slash only
    // where one is lacking.
    if (home && home->starts_with('/') && fs::is_directory(*home, error))
        return (fs::path(*home) / "").string() + std::string(kFolderName);
    fs::path program(program_folder);
    // "/opt/p/" has no file name part, and its parent is "/opt/p", the program folder itself.
    // Removing the slash first makes the next step reach "/opt", beside the program.
    if (!program.has_filename()) program = program.parent_path();
    return (program.parent_path() / "").string() + std::string(kFolderName);
}

// Looks at the first two characters only, so "A:" counts as well; the size test comes first to
// keep the indexing in range.
bool IsDriveFolder(std::string_view folder) {
    return folder.size() >= 2 && folder[1] == ':' &&
           ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'));
}

}  // namespace lks::exchange
