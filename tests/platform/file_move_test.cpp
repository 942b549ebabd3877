/*
 * Checks moving files and folders without ever replacing an existing target. Within one file
 * system both kinds can be moved; across file systems a file is copied and its source removed,
 * while a folder is reported as failed and stays. The copying function is also called directly, so
 * its behaviour is tested on machines with a single file system too. Results carry an outcome and,
 * for refusals and failures, an error code to compare.
 */
#include "platform/file_move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <filesystem>

#include "scratch_folder.h"

namespace lks::platform {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

TEST(MoveWithoutReplacing, MovesFilesAndFoldersWithinOneFileSystem) {
    ScratchFolder folder;
    fs::create_directories(folder / "from/sub");
    WriteText(folder / "from/a.txt", "alpha");
    WriteText(folder / "from/sub/b.txt", "beta");
    fs::create_directory(folder / "to");

    EXPECT_EQ(MoveWithoutReplacing(folder / "from/a.txt", folder / "to/a.txt").outcome,
              MoveOutcome::Moved);
    // A folder moves with its contents, so b.txt turns up under the new place without a move of
    // its own.
    EXPECT_EQ(MoveWithoutReplacing(folder / "from/sub", folder / "to/sub").outcome,
              MoveOutcome::Moved);
    EXPECT_EQ(ReadText(folder / "to/a.txt"), "alpha");
    EXPECT_EQ(ReadText(folder / "to/sub/b.txt"), "beta");
    EXPECT_FALSE(fs::exists(folder / "from/a.txt"));
    EXPECT_FALSE(fs::exists(folder / "from/sub"));
}

TEST(MoveWithoutReplacing, NeverReplacesAnExistingEntry) {
    ScratchFolder folder;
    WriteText(folder / "new.txt", "new");
    WriteText(folder / "old.txt", "old");
    fs::create_directory(folder / "dir");

    // Any existing entry blocks the move, whether it is a file or a folder.
    for (const char* target : {"old.txt", "dir"}) {
        const MoveResult result = MoveWithoutReplacing(folder / "new.txt", folder / target);
        EXPECT_EQ(result.outcome, MoveOutcome::TargetExists) << target;
        EXPECT_EQ(result.error, std::errc::file_exists) << target;
    }
    EXPECT_EQ(ReadText(folder / "old.txt"), "old");
    EXPECT_EQ(ReadText(folder / "new.txt"), "new");
}

TEST(MoveWithoutReplacing, MissingSourceFails) {
    ScratchFolder folder;
    // The target name is free, so the error can only come from the missing source.
    const MoveResult result = MoveWithoutReplacing(folder / "none", folder / "x");
    EXPECT_EQ(result.outcome, MoveOutcome::Failed);
    EXPECT_EQ(result.error, std::errc::no_such_file_or_directory);
}

TEST(MoveByCopying, KeepsContentsModeAndTimeAndRemovesTheSource) {
    ScratchFolder folder;
    // The file is 200003 bytes long with a distinct ending, so a copy that stops early or repeats
    // a block is noticed.
    WriteText(folder / "a.dat", std::string(200000, 'x') + "end");
    // A new file usually gets mode 0644 and the current time. Mode 0640 and a time 50 hours back
    // therefore show whether both were carried over.
    fs::permissions(folder / "a.dat", fs::perms(0640));
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(50);
    fs::last_write_time(folder / "a.dat", stamp);

    ASSERT_EQ(MoveByCopying(folder / "a.dat", folder / "b.dat").outcome, MoveOutcome::Moved);
    EXPECT_FALSE(fs::exists(folder / "a.dat"));
    EXPECT_EQ(ReadText(folder / "b.dat"), std::string(200000, 'x') + "end");
    EXPECT_EQ(fs::status(folder / "b.dat").permissions(), fs::perms(0640));
    // The comparison is exact, so a time cut to whole seconds would almost surely fail here.
    EXPECT_EQ(fs::last_write_time(folder / "b.dat"), stamp);
}

TEST(MoveByCopying, LeavesAnExistingTargetAndTheSourceAlone) {
    ScratchFolder folder;
    WriteText(folder / "a.dat", "source");
    WriteText(folder / "b.dat", "kept");
    EXPECT_EQ(MoveByCopying(folder / "a.dat", folder / "b.dat").outcome, MoveOutcome::TargetExists);
    EXPECT_EQ(ReadText(folder / "a.dat"), "source");
    EXPECT_EQ(ReadText(folder / "b.dat"), "kept");
}

TEST(MoveByCopying, UnremovableSourceKeepsItAndDropsTheCopy) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may remove from a read-only folder";
    ScratchFolder folder;
    fs::create_directory(folder / "locked");
    WriteText(folder / "locked/a.dat", "source");
    // Removing a name needs write permission on its folder. With 0555 the file can still be read
    // and copied, but its source cannot be deleted.
    fs::permissions(folder / "locked", fs::perms(0555));
    EXPECT_EQ(MoveByCopying(folder / "locked/a.dat", folder / "b.dat").outcome,
              MoveOutcome::Failed);
    EXPECT_TRUE(fs::exists(folder / "locked/a.dat"));
    // If the copy stayed, the file would exist twice after a move reported as failed.
    EXPECT_FALSE(fs::exists(folder / "b.dat"));
}

// A folder on another file system than the scratch folder, when the machine has one.
bool OnOtherFileSystem(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    // st_dev identifies the device that holds an entry. A path that cannot be examined gives
    // false, which makes the test skip.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev != sb.st_dev;
}

TEST(MoveWithoutReplacing, CopiesFilesAcrossFileSystemsButNotFolders) {
    ScratchFolder folder;
    if (!fs::is_directory("/dev/shm") || !OnOtherFileSystem("/dev/shm", folder.path()))
        GTEST_SKIP() << "no second file system";
    // This folder lies outside the scratch folder, so the test removes it itself at the end.
    const fs::path other = fs::path("/dev/shm") / folder.path().filename();
    fs::create_directory(other);
    WriteText(other / "a.txt", "across");
    fs::create_directory(other / "sub");

    EXPECT_EQ(MoveWithoutReplacing(other / "a.txt", folder / "a.txt").outcome, MoveOutcome::Moved);
    EXPECT_EQ(ReadText(folder / "a.txt"), "across");
    EXPECT_FALSE(fs::exists(other / "a.txt"));

    // Copying covers single files only, so crossing file systems with a folder must fail and leave
    // it in place.
    const MoveResult dir = MoveWithoutReplacing(other / "sub", folder / "sub");
    EXPECT_EQ(dir.outcome, MoveOutcome::Failed);
    EXPECT_TRUE(fs::exists(other / "sub"));
    fs::remove_all(other);
}

}  // namespace
}  // namespace lks::platform
