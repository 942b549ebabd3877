/*
 * Ties a uniquely named temporary folder to the life of an object: the constructor makes it and
 * the destructor removes it with its contents.
 */
#include "platform/private_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace lks::platform {

namespace fs = std::filesystem;

PrivateFolder::PrivateFolder(const fs::path& parent, std::string_view prefix) {
    // mkdtemp makes the folder with mode 0700 and never reuses an existing name.
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so the string must be writable and holds the real
    // name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw fs::filesystem_error("Cannot make a private folder", parent,
                                   std::error_code(errno, std::generic_category()));
    path_ = pattern;
}

PrivateFolder::PrivateFolder(std::string_view prefix)
    : PrivateFolder(fs::temp_directory_path(), prefix) {}

PrivateFolder::~PrivateFolder() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor; what cannot be removed stays behind silently.
    fs::remove_all(path_, ignored);
}

}  // namespace lks::platform
