/*
 * Exercises the descriptor-level open, read, write and copy helpers on real files and a pipe. Each
 * test makes its own scratch folder or pipe, so nothing carries over between tests except the
 * process-wide signal handler, which the last one swaps and puts back. Failures are checked
 * through both the return value and errno.
 */
#include "platform/posix_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "scratch_folder.h"

namespace lks::platform {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

// Borrows the view's memory and leaves out any terminator, so "world" is five bytes.
std::span<const std::byte> Bytes(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

TEST(PosixIo, OpenFileReportsWhyItFailed) {
    ScratchFolder folder;
    // Cleared first, so ENOENT can only come from the open below.
    errno = 0;
    const UniqueFd fd = OpenFile(folder / "missing", O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(fd.IsOpen());
    EXPECT_EQ(errno, ENOENT);
}

TEST(PosixIo, ReadsAndWritesAtOffsets) {
    ScratchFolder folder;
    const UniqueFd fd = OpenFile(folder / "f", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_TRUE(fd.IsOpen());
    // Written back to front: five bytes at offset 6 leave a gap that the next six bytes fill
    // exactly, giving 11 in all.
    EXPECT_EQ(WriteFullyAt(fd.Get(), Bytes("world"), 6), 5u);
    EXPECT_EQ(WriteFullyAt(fd.Get(), Bytes("hello "), 0), 6u);

    std::string buffer(8, '.');
    // A read past the end stops there.
    EXPECT_EQ(ReadFullyAt(fd.Get(), std::as_writable_bytes(std::span(buffer)), 6), 5u);
    // The three dots left over show that nothing past the returned count was touched.
    EXPECT_EQ(buffer, "world...");
    EXPECT_EQ(ReadFullyAt(fd.Get(), std::as_writable_bytes(std::span(buffer)), 11), 0u);
    EXPECT_EQ(ReadToEnd(fd.Get()), "hello world");  // the position never moved
}

TEST(PosixIo, CopiesWholeFilesLargerThanOneBuffer) {
    ScratchFolder folder;
    std::string text;
    // Running numbers make the text differ from block to block, so a dropped or repeated block
    // would show.
    for (int i = 0; text.size() < 200000; ++i) text += std::to_string(i) + ",";
    WriteText(folder / "from", text);
    const UniqueFd from = OpenFile(folder / "from", O_RDONLY | O_CLOEXEC);
    const UniqueFd to = OpenFile(folder / "to", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_TRUE(CopyToEnd(from.Get(), to.Get()));
    EXPECT_EQ(ReadText(folder / "to"), text);
}

TEST(PosixIo, FailuresLeaveErrnoSet) {
    ScratchFolder folder;
    WriteText(folder / "f", "text");
    const UniqueFd reader = OpenFile(folder / "f", O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(WriteFully(reader.Get(), Bytes("more")));
    EXPECT_EQ(errno, EBADF);
    const UniqueFd writer = OpenFile(folder / "f", O_WRONLY | O_CLOEXEC);
    EXPECT_EQ(ReadToEnd(writer.Get()), std::nullopt);
    EXPECT_EQ(errno, EBADF);
}

// Does nothing, but must be installed: by default SIGUSR1 ends the process, and an ignored signal
// would not interrupt the read.
void NoteSignal(int) {}

TEST(PosixIo, ASignalDuringAReadDoesNotEndIt) {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = NoteSignal;  // no SA_RESTART: the blocked read fails with EINTR
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    const UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);

    std::optional<std::string> got;
    std::thread reader([&] { got = ReadToEnd(readEnd.Get()); });
    // Gives the reader time to block, so the signal lands inside its read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(reader.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(WriteFully(writeEnd.Get(), Bytes("after the signal")));
    // The reader sees the end of the pipe only once the write end closes; without this the join
    // would hang.
    writeEnd.Reset();
    reader.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(got, "after the signal");
}

}  // namespace
}  // namespace lks::platform
