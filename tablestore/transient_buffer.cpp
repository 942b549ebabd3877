/*
 * Takes memory from the platform's large buffer for requests of a page or more, and from the
 * engine heap for smaller ones or when the large buffer gives none.
 */
#include "tablestore/transient_buffer.h"

#include "tablestore/engine_heap.h"

namespace lks::tablestore {

TransientBuffer::TransientBuffer(std::size_t bytes) {
    constexpr std::size_t kPage = platform::kLargePageBytes;
    if (bytes >= kPage) {
        // Rounds up to whole pages: one byte over a page asks for two.
        large_ = platform::TakeLargeBuffer((bytes + kPage - 1) / kPage * kPage);
        data_ = static_cast<std::byte*>(large_.data);
    }
    if (data_ == nullptr) data_ = static_cast<std::byte*>(EngineAllocUnfilled(bytes));
}

TransientBuffer::~TransientBuffer() {
    // Tells which source the memory came from, so that it goes back there.
    if (large_.data != nullptr) {
        platform::GiveLargeBuffer(large_);
        return;
    }
    void* block = data_;
    EngineFree(block);
}

}  // namespace lks::tablestore
