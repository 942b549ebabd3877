#pragma once

// The address grid's columns: the grid column table with the columns dbgMain shows (which
// field, the title, the width, from left to right), kept in step with what the user does to
// the grid's titles.

#include "addresses/grid_layout.h"
#include "shell/core/address_services.h"

#include <QMetaObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTableView;

namespace lks::addresses {
class TFldObj;
}
namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

class AddressGridColumns final : public GridColumnTable {
  public:
    // `configDir` is read when the table is initialised.
    AddressGridColumns(addresses::TFldObj& fieldNames, platform::Dialogs& dialogs,
                       const std::string& configDir);
    ~AddressGridColumns() override;
    AddressGridColumns(const AddressGridColumns&) = delete;
    AddressGridColumns& operator=(const AddressGridColumns&) = delete;

    void Init() override;
    bool LoadLayout() override;
    void SetDefaultColumns() override;

    // A grid of its own beside the address grid: `defaults` are its built-in columns, shown
    // now; it keeps no layout file (LoadLayout finds none, SaveLayout writes nothing).
    void UseOwnDefaults(addresses::TGridColumns defaults);

    // The grid that shows the columns (over a data-set table model); null: none.
    void SetView(QTableView* view);
    // Gives the grid the columns: fields, titles, widths.
    void Show();

    const addresses::TGridObj& Table() const { return table_; }
    addresses::TGridObj& Table() { return table_; }
    addresses::TFldObj& FieldNames() { return fieldNames_; }
    const addresses::TGridColumns& Columns() const { return columns_; }
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    const addresses::TGridColumn& Column(int column) const;

    // The column shows the field of the table entry with that caption.
    void ChangeField(int column, std::string_view caption);
    // A new column at `column` for the entry with that caption; the others move right.
    void InsertBefore(int column, std::string_view caption);
    void Delete(int column);
    // The column's title alone.
    void SetCaption(int column, std::string caption);
    // Every column its caption from the column table.
    void ApplyCaptions();
    // The column table's captions again from the field names' short labels, applied.
    void ReloadCaptions();

    void SaveLayoutToFile(const std::filesystem::path& file);
    // Shows the file's columns; false when it cannot be opened. Raises for a damaged file,
    // the columns staying as they were.
    bool LoadLayoutFromFile(const std::filesystem::path& file);
    // The same with the current layout file, and a file that becomes the current one.
    void SaveLayout();
    void SwitchLayoutFile(const std::filesystem::path& file);

    // Title-button mode: titles act as buttons and columns stay where they are; off, titles
    // can be dragged to move their columns.
    bool TitleButtons() const { return titleButtons_; }
    void SetTitleButtons(bool on);

    // Runs when the table goes, to let go of it where it was handed out.
    void OnDestroy(std::function<void()> action) { onDestroy_ = std::move(action); }

  private:
    void ColumnMoved(int fromVisual, int toVisual);
    void ColumnResized(int column, int width);
    void ApplyWidths();

    addresses::TFldObj& fieldNames_;
    const std::string& configDir_;
    addresses::TGridObj table_;
    addresses::TGridColumns columns_;
    QTableView* view_ = nullptr;
    std::vector<QMetaObject::Connection> connections_;
    QMetaObject::Connection modelReset_;
    bool titleButtons_ = true;
    bool showing_ = false;
    // The built-in layout: its columns widen to their titles and values when shown.
    bool fitToContents_ = false;
    std::function<void()> onDestroy_;
    std::optional<addresses::TGridColumns> ownDefaults_;
};

}  // namespace lks::shell
