#pragma once

#include <string>
#include <string_view>

namespace lks::addresses {

// A grid of texts as the address book fills and reads it: cells by column and row, each cell
// with a number in its object slot, and one selected row. Forms implement it over their
// table widgets.
class TTextGrid {
  public:
    virtual ~TTextGrid() = default;

    virtual int ColCount() const = 0;
    virtual int RowCount() const = 0;
    // A grid keeps at least one row.
    virtual void SetRowCount(int rows) = 0;
    virtual std::string Cell(int col, int row) const = 0;
    virtual void SetCell(int col, int row, std::string_view text) = 0;
    virtual int Object(int col, int row) const = 0;
    virtual void SetObject(int col, int row, int value) = 0;
    // The selected row.
    virtual int Row() const = 0;
    virtual void SetRow(int row) = 0;
};

}  // namespace lks::addresses
