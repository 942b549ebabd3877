#include "tablestore/blob_value_bytes.h"
#include "files_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace lks::tablestore {
namespace {

using testing::ScratchDir;

constexpr std::size_t kInMemory = BlobValueBytes::kInMemory;

// Bytes that differ from their neighbours and repeat only far apart.
std::byte PatternAt(std::size_t i) {
    return static_cast<std::byte>((i * 131 + i / 977) & 0xFF);
}

std::vector<std::byte> Pattern(std::size_t from, std::size_t length) {
    std::vector<std::byte> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = PatternAt(from + i);
    return bytes;
}

std::vector<std::byte> ReadAll(const BlobValueBytes& value) {
    std::vector<std::byte> bytes(value.Size());
    EXPECT_EQ(value.Read(0, bytes), bytes.size());
    return bytes;
}

bool FolderEmpty(const std::string& folder) {
    return std::filesystem::is_empty(folder);
}

// Written in pieces of several lengths, a value that grows past what stays in memory moves
// into a file that has no name in the folder, and reads back byte for byte across every
// boundary of the pieces and of the move.
TEST(BlobValueBytesTest, ALongValueWrittenInPiecesMovesIntoAnUnnamedFileAndReadsBack) {
    for (const std::size_t piece : {std::size_t{1000}, std::size_t{65536}, kInMemory - 1,
                                    kInMemory + 7, std::size_t{3} * kInMemory}) {
        ScratchDir dir;
        BlobValueBytes value(dir.Path());
        const std::size_t length = 3 * kInMemory + 12345;
        for (std::size_t at = 0; at < length; at += piece) {
            const std::size_t count = std::min(piece, length - at);
            ASSERT_TRUE(value.Write(at, Pattern(at, count)));
            EXPECT_EQ(value.InFile(), at + count > kInMemory) << "piece " << piece;
        }
        EXPECT_EQ(value.Size(), length);
        EXPECT_EQ(ReadAll(value), Pattern(0, length)) << "piece " << piece;
        // Parts read from any offset, the last one short at the end.
        for (const std::size_t at : {std::size_t{0}, piece - 1, kInMemory - 3, length - 10}) {
            std::vector<std::byte> part(100);
            const std::size_t got = value.Read(at, part);
            EXPECT_EQ(got, std::min<std::size_t>(100, length - at));
            part.resize(got);
            EXPECT_EQ(part, Pattern(at, got)) << "piece " << piece << " at " << at;
        }
        EXPECT_TRUE(FolderEmpty(dir.Path()));
        value.Clear();
        EXPECT_EQ(value.Size(), 0u);
        EXPECT_FALSE(value.InFile());
    }
}

// Bytes overwritten in place, a gap left by a write past the end, a resize longer and
// shorter: the same in memory and in the file.
TEST(BlobValueBytesTest, OverwritesGapsAndResizesKeepTheBytesInMemoryAndInTheFile) {
    for (const std::size_t base : {std::size_t{5000}, 2 * kInMemory}) {
        ScratchDir dir;
        BlobValueBytes value(dir.Path());
        ASSERT_TRUE(value.Write(0, Pattern(0, base)));
        std::vector<std::byte> expected = Pattern(0, base);
        // Over bytes already there.
        ASSERT_TRUE(value.Write(100, Pattern(7, 50)));
        std::copy_n(Pattern(7, 50).begin(), 50, expected.begin() + 100);
        // Past the end: zeros between.
        ASSERT_TRUE(value.Write(base + 300, Pattern(1, 10)));
        expected.resize(base + 300, std::byte{0});
        const auto tail = Pattern(1, 10);
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(ReadAll(value), expected) << base;
        // Longer with zeros, then shorter.
        ASSERT_TRUE(value.Resize(expected.size() + 1000));
        expected.resize(expected.size() + 1000, std::byte{0});
        EXPECT_EQ(ReadAll(value), expected) << base;
        ASSERT_TRUE(value.Resize(base / 2));
        expected.resize(base / 2);
        EXPECT_EQ(ReadAll(value), expected) << base;
        std::vector<std::byte> pastEnd(10);
        EXPECT_EQ(value.Read(base / 2, pastEnd), 0u);
        // An empty write past the end still lengthens the value.
        ASSERT_TRUE(value.Write(base, {}));
        EXPECT_EQ(value.Size(), base);
        ASSERT_TRUE(value.Resize(0));
        EXPECT_EQ(value.Size(), 0u);
        EXPECT_FALSE(value.InFile());
    }
    // A resize past what stays in memory moves the value out first.
    ScratchDir dir;
    BlobValueBytes value(dir.Path());
    ASSERT_TRUE(value.Write(0, Pattern(0, 100)));
    ASSERT_TRUE(value.Resize(kInMemory + 1));
    EXPECT_TRUE(value.InFile());
    std::vector<std::byte> expected = Pattern(0, 100);
    expected.resize(kInMemory + 1, std::byte{0});
    EXPECT_EQ(ReadAll(value), expected);
}

// Without a folder (a table in memory) the value stays in memory; where neither the folder
// nor the system's temporary folder takes a file, it stays there too, and is whole.
TEST(BlobValueBytesTest, WithoutAFolderForItsFileAValueStaysInMemory) {
    BlobValueBytes inMemory;
    ASSERT_TRUE(inMemory.Write(0, Pattern(0, 2 * kInMemory)));
    EXPECT_FALSE(inMemory.InFile());
    EXPECT_EQ(ReadAll(inMemory), Pattern(0, 2 * kInMemory));

    ScratchDir temporary;
    EXPECT_EQ(testing::ExitStatusInChild([&] {
                  // A folder that is not there: the system's temporary folder takes the file.
                  if (setenv("TMPDIR", temporary.Path().c_str(), 1) != 0) return 10;
                  BlobValueBytes value(temporary.File("missing/"));
                  if (!value.Write(0, Pattern(0, 2 * kInMemory)) || !value.InFile()) return 11;
                  if (ReadAll(value) != Pattern(0, 2 * kInMemory)) return 12;
                  if (!FolderEmpty(temporary.Path())) return 13;
                  // Neither takes one.
                  if (setenv("TMPDIR", temporary.File("missing/").c_str(), 1) != 0) return 14;
                  BlobValueBytes nowhere(temporary.File("missing/"));
                  if (!nowhere.Write(0, Pattern(0, 2 * kInMemory)) || nowhere.InFile()) return 15;
                  return ReadAll(nowhere) == Pattern(0, 2 * kInMemory) ? 0 : 16;
              }),
              0);
}

}  // namespace
}  // namespace lks::tablestore
