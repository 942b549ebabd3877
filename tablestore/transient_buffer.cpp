#include "tablestore/transient_buffer.h"

#include "platform/large_pages.h"
#include "tablestore/engine_heap.h"

namespace lks::tablestore {

TransientBuffer::TransientBuffer(std::size_t bytes) {
    if (bytes >= platform::kLargePageBytes) {
        const std::size_t rounded = (bytes + platform::kLargePageBytes - 1) /
                                    platform::kLargePageBytes * platform::kLargePageBytes;
        data_ = static_cast<std::byte*>(platform::AllocateLargePageBlock(rounded));
        largePages_ = data_ != nullptr;
    }
    if (data_ == nullptr) data_ = static_cast<std::byte*>(EngineAllocUnfilled(bytes));
}

TransientBuffer::~TransientBuffer() {
    if (largePages_) {
        platform::FreeLargePageBlock(data_);
        return;
    }
    void* block = data_;
    EngineFree(block);
}

}  // namespace lks::tablestore
