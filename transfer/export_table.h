#pragma once

// The records the export wizard writes: the chosen columns of a table with their kinds, and
// each record's values in the fixed forms every export format starts from.
//
// Fixed forms: dates d/m/yyyy, times h:nn:ss, numbers with "." for decimals and no thousands
// separator, booleans True and False; texts and memos as UTF-8.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lks::tabledb {
class TLksTable;
}

namespace lks::transfer {

enum class ColumnKind { Text, Memo, Integer, Number, Date, Boolean };

struct ExportColumn {
    std::string name;
    ColumnKind kind = ColumnKind::Text;
    // The text width of a Text column in characters.
    int width = 0;
};

struct ExportValue {
    bool null = true;
    // The value in its fixed form.
    std::string text;
    // Date columns.
    int year = 0;
    int month = 0;
    int day = 0;
};

using ExportRow = std::vector<ExportValue>;
// Gives the next row (false: no more rows).
using RowSource = std::function<bool(ExportRow&)>;

// The columns of the table's fields (all of them when `names` is empty), in the order given.
// Throws std::runtime_error for a name the table does not have.
std::vector<ExportColumn> TableColumns(const tabledb::TLksTable& table,
                                       const std::vector<std::string>& names = {});

// Walks the open table from its first record in its current order and filter; `rows` yields
// the columns' values. The table returns to its record when the walk is destroyed.
class TableWalk {
  public:
    TableWalk(tabledb::TLksTable& table, std::vector<ExportColumn> columns);
    ~TableWalk();
    TableWalk(const TableWalk&) = delete;
    TableWalk& operator=(const TableWalk&) = delete;

    const std::vector<ExportColumn>& Columns() const { return columns_; }
    bool Next(ExportRow& row);
    RowSource Rows() {
        return [this](ExportRow& row) { return Next(row); };
    }

  private:
    tabledb::TLksTable& table_;
    std::vector<ExportColumn> columns_;
    std::vector<int> fieldIndexes_;
    std::vector<std::uint8_t> bookmark_;
    bool marked_ = false;
    bool started_ = false;
};

// The row's values as texts.
std::vector<std::string> RowTexts(const ExportRow& row);

}  // namespace lks::transfer
