/*
 * Converts an index file's header between its 4096 stored bytes and the IndexFileHeader struct,
 * and builds the header of a new file. Read and Write walk the same offsets, so a layout change
 * has to be made in both. Read takes the values as they come; VerifyIndexHeader judges them
 * afterwards.
 */
#include "tablestore/index_file_header.h"

#include <algorithm>
#include <cstring>

namespace lks::tablestore {

using namespace index_header;

IndexDescriptor DeletedRecordsDescriptor() {
    IndexDescriptor d;
    d.name = kDeletedRecordsName;
    d.keySize = kDeletedRecordsKeySize;
    d.compression = 0;
    d.unique = false;
    return d;
}

IndexFileHeader IndexFileHeader::Fresh() {
    IndexFileHeader h;
    h.slots[kDeletedRecordsSlot] = DeletedRecordsDescriptor();
    return h;
}

IndexFileHeader IndexFileHeader::Read(std::span<const std::uint8_t, kIndexHeaderSize> bytes) {
    const std::uint8_t* b = bytes.data();
    IndexFileHeader h;
    h.changeCounter = ReadInt32(b + kChangeCounter);
    std::copy_n(b + 4, 4, h.reserved0.begin());
    h.version = b[kVersion];
    h.nextPage = ReadInt32(b + kNextPage);
    h.secondaryCount = b[kSecondaryCount];
    // All 33 slots are read whatever secondaryCount says, since a slot past the count can still
    // hold the free pages of a removed index. Slot 31 starts at 14 + 31 * 120 = 3734.
    for (int i = 0; i < kIndexSlotCount; ++i) {
        h.slots[static_cast<std::size_t>(i)] =
            IndexDescriptor::Read(std::span<const std::uint8_t, kIndexDescriptorSize>(
                b + kSlots + i * kIndexDescriptorSize, kIndexDescriptorSize));
    }
    h.activeCount = ReadInt32(b + kActiveCount);
    h.noPrimaryIndex = b[kNoPrimaryIndex] != 0;
    h.changedFlag = b[kChangedFlag] != 0;
    std::copy_n(b + kReserved, h.reserved1.size(), h.reserved1.begin());
    return h;
}

void IndexFileHeader::Write(std::span<std::uint8_t, kIndexHeaderSize> bytes) const {
    std::uint8_t* b = bytes.data();
    // Starting from zeros keeps old buffer contents out of the image wherever nothing is written
    // below.
    std::memset(b, 0, kIndexHeaderSize);
    WriteInt32(b + kChangeCounter, changeCounter);
    std::copy(reserved0.begin(), reserved0.end(), b + 4);
    b[kVersion] = version;
    WriteInt32(b + kNextPage, nextPage);
    b[kSecondaryCount] = secondaryCount;
    for (int i = 0; i < kIndexSlotCount; ++i) {
        slots[static_cast<std::size_t>(i)].Write(std::span<std::uint8_t, kIndexDescriptorSize>(
            b + kSlots + i * kIndexDescriptorSize, kIndexDescriptorSize));
    }
    WriteInt32(b + kActiveCount, activeCount);
    // Flags are stored as 0 or 1, so a byte read as 5 goes back as 1.
    b[kNoPrimaryIndex] = noPrimaryIndex ? 1 : 0;
    b[kChangedFlag] = changedFlag ? 1 : 0;
    std::copy(reserved1.begin(), reserved1.end(), b + kReserved);
}

}  // namespace lks::tablestore
