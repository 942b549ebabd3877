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
