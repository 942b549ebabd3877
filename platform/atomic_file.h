#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace lks::platform {

// A whole-file write that did not happen; the file keeps its previous contents.
class FileWriteError : public std::runtime_error {
  public:
    FileWriteError(std::filesystem::path path, std::error_code code, std::string_view step);

    const std::filesystem::path& path() const noexcept { return path_; }
    std::error_code code() const noexcept { return code_; }

  private:
    std::filesystem::path path_;
    std::error_code code_;
};

// The system calls that a whole-file write makes. Tests derive from it to make one fail.
class FileWriteCalls {
  public:
    virtual ~FileWriteCalls() = default;

    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual int Sync(int fd);
    virtual int Rename(const char* from, const char* to);

    // The real calls.
    static FileWriteCalls& System();
};

// Replaces the file at `path` with `contents` in one step: the bytes go to a new temporary
// file in the same folder (created exclusively), are synced, and the temporary is renamed
// over `path`. On any failure the temporary is removed, `path` is left as it was and
// FileWriteError is thrown. A new file gets the usual creation mode; an existing one keeps
// its mode. A file without its owner's write permission counts as read-only and is not
// replaced. A symbolic link is written through to its target.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view contents);
void WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         FileWriteCalls& calls);
// As WriteFileAtomically, with the contents put by `write` into the stream it is handed: they
// reach the temporary file as they come, so a long file is never held whole. An exception from
// `write` leaves `path` as it was and goes on to the caller.
void WriteFileAtomicallyFromStream(const std::filesystem::path& path,
                                   const std::function<void(std::ostream&)>& write);
void WriteFileAtomicallyFromStream(const std::filesystem::path& path,
                                   const std::function<void(std::ostream&)>& write,
                                   FileWriteCalls& calls);
// As WriteFileAtomically, but the file gets exactly `mode` (for example 0600 for a file only
// its owner may read), set before any byte is written.
void WriteFileAtomicallyWithMode(const std::filesystem::path& path, std::string_view contents,
                                 mode_t mode);
// As WriteFileAtomically, but only the owner keeps any access: a new file gets 0600 at most
// and an existing one loses its group's and others' permissions (a stricter mode stays).
void WriteFileAtomicallyOwnerOnly(const std::filesystem::path& path, std::string_view contents);

}  // namespace lks::platform
