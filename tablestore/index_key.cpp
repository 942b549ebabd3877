/*
 * Turns records into fixed-width keys for one order of a table, and compares and steps those keys.
 * The checking constructor lays the fields out once, as parts with a matching list of field
 * descriptors, and building, comparing and stepping work from that layout. A descending field in
 * an ascending index can be inverted while its key is built, whereas a descending index reverses
 * the comparison. Natural and deleted-records orders have no parts and take their keys from the
 * record header.
 */
#include "tablestore/index_key.h"

#include <cassert>

#include <algorithm>
#include <stdexcept>

#include "tablestore/engine_error.h"
#include "tablestore/index_descriptor.h"
#include "tablestore/key_encoding.h"
#include "tablestore/locale_text.h"

namespace lks::tablestore {

IndexKeyDef KeyDefinitionOf(const IndexDescriptor& index) {
    IndexKeyDef def;
    def.name = index.name;
    def.unique = index.unique;
    def.descending = index.descending;
    def.caseInsensitive = index.caseInsensitive;
    for (int i = 0; i < index.ListedFieldCount(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        def.fields.push_back({index.fieldNumbers[at], index.fieldDescending[at] != 0});
    }
    return def;
}

IndexKey::IndexKey(Order order, int keySize)
    : order_(order), language_(&TableLanguage::Ansi()), keySize_(keySize) {}

IndexKey IndexKey::NaturalOrder() {
    return IndexKey(Order::Natural, kNaturalOrderKeySize);
}

IndexKey IndexKey::DeletedRecords() {
    return IndexKey(Order::DeletedRecords, kDeletedRecordsKeySize);
}

IndexKey::IndexKey(const RecordLayout& layout, IndexKeyDef def, const TableLanguage& language,
                   std::string_view tableName)
    : def_(std::move(def)), language_(&language) {
    if (def_.fields.empty() || def_.fields.size() > static_cast<std::size_t>(kMaxKeyFields))
        SignalEngineError(err::IndexLimits, tableName);
    int offset = 0;
    for (const KeyField& kf : def_.fields) {
        if (kf.fieldNumber < 1 || kf.fieldNumber > layout.FieldCount() ||
            layout.Field(kf.fieldNumber).notStored)
            SignalEngineError(err::InvalidIndexField, tableName, std::to_string(kf.fieldNumber),
                              def_.name);
        const FieldDescriptor& field = layout.Field(kf.fieldNumber);
        if (field.type == FieldType::Blob)
            SignalEngineError(err::InvalidIndexFieldType, tableName, {}, def_.name);
        KeyPart part;
        part.offset = offset;
        // One byte more than the value, for the presence byte. Fields of 4 and 10 bytes give parts
        // at 0 (width 5) and 5 (width 11), so partsEnd_ is 16 and the key takes 16 bytes when
        // unique, 20 otherwise.
        part.width = field.physicalSize + 1;
        part.type = field.type;
        part.fieldNumber = kf.fieldNumber;
        part.descending = def_.descending || kf.descending;
        // Set just for a descending field in an ascending index. When both flags are set, the part
        // still runs backwards once, through the comparison, instead of being turned round twice.
        part.encodeDescending = kf.descending && !def_.descending;
        parts_.push_back(part);
        fields_.push_back(field);
        // An auto-increment field takes its value from the record ID in the header, so its own
        // place in the record does not count towards the bytes needed.
        const std::size_t end =
            field.IsAutoIncrement()
                ? kRecordIdOffset + 4u
                : static_cast<std::size_t>(field.offset + field.physicalSize + 1);
        recordNeeds_ = std::max(recordNeeds_, end);
        offset += part.width;
    }
    partsEnd_ = offset;
    // Records of a non-unique index may share all field values; the record ID at the end keeps
    // their keys apart.
    keySize_ = offset + (def_.unique ? 0 : kRecordIdKeySize);
    if (keySize_ > kMaxKeySize) SignalEngineError(err::InvalidKeySize, tableName, {}, def_.name);
}

void IndexKey::BuildKey(std::span<const std::uint8_t> record, std::span<std::uint8_t> key) const {
    if (key.size() < static_cast<std::size_t>(keySize_))
        throw std::invalid_argument("key buffer too small");
    if (record.size() < recordNeeds_) throw std::invalid_argument("record buffer too small");
    std::fill_n(key.begin(), keySize_, std::uint8_t{0});
    switch (order_) {
        case Order::Natural:
            EncodeInt32Key(ReadInt32(record.data() + kRecordNumberOffset), key.data());
            return;
        case Order::DeletedRecords:
            BuildDeletedRecordsKey(record[kDeletedFlagOffset],
                                   ReadInt32(record.data() + kRecordIdOffset), key);
            return;
        case Order::Index:
            break;
    }
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const KeyPart& part = parts_[i];
        const FieldDescriptor& field = fields_[i];
        const auto keyPart = key.subspan(part.offset, part.width);
        std::span<const std::uint8_t> value;
        bool isNull = false;
        if (field.IsAutoIncrement()) {
            value = record.subspan(kRecordIdOffset, 4);
        } else {
            isNull = record[field.offset] == 0;
            value = record.subspan(field.offset + 1, field.physicalSize);
        }
        // Written before the encoder runs, which is handed the whole part with this byte in it. 0
        // for null against 1 for a value puts nulls first in an ascending comparison.
        keyPart[0] = isNull ? 0 : 1;
        FieldValueToKeyPart(field, value, keyPart, def_.caseInsensitive, part.encodeDescending,
                            *language_);
    }
    if (!def_.unique)
        EncodeInt32Key(ReadInt32(record.data() + kRecordIdOffset), key.data() + partsEnd_);
}

void IndexKey::BuildDeletedRecordsKey(std::uint8_t deletedFlag, std::int32_t recordId,
                                      std::span<std::uint8_t> key) {
    assert(key.size() >= static_cast<std::size_t>(kDeletedRecordsKeySize));
    key[0] = deletedFlag;
    EncodeInt32Key(recordId, key.data() + 1);
}

int IndexKey::CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) const {
    if (order_ != Order::Index) return CompareBytes(a, b, length, false);
    // Descending fields were already inverted by the encoding here, so the index's own direction
    // is the one thing left to apply.
    if (!language_->HasLocale()) return CompareBytes(a, b, length, def_.descending);
    std::size_t pos = 0;
    for (const KeyPart& part : parts_) {
        if (pos >= length) return 0;
        if (a[pos] != b[pos]) {
            const int r = a[pos] < b[pos] ? -1 : 1;
            return part.descending ? -r : r;
        }
        if (part.IsString()) {
            // Leaves out the presence byte and stops at the compared length: a part of width 11 at
            // 5 with length 10 compares min(10, 4) = 4 bytes.
            const std::size_t n = std::min<std::size_t>(part.width - 1, length - pos - 1);
            const auto* x = reinterpret_cast<const char*>(a + pos + 1);
            const auto* y = reinterpret_cast<const char*>(b + pos + 1);
            const int r = language_->CompareText({x, n}, {y, n}, false);
            if (r != 0) return part.descending ? -r : r;
        } else {
            const std::size_t n = std::min<std::size_t>(part.width, length - pos);
            const int r = CompareBytes(a + pos, b + pos, n, part.descending);
            if (r != 0) return r;
        }
        pos += part.width;
    }
    // What remains is the record-ID suffix, which follows the direction of the index and not that
    // of a field.
    if (pos < length) return CompareBytes(a + pos, b + pos, length - pos, def_.descending);
    return 0;
}

// Mirrors the byte-wise branches of CompareKeys; a change to one needs the same change in the
// other, or walkers would report an order their comparisons do not follow.
KeyByteOrder IndexKey::KeysByteOrder() const {
    if (!ComparesBytes()) return KeyByteOrder::NotBytes;
    return order_ == Order::Index && def_.descending ? KeyByteOrder::Descending
                                                     : KeyByteOrder::Ascending;
}

bool IndexKey::InStringPart(std::size_t n) const {
    if (ComparesBytes()) return false;
    for (const KeyPart& part : parts_)
        if (n >= static_cast<std::size_t>(part.offset) &&
            n < static_cast<std::size_t>(part.offset) + static_cast<std::size_t>(part.width))
            return part.IsString();
    return false;
}

std::uint8_t IndexKey::Lowest(std::size_t n) const {
    return InStringPart(n) ? language_->OrderMap().Lowest() : 0;
}

std::uint8_t IndexKey::Highest(std::size_t n) const {
    return InStringPart(n) ? language_->OrderMap().Highest() : 255;
}

// Low and high are byte values, not places in the order: in a descending index the low fill sorts
// after the high one.
void IndexKey::Fill(std::span<std::uint8_t> key, std::size_t d, bool high) const {
    const std::size_t size = std::min<std::size_t>(key.size(), keySize_);
    for (std::size_t n = d; n < size; ++n) key[n] = high ? Highest(n) : Lowest(n);
}

void IndexKey::FillKeyLow(std::span<std::uint8_t> key, std::size_t d) const {
    Fill(key, d, false);
}

void IndexKey::FillKeyHigh(std::span<std::uint8_t> key, std::size_t d) const {
    Fill(key, d, true);
}

// Counts up like a number whose last digit is byte d - 1: with plain bytes and d = 3, {1, 255,
// 255} carries twice and becomes {2, 0, 0}. A d of 0 changes nothing.
void IndexKey::IncrementKey(std::span<std::uint8_t> key, std::size_t d) const {
    d = std::min(d, key.size());
    const CharOrderMap& map = language_->OrderMap();
    for (std::size_t i = d; i-- > 0;) {
        if (key[i] != Highest(i)) {
            key[i] = InStringPart(i) ? map.At(map.PositionOf(key[i]) + 1)
                                     : static_cast<std::uint8_t>(key[i] + 1);
            return;
        }
        key[i] = Lowest(i);
    }
    // Past the highest key.
    if (d > 0 && InStringPart(0)) {
        FillKeyHigh(key, d);
    } else {
        // The carry has left these bytes at their lowest, so the top value is put back: {255, 255}
        // stays {255, 255} instead of wrapping to {0, 0}.
        for (std::size_t i = 0; i < d; ++i) key[i] = Highest(i);
    }
}

// Borrows where IncrementKey carries: with plain bytes, {2, 0, 0} becomes {1, 255, 255}, and {0,
// 0} stays where it is.
void IndexKey::DecrementKey(std::span<std::uint8_t> key, std::size_t d) const {
    d = std::min(d, key.size());
    const CharOrderMap& map = language_->OrderMap();
    for (std::size_t i = d; i-- > 0;) {
        if (key[i] != Lowest(i)) {
            key[i] = InStringPart(i) ? map.At(map.PositionOf(key[i]) - 1)
                                     : static_cast<std::uint8_t>(key[i] - 1);
            return;
        }
        key[i] = Highest(i);
    }
    // Below the lowest key.
    if (d > 0 && InStringPart(0)) {
        FillKeyLow(key, d);
    } else {
        for (std::size_t i = 0; i < d; ++i) key[i] = Lowest(i);
    }
}

// Parts join without gaps from byte 0, so None comes back for the record-ID suffix and beyond, and
// for any byte of the natural and deleted-records orders.
FieldType IndexKey::FieldTypeAt(std::size_t n) const {
    for (const KeyPart& part : parts_)
        if (n >= static_cast<std::size_t>(part.offset) &&
            n < static_cast<std::size_t>(part.offset) + static_cast<std::size_t>(part.width))
            return part.type;
    return FieldType::None;
}

}  // namespace lks::tablestore
