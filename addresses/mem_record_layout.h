#pragma once

#include "dataset/field_def.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lks::addresses {

// Where one field lives in an in-memory record image: the value at the start of the slot,
// the presence flag (1 = value, 0 = null) in the slot's last byte.
struct TMemFieldSlot {
    std::string Name;
    dataset::FieldType Type = dataset::FieldType::Unknown;
    std::size_t Offset = 0;
    std::size_t Width = 0;     // 0 for a cursor field, which holds nothing
    std::size_t DataSize = 0;  // bytes of the value the field exchanges
    int BlobIndex = -1;        // position among the BLOB fields, -1 for others

    bool HasFlag() const { return Width > 0; }
    std::size_t FlagOffset() const { return Offset + Width - 1; }
};

// The fixed layout of every record image of one in-memory table, in this order: the field
// slots, the calculated-fields area, one 4-byte reference per BLOB field, 8 bytes of bookmark
// information (position, flag, 3 unused) and the 4-byte bookmark.
struct TMemRecordLayout {
    std::vector<TMemFieldSlot> Slots;
    std::size_t DataSize = 0;  // total of the field slots
    std::size_t CalcOffset = 0;
    std::size_t CalcSize = 0;
    std::size_t BlobRefOffset = 0;
    std::size_t BlobCount = 0;
    std::size_t BookmarkInfoOffset = 0;
    std::size_t BookmarkOffset = 0;
    std::size_t RecordSize = 0;

    // Largest record image a table may have: the sizes are 16-bit in the file's world.
    static constexpr std::size_t kMaxRecordSize = 65535;

    // Lays out the definitions. A type code 0 fails with "Field '%s' is of unknown type",
    // variable bytes, typed binary and unknown codes with "Field '%s' is of an unsupported
    // type"; a record above kMaxRecordSize with "Record size of %s bytes is too large".
    static TMemRecordLayout Compute(const dataset::TFieldDefs& defs, std::size_t calcSize);
    // Slot width of a field type and size.
    static std::size_t SlotWidth(dataset::FieldType type, int size);
    // Index of the slot of a field name (case-insensitive), -1 when none.
    int SlotIndexOf(std::string_view name) const;
};

}  // namespace lks::addresses
