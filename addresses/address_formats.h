#pragma once

// The four address formats: for each, eight lines naming up to five fields of the address
// record, the longest line before shortening and the number of sample lines the label
// preview shows; and the table of US state names that shortening abbreviates.
//
// Address format file ("AddrFrmt.Cfg"): records of 448 bytes without a header, format 0
// first; the program writes exactly four. Integers are little-endian; a slot is one length
// byte and up to 10 Windows-1252 characters, the rest of it zero.
//
//   OFFSET        SIZE  MEANING
//   0             440   8 lines of 55 bytes, line 1 first
//   55*l          55      line l (0-7): 5 slots of 11 bytes, slot 0 first
//   55*l + 11*s   11        slot s: length byte, field name ("ADDRESS1"); length 0: empty
//   440           4     longest line in characters before shortening, int32; valid 35-100
//   444           4     sample lines of the label preview, int32
//
// Reading takes at most four records. A record whose longest line lies outside 35-100, and
// every format the file does not reach, gets its default; a length byte beyond its slot is
// clamped. Every rewrite is atomic.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::addresses {

// Five field names, slot 0 first; an empty name is an empty slot.
using TAddressFormatLine = std::array<std::string, 5>;

struct AddressFormat {
    std::array<TAddressFormatLine, 8> Lines{};
    std::int32_t MaxLineLength = 0;
    std::int32_t SampleLineCount = 0;

    bool operator==(const AddressFormat&) const = default;
};

struct TStateName {
    std::string NamePrefix;
    std::string StateCode;
};

class TAddrFrmtObj {
  public:
    static constexpr int kFormatCount = 4;
    static constexpr std::size_t kRecordSize = 448;
    static constexpr int kStateCount = 51;
    static constexpr std::int32_t kMinLineLength = 35;
    static constexpr std::int32_t kMaxLineLength = 100;

    // Messages go to `dialogs`; the load-error message names `supportEmail`.
    TAddrFrmtObj(platform::Dialogs& dialogs, std::string supportEmail);

    // CurrentFormat = 3, FileName = `configFolder` (ending in "/") + "AddrFrmt.Cfg", then
    // reads the file. A missing or empty file gives the defaults silently, a damaged one
    // after the load-error message. Nothing is written here.
    void Load(const std::string& configFolder);
    // Reads FileName; true when it was read and held at least one valid record. Raises for a
    // damaged file (a cut record).
    bool ReadFile();
    // Rewrites FileName with the four formats; when it cannot be made, shows "can't make " +
    // FileName and leaves the file as it was. A file that the last Load found but could not
    // read is first moved aside to its name + ".bad" (".bad1"...), not written over. A format
    // this object left as it last read or wrote it takes what the file holds now, so that a
    // format another program (a second session) saved in the meantime is kept.
    void SaveToFile();

    void ResetFormat(int format);
    void ResetFormat0() { ResetFormat(0); }
    void ResetFormat1() { ResetFormat(1); }
    void ResetFormat2() { ResetFormat(2); }
    void ResetFormat3() { ResetFormat(3); }
    void FillStateTable();

    // The shortened name line from the texts of slots 0 to 3 (prefix, first name, initial,
    // last name), each non-empty one ending in its blank.
    std::string ShortenNameLine(std::string_view prefix, std::string_view first,
                                std::string_view initial, std::string_view last) const;
    // The shortened city line from the texts of slots 0 to 2 (city, state, ZIP).
    std::string ShortenCityLine(std::string_view city, std::string_view state,
                                std::string_view zip) const;

    const AddressFormat& Format(int format) const;
    AddressFormat& Format(int format);
    const AddressFormat& Current() const { return Format(currentFormat_); }
    int CurrentFormat() const { return currentFormat_; }
    // 0 to 3; anything else raises std::out_of_range.
    void SetCurrentFormat(int format);
    const TStateName& StateName(int number) const;  // 1 to 51
    const std::filesystem::path& FileName() const { return fileName_; }

    // The file's bytes for the current formats.
    std::string Serialize() const;

    static AddressFormat DefaultFormat(int format);
    // The message shown when the file cannot be read.
    static std::string LoadErrorMessage(std::string_view supportEmail);

  private:
    // The formats the file holds, each invalid one as its default; nothing when the file is
    // missing or holds no valid format. Raises for a damaged file.
    std::optional<std::array<AddressFormat, kFormatCount>> ReadFormats() const;
    void TakeFormatsChangedOnDisk();

    platform::Dialogs& dialogs_;
    std::string supportEmail_;
    std::array<TStateName, kStateCount> stateNames_{};
    std::array<AddressFormat, kFormatCount> formats_{};
    int currentFormat_ = 3;
    std::filesystem::path fileName_;
    bool keepFileOnSave_ = false;  // FileName holds bytes that did not load
    // The formats as this object last read or wrote the file.
    std::optional<std::array<AddressFormat, kFormatCount>> known_;
};

// The text shortened by `excess` characters but to no fewer than `minimum`; a text of at
// most `minimum` characters stays whole.
std::string CutTextToFit(std::string_view text, int excess, int minimum);

}  // namespace lks::addresses
