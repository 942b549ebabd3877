/*
 * Keeps a fixed table of the fields an address grid can show and converts between grid columns and
 * table entry numbers, the form in which a layout is stored on disk. Init fills the table and sets
 * the default file name, so it must run before layouts are built, saved or loaded. Loading turns
 * records into columns through SetupColumn; saving finds the entry number again by field name. The
 * two share unloadedFile_: a load that fails on a damaged file notes its path, and a later save to
 * that path moves the file aside first.
 */
#include "addresses/grid_layout.h"

#include "addresses/config_store_file.h"
#include "addresses/field_names.h"
#include "platform/file_case.h"
#include "platform/text_case.h"

#include <filesystem>
#include <system_error>

namespace lks::addresses {

namespace {

constexpr std::int32_t kDefaultWidths[TGridObj::kColumnCount] = {
    100, 100, 16, 25, 60, 60, 100, 130, 130, 130, 90,  20, 40, 100, 40,  40,  40,
    40,  60,  60, 60, 60, 60, 100, 100, 100, 150, 150, 80, 16, 100, 100, 100, 20};

// Table entry numbers from left to right; with the widths above, the first column is entry 29, 16
// pixels wide, and the second is entry 0, 100 wide.
constexpr int kDefaultColumns[] = {29, 0, 1, 6, 7, 10, 11, 12};

}  // namespace

TGridObj::TGridObj(const TFldObj& fieldNames, platform::Dialogs& dialogs)
    : fieldNames_(fieldNames), dialogs_(dialogs) {}

void TGridObj::Init(const std::string& configFolder) {
    for (int i = 0; i < kColumnCount; ++i) {
        TGridColumnEntry& entry = columns_[static_cast<std::size_t>(i)];
        entry.FieldName = fieldNames_.Entry(i).FieldName;
        entry.Caption = fieldNames_.Entry(i).ShortName;
        entry.Width = kDefaultWidths[i];
    }
    fileName_ = configFolder + "LarkspurGrid.cfg";
    // This overload of remove reports failure through the error code instead of throwing, so a
    // missing or locked file doesn't stop Init.
    std::error_code ignored;
    std::filesystem::remove(platform::ResolveFileCase(configFolder + "Larkspur.gri"), ignored);
}

void TGridObj::LoadCaptions() {
    for (int i = 0; i < kColumnCount; ++i)
        columns_[static_cast<std::size_t>(i)].Caption = fieldNames_.Entry(i).ShortName;
}

const TGridColumnEntry& TGridObj::Column(int entry) const {
    return columns_.at(static_cast<std::size_t>(entry));
}

void TGridObj::SetupColumn(TGridColumns& grid, std::size_t column, int entry) const {
    const TGridColumnEntry& from = Column(entry);
    // IndexTitle is reset here, so the index colour has to be set after the column is set up.
    grid.at(column) = {from.FieldName, from.Width, from.Caption, false};
}

void TGridObj::SetDefaultColumns(TGridColumns& grid) const {
    grid.assign(std::size(kDefaultColumns), {});
    for (std::size_t i = 0; i < grid.size(); ++i) SetupColumn(grid, i, kDefaultColumns[i]);
    grid[1].IndexTitle = true;
}

void TGridObj::ApplyCaptions(TGridColumns& grid) const {
    for (TGridColumn& column : grid)
        for (const TGridColumnEntry& entry : columns_)
            if (column.FieldName == entry.FieldName) column.Caption = entry.Caption;
}

void TGridObj::HighlightIndexColumn(TGridColumns& grid, std::string_view indexName) {
    // Assigning the comparison, rather than only setting true, also clears the colour from the
    // previous index's column.
    for (TGridColumn& column : grid)
        column.IndexTitle = platform::EqualsIgnoringAsciiCase(column.FieldName, indexName);
}

bool TGridObj::ShowsIndexField(const TGridColumns& grid, std::string_view indexName) {
    for (const TGridColumn& column : grid)
        if (platform::EqualsIgnoringAsciiCase(column.FieldName, indexName)) return true;
    return false;
}

int TGridObj::IndexOfFieldName(std::string_view name) const {
    for (int i = 0; i < kColumnCount; ++i)
        if (columns_[static_cast<std::size_t>(i)].FieldName == name) return i;
    return 0;
}

int TGridObj::IndexOfCaption(std::string_view caption) const {
    for (int i = 0; i < kColumnCount; ++i)
        if (columns_[static_cast<std::size_t>(i)].Caption == caption) return i;
    return 0;
}

std::string TGridObj::GetFieldNameOfCaption(std::string_view caption) const {
    for (const TGridColumnEntry& entry : columns_)
        if (entry.Caption == caption) return entry.FieldName;
    return {};
}

void TGridObj::SaveLayoutToFile(const TGridColumns& grid, const std::filesystem::path& file) {
    std::string bytes;
    for (const TGridColumn& column : grid) {
        const std::size_t at = bytes.size();
        bytes.resize(at + kRecordSize);
        WriteInt32LE(bytes, at, IndexOfFieldName(column.FieldName));
        WriteInt32LE(bytes, at + 4, column.Width);
    }
    // Only a file that a load failed on is moved aside; if that can't be done, nothing is written
    // and the damaged file stays in place.
    if (!unloadedFile_.empty() && unloadedFile_ == file) {
        if (!SetDamagedConfigStoreAside(file, dialogs_)) return;
        unloadedFile_.clear();
    }
    WriteConfigStore(file, bytes, dialogs_);
}

bool TGridObj::LoadLayoutFromFile(TGridColumns& grid, const std::filesystem::path& file) {
    std::optional<std::string> bytes;
    try {
        bytes = ReadConfigStore(file);
    } catch (const ConfigStoreReadError&) {
        unloadedFile_ = file;
        throw;
    }
    if (!bytes) return false;
    // A size of 20 leaves 4 bytes over after two records, so the file is refused; an empty file
    // passes and gives a grid without columns.
    if (bytes->size() % kRecordSize != 0) {
        unloadedFile_ = file;
        throw ConfigStoreReadError("Read beyond end of file " + file.string());
    }
    if (unloadedFile_ == file) unloadedFile_.clear();
    // Columns are gathered in a local list, so the caller's grid is replaced only once all records
    // have been read.
    TGridColumns loaded;
    for (std::size_t at = 0; at < bytes->size(); at += kRecordSize) {
        const std::int32_t entry = ReadInt32LE(*bytes, at);
        if (entry < 0 || entry >= kColumnCount) continue;  // not a field of the table
        loaded.emplace_back();
        SetupColumn(loaded, loaded.size() - 1, entry);
        loaded.back().Width = ReadInt32LE(*bytes, at + 4);
    }
    grid = std::move(loaded);
    return true;
}

}  // namespace lks::addresses
