/*
 * Adapts a table widget to the text grid interface, so that grid code can work without knowing Qt
 * items. Items come into being on the first write to a cell, while reads treat a missing item as
 * empty text or the number 0.
 */
#include "addresses/forms/table_widget_grid.h"

#include <QTableWidget>

#include <algorithm>

namespace lks::addresses {

namespace {

// Items made here lack the editable flag, so the user can select their cells but not type in them.
QTableWidgetItem& ItemAt(QTableWidget& table, int col, int row) {
    QTableWidgetItem* item = table.item(row, col);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table.setItem(row, col, item);  // the table owns it
    }
    return *item;
}

}  // namespace

int TTableWidgetGrid::ColCount() const {
    return table_.columnCount();
}

int TTableWidgetGrid::RowCount() const {
    return table_.rowCount();
}

// The grid keeps at least one row: asking for 0 leaves 1.
void TTableWidgetGrid::SetRowCount(int rows) {
    table_.setRowCount(std::max(1, rows));
}

std::string TTableWidgetGrid::Cell(int col, int row) const {
    const QTableWidgetItem* item = table_.item(row, col);
    return item == nullptr ? std::string() : item->text().toStdString();
}

void TTableWidgetGrid::SetCell(int col, int row, std::string_view text) {
    ItemAt(table_, col, row)
        .setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int TTableWidgetGrid::Object(int col, int row) const {
    const QTableWidgetItem* item = table_.item(row, col);
    return item == nullptr ? 0 : item->data(Qt::UserRole).toInt();
}

void TTableWidgetGrid::SetObject(int col, int row, int value) {
    ItemAt(table_, col, row).setData(Qt::UserRole, value);
}

// The widget reports -1 when no cell is current; callers get row 0 instead.
int TTableWidgetGrid::Row() const {
    return std::max(0, table_.currentRow());
}

void TTableWidgetGrid::SetRow(int row) {
    table_.setCurrentCell(row, std::max(0, table_.currentColumn()));
}

}  // namespace lks::addresses
