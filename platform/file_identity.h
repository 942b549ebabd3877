#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace lks::platform {

// What makes a file itself whatever name reaches it: its device and inode. Two
// paths name one file exactly when their identities are equal.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path names (links followed), or of an open
// descriptor; nullopt when there is none.
std::optional<FileIdentity> IdentityOf(const std::string& path);
std::optional<FileIdentity> IdentityOfDescriptor(int fd);

}  // namespace lks::platform
