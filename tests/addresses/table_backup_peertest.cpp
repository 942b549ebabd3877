#include "addresses/table_backup.h"
#include "tests/platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace lks::addresses {
namespace {

namespace fs = std::filesystem;
using lks::testing::ScratchFolder;

// The standard output of a command and its exit status.
std::string RunCommand(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    status = ::pclose(pipe);
    return output;
}

// Our archives as the Info-ZIP tools read them: whole, three entries without folders,
// deflated at the top level, with the backup comment.
TEST(TableBackupPeerTest, UnzipAndZipinfoReadTheArchive) {
    ScratchFolder folder;
    const std::string content(20000, 'a');
    for (const char* extension : {".dat", ".idx", ".blb"})
        std::ofstream(folder / (std::string("Sample") + extension), std::ios::binary) << content;
    const fs::path archive = folder / "Sample.zip";
    ASSERT_EQ(ZipTableFiles(folder / "Sample.dat", archive), 3);

    int status = -1;
    const std::string test = RunCommand("unzip -t '" + archive.string() + "' 2>&1", status);
    EXPECT_EQ(status, 0) << test;
    EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
    EXPECT_NE(test.find("LKSbackup"), std::string::npos) << test;

    const std::string info = RunCommand("zipinfo '" + archive.string() + "' 2>&1", status);
    EXPECT_EQ(status, 0) << info;
    for (const char* name : {"Sample.dat", "Sample.idx", "Sample.blb"}) {
        const std::size_t at = info.find(name);
        ASSERT_NE(at, std::string::npos) << info;
        // The line of the entry: deflated at the top level ("defX"), no folder before it.
        const std::size_t begin = info.rfind('\n', at) + 1;
        const std::string line = info.substr(begin, info.find('\n', at) - begin);
        EXPECT_NE(line.find("defX"), std::string::npos) << line;
        EXPECT_EQ(line.find('/'), std::string::npos) << line;
    }
    EXPECT_NE(info.find("3 files"), std::string::npos) << info;
    const std::string comment = RunCommand("unzip -z '" + archive.string() + "' 2>&1", status);
    EXPECT_NE(comment.find("LKSbackup"), std::string::npos) << comment;
}

}  // namespace
}  // namespace lks::addresses
