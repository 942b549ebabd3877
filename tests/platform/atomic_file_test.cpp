/*
 * Checks that the atomic writers either replace a file completely or leave it as it was, with no
 * temporary file beside it in both cases. The tests work in scratch folders and compare contents,
 * mode and folder listing afterwards. Failures are produced in three ways: FailingCalls replaces
 * one of the system calls the writer makes, the file system refuses the target, or a file-size
 * limit stops a forked child. The last one runs the real calls from start to end.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/platform/scratch_folder.h"

namespace lks::platform {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

// directory_iterator gives no fixed order, so the callers compare only folders that should hold a
// single entry.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    return names;
}

TEST(WriteFileAtomically, CreatesAFileWithTheUsualModeAndNoLeftovers) {
    ScratchFolder folder;
    // The umask decides the mode of a new file and belongs to the whole process, so it is fixed
    // for the write and then restored: 0666 without 022 gives the 0644 expected below.
    const mode_t old_mask = ::umask(022);
    WriteFileAtomically(folder / "new.ini", "[A]\nk=v\n");
    ::umask(old_mask);

    EXPECT_EQ(ReadText(folder / "new.ini"), "[A]\nk=v\n");
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"new.ini"});
    struct stat info {};
    ASSERT_EQ(::stat((folder / "new.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(WriteFileAtomically, ReplacesAnExistingFileKeepingItsMode) {
    ScratchFolder folder;
    // The old text is longer than the new one, so bytes left over from it would show.
    WriteText(folder / "a.txt", "a much longer old text than the new one");
    // 0600 differs from the 0644 that a new file commonly gets, so a mode that was not carried
    // over is noticed.
    fs::permissions(folder / "a.txt", fs::perms::owner_read | fs::perms::owner_write);

    WriteFileAtomically(folder / "a.txt", "new");

    EXPECT_EQ(ReadText(folder / "a.txt"), "new");
    EXPECT_EQ(fs::status(folder / "a.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(WriteFileAtomicallyOwnerOnly, TakesGroupAndOthersAccessAwayAndKeepsAStricterMode) {
    ScratchFolder folder;
    const mode_t old_mask = ::umask(022);
    WriteFileAtomicallyOwnerOnly(folder / "new.ini", "new");
    ::umask(old_mask);
    // Only the owner's bits of the old mode may remain: 0755 becomes 0700, and 0200 stays 0200
    // without gaining read access.
    struct Case {
        mode_t before;
        mode_t after;
    } cases[] = {{0644, 0600}, {0666, 0600}, {0600, 0600}, {0200, 0200}, {0755, 0700}};
    struct stat info {};
    ASSERT_EQ(::stat((folder / "new.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    for (const Case& c : cases) {
        WriteText(folder / "old.ini", "old");
        // chmod is not filtered by the umask, so a mode such as 0666 is really set before the
        // write.
        ASSERT_EQ(::chmod((folder / "old.ini").c_str(), c.before), 0);
        WriteFileAtomicallyOwnerOnly(folder / "old.ini", "new");
        ASSERT_EQ(::stat((folder / "old.ini").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.after) << std::oct << c.before;
    }
}

// Renaming a new file onto the link's own name would replace the link and leave real.ini old, so
// the writer has to work on the file the link leads to.
TEST(WriteFileAtomically, WritesThroughASymbolicLink) {
    ScratchFolder folder;
    WriteText(folder / "real.ini", "old");
    // The relative target is resolved from the link's folder, not from the working directory.
    fs::create_symlink("real.ini", folder / "link.ini");

    WriteFileAtomically(folder / "link.ini", "new");

    EXPECT_TRUE(fs::is_symlink(folder / "link.ini"));
    EXPECT_EQ(ReadText(folder / "real.ini"), "new");
}

// Fails the chosen call after letting `write` put part of the bytes on disk.
class FailingCalls : public FileWriteCalls {
  public:
    // Names the one call that fails; the other two go through to the real ones.
    enum class Step { kWrite, kSync, kRename };
    FailingCalls(Step step, int error) : step_(step), error_(error) {}

    // The first write of more than one byte stores half and returns that short count, which the
    // writer must take as progress and go on from. The next write fails: of 200000 bytes passed at
    // once, 100000 reach the disk before the error.
    ssize_t Write(int fd, const void* data, size_t size) override {
        if (step_ != Step::kWrite) return FileWriteCalls::Write(fd, data, size);
        if (!partial_written_ && size > 1) {
            partial_written_ = true;
            return FileWriteCalls::Write(fd, data, size / 2);
        }
        errno = error_;
        return -1;
    }
    // Fails without syncing, when the bytes have been written but are not known to be on disk.
    int Sync(int fd) override {
        if (step_ != Step::kSync) return FileWriteCalls::Sync(fd);
        errno = error_;
        return -1;
    }
    // Neither name is touched, so a finished temporary file is left for the writer to remove.
    int Rename(const char* from, const char* to) override {
        if (step_ != Step::kRename) return FileWriteCalls::Rename(from, to);
        errno = error_;
        return -1;
    }

  private:
    Step step_;
    int error_;
    // Not reset once set, so each write under test needs an object of its own.
    bool partial_written_ = false;
};

struct InjectedFailure {
    const char* name;
    FailingCalls::Step step;
    int error;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const InjectedFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class WriteFailure : public ::testing::TestWithParam<InjectedFailure> {};

TEST_P(WriteFailure, LeavesTheOldFileWholeAndNoTemporary) {
    // Longer than the stream's buffer, so that the streamed write also fails part-way.
    const std::string contents(200000, 'x');
    // Both ways of writing go through the same injected failure and must leave the same result.
    const std::function<void(const fs::path&, FileWriteCalls&)> writers[] = {
        [&](const fs::path& path, FileWriteCalls& calls) {
            WriteFileAtomically(path, contents, calls);
        },
        [&](const fs::path& path, FileWriteCalls& calls) {
            WriteFileAtomicallyFromStream(
                path, [&](std::ostream& out) { out << contents; }, calls);
        },
    };
    for (const auto& write : writers) {
        ScratchFolder folder;
        WriteText(folder / "Larkspur.INI", "[OPTIONS]\nStart up Tab=2\n");
        FailingCalls calls(GetParam().step, GetParam().error);

        try {
            write(folder / "Larkspur.INI", calls);
            // ADD_FAILURE does not leave the test, so the state of the folder is still checked
            // after it.
            ADD_FAILURE() << "the write should have failed";
        } catch (const FileWriteError& error) {
            EXPECT_EQ(error.code().value(), GetParam().error);
            // The error must name the file the caller asked for, not the temporary one.
            EXPECT_EQ(error.path(), folder / "Larkspur.INI");
        }

        EXPECT_EQ(ReadText(folder / "Larkspur.INI"), "[OPTIONS]\nStart up Tab=2\n");
        EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"Larkspur.INI"});
    }
}

TEST(WriteFileAtomicallyFromStream, WritesWhatTheStreamGetsAcrossManyBuffers) {
    ScratchFolder folder;
    WriteText(folder / "export.txt", "old");
    std::string expected;
    WriteFileAtomicallyFromStream(folder / "export.txt", [&](std::ostream& out) {
        for (int i = 0; i < 30000; ++i) {
            const std::string line = "line " + std::to_string(i) + "\r\n";
            out << line;
            expected += line;
        }
    });
    // The 30000 lines come to 348890 bytes, well over the 196608 of 3u << 16, so the test fails if
    // the loop is cut to an amount that no longer spans many buffers.
    EXPECT_GT(expected.size(), 3u << 16);
    EXPECT_EQ(ReadText(folder / "export.txt"), expected);
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"export.txt"});
}

TEST(WriteFileAtomicallyFromStream, AFailingWriterLeavesTheOldFileAndNoTemporary) {
    ScratchFolder folder;
    WriteText(folder / "export.txt", "old");
    // The writer's own exception must come through with its type, not turned into a
    // FileWriteError. It is thrown after 100000 bytes of output, so there is already something to
    // clean up.
    EXPECT_THROW(WriteFileAtomicallyFromStream(folder / "export.txt",
                                               [](std::ostream& out) {
                                                   out << std::string(100000, 'y');
                                                   throw std::runtime_error("the table went away");
                                               }),
                 std::runtime_error);
    EXPECT_EQ(ReadText(folder / "export.txt"), "old");
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"export.txt"});
}

// The lambda makes the name the test's suffix, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Steps, WriteFailure,
    ::testing::Values(InjectedFailure{"DiskFullMidWrite", FailingCalls::Step::kWrite, ENOSPC},
                      InjectedFailure{"SyncFails", FailingCalls::Step::kSync, EIO},
                      InjectedFailure{"RenameFails", FailingCalls::Step::kRename, EXDEV}),
    [](const auto& info) { return std::string(info.param.name); });

// A rename needs write access to the folder only, so it would replace a read-only file without
// complaint; the writer has to refuse by itself.
TEST(WriteFileAtomically, RefusesAReadOnlyFile) {
    ScratchFolder folder;
    WriteText(folder / "ro.ini", "keep");
    fs::permissions(folder / "ro.ini", fs::perms::owner_read | fs::perms::group_read);

    try {
        WriteFileAtomically(folder / "ro.ini", "lost");
        FAIL() << "a read-only file was replaced";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(error.code().value(), EACCES);
    }
    EXPECT_EQ(ReadText(folder / "ro.ini"), "keep");
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"ro.ini"});
}

// The path uses a regular file as a folder, which the system reports as ENOTDIR; the writer must
// pass that code on.
TEST(WriteFileAtomically, FailsWhenTheFolderIsAFile) {
    ScratchFolder folder;
    WriteText(folder / "Config", "not a folder");

    try {
        WriteFileAtomically(folder / "Config" / "a.cfg", "x");
        FAIL() << "wrote below a file";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(error.code().value(), ENOTDIR);
    }
    EXPECT_EQ(ReadText(folder / "Config"), "not a folder");
}

TEST(WriteFileAtomically, RefusesToReplaceAFolder) {
    ScratchFolder folder;
    fs::create_directory(folder / "Data");
    // The type is checked but not the code; the folder must remain and nothing may be left beside
    // it.
    EXPECT_THROW(WriteFileAtomically(folder / "Data", "x"), FileWriteError);
    EXPECT_TRUE(fs::is_directory(folder / "Data"));
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"Data"});
}

// A real short write: the file-size limit stops the write part-way, as a full disk would.
// Runs in a child process so that the limit does not reach the other tests.
TEST(WriteFileAtomically, FileSizeLimitLeavesTheOldFileWhole) {
    // Created before the fork, so parent and child work on the same folder.
    ScratchFolder folder;
    WriteText(folder / "big.cfg", "old contents");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write beyond 4096 bytes fails with EFBIG instead of killing the
        // child, and the 100000 bytes below cannot fit.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The exit status carries the result to the parent: 0 for EFBIG, 2 for another write
        // error, 1 when the write succeeded. _exit skips destructors, so the child does not remove
        // the scratch folder the parent still has to inspect.
        try {
            WriteFileAtomically(folder / "big.cfg", std::string(100000, 'y'));
        } catch (const FileWriteError& error) {
            ::_exit(error.code().value() == EFBIG ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit; a child ended by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadText(folder / "big.cfg"), "old contents");
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"big.cfg"});
}

}  // namespace
}  // namespace lks::platform
