#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/unique_fd.h"

namespace lks::platform {

// File I/O over descriptors. Each call is retried while a signal interrupts it; a failure
// leaves errno set.

// open(2); the result is not open on failure.
UniqueFd OpenFile(const std::filesystem::path& path, int flags, mode_t mode = 0);
UniqueFd OpenFile(const char* path, int flags, mode_t mode = 0);

// Reads from `offset` until `buffer` is full, the file ends or a read fails; the bytes read.
std::size_t ReadFullyAt(int fd, std::span<std::byte> buffer, std::int64_t offset);

// Writes all of `bytes` at `offset` unless a write fails or writes nothing; the bytes written.
std::size_t WriteFullyAt(int fd, std::span<const std::byte> bytes, std::int64_t offset);

// Writes all of `bytes` at the descriptor's position; false when a write fails.
bool WriteFully(int fd, std::span<const std::byte> bytes);

// The rest of the file from the descriptor's position; nothing when a read fails.
std::optional<std::string> ReadToEnd(int fd);

// Copies the rest of `from` to `to`; false when a read or write fails.
bool CopyToEnd(int from, int to);

// Puts the file's data (and the size it needs to read it back) on disk: fdatasync(2);
// false when that fails.
bool SyncData(int fd);

// Starts the file's bytes from `offset`, `length` long, on their way to disk without waiting
// for them (a hint: a later SyncData waits for them all).
void StartWriteBack(int fd, std::int64_t offset, std::int64_t length);

// The file's size; nothing when it cannot be had.
std::optional<std::int64_t> FileSize(int fd);

// Cuts or extends the file to `length` bytes; false when that fails.
bool ResizeFile(int fd, std::int64_t length);

// Whether the path still names the file open on the descriptor (it was not removed or
// replaced since).
bool NamesOpenFile(const std::filesystem::path& path, int fd);

// Removes the file's name; false (errno set) when that fails.
bool RemoveFile(const std::filesystem::path& path);

// Puts the folder's entries on disk (fsync of the folder itself), so that a file created,
// renamed or removed in it stays so after a power loss; false when that fails. An empty
// path is the current folder.
bool SyncFolder(const std::filesystem::path& folder);

}  // namespace lks::platform
