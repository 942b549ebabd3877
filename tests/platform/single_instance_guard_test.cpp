/*
 * Follows guards through overlapping lifetimes in one process, each test locking in a scratch
 * folder of its own. It also covers a folder that has to be created and one that cannot be. A
 * guard answers two separate questions: whether it could be set up, and whether another instance
 * was alive when it was acquired.
 */
#include "platform/single_instance_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "tests/platform/scratch_folder.h"

namespace lks::platform {
namespace {

namespace fs = std::filesystem;
using lks::testing::ScratchFolder;

// Each Acquire opens the lock file anew, so guards in one process exclude each other as
// guards in two processes do.
TEST(SingleInstanceGuard, LaterStartsSeeAnInstanceWhileAnyLives) {
    ScratchFolder folder;
    // Held in an optional so that reset can end this instance in the middle of the test.
    std::optional<SingleInstanceGuard> first = SingleInstanceGuard::Acquire(folder.path());
    EXPECT_TRUE(first->InForce());
    EXPECT_FALSE(first->OtherInstanceRunning());

    std::optional<SingleInstanceGuard> second = SingleInstanceGuard::Acquire(folder.path());
    EXPECT_TRUE(second->InForce());
    EXPECT_TRUE(second->OtherInstanceRunning());

    // Ending the oldest guard must not make the next start look alone: the second counts as much
    // as the first did.
    first.reset();
    const SingleInstanceGuard third = SingleInstanceGuard::Acquire(folder.path());
    EXPECT_TRUE(third.InForce());
    EXPECT_TRUE(third.OtherInstanceRunning());  // the second still lives

    second.reset();
}

TEST(SingleInstanceGuard, AfterTheLastInstanceEndsAStartIsAloneAgain) {
    ScratchFolder folder;
    { const SingleInstanceGuard first = SingleInstanceGuard::Acquire(folder.path()); }
    const SingleInstanceGuard next = SingleInstanceGuard::Acquire(folder.path());
    EXPECT_FALSE(next.OtherInstanceRunning());
}

TEST(SingleInstanceGuard, CreatesAMissingFolderForItsOwnerOnly) {
    ScratchFolder folder;
    // Two levels are missing, so the parent has to be created as well.
    const fs::path missing = folder / "config" / "Larkspur";
    const SingleInstanceGuard guard = SingleInstanceGuard::Acquire(missing);
    EXPECT_TRUE(guard.InForce());
    EXPECT_TRUE(fs::exists(missing / "Larkspur.lock"));
    EXPECT_EQ(fs::status(missing).permissions(), fs::perms::owner_all);
}

TEST(SingleInstanceGuard, AGuardThatCannotBeSetUpIsNotInForce) {
    ScratchFolder folder;
    lks::testing::WriteText(folder / "file", "");
    // A regular file stands where a parent folder is needed, so creating the folder fails whatever
    // the user's rights.
    const SingleInstanceGuard guard = SingleInstanceGuard::Acquire(folder / "file" / "sub");
    EXPECT_FALSE(guard.InForce());
    EXPECT_FALSE(guard.OtherInstanceRunning());
}

}  // namespace
}  // namespace lks::platform
