/*
 * Checks advisory locks on byte ranges and on whole files, taken through separately opened
 * descriptors of one file. The locks belong to the open file description and not to the process,
 * which is why two descriptors in one test process can stand for two programs. A refused attempt
 * returns false and leaves the cause in errno, which must be read before another call can change
 * it.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/posix_io.h"
#include "scratch_folder.h"

namespace lks::platform {
namespace {

using lks::testing::ScratchFolder;
using lks::testing::WriteText;

// Two open file descriptions of one file: as two programs would hold it.
struct TwoOpeners {
    // Each open makes a description of its own, which duplicating one descriptor would not do. The
    // file is written first because the flags do not include O_CREAT.
    TwoOpeners() {
        WriteText(folder / "table.dat", "contents");
        first = OpenFile(folder / "table.dat", O_RDWR | O_CLOEXEC);
        second = OpenFile(folder / "table.dat", O_RDWR | O_CLOEXEC);
    }
    // Members are destroyed in reverse order, so the descriptors go before the folder.
    ScratchFolder folder;
    UniqueFd first;
    UniqueFd second;
};

TEST(RangeLocks, AnExclusiveRangeKeepsOtherDescriptionsOutUntilUnlocked) {
    TwoOpeners files;
    // This locks bytes 100 to 109. A range starting at 109 overlaps by one byte, while 90 to 99
    // and 110 to 119 merely touch it.
    ASSERT_TRUE(TryLockRange(files.first.Get(), LockKind::Exclusive, 100, 10));

    EXPECT_FALSE(RangeIsFree(files.second.Get(), LockKind::Shared, 105, 1));
    EXPECT_FALSE(TryLockRange(files.second.Get(), LockKind::Shared, 109, 5));
    EXPECT_TRUE(errno == EAGAIN || errno == EACCES) << errno;
    // Bytes next to the range stay free.
    EXPECT_TRUE(RangeIsFree(files.second.Get(), LockKind::Exclusive, 110, 10));
    EXPECT_TRUE(TryLockRange(files.second.Get(), LockKind::Exclusive, 90, 10));

    ASSERT_TRUE(UnlockRange(files.first.Get(), 100, 10));
    EXPECT_TRUE(RangeIsFree(files.second.Get(), LockKind::Exclusive, 100, 10));
    EXPECT_TRUE(TryLockRange(files.second.Get(), LockKind::Exclusive, 100, 10));
}

TEST(RangeLocks, SharedRangesCoexistButExcludeWriters) {
    TwoOpeners files;
    ASSERT_TRUE(TryLockRange(files.first.Get(), LockKind::Shared, 0, 4));
    EXPECT_TRUE(RangeIsFree(files.second.Get(), LockKind::Shared, 0, 4));
    EXPECT_TRUE(TryLockRange(files.second.Get(), LockKind::Shared, 0, 4));
    // One overlapping byte is enough: byte 2 lies within the first opener's shared range of 0 to
    // 3.
    EXPECT_FALSE(RangeIsFree(files.second.Get(), LockKind::Exclusive, 2, 1));
}

TEST(RangeLocks, ClosingTheDescriptionReleasesItsLocks) {
    TwoOpeners files;
    ASSERT_TRUE(TryLockRange(files.first.Get(), LockKind::Exclusive, 0, 1));
    files.first.Reset();
    EXPECT_TRUE(TryLockRange(files.second.Get(), LockKind::Exclusive, 0, 1));
}

TEST(RangeLocks, AReadOnlyDescriptionTakesSharedLocksOnly) {
    ScratchFolder folder;
    WriteText(folder / "table.dat", "contents");
    const UniqueFd reader = OpenFile(folder / "table.dat", O_RDONLY | O_CLOEXEC);
    EXPECT_TRUE(TryLockRange(reader.Get(), LockKind::Shared, 0, 8));
    // Bytes 8 to 15 are unlocked, so the refusal comes from the open mode, and errno is EBADF
    // instead of a conflict code.
    EXPECT_FALSE(TryLockRange(reader.Get(), LockKind::Exclusive, 8, 8));
    EXPECT_EQ(errno, EBADF);
}

TEST(FileLocks, AnExclusiveFileLockRefusesOthersWithoutWaiting) {
    TwoOpeners files;
    ASSERT_TRUE(TryLockFile(files.first.Get(), LockKind::Exclusive));
    EXPECT_FALSE(TryLockFile(files.second.Get(), LockKind::Shared));
    EXPECT_EQ(errno, EWOULDBLOCK);

    // Turning the lock into a shared one lets other readers in.
    ASSERT_TRUE(LockFile(files.first.Get(), LockKind::Shared));
    EXPECT_TRUE(TryLockFile(files.second.Get(), LockKind::Shared));
    // The first opener still holds its shared lock, so the second cannot become exclusive.
    EXPECT_FALSE(TryLockFile(files.second.Get(), LockKind::Exclusive));
}

}  // namespace
}  // namespace lks::platform
