#pragma once

// The columns of a table as expressions bind to them, and the reading of a
// column's value from a record buffer. Record buffer layout: byte 0 the
// deleted flag, bytes 1-4 the physical record number, bytes 5-8 the record
// ID, then each field at its record offset as a presence byte (0 = NULL)
// followed by its stored value.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/exp_token.h"

namespace lks::tablestore {

struct RecordColumn {
    std::string name;
    std::uint8_t type = 0;  // engine field type code
    std::uint8_t subtype = 0;
    std::int32_t size = 0;  // declared size: a string's length, a BCD's decimals ...
    std::uint8_t scale = 0;
    std::int32_t offset = 0;  // record offset of the presence byte
};

// Bytes the stored value of a field takes in a record, without its presence byte.
std::int32_t StoredValueSize(std::uint8_t type, std::int32_t size);

class RecordColumns {
  public:
    // Bytes before the first field: deleted flag, record number, record ID.
    static constexpr std::int32_t kRecordHeaderSize = 9;

    RecordColumns() = default;
    explicit RecordColumns(std::vector<RecordColumn> columns);
    // Columns laid out one after another from the end of the record header;
    // the offsets given are replaced.
    static RecordColumns Sequential(std::vector<RecordColumn> columns);

    std::size_t Count() const { return columns_.size(); }
    // Column 1 is the first.
    const RecordColumn* At(std::uint16_t number) const;
    // Field number of a column name (compared ignoring case); 0 when absent.
    std::uint16_t NumberOf(std::string_view name) const;
    // Bytes of a record holding every column.
    std::int32_t RecordSize() const;

    // The bind-column callback: looks the node's column name up and, when
    // found, sets its field number, type, subtype, value size and scale and
    // clears its table name.
    bool BindColumn(TExpToken& column) const;
    // The value-fetch callback: copies the stored value of the node's column
    // from the record into the node and sets its NULL flag. BLOB fields hold
    // only their reference in the record; reading the BLOB is the cursor's.
    void FetchValue(std::span<const std::uint8_t> record, TExpToken& column) const;

  private:
    std::vector<RecordColumn> columns_;
};

}  // namespace lks::tablestore
