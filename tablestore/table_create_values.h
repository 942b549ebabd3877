#pragma once

// What a new table is made with, handed from the directory to the table.

#include "tablestore/stored_field_descriptor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lks::tablestore {

struct TableCreateValues {
    // In field-number order, as the data file stores them.
    std::vector<StoredFieldDescriptor> fields;
    std::uint16_t blobBlockSize = 512;
    std::uint16_t languageId = 0;
    std::uint16_t sortId = 0;
    std::string description;
    std::string password;
    bool encrypted = false;
    std::uint16_t userMajorVersion = 0;
    std::uint16_t userMinorVersion = 0;
};

}  // namespace lks::tablestore
