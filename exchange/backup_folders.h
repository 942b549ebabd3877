#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::exchange {

// The program's current folders of each kind, each ending in "/".
struct BackupFolders {
    std::string program;  // ProgramDir
    std::string data;     // ProgramDir + "Data/"
    std::string address_books;
    std::string config;
    std::string templates;
    std::string reports;
    std::string layouts;
    std::string email_books;
    std::string fax_books;
    std::string filters;
};

// The file groups of the backup window, in the order of their settings flags.
enum class BackupGroup {
    Data,
    Config,
    Templates,
    Reports,
    Layouts,
    PhoneBooks,
    LogFiles,
    ListFiles,
    AddressBooks,
    Filters,
};
inline constexpr int kBackupGroupCount = 10;

// One folder and pattern of a group: "*.ext", or an exact file name.
struct GroupSource {
    std::string folder;
    std::string pattern;
};

std::vector<GroupSource> GroupSources(BackupGroup group, const BackupFolders& folders);

// The files of `folder` that match `pattern` ("*.ext" or a name), compared without regard to
// case; full paths, sorted. A missing folder gives none.
std::vector<std::string> ListFilesByMask(const std::string& folder, std::string_view pattern);

// The name a file gets in the archive: the label of the kind folder it lies in, then its
// path below that folder ("Data/ADDRESS.DAT", "AddBooks/Friends.bks"); a file elsewhere in
// the program folder keeps its path below it ("Larkspur.INI"); any other file is stored as
// "Other/" + its full path without the leading "/" ("Other/home/ann/notes.txt"), so that two
// files of one name from two folders both stay. Names are always relative.
std::string StoredNameOf(const std::string& path, const BackupFolders& folders);

// Where a stored name is restored among the program's own folders: a name holding a kind
// folder's label goes to that folder when its extension is one of the kind's; a file of the
// program folder's own groups (".ini", ".log", ".lst", "RETURN.DTA", without a folder) goes
// into the program folder. Nothing for a name that is unsafe (absolute, "..", a backslash, a
// drive or an empty part) or has no place there (see NeedsChosenFolder).
std::optional<std::string> RestoreTargetOf(std::string_view stored_name,
                                           const BackupFolders& folders);

// Whether a stored name is a safe one that has no place among the program's folders: a file
// added by browsing ("Other/..."), or one whose extension is not its group's. Such files are
// restored into a folder the user chooses.
bool NeedsChosenFolder(std::string_view stored_name, const BackupFolders& folders);

// Where such a file goes in the chosen folder ("/"-terminated): the folder + its file name.
std::string ChosenTargetOf(std::string_view stored_name, const std::string& chosen_folder);

// The folder offered for backups at first: "Larkspur Backups/" in the user's home folder, or,
// without a usable home, beside the program folder.
std::string DefaultBackupFolder(const std::optional<std::string>& home,
                                const std::string& program_folder);

// Whether a folder setting names a drive of another system ("A:\", "c:/backup") rather
// than a folder of this one.
bool IsDriveFolder(std::string_view folder);

// The kind-folder rule alone: where a stored name holding a kind folder's label and one of
// its extensions goes; nothing for any other name.
std::optional<std::string> KindTargetOf(std::string_view stored_name, const BackupFolders& folders);

}  // namespace lks::exchange
