#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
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

// What tells whether a file may have changed since it was last looked at: its
// identity, size, and the times of its last write and last status change to
// the nanosecond. Any write, truncation, rename or replacement moves one of
// them (the times only when the clock moved on, so a file format's own change
// counter completes it).
struct FileStamp {
    FileIdentity identity;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> StampOfDescriptor(int fd);
// The stamp of what a stat call answered.
FileStamp StampOfStatus(const struct stat& status);

}  // namespace lks::platform
