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

// Puts the folder's entries on disk (fsync of the folder itself), so that a file created,
// renamed or removed in it stays so after a power loss; false when that fails. An empty
// path is the current folder.
bool SyncFolder(const std::filesystem::path& folder);

}  // namespace lks::platform
