#pragma once

// Starts loading a cache line the code reads soon.

namespace lks::platform {

// The empty asm makes the hint an effect the compiler keeps: a prefetch is
// otherwise work without result, and a loop of them can go, together with the
// search that found their address.
inline void PrefetchLine(const void* at) {
    __builtin_prefetch(at);
    asm volatile("" : : "r"(at));
}

}  // namespace lks::platform
