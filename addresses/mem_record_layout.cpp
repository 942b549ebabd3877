/*
 * Turns field definitions into the byte layout shared by a table's record images. Compute walks
 * the definitions once, placing each slot right behind the previous one with the width from
 * SlotWidth, then stacks the calculated area, BLOB references and bookmark bytes after them.
 * Changing a width moves all that follows, and saved table files hold images in this layout.
 */
#include "addresses/mem_record_layout.h"

#include "dataset/dataset_error.h"
#include "platform/text_case.h"

namespace lks::addresses {

using namespace platform;
using namespace dataset;

// The width includes the flag byte: a String of size 50 takes 52 bytes, with its flag at byte 51.
// A negative size counts as 0.
std::size_t TMemRecordLayout::SlotWidth(FieldType type, int size) {
    const std::size_t n = size > 0 ? static_cast<std::size_t>(size) : 0;
    switch (type) {
        case FieldType::String:
        case FieldType::Bytes:
        case FieldType::Memo:
            return n + 2;
        case FieldType::Smallint:
        case FieldType::Word:
        case FieldType::Boolean:
            return 3;
        case FieldType::Integer:
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::AutoInc:
            return 5;
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::DateTime:
            return 9;
        case FieldType::Bcd:
            return 35;
        case FieldType::Blob:
        case FieldType::Graphic:
        case FieldType::FmtMemo:
        case FieldType::ParadoxOle:
        case FieldType::DBaseOle:
            return n + 1;
        default:
            return 0;
    }
}

TMemRecordLayout TMemRecordLayout::Compute(const TFieldDefs& defs, std::size_t calcSize) {
    TMemRecordLayout layout;
    std::size_t offset = 0;
    for (const TFieldDef& def : defs) {
        const int code = static_cast<int>(def.DataType);
        if (def.DataType == FieldType::Unknown)
            DatabaseErrorFmt(msg::kUnknownFieldType, {def.Name});
        if (def.DataType == FieldType::VarBytes || def.DataType == FieldType::TypedBinary ||
            !IsKnownFieldTypeCode(code))
            DatabaseErrorFmt(msg::kUnsupportedFieldType, {def.Name});
        const std::size_t width = SlotWidth(def.DataType, def.Size);
        const int blobIndex = IsBlobType(def.DataType) ? static_cast<int>(layout.BlobCount++) : -1;
        layout.Slots.push_back(TMemFieldSlot{def.Name, def.DataType, offset, width,
                                             FieldDataSize(def.DataType, def.Size), blobIndex});
        offset += width;
        if (offset > kMaxRecordSize)
            DatabaseErrorFmt(msg::kRecordTooLarge, {std::to_string(offset)});
    }
    layout.DataSize = offset;
    // A String of 50, an Integer and a Blob of size 0 start at 0, 52 and 57. With no calculated
    // bytes, the references start at 58, the bookmark information at 62, the bookmark at 70, and
    // the record takes 74.
    layout.CalcOffset = offset;
    layout.CalcSize = calcSize;
    layout.BlobRefOffset = layout.CalcOffset + calcSize;
    layout.BookmarkInfoOffset = layout.BlobRefOffset + 4 * layout.BlobCount;
    layout.BookmarkOffset = layout.BookmarkInfoOffset + 8;
    layout.RecordSize = layout.BookmarkOffset + 4;
    // The loop tested the slots alone: 65530 bytes pass there, but 12 bookmark bytes make 65542.
    if (layout.RecordSize > kMaxRecordSize)
        DatabaseErrorFmt(msg::kRecordTooLarge, {std::to_string(layout.RecordSize)});
    return layout;
}

int TMemRecordLayout::SlotIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < Slots.size(); ++i) {
        if (SameText(Slots[i].Name, name)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace lks::addresses
