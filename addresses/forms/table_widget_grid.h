#pragma once

#include "addresses/text_grid.h"

class QTableWidget;

namespace lks::addresses {

// A text grid over a table widget: each cell's object slot is its item's Qt::UserRole number.
class TTableWidgetGrid final : public TTextGrid {
  public:
    explicit TTableWidgetGrid(QTableWidget& table) : table_(table) {}

    int ColCount() const override;
    int RowCount() const override;
    void SetRowCount(int rows) override;
    std::string Cell(int col, int row) const override;
    void SetCell(int col, int row, std::string_view text) override;
    int Object(int col, int row) const override;
    void SetObject(int col, int row, int value) override;
    int Row() const override;
    void SetRow(int row) override;

  private:
    QTableWidget& table_;
};

}  // namespace lks::addresses
