/*
 * Holds the fixed label kinds and keeps one changeable thing for each, the layout last used, in a
 * file shared with other sessions. The constructor reads the file and then lays the built-in
 * geometry over it; SetLastLayout changes memory only; SaveToFile first takes over choices made on
 * disk and then writes all records. records_ is the current state and knownLayouts_ the baseline
 * that tells a choice made here from one made elsewhere, so the baseline moves on after a
 * successful read or write and at no other time.
 */
#include "labels/office_labels.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "labels/record_bytes.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/file_case.h"

namespace lks::labels {

namespace {

struct BuiltIn {
    const char* description;
    int columns, rows;
    float width, height, left, top, horizontalGap, verticalGap;
    bool metric;
};

// The index is the kind and also the record's place in the file, so reordering the rows would
// attach stored layouts to other kinds. The metric rows start at index 19, in step with
// kFirstMetricOfficeLabel.
constexpr std::array<BuiltIn, kOfficeLabelKinds> kBuiltIns{{
    {"3.5\" Disk 2.75\" x 2.75\" (5196)", 3, 3, 2.75f, 2.75f, 0.125f, 0.516f, 0, 0.25f, false},
    {"3.5\" Disk (face only) 2.7\" x 2.0\" (6490)", 3, 5, 2.688f, 2, 0.125f, 0.5f, 0.095f, 0,
     false},
    {"5.25\" Disk 4\" x 1.5\" (5197)", 2, 6, 4, 1.5f, 0.156f, 0.1f, 0.172f, 0, false},
    {"VHS Video face 3\" x 1.8\" (5199)", 2, 5, 3.062f, 1.833f, 1.062f, 0.906f, 0.235f, 0.011f,
     false},
    {"VHS Video spine 0.66\" x 5.8\" (5199)", 1, 15, 5.813f, 0.667f, 1.296f, 0.5f, 0, 0.005f,
     false},
    {"Audio Tape 1.6\" x 3.5\" (5198)", 2, 6, 3.5f, 1.656f, 0.5f, 0.5f, 0.5f, 0, false},
    {"File Folder 0.66\" x 3.4\" (5266)", 2, 15, 3.438f, 0.666f, 0.5f, 0.656f, 0.562f, 0, false},
    {"Name Badge 3.8\" x 2.3\" (xx95)", 2, 4, 3.375f, 2.333f, 0.688f, 0.511f, 0, 0.167f, false},
    {"Name Badge 3.5\" x 2.3\" (xx83)", 2, 4, 3.5f, 2.17f, 0.75f, 1.17f, 0.5f, 0, false},
    {"Name Badge 4\" x 3\" (xx84)", 2, 3, 4, 3, 0.25f, 1.13f, 0, 0, false},
    {"Business Card 3.5\" x 2\" (xx71)", 2, 5, 3.5f, 2, 0.75f, 0.5f, 0, 0, false},
    {"Rotary Card 4\" x 2.2\" (xx64)", 2, 4, 4, 2.17f, 0.25f, 1.17f, 0.5f, 0, false},
    {"Rotary Card 5\" x 3\" (xx86)", 1, 3, 5, 3, 1.75f, 1, 0, 0, false},
    {"Index Card 5\" x 3\" (xx88)", 1, 3, 5, 3, 1.75f, 1, 0, 0, false},
    {"Post Card 6\" x 4\" (xx89)", 1, 2, 6, 4, 1.25f, 1.5f, 0, 0, false},
    {"4\" x 2\" Mini Sheet (2163)", 1, 2, 4, 2, 0.8f, 0.5f, 0, 0, false},
    {"4\" x 3.3\" Mini Sheet (2164)", 1, 1, 4, 3.333f, 0.1f, 0.5f, 0, 0, false},
    {"Disk 2\" x 2.75\" Mini Sheet (2186)", 1, 2, 2.75f, 2, 0.8f, 0.5f, 0, 0, false},
    {"File folder 3.4\" x 0.65\" Mini Sheet (2180)", 1, 6, 3.4f, 0.65f, 0.8f, 0.5f, 0, 0, false},
    {"3.5\" Disk 7000 x 7197 (L7664)", 2, 4, 2.756f, 2.833f, 0.706f, 0.208f, 1.344f, 0, true},
    {"3.5\" Disk (face only) 7000 x 5200 (L7666)", 2, 5, 2.756f, 2.047f, 0.917f, 0.757f, 0.917f, 0,
     true},
    {"5.25\" Disk 11938 x 3376 (L7663)", 1, 8, 4.7f, 1.329f, 1.784f, 0.559f, 0.5f, 0, true},
    {"Video face  7620 x 4656 (L7671)", 2, 6, 3, 1.833f, 1.084f, 0.376f, 0.1f, 0, true},
    {"Video spine 14478 x 1693 (L7664)", 1, 16, 5.7f, 0.667f, 1.284f, 0.542f, 0, 0, true},
    {"Audio Cassette 8900 x 4200 (L7655)", 2, 6, 3.504f, 1.654f, 0.58f, 0.914f, 0.1f, 0, true},
    {"Eurofolio Spine 13400 x 1100 (L7170)", 1, 24, 5.276f, 0.433f, 1.496f, 0.678f, 0, 0, true},
    {"Name Badge L7418 5500 x 1900 (L7418)", 1, 4, 3.386f, 2.165f, 0.748f, 1.516f, 0, 0, true},
}};

// The name part of a stored last layout: what follows the last folder separator of either kind.
std::string FileNamePart(std::string_view path) {
    // Both separators are looked for, so "C:\\labels\\Shop~3.lut" and "labels/Shop~3.lut" both
    // give "Shop~3.lut" on whatever platform reads the file. A path ending in a separator gives an
    // empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsKind(int kind) {
    return kind >= 0 && kind < kOfficeLabelKinds;
}

}  // namespace

// The order of the calls is the file format: FromBytes reads the same fields in the same order and
// with the same rooms, so a change to one needs the same change in the other.
OfficeLabelRecord::Bytes OfficeLabelRecord::ToBytes() const {
    Bytes bytes;
    RecordWriter out(bytes);
    out.Int(static_cast<std::uint32_t>(columns), 4);
    out.Int(static_cast<std::uint32_t>(rows), 4);
    for (const float value : {width, height, left, top, horizontalGap, verticalGap})
        out.Single(value);
    out.Byte(metric ? 1 : 0);
    out.String(description, kDescriptionRoom);
    out.String(lastLayout, kLastLayoutRoom);
    // Eight 4-byte numbers, the metric byte, 1 + 50 for the description and 1 + 80 for the layout
    // make 165. The last three bytes keep the zeros RecordWriter filled in at the start.
    assert(out.At() == 165);
    return bytes;
}

OfficeLabelRecord OfficeLabelRecord::FromBytes(std::span<const std::uint8_t, kSize> bytes) {
    RecordReader in(bytes);
    OfficeLabelRecord record;
    record.columns = static_cast<std::int32_t>(in.Int(4));
    record.rows = static_cast<std::int32_t>(in.Int(4));
    // Pointers are listed so that one loop fills the six fields; their order must match the list
    // of values in ToBytes.
    for (float* value : {&record.width, &record.height, &record.left, &record.top,
                         &record.horizontalGap, &record.verticalGap})
        *value = in.Single();
    record.metric = in.Byte() != 0;
    record.description = in.String(kDescriptionRoom);
    record.lastLayout = in.String(kLastLayoutRoom);
    return record;
}

OfficeLabelRecord BuiltInOfficeLabel(int kind) {
    assert(IsKind(kind));
    const BuiltIn& b = kBuiltIns[static_cast<std::size_t>(kind)];
    OfficeLabelRecord record;
    record.columns = b.columns;
    record.rows = b.rows;
    record.width = b.width;
    record.height = b.height;
    record.left = b.left;
    record.top = b.top;
    record.horizontalGap = b.horizontalGap;
    record.verticalGap = b.verticalGap;
    record.metric = b.metric;
    record.description = b.description;
    return record;
}

// The order of the last two calls matters: loading copies whole records, geometry included, and
// the reset then puts the built-in geometry back while sparing the layouts. A failed load is
// ignored here, and the reset still leaves every kind usable with an empty layout.
TlblUT::TlblUT(std::string_view configDir, platform::Dialogs& dialogs) : dialogs_(dialogs) {
    fileName_ = std::string(configDir);
    if (!fileName_.empty() && fileName_.back() != '/') fileName_ += '/';
    fileName_ += kFileName;
    LoadFromFile();
    ResetDefinitions();
}

bool TlblUT::FileExists() const {
    std::error_code error;
    // The overload with an error code does not throw on a file system error; such a failure counts
    // as no file.
    return std::filesystem::exists(platform::ResolveFileCase(fileName_), error);
}

std::optional<std::vector<OfficeLabelRecord>> TlblUT::ReadRecords() const {
    std::ifstream file(platform::ResolveFileCase(fileName_), std::ios::binary);
    if (!file) return std::nullopt;
    const std::vector<char> contents((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    // The division drops a partial record: 400 bytes hold two records of 168 and the 64 bytes left
    // over are ignored. The upper bound keeps a longer file from overrunning records_ when
    // LoadFromFile copies the result.
    const std::size_t count =
        std::min<std::size_t>(contents.size() / OfficeLabelRecord::kSize, kOfficeLabelKinds);
    std::vector<OfficeLabelRecord> records;
    for (std::size_t i = 0; i < count; ++i) {
        const auto* bytes =
            reinterpret_cast<const std::uint8_t*>(contents.data() + i * OfficeLabelRecord::kSize);
        records.push_back(
            OfficeLabelRecord::FromBytes(std::span<const std::uint8_t, OfficeLabelRecord::kSize>(
                bytes, OfficeLabelRecord::kSize)));
        // Only the layout's name counts: a full path from elsewhere names no other folder.
        records.back().lastLayout = FileNamePart(records.back().lastLayout);
    }
    return records;
}

bool TlblUT::LoadFromFile() {
    const std::optional<std::vector<OfficeLabelRecord>> records = ReadRecords();
    if (!records) return false;
    // A short file fills the first kinds only, and the later ones keep what they had. The baseline
    // is then taken from all kinds, so that it matches memory for both groups.
    std::copy(records->begin(), records->end(), records_.begin());
    knownLayouts_ = LastLayouts();
    return true;
}

std::array<std::string, kOfficeLabelKinds> TlblUT::LastLayouts() const {
    std::array<std::string, kOfficeLabelKinds> layouts;
    for (std::size_t kind = 0; kind < layouts.size(); ++kind)
        layouts[kind] = records_[kind].lastLayout;
    return layouts;
}

// A three-way comparison per kind. If the baseline is "A~3.lut" and memory still says so while the
// file now says "B~3.lut", memory takes B. If memory says "C~3.lut", the choice was made here and
// C stays, whatever the file holds. An unreadable file changes nothing.
void TlblUT::TakeLayoutsChosenMeanwhile() {
    const std::optional<std::vector<OfficeLabelRecord>> onDisk = ReadRecords();
    if (!onDisk) return;
    for (std::size_t kind = 0; kind < onDisk->size(); ++kind)
        if (records_[kind].lastLayout == knownLayouts_[kind])
            records_[kind].lastLayout = (*onDisk)[kind].lastLayout;
}

void TlblUT::ResetDefinitions() {
    for (int kind = 0; kind < kOfficeLabelKinds; ++kind) {
        OfficeLabelRecord& record = records_[static_cast<std::size_t>(kind)];
        // Moved out first, because assigning the built-in record below would replace the layout
        // with an empty one.
        std::string lastLayout = std::move(record.lastLayout);
        record = BuiltInOfficeLabel(kind);
        record.lastLayout = std::move(lastLayout);
    }
}

bool TlblUT::SaveToFile() {
    // Has to come before the records are turned into bytes, or the write would undo layouts that
    // another session has stored since the last read.
    TakeLayoutsChosenMeanwhile();
    std::string contents;
    contents.reserve(kOfficeLabelKinds * OfficeLabelRecord::kSize);
    for (const OfficeLabelRecord& record : records_) {
        const OfficeLabelRecord::Bytes bytes = record.ToBytes();
        contents.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    try {
        platform::WriteFileAtomicallyOwnerOnly(platform::ResolveFileCase(fileName_), contents);
        // Done only once the write has succeeded. If the baseline moved on after a failed write, a
        // choice that never reached the file would look unchanged, and the next save would replace
        // it with the file's older one.
        knownLayouts_ = LastLayouts();
        return true;
    } catch (const platform::FileWriteError& error) {
        const int code = error.code().value();
        // Errors such as a full disk or an exceeded quota mean that the data could not be written;
        // other codes are reported as a failure to make the file.
        const bool writing = code == ENOSPC || code == EIO || code == EDQUOT || code == EFBIG;
        dialogs_.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                              (writing ? "Can't write to " : "can't make ") + fileName_});
        return false;
    }
}

const OfficeLabelRecord& TlblUT::Record(int kind) const {
    // The assertion vanishes in a release build; at() still throws std::out_of_range then, also
    // for a negative kind, which the cast turns into a huge index.
    assert(IsKind(kind));
    return records_.at(static_cast<std::size_t>(kind));
}

void TlblUT::SetLastLayout(int kind, std::string_view layoutFile) {
    assert(IsKind(kind));
    std::string name = FileNamePart(layoutFile);
    // ToBytes would cut the name as well; cutting it here makes LastLayout return the same name
    // during the session as after a reload.
    if (name.size() > OfficeLabelRecord::kLastLayoutRoom)
        name.resize(OfficeLabelRecord::kLastLayoutRoom);
    records_.at(static_cast<std::size_t>(kind)).lastLayout = std::move(name);
}

std::string TlblUT::ExtractLayoutName(std::string_view path) {
    std::string name = FileNamePart(path);
    const std::size_t tilde = name.find('~');
    // "layouts/Shop~12.lut" gives "Shop". A name without "~" is returned whole, extension
    // included.
    if (tilde != std::string::npos) name.resize(tilde);
    return name;
}

}  // namespace lks::labels
