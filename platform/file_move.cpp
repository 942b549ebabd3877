/*
 * Moves a file or folder without ever writing over what is at the target. MoveWithoutReplacing
 * tries one atomic rename and lets errno choose between copying to another file system and a
 * slower path for file systems that lack the flag. KeepAsDamaged calls it with one candidate name
 * after another, and SetDamagedFileAside first resolves the name's case.
 */
#include "platform/file_move.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_case.h"
#include "platform/posix_io.h"

namespace lks::platform {

namespace {

MoveResult Failure(int error) {
    return {error == EEXIST ? MoveOutcome::TargetExists : MoveOutcome::Failed,
            {error, std::generic_category()}};
}

const MoveResult kMoved{MoveOutcome::Moved, {}};

// For file systems that do not know RENAME_NOREPLACE.
MoveResult RenameWithoutFlag(const std::filesystem::path& from, const std::filesystem::path& to) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return Failure(errno);
    // Only regular files take this way, since folders cannot be hard-linked. Where linking fails
    // for a reason other than a taken name, the code below falls back to a plain rename.
    if (S_ISREG(st.st_mode)) {
        // A hard link is refused when the name is taken, so nothing is replaced.
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0) return kMoved;
            const int error = errno;
            ::unlink(to.c_str());
            // The new name has been removed again, so the file is left with its old name only;
            // `error` was saved because that unlink can change errno.
            return Failure(error);
        }
        if (errno == EEXIST) return Failure(EEXIST);
    }
    // lstat does not follow links, so a dangling link at `to` also counts as taken.
    if (::lstat(to.c_str(), &st) == 0) return Failure(EEXIST);
    if (::rename(from.c_str(), to.c_str()) == 0) return kMoved;
    return Failure(errno);
}

}  // namespace

MoveResult MoveByCopying(const std::filesystem::path& from, const std::filesystem::path& to) {
    const UniqueFd source = OpenFile(from, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (!source.IsOpen()) return Failure(errno);
    struct stat st {};
    if (::fstat(source.Get(), &st) != 0) return Failure(errno);
    // O_NOFOLLOW has already refused a link; folders and other kinds end here with the error the
    // rename gave, EXDEV.
    if (!S_ISREG(st.st_mode)) return Failure(EXDEV);

    UniqueFd target = OpenFile(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (!target.IsOpen()) return Failure(errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    const bool written = CopyToEnd(source.Get(), target.Get()) &&
                         ::futimens(target.Get(), times) == 0 && ::fsync(target.Get()) == 0;
    int error = errno;
    if (written) {
        // The source goes only after the copy and its times have been synced.
        target.Reset();
        if (::unlink(from.c_str()) == 0) return kMoved;
        error = errno;
    }
    ::unlink(to.c_str());
    return Failure(error);
}

MoveResult MoveWithoutReplacing(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return kMoved;
    switch (errno) {
        case EXDEV:
            return MoveByCopying(from, to);
        case EINVAL:
        case ENOSYS:
            return RenameWithoutFlag(from, to);
        default:
            return Failure(errno);
    }
}

std::optional<std::filesystem::path> KeepAsDamaged(const std::filesystem::path& file) {
    // Tries ".bad", ".bad1" and so on up to ".bad999". Only a taken name leads to the next
    // attempt; another failure would recur, so it ends the search.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path kept =
            file.string() + ".bad" + (attempt == 0 ? std::string() : std::to_string(attempt));
        const MoveResult moved = MoveWithoutReplacing(file, kept);
        if (moved.outcome == MoveOutcome::Moved) return kept;
        if (moved.outcome == MoveOutcome::Failed) return std::nullopt;
    }
    return std::nullopt;
}

bool SetDamagedFileAside(const std::filesystem::path& file) {
    const std::filesystem::path found = ResolveFileCase(file);
    if (KeepAsDamaged(found)) return true;
    std::error_code error;
    return !std::filesystem::exists(found, error);
}

}  // namespace lks::platform
