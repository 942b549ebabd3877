#pragma once

// Checks of an index file header against its table's fields and the file's
// size, and the mending of its index slots.

#include "tablestore/index_file_header.h"
#include "tablestore/index_file_owner.h"

#include <cstdint>
#include <functional>
#include <string>

namespace lks::tablestore {

// Receives the lines of a header repair, one text each.
using RepairLog = std::function<void(const std::string& line)>;

// err::WrongVersion for a version other than 4; err::HeaderCorrupt on the first fault: a secondary
// name that cannot begin an identifier or repeats another; a named or non-unique primary index;
// more than 16 fields, an unknown or BLOB key field; a key above 524 bytes (record-ID suffix
// included), an empty key, or a stored key size that differs from its fields'; a next-page offset,
// root or free-page head that is no page of the file.
void VerifyIndexHeader(const IndexFileHeader& header, std::int64_t fileSize,
                       const IndexFileOwner& owner);

// Mends the names, field lists and key sizes of slots 0 to the secondary
// count, logging each fix; a slot whose key cannot be mended gets the removal
// mark (verify only: it is logged as not fixed). Slot 31 gets its name, key
// size and compression back.
void RepairIndexSlots(IndexFileHeader& header, const IndexFileOwner& owner, const RepairLog& log,
                      bool verifyOnly);

// A name that may begin an identifier once trimmed and upper-cased: a letter,
// an underscore or a byte from 129 to 254.
bool BeginsLikeIdentifier(const std::string& name);
// Equal once trimmed, without regard to case.
bool SameIndexName(const std::string& a, const std::string& b);

}  // namespace lks::tablestore
