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
// "Other/" + its name. Names are always relative.
std::string StoredNameOf(const std::string& path, const BackupFolders& folders);

// Where a stored name is restored: a name holding a kind folder's label goes to that folder
// when its extension is one of the kind's; a name without a label goes below the program
// folder. Nothing for a name that is absolute, holds "..", a backslash, a drive or an empty
// part, lies under "Other/", or carries a label with a foreign extension.
std::optional<std::string> RestoreTargetOf(std::string_view stored_name,
                                           const BackupFolders& folders);

// The kind-folder rule alone: where a stored name holding a kind folder's label and one of
// its extensions goes; nothing for any other name.
std::optional<std::string> KindTargetOf(std::string_view stored_name, const BackupFolders& folders);

}  // namespace lks::exchange
