/*
 * Pins down the file helpers of the backup code: checksum, number padding, DOS timestamps, line
 * counting and the log, plus a tape that was never opened. Tests that need files make them in a
 * ScratchFolder of their own, so no test depends on another. The helpers that take a file name
 * answer a missing file with a plain value, while a log that cannot be created throws.
 */
#include "exchange/backup_support.h"

#include <gtest/gtest.h>

#include <ctime>

#include "exchange/tape_device.h"
#include "tests/platform/scratch_folder.h"

namespace lks::exchange {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

TEST(FileCrc32, IsTheComplementOfTheStandardCrc) {
    ScratchFolder folder;
    WriteText(folder / "abc", "abc");
    WriteText(folder / "empty", "");
    EXPECT_EQ(FileCrc32((folder / "abc").string()), 0xCADBBE3Du);
    EXPECT_EQ(FileCrc32((folder / "empty").string()), 0xFFFFFFFFu);
    // A missing file gives the same value as an empty one, so the checksum alone cannot tell the
    // two apart.
    EXPECT_EQ(FileCrc32((folder / "missing").string()), 0xFFFFFFFFu);
}

TEST(PadNumber, FillsToTheWidth) {
    EXPECT_EQ(PadNumber(1, 3, "0"), "001");
    EXPECT_EQ(PadNumber(12, 3, "0"), "012");
    EXPECT_EQ(PadNumber(1234, 3, "0"), "1234");
    // The pad goes in whole, so the result can pass the width: "ab5" is still short of 4, and one
    // more "ab" makes 5 characters.
    EXPECT_EQ(PadNumber(5, 4, "ab"), "abab5");
}

TEST(DosTime, SetsAndReadsTheModificationTime) {
    ScratchFolder folder;
    const std::string file = (folder / "f").string();
    WriteText(file, "x");
    // 14 March 2003, 15:26:48 local time.
    const std::uint32_t when = (23u << 9 | 3u << 5 | 14u) << 16 | (15u << 11 | 26u << 5 | 24u);
    // DOS time counts seconds in steps of two (24 means 48), so only an even second comes back
    // unchanged.
    SetFileDosTime(file, when);
    EXPECT_EQ(GetFileDosTime(file), when);
    EXPECT_EQ(GetFileDosTime((folder / "missing").string()), 0u);
    SetFileDosTime((folder / "missing").string(), when);  // left alone, no error
}

TEST(CountTextLines, CountsALastLineWithoutItsEnd) {
    ScratchFolder folder;
    WriteText(folder / "t", "one\ntwo\nthree");
    EXPECT_EQ(CountTextLines((folder / "t").string()), 3);
    EXPECT_EQ(CountTextLines((folder / "missing").string()), 0);
}

TEST(TLogFile, WritesOnlyWhenOpen) {
    ScratchFolder folder;
    const std::string name = (folder / "log").string();
    TLogFile log(name);
    log.WriteLine("lost");
    EXPECT_EQ(log.LineCount(), -1);
    EXPECT_FALSE(std::filesystem::exists(name));

    log.OpenAppend();
    EXPECT_EQ(log.state(), TLogFile::State::Appended);
    log.WriteLine("one");
    log.WriteLine("two");
    EXPECT_EQ(log.LineCount(), 2);
    // Starting anew on an open log drops "one" and "two"; the append further down keeps "fresh".
    log.CreateNew();
    EXPECT_EQ(log.state(), TLogFile::State::CreatedNew);
    log.WriteLine("fresh");
    log.Close();
    EXPECT_EQ(ReadText(name), "fresh\n");
    log.OpenAppend();
    log.WriteLine("more");
    log.Close();
    EXPECT_EQ(ReadText(name), "fresh\nmore\n");
}

TEST(TLogFile, AnUnwritableLogIsAnError) {
    TLogFile log("/nonexistent-folder/log");
    EXPECT_THROW(log.CreateNew(), InOutError);
}

TEST(ScsiTape, OperationsBeforeOpenDoNothing) {
    ScsiTape tape;
    EXPECT_EQ(tape.Space(1), 0);
    EXPECT_EQ(tape.Unload(), 0);
    std::uint8_t block[16];
    // Zero would tell the caller that the block had been filled.
    EXPECT_NE(tape.Read(block), 0);
}

}  // namespace
}  // namespace lks::exchange
