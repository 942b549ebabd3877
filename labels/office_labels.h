#pragma once

// The office-label sheet kinds (diskette, cassette, folder, badge, card and mini sheets) and the
// file that keeps, per kind, the layout last used with it.
//
// "UtilData.cfg" in the configuration folder: 27 records of 168 bytes, no header,
// little-endian; record i belongs to kind i. The geometry is always taken from the built-in
// table; only the last layouts are read from the file.
//
//   OFFSET | SIZE | MEANING
//   -------+------+---------------------------------------------------------------------
//        0 |    4 | int32   columns of labels on the sheet
//        4 |    4 | int32   rows of labels on the sheet
//        8 |    4 | float32 label width, inches
//       12 |    4 | float32 label height, inches
//       16 |    4 | float32 left margin: x of the first column, inches
//       20 |    4 | float32 top margin: y of the first row, inches
//       24 |    4 | float32 horizontal gap between columns, inches
//       28 |    4 | float32 vertical gap between rows, inches
//       32 |    1 | uint8   1 for an A4 sheet, 0 for a US sheet
//       33 |   51 | length byte + 50 characters (Windows-1252): description
//       84 |   81 | length byte + 80 characters: last layout, the ".lut" file's name inside
//          |      | the layouts folder (older files hold a full path; its name part counts)
//      165 |    3 | zero padding
//
// A length byte larger than its field's room is read as the room.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::labels {

inline constexpr int kOfficeLabelKinds = 27;
inline constexpr int kFirstMetricOfficeLabel = 19;

struct OfficeLabelRecord {
    static constexpr std::size_t kSize = 168;
    static constexpr std::size_t kDescriptionRoom = 50;
    static constexpr std::size_t kLastLayoutRoom = 80;
    using Bytes = std::array<std::uint8_t, kSize>;

    std::int32_t columns = 0;
    std::int32_t rows = 0;
    float width = 0;
    float height = 0;
    float left = 0;
    float top = 0;
    float horizontalGap = 0;
    float verticalGap = 0;
    bool metric = false;
    std::string description;
    std::string lastLayout;

    // The label at row and column (both from 1), inches from the sheet's top-left corner.
    float LabelX(int column) const { return (width + horizontalGap) * (column - 1) + left; }
    float LabelY(int row) const { return (height + verticalGap) * (row - 1) + top; }

    Bytes ToBytes() const;
    static OfficeLabelRecord FromBytes(std::span<const std::uint8_t, kSize> bytes);
    bool operator==(const OfficeLabelRecord&) const = default;
};

// The built-in record of a kind (0 to 26), with an empty last layout.
OfficeLabelRecord BuiltInOfficeLabel(int kind);

// The 27 office-label kinds in memory and their file. The main window makes one at start-up.
class TlblUT {
  public:
    static constexpr const char* kFileName = "UtilData.cfg";

    // configDir ends in "/" or not; the file is configDir + "UtilData.cfg". Loads the file
    // (silently; a first run has none) and then sets the built-in geometry.
    TlblUT(std::string_view configDir, platform::Dialogs& dialogs);

    const std::string& FileName() const { return fileName_; }
    bool FileExists() const;

    // Reads records into kinds 0, 1, 2 ... until the file ends or 27 were read; false (the
    // kinds filled so far stay) when the file is missing or cannot be read. A partial record at
    // the end does not count.
    bool LoadFromFile();
    // The built-in geometry, metric byte and description of every kind; the last layouts stay.
    void ResetDefinitions();
    // Replaces the file with all 27 records in one step; false after "can't make " or
    // "Can't write to " with the file name. A kind whose last layout this object left as it
    // last read or wrote it takes the one the file holds now, so that a layout another
    // program (a second session) chose in the meantime is kept.
    bool SaveToFile();

    const OfficeLabelRecord& Record(int kind) const;
    // The last layout of a kind: the name of its file inside the layouts folder (cut to 80
    // characters); empty for none.
    const std::string& LastLayout(int kind) const { return Record(kind).lastLayout; }
    void SetLastLayout(int kind, std::string_view layoutFile);

    // The file name without folder, cut before its first "~": the user's name of a layout.
    static std::string ExtractLayoutName(std::string_view path);

  private:
    // The records the file holds, at most 27; nothing when it cannot be read.
    std::optional<std::vector<OfficeLabelRecord>> ReadRecords() const;
    std::array<std::string, kOfficeLabelKinds> LastLayouts() const;
    void TakeLayoutsChosenMeanwhile();

    platform::Dialogs& dialogs_;
    std::string fileName_;
    std::array<OfficeLabelRecord, kOfficeLabelKinds> records_{};
    // The last layouts as this object last read or wrote the file.
    std::array<std::string, kOfficeLabelKinds> knownLayouts_{};
};

}  // namespace lks::labels
