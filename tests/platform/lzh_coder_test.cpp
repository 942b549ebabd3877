/*
 * Checks the LZH coder against itself: what is compressed must decompress to the same bytes.
 * Encode and Decode work through callbacks, a sink taking one byte and a source that returns false
 * at its end, while LzhCompress and LzhDecompress work on whole buffers. The stream does not tell
 * its decoded length, so the caller passes it when decoding. Size limits show that matches are
 * really used, and damaged input must still give exactly the length asked for.
 */
#include "platform/lzh_coder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace lks::platform {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(LzhCoder, EmptyInputGivesAnEmptyStreamAndCountsNothing) {
    std::vector<uint8_t> out;
    // The source ends at once, so even the closing of the stream must not put out a byte.
    const uint64_t read =
        Encode([&](uint8_t b) { out.push_back(b); }, [](uint8_t&) { return false; });
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(out.empty());
}

TEST(LzhCoder, DecodingZeroBytesReadsAndWritesNothing) {
    // Counting the source calls shows that a length of zero returns before any input is fetched,
    // not merely that nothing is written.
    int reads = 0;
    int writes = 0;
    Decode(
        0, [&](uint8_t) { ++writes; },
        [&](uint8_t&) {
            ++reads;
            return false;
        });
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(writes, 0);
}

TEST(LzhCoder, EncodeCountsTheBytesItRead) {
    const std::vector<uint8_t> data = Bytes("Dear Sir or Madam, dear Sir or Madam.");
    size_t at = 0;
    const uint64_t read = Encode([](uint8_t) {},
                                 [&](uint8_t& b) {
                                     if (at == data.size()) return false;
                                     b = data[at++];
                                     return true;
                                 });
    EXPECT_EQ(read, data.size());
}

TEST(LzhCoder, ARunOfOneByteCodesAsOneLiteralAndLongMatches) {
    const std::vector<uint8_t> run(1000, 'A');
    const std::vector<uint8_t> packed = LzhCompress(run);
    // One literal, then 17 matches (16 of 60, one of 39): each well under 4 bytes.
    EXPECT_LT(packed.size(), 50u);
    EXPECT_EQ(LzhDecompress(packed, run.size()), run);
}

TEST(LzhCoder, BlanksMatchFromTheStartAgainstTheBlankRing) {
    // Both buffers hold 120 equal bytes, so the difference in size can come only from what the
    // ring contains at the start.
    const std::vector<uint8_t> blanks(120, ' ');
    const std::vector<uint8_t> letters(120, 'x');
    // Blanks match the ring at once; the other byte needs a literal first.
    EXPECT_LT(LzhCompress(blanks).size(), LzhCompress(letters).size());
    EXPECT_EQ(LzhDecompress(LzhCompress(blanks), blanks.size()), blanks);
}

// Round trips over random buffers of many sizes and alphabets: small alphabets give long
// matches, the full one mostly literals, and the sizes cross the ring and the tree rebuild.
TEST(LzhCoder, RoundTripsRandomBuffers) {
    // A fixed seed makes the generator give the same sequence in each run.
    std::mt19937 random(20261214);
    // 59 to 61 lie around the longest match of 60 bytes.
    const int sizes[] = {1, 2, 3, 59, 60, 61, 4095, 4096, 4097, 10000, 70000};
    const int alphabets[] = {1, 2, 4, 16, 256};
    for (int size : sizes) {
        for (int alphabet : alphabets) {
            std::uniform_int_distribution<int> pick(0, alphabet - 1);
            std::vector<uint8_t> data(static_cast<size_t>(size));
            // The factor spreads the values over the byte range: an alphabet of 4 gives 0, 64, 128
            // and 192, while an alphabet of 1 gives only zeros.
            for (uint8_t& b : data) b = static_cast<uint8_t>(pick(random) * (256 / alphabet));
            const std::vector<uint8_t> packed = LzhCompress(data);
            ASSERT_EQ(LzhDecompress(packed, data.size()), data)
                << "size " << size << ", alphabet " << alphabet;
        }
    }
}

TEST(LzhCoder, RoundTripsStructuredRecords) {
    // Records like the macro file's: mostly zeros with a few changing fields.
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < 3000; ++i) {
        const uint32_t fields[] = {0x200, i * 3 % 640, i * 7 % 480, i * 16, 0};
        for (uint32_t f : fields)
            for (int k = 0; k < 4; ++k) data.push_back(static_cast<uint8_t>(f >> (8 * k)));
    }
    // Each record is 272 bytes: 11 of text, then zeros, with byte 130 holding the low 8 bits of i,
    // so the records repeat after 256.
    for (uint32_t i = 0; i < 3000; ++i) {
        std::string record = "QPushButton";
        record.resize(272, '\0');
        record[130] = static_cast<char>(i);
        data.insert(data.end(), record.begin(), record.end());
    }
    const std::vector<uint8_t> packed = LzhCompress(data);
    EXPECT_LT(packed.size(), data.size() / 4);
    EXPECT_EQ(LzhDecompress(packed, data.size()), data);
}

TEST(LzhCoder, AShortStreamDecodesToTheRequestedLengthAsIfPaddedWithZeros) {
    const std::vector<uint8_t> data = Bytes("The quick brown fox jumps over the lazy dog.");
    std::vector<uint8_t> packed = LzhCompress(data);
    packed.resize(packed.size() / 2);
    const std::vector<uint8_t> out = LzhDecompress(packed, data.size() + 500);
    // Only the length is checked, since the bytes decoded after the cut need not match the text.
    EXPECT_EQ(out.size(), data.size() + 500);
}

TEST(LzhCoder, GarbageNeverDecodesPastTheRequestedSize) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> junk(static_cast<size_t>(random() % 300));
        for (uint8_t& b : junk) b = static_cast<uint8_t>(random());
        // Sizes run from 0 to 4999 and the junk may be empty, so both ends are within reach.
        // Equality catches output that is too short as well as too long.
        const size_t size = random() % 5000;
        EXPECT_EQ(LzhDecompress(junk, size).size(), size);
    }
}

}  // namespace
}  // namespace lks::platform
