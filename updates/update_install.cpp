#include "updates/update_install.h"

#include <system_error>

#include "updates/update_session.h"

namespace lks::updates {

namespace fs = std::filesystem;

void StageUpdate(const fs::path& package, const fs::path& staging) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    try {
        ExtractPackage(package, staging);
        // Only the owner may change what waits for the helper, whatever the user's umask: the
        // helper refuses a staged entry others could have changed.
        const fs::perms others = fs::perms::group_write | fs::perms::others_write;
        fs::permissions(staging, others, fs::perm_options::remove);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(staging))
            fs::permissions(entry.path(), others,
                            fs::perm_options::remove | fs::perm_options::nofollow);
    } catch (...) {
        fs::remove_all(staging, ignored);
        throw;
    }
}

bool StartHelper(const Launcher& launch, const fs::path& helper,
                 const std::vector<std::string>& arguments, const fs::path& staging) {
    if (launch(helper, arguments)) return true;
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return false;
}

std::string FolderArgument(const fs::path& folder) {
    std::string text = folder.string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

}  // namespace lks::updates
