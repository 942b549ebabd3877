#pragma once

// Memory blocks for large, long-lived caches, placed on the system's large
// pages where it offers them: filling such a block faults once per large
// page instead of once per small page, and walking it misses the address
// translation cache far less.

#include <cstddef>

namespace lks::platform {

// The size and alignment of a large page.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// A block of bytes (a multiple of kLargePageBytes), aligned to a large page
// and not zero-filled; nullptr when the memory is not there. Free it with
// FreeLargePageBlock.
void* AllocateLargePageBlock(std::size_t bytes);
void FreeLargePageBlock(void* block);

}  // namespace lks::platform
