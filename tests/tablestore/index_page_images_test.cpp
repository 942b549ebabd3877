// Page images kept ahead of need: each comes back once as it was kept,
// whatever was kept, taken or forgotten around it, and the room of the
// images taken serves the images kept next.

#include "tablestore/index_page_images.h"

#include "tablestore/index_page_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lks::tablestore {
namespace {

using index_page::kPageSize;

// The image of the page at offset: every byte tells the page.
std::vector<std::uint8_t> ImageOf(std::int32_t offset) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kPageSize));
    for (std::size_t k = 0; k < image.size(); ++k)
        image[k] = static_cast<std::uint8_t>((offset / kPageSize) * 31 + static_cast<int>(k));
    return image;
}

std::int32_t OffsetOf(int page) {
    return page * kPageSize;
}

// Takes the image of the page and checks it; false when none was kept.
bool TakeAndCheck(IndexPageImages& images, int page) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kPageSize), 0xEE);
    if (!images.Take(OffsetOf(page), out)) return false;
    EXPECT_EQ(out, ImageOf(OffsetOf(page))) << page;
    return true;
}

TEST(IndexPageImagesTest, EachImageComesBackOnceAsItWasKept) {
    IndexPageImages images;
    // Three blocks' worth and more, so that the images span several slabs.
    constexpr int kPages = 3 * IndexPageImages::kBlockPages + 5;
    for (int page = 1; page <= kPages; ++page) images.Keep(OffsetOf(page), ImageOf(OffsetOf(page)));
    // A second image for a kept page leaves the first.
    images.Keep(OffsetOf(7), ImageOf(OffsetOf(8)));
    EXPECT_EQ(images.Size(), kPages);
    // A page short of a whole image is not kept.
    images.Keep(OffsetOf(kPages + 1), std::vector<std::uint8_t>(10));
    EXPECT_FALSE(images.Holds(OffsetOf(kPages + 1)));

    // Every other page taken, every fifth forgotten.
    for (int page = 1; page <= kPages; page += 2) EXPECT_TRUE(TakeAndCheck(images, page));
    for (int page = 2; page <= kPages; page += 10) images.Forget(OffsetOf(page));
    EXPECT_FALSE(TakeAndCheck(images, 1));
    EXPECT_FALSE(TakeAndCheck(images, 2));
    // New pages take the room given back; the others are untouched.
    for (int page = kPages + 2; page <= kPages + 30; ++page)
        images.Keep(OffsetOf(page), ImageOf(OffsetOf(page)));
    for (int page = 1; page <= kPages + 30; ++page) {
        const bool kept = page > kPages + 1 || (page <= kPages && page % 2 == 0 && page % 10 != 2);
        EXPECT_EQ(images.Holds(OffsetOf(page)), kept) << page;
        EXPECT_EQ(TakeAndCheck(images, page), kept) << page;
    }
    EXPECT_EQ(images.Size(), 0);

    // Kept again after all were taken, and cleared.
    images.Keep(OffsetOf(3), ImageOf(OffsetOf(3)));
    EXPECT_TRUE(TakeAndCheck(images, 3));
    images.Keep(OffsetOf(4), ImageOf(OffsetOf(4)));
    images.Clear();
    EXPECT_EQ(images.Size(), 0);
    EXPECT_FALSE(TakeAndCheck(images, 4));
    images.Keep(OffsetOf(5), ImageOf(OffsetOf(5)));
    EXPECT_TRUE(TakeAndCheck(images, 5));
}

}  // namespace
}  // namespace lks::tablestore
