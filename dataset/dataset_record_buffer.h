#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lks::dataset {

// One record as a dataset holds it in its buffer window: the record image, laid out as the
// dataset subclass decides, and the values of its BLOB fields, which live beside the image.
struct RecordBuffer {
    std::vector<std::uint8_t> Data;
    std::vector<std::string> Blobs;
};

}  // namespace lks::dataset
