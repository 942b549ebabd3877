#pragma once

#include "dataset/dataset_record_buffer.h"

#include <cstdint>
#include <vector>

namespace lks::addresses {

// One stored record of an in-memory table: its image and BLOB values, an identity that
// bookmarks keep, and its place in the dataset's storage.
struct MemRecord {
    dataset::RecordBuffer Buffer;
    std::uint32_t Id = 0;
    std::size_t Slot = 0;
};

using TMemRecordList = std::vector<MemRecord*>;

}  // namespace lks::addresses
