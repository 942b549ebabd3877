#pragma once

// The address grid's column table and its layouts: which fields the grid shows as columns,
// in which order and how wide.
//
// Grid layout file ("LarkspurGrid.cfg", a table's own layout file or any file a layout is
// saved to): records of 8 bytes without a header, one per grid column from left to right;
// integers are little-endian.
//
//   OFFSET  SIZE  MEANING
//   0       4     column number, int32: the column-table entry of the column's field, 0-33
//   4       4     width in pixels, int32
//
// A record whose column number lies outside 0-33 is skipped on loading; a file that ends
// inside a record is damaged and changes nothing. Every rewrite is atomic.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::addresses {

class TFldObj;

// One column of a data grid as the grid object sets it up: the field it shows, its width,
// its caption, and whether its title has the index colour (GridIndexTitleFontColor) instead
// of GridTitleFontColor. Titles are bold on GridTitleColor.
struct TGridColumn {
    std::string FieldName;
    std::int32_t Width = 0;
    std::string Caption;
    bool IndexTitle = false;

    bool operator==(const TGridColumn&) const = default;
};

// A grid's columns from left to right.
using TGridColumns = std::vector<TGridColumn>;

struct TGridColumnEntry {
    std::string FieldName;
    std::int32_t Width = 0;
    std::string Caption;
};

class TGridObj {
  public:
    static constexpr int kColumnCount = 34;
    static constexpr std::size_t kRecordSize = 8;

    TGridObj(const TFldObj& fieldNames, platform::Dialogs& dialogs);

    // Fills the column table (names and captions from the field names, default widths),
    // FileName = `configFolder` (ending in "/") + "LarkspurGrid.cfg", and deletes an older
    // version's "Larkspur.gri" there.
    void Init(const std::string& configFolder);
    // The captions again from the field names' short labels.
    void LoadCaptions();

    void SetupColumn(TGridColumns& grid, std::size_t column, int entry) const;
    // TAG, LAST, FIRST, ORG, ADDRESS1, CITY, STATE, ZIP; the LAST title in the index colour.
    void SetDefaultColumns(TGridColumns& grid) const;
    // Every column whose field is an entry's (exactly) takes its caption.
    void ApplyCaptions(TGridColumns& grid) const;
    // The index colour for the columns of the index's field (without regard to case).
    static void HighlightIndexColumn(TGridColumns& grid, std::string_view indexName);
    static bool ShowsIndexField(const TGridColumns& grid, std::string_view indexName);

    // Exact matches; 0 when none.
    int IndexOfFieldName(std::string_view name) const;
    int IndexOfCaption(std::string_view caption) const;
    // Empty when none.
    std::string GetFieldNameOfCaption(std::string_view caption) const;

    // Writes the grid's layout; a file that cannot be made shows "can't make " + its name. A
    // damaged file that the last load raised for is first moved aside to its name + ".bad"
    // (".bad1"...), not written over.
    void SaveLayoutToFile(const TGridColumns& grid, const std::filesystem::path& file);
    void SaveLayout(const TGridColumns& grid) { SaveLayoutToFile(grid, fileName_); }
    // Replaces the grid's columns by the file's; false when it cannot be opened (the grid
    // stays). Raises for a damaged file, leaving the grid as it was.
    bool LoadLayoutFromFile(TGridColumns& grid, const std::filesystem::path& file);
    bool LoadLayout(TGridColumns& grid) { return LoadLayoutFromFile(grid, fileName_); }

    const TGridColumnEntry& Column(int entry) const;
    const std::filesystem::path& FileName() const { return fileName_; }
    void SetFileName(std::filesystem::path fileName) { fileName_ = std::move(fileName); }

  private:
    const TFldObj& fieldNames_;
    platform::Dialogs& dialogs_;
    std::array<TGridColumnEntry, kColumnCount> columns_{};
    std::filesystem::path fileName_;
    std::filesystem::path unloadedFile_;  // the damaged layout the last load raised for
};

}  // namespace lks::addresses
