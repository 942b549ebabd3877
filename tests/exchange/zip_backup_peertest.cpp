// The backup archive read by Info-ZIP's unzip and zipinfo.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "exchange/zip_backup.h"
#include "tests/exchange/zip_backup_support.h"

namespace lks::exchange {
namespace {

using lks::testing::ScratchFolder;
using testing::ProgramTree;
using testing::RecordingEvents;

// Runs the command through the shell and gathers its output and error text together. The number
// returned is the wait status from pclose, not the plain exit code: on Linux an exit code of 1
// arrives as 256, so compare it with 0 only.
std::pair<int, std::string> RunCommand(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
    std::string out;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
    // release() gives up the pipe first, so that the deleter does not close it a second time.
    return {::pclose(pipe.release()), out};
}

TEST(ZipBackupPeer, UnzipTestsTheArchiveAndZipinfoListsRelativeNames) {
    ProgramTree tree;
    ScratchFolder destination;
    const std::string archive = (destination / "lksv2bk.zip").string();
    std::string big;
    // The numbers repeat after 977 steps, so this is more than 500,000 characters of text that
    // compresses well.
    for (int i = 0; i < 200000; ++i) big += std::to_string(i * 31 % 977);
    const std::vector<std::string> files = {tree.Put("Data/ADDRESS.DAT", big),
                                            tree.Put("AddBooks/Friends.bks", "book"),
                                            tree.Put("Larkspur.INI", "[BACK UP]\n")};
    RecordingEvents events;
    ASSERT_EQ(ZipFiles(archive, files, tree.folders, "Archived: 12/12/2026 10:00:00", events), 3);

    const auto [test_status, test_out] = RunCommand("unzip -t '" + archive + "'");
    EXPECT_EQ(test_status, 0) << test_out;
    EXPECT_NE(test_out.find("No errors detected"), std::string::npos) << test_out;
    // unzip prints the archive comment itself, which shows that the comment is stored where other
    // tools look for it.
    EXPECT_NE(test_out.find("Archived: 12/12/2026 10:00:00"), std::string::npos) << test_out;

    const auto [info_status, names] = RunCommand("zipinfo -1 '" + archive + "'");
    EXPECT_EQ(info_status, 0) << names;
    // One name per line, in the order in which the files were handed to ZipFiles.
    EXPECT_EQ(names, "Data/ADDRESS.DAT\nAddBooks/Friends.bks\nLarkspur.INI\n");

    // What unzip extracts is what was backed up.
    ScratchFolder out;
    const auto [x_status, x_out] =
        RunCommand("unzip -q '" + archive + "' -d '" + out.path().string() + "'");
    EXPECT_EQ(x_status, 0) << x_out;
    EXPECT_EQ(lks::testing::ReadText(out / "Data/ADDRESS.DAT"), big);
}

}  // namespace
}  // namespace lks::exchange
