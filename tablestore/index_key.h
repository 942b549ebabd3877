#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/field_descriptor.h"
#include "tablestore/index_walker.h"
#include "tablestore/table_language.h"

namespace lks::tablestore {

inline constexpr int kMaxKeySize = 524;
inline constexpr int kMaxKeyFields = 16;
inline constexpr int kRecordIdKeySize = 4;
inline constexpr int kNaturalOrderKeySize = 4;
inline constexpr int kDeletedRecordsKeySize = 5;

// One field of an index, in key order.
struct KeyField {
    int fieldNumber = 0;  // 1-based table field
    bool descending = false;
    bool operator==(const KeyField&) const = default;
};

// What an index says about its keys.
struct IndexKeyDef {
    std::string name;  // for error messages; empty for the primary index
    std::vector<KeyField> fields;
    bool unique = false;
    bool descending = false;  // the whole index; a field's own flag then does not apply
    bool caseInsensitive = false;
    bool operator==(const IndexKeyDef&) const = default;
};

struct IndexDescriptor;

// The key definition an index descriptor of the index file stands for.
IndexKeyDef KeyDefinitionOf(const IndexDescriptor& index);

// Where a key field lies in a key.
struct KeyPart {
    int offset = 0;  // of the presence byte
    int width = 0;   // presence byte and value
    FieldType type = FieldType::None;
    int fieldNumber = 0;
    bool descending = false;        // in comparisons: the index's flag or the field's
    bool encodeDescending = false;  // inverted by the encoding (language 0 only)
    bool IsString() const { return type == FieldType::String; }
};

// Builds, compares, fills and steps the keys of one order of a table: an index,
// natural order (the physical record number, 4 bytes), or the hidden index of
// deleted records (the deleted flag and the record ID, 5 bytes). Keys of a
// language-0 table, of natural order and of the deleted-records index compare
// as bytes; with a locale, string parts compare by the locale and descending
// parts compare reversed.
class IndexKey {
  public:
    // Checks the definition against the layout: 1 to 16 fields (err::IndexLimits), known
    // stored fields (err::InvalidIndexField), no BLOB field (err::InvalidIndexFieldType), key size
    // with the record-ID suffix of a non-unique index at most 524 bytes (err::InvalidKeySize).
    IndexKey(const RecordLayout& layout, IndexKeyDef def, const TableLanguage& language,
             std::string_view tableName = {});
    static IndexKey NaturalOrder();
    static IndexKey DeletedRecords();

    int KeySize() const { return keySize_; }
    const std::vector<KeyPart>& Parts() const { return parts_; }
    const IndexKeyDef& Definition() const { return def_; }

    // The key of a record buffer; `key` holds at least KeySize() bytes and the
    // record every byte of the key's fields (std::invalid_argument otherwise).
    void BuildKey(std::span<const std::uint8_t> record, std::span<std::uint8_t> key) const;
    // The key in the hidden index of deleted records of a record with that
    // deleted flag and ID: kDeletedRecordsKeySize bytes, in ID order within a flag.
    static void BuildDeletedRecordsKey(std::uint8_t deletedFlag, std::int32_t recordId,
                                       std::span<std::uint8_t> key);
    // -1, 0 or 1 over the first `length` bytes of two keys.
    int CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) const;
    // The byte order CompareKeys amounts to, or NotBytes with a locale.
    KeyByteOrder KeysByteOrder() const;
    // The key after its first d bytes set to the lowest (highest) values.
    void FillKeyLow(std::span<std::uint8_t> key, std::size_t d) const;
    void FillKeyHigh(std::span<std::uint8_t> key, std::size_t d) const;
    // The next (previous) key over the first d bytes.
    void IncrementKey(std::span<std::uint8_t> key, std::size_t d) const;
    void DecrementKey(std::span<std::uint8_t> key, std::size_t d) const;
    // Type of the key part holding byte n; None beyond the parts.
    FieldType FieldTypeAt(std::size_t n) const;

  private:
    enum class Order { Index, Natural, DeletedRecords };
    explicit IndexKey(Order order, int keySize);

    bool ComparesBytes() const { return order_ != Order::Index || !language_->HasLocale(); }
    // Whether byte n counts in the character order map when stepping.
    bool InStringPart(std::size_t n) const;
    std::uint8_t Lowest(std::size_t n) const;
    std::uint8_t Highest(std::size_t n) const;
    void Fill(std::span<std::uint8_t> key, std::size_t d, bool high) const;

    Order order_ = Order::Index;
    IndexKeyDef def_;
    std::vector<KeyPart> parts_;
    std::vector<FieldDescriptor> fields_;  // per part
    const TableLanguage* language_;
    int partsEnd_ = 0;
    // Bytes of a record image that building a key reads.
    std::size_t recordNeeds_ = kRecordHeaderSize;
    int keySize_ = 0;
};

}  // namespace lks::tablestore
