/*
 * Checks that a program's version can be read from an ELF note in its executable, for the running
 * program and for files on disk. The test binary serves as its own sample: its bytes are read, the
 * note or header is altered, and the result is written to a scratch folder and read again. Files
 * without a readable note give a version of zeros and no error.
 */
#include "platform/file_version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/version.h"
#include "scratch_folder.h"

namespace lks::platform {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

FileVersionInfo Expected() {
    return {static_cast<std::uint16_t>(kVersionMajor), static_cast<std::uint16_t>(kVersionMinor),
            static_cast<std::uint16_t>(kVersionPatch), 0};
}

// The bytes of the version note this program carries, as they stand in its file.
std::string NoteBytes(const FileVersionInfo& v) {
    // An ELF note starts with name size, description size and type, 4 bytes each. The name follows
    // at 12 and may take at most 12 bytes, since the four 32-bit version numbers fill bytes 24 to
    // 39.
    std::string bytes(40, '\0');
    auto put = [&](std::size_t at, std::uint32_t value) { std::memcpy(&bytes[at], &value, 4); };
    put(0, sizeof(kVersionNoteName));
    put(4, 16);
    put(8, kVersionNoteType);
    std::memcpy(&bytes[12], kVersionNoteName, sizeof(kVersionNoteName));
    put(24, v.major);
    put(28, v.minor);
    put(32, v.release);
    put(36, v.build);
    return bytes;
}

TEST(FileVersion, RunningProgramReadsItsOwnNote) {
    EXPECT_EQ(RunningProgramVersion(), Expected());
    EXPECT_EQ(ReadFileVersionInfo("/proc/self/exe"), Expected());
}

TEST(FileVersion, CopyThatIsNotRunningIsReadFromItsFile) {
    ScratchFolder folder;
    std::string program = ReadText("/proc/self/exe");
    const std::size_t at = program.find(NoteBytes(Expected()));
    ASSERT_NE(at, std::string::npos);  // the note section comes first in the file

    // An older copy, as an update leaves one in its backup folder.
    const std::string older = NoteBytes({3, 7, 42, 5});
    // Both notes are 40 bytes long, so the replacement shifts nothing and the offsets stored in
    // the file stay valid.
    program.replace(at, older.size(), older);
    WriteText(folder / "larkspur", program);

    EXPECT_EQ(ReadFileVersionInfo(folder / "larkspur"), (FileVersionInfo{3, 7, 42, 5}));
    EXPECT_EQ(GetFileVersionText(folder / "larkspur"), "3.7");
    EXPECT_EQ(GetFileReleaseText(folder / "larkspur"), "42");
}

TEST(FileVersion, FilesWithoutANoteGiveZeros) {
    ScratchFolder folder;
    const std::string program = ReadText("/proc/self/exe");
    struct Case {
        const char* name;
        std::string contents;
    };
    // A 64-bit ELF header is exactly 64 bytes, so "header only" has a section table offset that
    // points past the end. Linkers usually put that table last, so half a program loses it as
    // well.
    const Case cases[] = {
        {"missing", ""},
        {"empty", ""},
        {"text", "#!/bin/sh\necho LARKSPUR\n"},
        {"header only", program.substr(0, 64)},
        {"cut before the sections", program.substr(0, program.size() / 2)},
    };
    for (const Case& c : cases) {
        // Leaving this one unwritten is what tells it apart from the empty file.
        if (std::string(c.name) != "missing") WriteText(folder / c.name, c.contents);
        EXPECT_EQ(ReadFileVersionInfo(folder / c.name), FileVersionInfo{}) << c.name;
    }
    EXPECT_EQ(GetFileVersionText(folder / "missing"), "0.0");
    EXPECT_EQ(GetFileReleaseText(folder / "missing"), "0");
    EXPECT_EQ(ReadFileVersionInfo(folder.path()), FileVersionInfo{});
}

TEST(FileVersion, DamagedSectionTableIsRefusedNotFollowed) {
    ScratchFolder folder;
    std::string program = ReadText("/proc/self/exe");
    // Byte 4 is the ELF class, and the header offsets patched below hold only for the 64-bit
    // layout.
    ASSERT_EQ(program[4], 2);  // a 64-bit program
    // Section table offset far beyond the end, then a section count that overflows.
    std::string farTable = program;
    // This is 2^64 - 11. Adding one 64-byte table entry wraps round to 53, so a bounds check on
    // the plain sum would wrongly pass.
    const std::uint64_t far = ~std::uint64_t{0} - 10;
    std::memcpy(&farTable[0x28], &far, 8);
    WriteText(folder / "far", farTable);
    EXPECT_EQ(ReadFileVersionInfo(folder / "far"), FileVersionInfo{});

    std::string hugeCount = program;
    // The name table index is one below the section count, so comparing those two does not reject
    // the header.
    const std::uint16_t count = 0xFFFF, names = 0xFFFE;
    std::memcpy(&hugeCount[0x3C], &count, 2);
    std::memcpy(&hugeCount[0x3E], &names, 2);
    WriteText(folder / "huge", hugeCount);
    EXPECT_EQ(ReadFileVersionInfo(folder / "huge"), FileVersionInfo{});
}

TEST(FileVersion, TextsJoinTheNumbers) {
    EXPECT_EQ(VersionText({2, 15, 7, 0}), "2.15");
    EXPECT_EQ(ReleaseText({2, 15, 7, 0}), "7");
}

}  // namespace
}  // namespace lks::platform
