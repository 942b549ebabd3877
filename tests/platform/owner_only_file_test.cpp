#include "platform/owner_only_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/platform/owner_only_entries.h"
#include "tests/platform/scratch_folder.h"

namespace lks::platform {
namespace {

namespace fs = std::filesystem;

// The rule each program sets at its start: whatever mode a writer asks for, what the process
// makes afterwards (and what the programs it starts make) is its owner's alone.
TEST(MakeNewFilesOwnerOnly, FilesAndFoldersMadeAfterwardsAreTheOwnersAlone) {
    lks::testing::ScratchFolder scratch;
    fs::permissions(scratch.path(), fs::perms(0755));
    const mode_t before = ::umask(022);
    EXPECT_EQ(MakeNewFilesOwnerOnly(), 022u);
    std::ofstream(scratch / "stream.txt") << "x";
    ::close(::open((scratch / "open.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    fs::create_directories(scratch / "made" / "inner");
    ::mkdir((scratch / "asked-0755").c_str(), 0755);
    EXPECT_EQ(std::system(("touch '" + (scratch / "child.txt").string() + "'").c_str()), 0);
    ::umask(before);
    int entries = 0;
    EXPECT_EQ(lks::testing::EntriesNotOwnersOnly(scratch.path(), entries),
              std::vector<std::string>{});
    EXPECT_EQ(entries, 6);
}

}  // namespace
}  // namespace lks::platform
