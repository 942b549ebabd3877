#include "platform/single_instance_guard.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/posix_io.h"

namespace lks::platform {

namespace {

namespace fs = std::filesystem;

UniqueFd OpenLockFile(const fs::path& path) {
    return OpenFile(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool EnsureFolder(const fs::path& folder) {
    std::error_code ec;
    return CreateOwnerOnlyFolders(folder, ec);
}

}  // namespace

SingleInstanceGuard SingleInstanceGuard::Acquire(const fs::path& folder) {
    SingleInstanceGuard guard;
    if (!EnsureFolder(folder)) return guard;
    UniqueFd gate = OpenLockFile(folder / "Larkspur.gate");
    UniqueFd lock = OpenLockFile(folder / "Larkspur.lock");
    if (!gate.IsOpen() || !lock.IsOpen()) return guard;

    // Waits only while another start is between these same few calls.
    if (!LockFile(gate.Get(), LockKind::Exclusive)) return guard;
    if (TryLockFile(lock.Get(), LockKind::Exclusive)) {
        // Alone. Turning the lock into a shared one is not atomic, but every start looks
        // only while it holds the gate.
        if (!LockFile(lock.Get(), LockKind::Shared)) return guard;
    } else if (errno == EWOULDBLOCK) {
        guard.other_instance_ = true;
        if (!TryLockFile(lock.Get(), LockKind::Shared)) return guard;
    } else {
        return guard;
    }
    guard.lock_ = std::move(lock);
    return guard;
}

bool SingleInstanceGuard::WaitUntilNoneRunning(const fs::path& folder,
                                               std::chrono::milliseconds limit) {
    const UniqueFd lock = OpenFile(folder / "Larkspur.lock", O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (!lock.IsOpen()) return errno == ENOENT;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Taken for a moment only: closing the description gives it back.
        if (TryLockFile(lock.Get(), LockKind::Exclusive)) return true;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace lks::platform
