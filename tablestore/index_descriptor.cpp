/*
 * Converts an index descriptor between its fixed-size byte form and the struct. Read and Write go
 * through the same named offsets and must be changed together. Marks and reserved bytes are
 * carried over unchanged, so reading and writing back keeps them, while any non-zero flag byte is
 * written back as 1.
 */
#include "tablestore/index_descriptor.h"

#include <algorithm>
#include <cstring>

namespace lks::tablestore {

using namespace index_descriptor;

// Stops at the first zero, so numbers 3, 1, 0, 5 count as 2. The result comes from the list alone
// and need not equal the stored fieldCount.
int IndexDescriptor::ListedFieldCount() const {
    int n = 0;
    while (n < kMaxKeyFields && fieldNumbers[static_cast<std::size_t>(n)] != 0) ++n;
    return n;
}

// The slot comes from the caller because the descriptor does not record its own position.
IndexPageSettings IndexDescriptor::PageSettings(int slot) const {
    IndexPageSettings s;
    s.slot = slot;
    s.keySize = keySize;
    s.unique = unique;
    s.descending = descending;
    s.compression = static_cast<KeyCompression>(compression);
    return s;
}

IndexDescriptor IndexDescriptor::Read(std::span<const std::uint8_t, kIndexDescriptorSize> bytes) {
    const std::uint8_t* b = bytes.data();
    IndexDescriptor d;
    // The length byte can claim up to 255 characters; the limit keeps the read inside the name
    // field.
    const int nameLength = std::min<int>(b[kName], kMaxIndexNameLength);
    d.name.assign(reinterpret_cast<const char*>(b + kName + 1),
                  static_cast<std::size_t>(nameLength));
    // The two bytes are taken as signed, so 65534 reads as -2, and Write casts it back to the same
    // bytes.
    d.keySize = static_cast<std::int16_t>(ReadUInt16(b + kKeySize));
    d.descending = b[kDescending] != 0;
    d.caseInsensitive = b[kCaseInsensitive] != 0;
    d.unique = b[kUnique] != 0;
    d.compression = b[kCompression];
    d.fieldCount = b[kFieldCount];
    std::copy_n(b + kFieldDescending, kMaxKeyFields, d.fieldDescending.begin());
    for (int i = 0; i < kMaxKeyFields; ++i)
        d.fieldNumbers[static_cast<std::size_t>(i)] = ReadUInt16(b + kFieldNumbers + 2 * i);
    d.root = ReadInt32(b + kRoot);
    d.freeHead = ReadInt32(b + kFreeHead);
    d.rebuildMark = b[kRebuildMark];
    d.removalMark = b[kRemovalMark];
    std::copy_n(b + kReserved, d.reserved.size(), d.reserved.begin());
    return d;
}

void IndexDescriptor::Write(std::span<std::uint8_t, kIndexDescriptorSize> bytes) const {
    std::uint8_t* b = bytes.data();
    // Clears what the buffer held before, so a short name is not followed by the rest of a longer
    // old one.
    std::memset(b, 0, kIndexDescriptorSize);
    // A longer name is cut to the limit without any error.
    const auto nameLength = std::min<std::size_t>(name.size(), kMaxIndexNameLength);
    b[kName] = static_cast<std::uint8_t>(nameLength);
    std::memcpy(b + kName + 1, name.data(), nameLength);
    WriteUInt16(b + kKeySize, static_cast<std::uint16_t>(keySize));
    b[kDescending] = descending ? 1 : 0;
    b[kCaseInsensitive] = caseInsensitive ? 1 : 0;
    b[kUnique] = unique ? 1 : 0;
    b[kCompression] = compression;
    b[kFieldCount] = fieldCount;
    std::copy(fieldDescending.begin(), fieldDescending.end(), b + kFieldDescending);
    for (int i = 0; i < kMaxKeyFields; ++i)
        WriteUInt16(b + kFieldNumbers + 2 * i, fieldNumbers[static_cast<std::size_t>(i)]);
    WriteInt32(b + kRoot, root);
    WriteInt32(b + kFreeHead, freeHead);
    b[kRebuildMark] = rebuildMark;
    b[kRemovalMark] = removalMark;
    std::copy(reserved.begin(), reserved.end(), b + kReserved);
}

}  // namespace lks::tablestore
