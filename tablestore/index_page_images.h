#pragma once

// Stored images of index pages read ahead of need, by page offset: a walk
// that misses a leaf reads the aligned block around it in one read, and the
// pages of that block which no cache holds wait here until some index asks
// for them. The images are the file's bytes as read (still scrambled for an
// encrypted table); whoever writes pages or finds the file changed drops them.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace lks::tablestore {

class IndexPageImages {
  public:
    // Pages read in one read-ahead: 64 KB.
    static constexpr int kBlockPages = 16;

    std::int64_t Size() const { return static_cast<std::int64_t>(images_.size()); }
    bool Holds(std::int32_t offset) const { return images_.contains(offset); }

    // Keeps a copy of the image of the page at offset, unless one is kept.
    void Keep(std::int32_t offset, std::span<const std::uint8_t> image);
    // Copies the image of the page at offset into out and forgets it; false
    // when none is kept.
    bool Take(std::int32_t offset, std::span<std::uint8_t> out);
    // Forgets the image of the page at offset.
    void Forget(std::int32_t offset);
    void Clear();

  private:
    // Room for one image: a free place, else one of a new slab.
    std::uint8_t* Place();
    // The place is free again; with no image kept every slab goes.
    void Release(std::uint8_t* place);

    std::unordered_map<std::int32_t, std::uint8_t*> images_;
    // The images lie in slabs of a block's worth of pages, so that keeping
    // the pages of a block costs one allocation; the places of images taken
    // are used again first.
    std::vector<std::unique_ptr<std::uint8_t[]>> slabs_;
    std::vector<std::uint8_t*> free_;
};

}  // namespace lks::tablestore
