/*
 * Wraps two kinds of Linux file lock: flock for a whole file and open-file-description locks for
 * byte ranges. The small helpers translate LockKind and repeat interrupted calls, so the public
 * functions only report success or failure.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace lks::platform {

namespace {

int Flock(int fd, int operation) {
    int result;
    do {
        // A signal can interrupt a waiting flock with EINTR; repeating the call keeps that from
        // looking like a refused lock.
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

int FlockOperation(LockKind kind) {
    return kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH;
}

short RangeLockType(LockKind kind) {
    return kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
}

struct flock RangeRequest(short type, std::uint64_t first, std::uint64_t length) {
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(first);
    // For fcntl a length of 0 means from first to the end of the file, however far it grows.
    request.l_len = static_cast<off_t>(length);
    request.l_pid = 0;  // required for open-file-description locks
    return request;
}

int Fcntl(int fd, int command, struct flock& request) {
    int result;
    do {
        result = ::fcntl(fd, command, &request);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

bool LockFile(int fd, LockKind kind) {
    return Flock(fd, FlockOperation(kind)) == 0;
}

bool TryLockFile(int fd, LockKind kind) {
    return Flock(fd, FlockOperation(kind) | LOCK_NB) == 0;
}

bool TryLockRange(int fd, LockKind kind, std::uint64_t first, std::uint64_t length) {
    struct flock request = RangeRequest(RangeLockType(kind), first, length);
    // The lock belongs to the open file description, not the process, so separately opened
    // descriptors conflict even within one process. F_OFD_SETLK returns at once instead of
    // waiting.
    return Fcntl(fd, F_OFD_SETLK, request) == 0;
}

bool UnlockRange(int fd, std::uint64_t first, std::uint64_t length) {
    struct flock request = RangeRequest(F_UNLCK, first, length);
    return Fcntl(fd, F_OFD_SETLK, request) == 0;
}

bool RangeIsFree(int fd, LockKind kind, std::uint64_t first, std::uint64_t length) {
    struct flock request = RangeRequest(RangeLockType(kind), first, length);
    // The kernel sets l_type to F_UNLCK when the lock could be placed, and otherwise overwrites
    // the request with a conflicting lock. Nothing is locked by asking, and a failed query counts
    // as not free.
    return Fcntl(fd, F_OFD_GETLK, request) == 0 && request.l_type == F_UNLCK;
}

}  // namespace lks::platform
