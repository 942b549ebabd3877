/*
 * Keeps a text grid in two sparse maps, one for texts and one for object numbers, so that grid
 * code can run without a window. Writes store a value under its column and row, and reads of a
 * slot that was not set give an empty string or 0.
 */
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "addresses/text_grid.h"

namespace lks::addresses::testing {

// A text grid in memory: cells and object slots by (column, row).
class MemoryTextGrid : public TTextGrid {
  public:
    explicit MemoryTextGrid(int cols, int rows = 1) : cols_(cols), rows_(std::max(1, rows)) {}

    int ColCount() const override { return cols_; }
    int RowCount() const override { return rows_; }
    void SetRowCount(int rows) override {
        rows_ = std::max(1, rows);
        // The key is (column, row), so second is the row. Dropping what lies past the new end
        // makes those rows read as empty if the grid grows again; a request for 0 rows keeps row
        // 0.
        std::erase_if(cells_, [this](const auto& cell) { return cell.first.second >= rows_; });
        std::erase_if(objects_, [this](const auto& slot) { return slot.first.second >= rows_; });
    }
    std::string Cell(int col, int row) const override {
        const auto found = cells_.find({col, row});
        return found == cells_.end() ? std::string() : found->second;
    }
    void SetCell(int col, int row, std::string_view text) override {
        cells_[{col, row}] = std::string(text);
    }
    int Object(int col, int row) const override {
        // Looks up with find, since operator[] would add an entry and cannot be used on a const
        // map.
        const auto found = objects_.find({col, row});
        return found == objects_.end() ? 0 : found->second;
    }
    void SetObject(int col, int row, int value) override { objects_[{col, row}] = value; }
    int Row() const override { return row_; }
    void SetRow(int row) override { row_ = row; }

    // Column `col` of every row.
    std::vector<std::string> Column(int col) const {
        std::vector<std::string> texts;
        for (int row = 0; row < rows_; ++row) texts.push_back(Cell(col, row));
        return texts;
    }

  private:
    int cols_;
    int rows_;
    int row_ = 0;
    std::map<std::pair<int, int>, std::string> cells_;
    std::map<std::pair<int, int>, int> objects_;
};

}  // namespace lks::addresses::testing
