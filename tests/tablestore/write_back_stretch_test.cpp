/*
 * Checks how written byte ranges are gathered into stretches that are due for starting. Written
 * takes one range and returns either the stretch now due or an empty range; Rest hands over what
 * is still waiting and leaves nothing behind. One test feeds a long pseudo-random run and checks
 * general rules, the other checks exact bounds for short sequences.
 */
#include "tablestore/write_back_stretch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace lks::tablestore {
namespace {

constexpr std::int64_t kPage = WriteBackStretch::kPageBytes;
constexpr std::int64_t kStretch = WriteBackStretch::kStretchBytes;

// Writes in file order, as a journal's are made, with gaps and pieces that
// end inside a page: the stretches started are long enough, end on a page,
// never start a page twice, and with the rest cover every byte written.
TEST(WriteBackStretch, WritesInOrderStartEachPageOnceAndLeaveNothingOut) {
    WriteBackStretch stretch;
    // The fixed seed makes the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<ByteRange> written;
    std::vector<ByteRange> started;
    // Starts inside a page, so the first stretch does not begin on a page boundary.
    std::int64_t at = 40;
    for (int i = 0; i < 20000; ++i) {
        const std::int64_t length = 1 + static_cast<std::int64_t>(random() % 3000);
        written.push_back({at, at + length});
        const ByteRange due = stretch.Written(at, at + length);
        if (!due.Empty()) {
            EXPECT_GE(due.Length(), kStretch);
            EXPECT_EQ(due.end % kPage, 0);
            if (!started.empty()) {
                EXPECT_GE(due.from, started.back().end);
            }
            started.push_back(due);
        }
        // About half of the pieces follow the last one directly; the others leave a gap of up to
        // 4999 bytes.
        at += length + static_cast<std::int64_t>(random() % 2 == 0 ? 0 : random() % 5000);
    }
    const ByteRange rest = stretch.Rest();
    ASSERT_FALSE(rest.Empty());
    EXPECT_GE(rest.from, started.back().end);
    started.push_back(rest);
    EXPECT_TRUE(stretch.Rest().Empty());
    // Guards against passing with hardly any stretch started.
    ASSERT_GT(started.size(), 10u);
    for (const ByteRange& bytes : written) {
        // Looks at both ends of a piece; end is exclusive, so the last byte is end - 1.
        for (std::int64_t b : {bytes.from, bytes.end - 1}) {
            bool covered = false;
            for (const ByteRange& s : started) covered = covered || (b >= s.from && b < s.end);
            EXPECT_TRUE(covered) << "byte " << b;
        }
    }
}

// The expected ranges use {} for none.
struct Case {
    const char* what;
    std::vector<ByteRange> writes;
    ByteRange due;   // of the last write
    ByteRange rest;  // after it
};

TEST(WriteBackStretch, StartsAStretchOnceItIsLongEnough) {
    // A stretch is due only if it is still long enough after its end is cut back to a page. From
    // 10 to kStretch + 10 the cut leaves kStretch - 10 bytes, so nothing starts. Gaps between
    // writes are included: the short case rests as 0 to 4000.
    const std::vector<Case> cases = {
        {"short", {{0, 100}, {200, 4000}}, {}, {0, 4000}},
        {"long, cut back to a page",
         {{0, kStretch + 100}},
         {0, kStretch},
         {kStretch, kStretch + 100}},
        {"long only to the page before", {{10, kStretch + 10}}, {}, {10, kStretch + 10}},
        {"after a start, the rest waits",
         {{0, kStretch + 100}, {kStretch + 100, kStretch + 200}},
         {},
         {kStretch, kStretch + 200}},
        {"a write before the stretch widens it",
         {{kPage, kPage + 100}, {0, 40}, {kPage + 100, kStretch}},
         {0, kStretch},
         {}},
        {"nothing written", {{500, 500}}, {}, {}},
    };
    for (const Case& c : cases) {
        WriteBackStretch stretch;
        ByteRange due;
        // Only the last answer is kept, so a start made by an earlier write shows just in what
        // Rest no longer holds.
        for (const ByteRange& w : c.writes) due = stretch.Written(w.from, w.end);
        const ByteRange rest = stretch.Rest();
        EXPECT_EQ(due.Empty(), c.due.Empty()) << c.what;
        // Bounds are compared only for a range that holds bytes; those of an empty one carry no
        // meaning here.
        if (!c.due.Empty()) {
            EXPECT_EQ(due.from, c.due.from) << c.what;
            EXPECT_EQ(due.end, c.due.end) << c.what;
        }
        EXPECT_EQ(rest.Empty(), c.rest.Empty()) << c.what;
        if (!c.rest.Empty()) {
            EXPECT_EQ(rest.from, c.rest.from) << c.what;
            EXPECT_EQ(rest.end, c.rest.end) << c.what;
        }
    }
}

}  // namespace
}  // namespace lks::tablestore
