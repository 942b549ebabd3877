/*
 * Checks the in-place byte scrambling: undoing it with the same seeds restores the run, and each
 * byte is XORed with two seeds that step once per byte, one up and one down. Runs whose length is
 * a multiple of 65536 stay unchanged. Runs of zeros show the mask itself, since zero XOR mask is
 * the mask.
 */
#include "tablestore/scrambler.h"

#include <gtest/gtest.h>

#include <vector>

namespace lks::tablestore {
namespace {

// The factor 7 is odd, so 256 neighbouring bytes all differ; the cast keeps the low 8 bits, so
// index 37 gives 262, stored as 6.
std::vector<std::byte> Pattern(std::size_t size) {
    std::vector<std::byte> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::byte>(i * 7 + 3);
    return bytes;
}

TEST(Scrambler, RoundTripsWithBothSeedPairs) {
    for (const ScrambleSeeds seeds : {kTextSeeds, kDataSeeds, ScrambleSeeds{0, 0}}) {
        const auto original = Pattern(1000);
        auto bytes = original;
        ScrambleBytes(bytes, seeds);
        if (seeds.low != seeds.high) {
            EXPECT_NE(bytes, original);
        }
        UnscrambleBytes(bytes, seeds);
        EXPECT_EQ(bytes, original);
    }
}

TEST(Scrambler, EachByteTakesTheSeedsStepByStep) {
    const ScrambleSeeds seeds{0x10, 0x01};
    std::vector<std::byte> zeros(300);
    ScrambleBytes(zeros, seeds);
    EXPECT_EQ(zeros[0], std::byte{0x10 ^ 0x01});
    EXPECT_EQ(zeros[1], std::byte{0x11 ^ 0x00});
    // The second seed has stepped below zero: 0x01 minus 2 wraps to 0xFF.
    EXPECT_EQ(zeros[2], std::byte{0x12 ^ 0xFF});
    EXPECT_EQ(zeros[256], zeros[0]);  // the 257th byte: both seeds have wrapped round
    EXPECT_EQ(zeros[257], zeros[1]);
}

TEST(Scrambler, RunsOfWhole64KiBMultiplesStayPlain) {
    // 256 * 768 is exactly 3 * 65536 and stays plain; 257 * 768 leaves 768 bytes over and changes.
    struct Case {
        std::size_t size;
        bool changed;
    };
    // 256, 512, 768 and 1024 fields of 768 bytes make descriptor blocks of such lengths.
    for (const auto& [size, changed] :
         {Case{0, false}, Case{1, true}, Case{65535, true}, Case{65536, false}, Case{65537, true},
          Case{256 * 768, false}, Case{257 * 768, true}, Case{1024 * 768, false}}) {
        SCOPED_TRACE(size);
        const auto original = Pattern(size);
        auto bytes = original;
        ScrambleBytes(bytes, kDataSeeds);
        EXPECT_EQ(bytes != original, changed);
        if (changed) {
            // Transformed over its full length, the last byte too.
            EXPECT_NE(bytes.back(), original.back());
        }
    }
}

TEST(Scrambler, TheEnginesSeedsChangeEveryByte) {
    // The seeds differ by an odd number, so lo and hi never meet.
    for (const ScrambleSeeds seeds : {kTextSeeds, kDataSeeds}) {
        // 256 bytes take both seeds through a full cycle; longer runs repeat these masks.
        std::vector<std::byte> zeros(256);
        ScrambleBytes(zeros, seeds);
        for (const std::byte b : zeros) ASSERT_NE(b, std::byte{0});
    }
}

TEST(Scrambler, EqualRunsGiveEqualBytes) {
    auto first = Pattern(64);
    auto second = Pattern(64);
    ScrambleBytes(first, kDataSeeds);
    ScrambleBytes(second, kDataSeeds);
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace lks::tablestore
