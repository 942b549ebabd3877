#pragma once

#include <cstdint>

namespace lks::platform {

// Locks held by an open file description: they hold against other processes and against
// other descriptions of the same file in this process, and go when the description closes.
// Every call is retried while a signal interrupts it; a failure leaves errno set (EWOULDBLOCK
// or EAGAIN when another description holds a conflicting lock).

enum class LockKind { Shared, Exclusive };

// flock(2) on the whole file. LockFile waits for the lock; TryLockFile does not.
bool LockFile(int fd, LockKind kind);
bool TryLockFile(int fd, LockKind kind);

// Open-file-description byte-range locks (F_OFD_SETLK), without waiting. A descriptor
// opened read-only can take shared locks only.
bool TryLockRange(int fd, LockKind kind, std::uint64_t first, std::uint64_t length);
bool UnlockRange(int fd, std::uint64_t first, std::uint64_t length);

// Whether TryLockRange with `kind` would succeed now on a description without locks of its
// own on the range (F_OFD_GETLK); false also when the test fails.
bool RangeIsFree(int fd, LockKind kind, std::uint64_t first, std::uint64_t length);

}  // namespace lks::platform
