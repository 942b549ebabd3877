/*
 * Keeps a table of label kinds in memory: the first eight slots are stored in a file chosen by
 * unit system, the mini kinds after them come from built-in tables alone. Naming a file only marks
 * the table as not loaded; EnsureLabelKindsLoaded then fills it with defaults, lays the file's
 * usable records over them and remembers the result in known_. SaveLabelKinds compares against
 * known_ to pick up kinds changed on disk in the meantime before it rewrites the file. Slots and
 * file records are numbered differently, so each passage between them goes through kFileSlots.
 */
#include "labels/label_kinds.h"

#include <cassert>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/file_case.h"

namespace lks::labels {

namespace {

struct Geometry {
    // The tables below fill these members by position, so their order must not change without the
    // rows.
    int columns, rows;
    float left, top, width, height, horizontalGap, verticalGap;
};

struct Place {
    float x, y;
    int size;
};

struct TextDefaults {
    Place returnAt;
    Place addressAt;
    float barcodeDistance;  // from the label's bottom edge to the bar code's top
    float logoX, logoY, logoWidth, logoHeight;
    bool printLogo, printReturn, printBarcode;
};

// Row i is slot i, in inches. Row 1 has three columns: 0.16875 + 3 * 2.625 + 2 * 0.14625 =
// 8.33625, which fits the 8.5 inch width of a letter sheet.
constexpr std::array<Geometry, kStoredLabelKinds> kUsGeometry{{
    {4, 20, 0.3F, 0.5F, 1.75F, 0.5F, 0.3F, 0},
    {3, 10, 0.16875F, 0.5F, 2.625F, 1, 0.14625F, 0},
    {2, 10, 0.16875F, 0.5F, 4, 1, 0.1875F, 0},
    {2, 7, 0.16875F, 0.81F, 4, 1.333F, 0.1875F, 0},
    {2, 6, 0.16875F, 1, 4, 1.5F, 0.1875F, 0},
    {2, 5, 0.16875F, 0.5F, 4, 2, 0.1875F, 0},
    {3, 2, 0.5F, 0.18F, 3.333F, 4, 0.02F, 0.188F},
    {2, 3, 0.18F, 0.49F, 4, 3.333F, 0.12F, 0.02F},
}};

// Each row gives the return place, the address place, the bar-code distance, the logo box and the
// three print flags, for the same slot as in kUsGeometry.
constexpr std::array<TextDefaults, kStoredLabelKinds> kUsText{{
    {{0.1F, 0.04F, 5}, {0.3F, 0.04F, 6}, 0.1F, 0.05F, 0.05F, 0.2F, 0.2F, true, false, false},
    {{0.7F, 0.08F, 7}, {0.5F, 0.08F, 10}, 0.1F, 0.1F, 0.08F, 0.3F, 0.3F, true, false, false},
    {{0.7F, 0.08F, 9}, {0.7F, 0.08F, 10}, 0.1F, 0.1F, 0.08F, 0.3F, 0.3F, true, false, false},
    {{0.502F, 0.017F, 6}, {0.7F, 0.492F, 10}, 0.1F, 0.1F, 0.08F, 0.3F, 0.3F, true, true, true},
    {{0.6F, 0.05F, 8}, {0.242F, 0.615F, 10}, 0.15F, 0.1F, 0.08F, 0.4F, 0.4F, true, true, true},
    {{0.7F, 0.04F, 8}, {0.304F, 0.827F, 11}, 0.15F, 0.1F, 0.08F, 0.4F, 0.4F, true, true, true},
    {{0.7F, 0.08F, 12}, {0.216F, 2, 16}, 0.2F, 0.1F, 0.08F, 0.5F, 0.5F, true, true, true},
    {{0.7F, 0.08F, 12}, {0.2F, 1.666F, 16}, 0.2F, 0.1F, 0.08F, 0.5F, 0.5F, true, true, true},
}};

// Inches here too: row 0 spans 0.25 + 3 * 2.52 + 2 * 0.11 = 8.03 across, within the 8.27 inches of
// an A4 sheet.
constexpr std::array<Geometry, kStoredLabelKinds> kMetricGeometry{{
    {3, 8, 0.25F, 0.54F, 2.52F, 1.33F, 0.11F, 0},
    {3, 7, 0.28F, 0.63F, 2.5F, 1.5F, 0.1F, 0},
    {3, 6, 0.28F, 0.37F, 2.5F, 1.83F, 0.1F, 0},
    {2, 8, 0.19F, 0.54F, 3.9F, 1.333F, 0.1F, 0},
    {2, 7, 0.19F, 0.63F, 3.9F, 1.5F, 0.1F, 0},
    {3, 4, 0.28F, 0.21F, 2.5F, 2.83F, 0.1F, 0},
    {3, 2, 0.38F, 0.08F, 3.67F, 3.9F, 0, 0.1F},
    {2, 3, 0.08F, 0.38F, 3.9F, 3.67F, 0.1F, 0},
}};

// Metric return and address places and bar-code distances; the rest as in the US table.
struct MetricText {
    Place returnAt;
    Place addressAt;
    float barcodeDistance;
};
constexpr std::array<MetricText, kStoredLabelKinds> kMetricText{{
    {{0.406F, 0.059F, 5}, {0.52F, 0.512F, 9}, 0.1F},
    {{0.512F, 0.071F, 7}, {0.512F, 0.634F, 10}, 0.1F},
    {{0.531F, 0.059F, 9}, {0.252F, 0.768F, 12}, 0.1F},
    {{0.504F, 0.016F, 6}, {1.012F, 0.492F, 10}, 0.1F},
    {{0.598F, 0.051F, 8}, {0.24F, 0.614F, 10}, 0.15F},
    {{0.598F, 0.051F, 8}, {0.138F, 1.48F, 11}, 0.15F},
    {{0.701F, 0.079F, 12}, {0.217F, 2, 16}, 0.2F},
    {{0.701F, 0.079F, 12}, {0.201F, 1.665F, 16}, 0.2F},
}};

constexpr int kMiniKinds = kLabelKinds - kFirstMiniKind;
// Row 0 belongs to slot kFirstMiniKind, so the slot number must be reduced by that before
// indexing. Neither mini table has a metric variant.
constexpr std::array<Geometry, kMiniKinds> kMiniGeometry{{
    {1, 4, 0.8F, 0.5F, 2.625F, 1, 0, 0},
    {1, 3, 0.1F, 0.5F, 4, 1.333F, 0, 0},
    {1, 2, 0.1F, 0.5F, 4, 2, 0, 0},
    {1, 1, 0.1F, 0.5F, 4, 3.333F, 0, 0},
    {1, 6, 0.4F, 0.5F, 3.4F, 0.65F, 0, 0},
    {1, 2, 0.8F, 0.5F, 2.75F, 2, 0, 0},
}};
constexpr std::array<TextDefaults, kMiniKinds> kMiniText{{
    {{0.7F, 0.08F, 7}, {0.5F, 0.08F, 10}, 0.1F, 0.1F, 0.08F, 0.3F, 0.3F, true, false, false},
    {{0.502F, 0.017F, 6}, {0.7F, 0.492F, 10}, 0.1F, 0.1F, 0.08F, 0.3F, 0.3F, true, true, true},
    {{0.7F, 0.04F, 8}, {0.304F, 0.827F, 11}, 0.15F, 0.1F, 0.08F, 0.4F, 0.4F, true, true, true},
    {{0.7F, 0.08F, 12}, {0.2F, 1.666F, 16}, 0.2F, 0.1F, 0.08F, 0.5F, 0.5F, true, true, true},
    {{0.1F, 0.04F, 5}, {0.3F, 0.04F, 6}, 0.1F, 0.05F, 0.05F, 0.2F, 0.2F, true, false, false},
    {{0.8F, 0.08F, 9}, {0.216F, 0.8F, 12}, 0.2F, 0.1F, 0.08F, 0.5F, 0.5F, true, true, true},
}};

// File record i holds the slot kFileSlots[i].
constexpr std::array<int, kStoredLabelKinds> kFileSlots{0, 1, 2, 3, 5, 4, 6, 7};

constexpr float kBarcodeX = 0.1F;
constexpr int kBarcodeFontSize = 10;
constexpr float kRightInset = 0.04F;

// Style and colour are left at the zeros of LabelTextBlock, which means a plain black font.
LabelTextBlock DefaultBlock(float x, float y, int size) {
    LabelTextBlock block;
    block.x = x;
    block.y = y;
    block.rightInset = kRightInset;
    block.fontName = "ARIAL";
    block.fontSize = static_cast<std::int16_t>(size);
    return block;
}

void SetGeometry(LabelKindRecord& record, const Geometry& g) {
    record.columns = g.columns;
    record.rows = g.rows;
    record.left = g.left;
    record.top = g.top;
    record.width = g.width;
    record.height = g.height;
    record.horizontalGap = g.horizontalGap;
    record.verticalGap = g.verticalGap;
}

// The record's height must be set already, because the bar code is placed from the bottom edge: a
// label 1 inch high with a distance of 0.1 gets y 0.9.
void SetText(LabelKindRecord& record, const TextDefaults& t) {
    record.returnBlock = DefaultBlock(t.returnAt.x, t.returnAt.y, t.returnAt.size);
    record.addressBlock = DefaultBlock(t.addressAt.x, t.addressAt.y, t.addressAt.size);
    record.barcodeBlock =
        DefaultBlock(kBarcodeX, record.height - t.barcodeDistance, kBarcodeFontSize);
    record.logoX = t.logoX;
    record.logoY = t.logoY;
    record.logoWidth = t.logoWidth;
    record.logoHeight = t.logoHeight;
    // A reset also forgets the user's logo picture and chosen return address, even where the flags
    // below turn their printing on.
    record.logoFile.clear();
    record.returnAddressKey.clear();
    record.printLogo = t.printLogo;
    record.printReturnAddress = t.printReturn;
    record.printBarcode = t.printBarcode;
}

bool IsStoredSlot(int slot) {
    return slot >= 0 && slot < kStoredLabelKinds;
}

}  // namespace

// Swaps 6 and 7 and passes other numbers through without a range check. Applying it twice gives
// the number back, so it converts in both directions.
int GetKindSlot(int kind) {
    if (kind == 6) return 7;
    if (kind == 7) return 6;
    return kind;
}

bool IsMiniKind(int kind) {
    return kind >= kFirstMiniKind && kind < kLabelKinds;
}

std::string LabelKindFileName(std::string_view configDir, bool metricMode) {
    return std::string(configDir) + (metricMode ? "LABMETR.CFG" : "LABUSA.CFG");
}

LabelKindTable::LabelKindTable(platform::Dialogs& dialogs) : dialogs_(dialogs) {
    // Every slot gets its defaults at once, so the table holds complete records even before a file
    // is named.
    ResetLabelKinds();
    ResetMiniLabelKinds();
}

// Reads nothing yet. The slots still hold the previous file's kinds until EnsureLabelKindsLoaded
// runs, and known_ still names that file, which is why the merge checks the name first.
void LabelKindTable::SetLabelKindFile(std::string fileName, bool metricMode) {
    fileName_ = std::move(fileName);
    metric_ = metricMode;
    loaded_ = false;
}

void LabelKindTable::FollowLabelKindFile(std::function<KindFile()> current) {
    follow_ = std::move(current);
    FollowFile();
}

void LabelKindTable::FollowFile() {
    if (!follow_) return;
    KindFile current = follow_();
    // An unchanged name and unit system leave loaded_ alone; resetting it each time would reload
    // the file and drop edits not yet saved.
    if (current.fileName != fileName_ || current.metricMode != metric_)
        SetLabelKindFile(std::move(current.fileName), current.metricMode);
}

void LabelKindTable::EnsureLabelKindsLoaded() {
    FollowFile();
    if (loaded_) return;
    // The defaults first, so that slots the file cannot give never stay empty.
    ResetLabelKinds();
    if (!fileName_.empty()) {
        // With an error code the existence test does not throw on failure. A file that is not
        // there yet is no error: the defaults stand and no warning is shown.
        std::error_code error;
        if (std::filesystem::exists(platform::ResolveFileCase(fileName_), error)) LoadLabelKinds();
    }
    ResetMiniLabelKinds();
    // Set even when the file was damaged or unreadable, so the warning is not repeated on each
    // call.
    loaded_ = true;
    // The baseline is what the slots hold after loading, defaults included, and not the raw file
    // contents. A slot that fell back to its default therefore counts as not edited.
    known_ = KnownFile{fileName_, StoredRecords()};
}

// Gives the records in file order, so element i can be compared with record i on disk: element 4
// is slot 5 and element 5 is slot 4. Comparing bytes covers each stored field at once.
std::array<LabelKindRecord::Bytes, kStoredLabelKinds> LabelKindTable::StoredRecords() const {
    std::array<LabelKindRecord::Bytes, kStoredLabelKinds> records{};
    for (std::size_t i = 0; i < kFileSlots.size(); ++i) records[i] = Slot(kFileSlots[i]).ToBytes();
    return records;
}

void LabelKindTable::TakeKindsChangedOnDisk() {
    // A baseline taken from another file says nothing about which kinds were edited here.
    if (!known_ || known_->name != fileName_) return;
    std::ifstream file(platform::ResolveFileCase(fileName_), std::ios::binary);
    if (!file) return;
    const std::vector<char> contents((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    // Only a file of exactly eight records, 5728 bytes, is merged. Loading is more lenient, but
    // here a doubtful file is left out and the kinds in memory are written.
    if (file.bad() || contents.size() != kStoredLabelKinds * LabelKindRecord::kSize) return;
    const std::array<LabelKindRecord::Bytes, kStoredLabelKinds> here = StoredRecords();
    for (std::size_t i = 0; i < kFileSlots.size(); ++i) {
        const auto* bytes =
            reinterpret_cast<const std::uint8_t*>(contents.data() + i * LabelKindRecord::kSize);
        const LabelKindRecord onDisk = LabelKindRecord::FromBytes(
            std::span<const std::uint8_t, LabelKindRecord::kSize>(bytes, LabelKindRecord::kSize));
        // The disk's record is taken only where the slot still equals its baseline, so an edit
        // made here wins over a change made elsewhere to the same kind. An unusable record on disk
        // never replaces the one in memory.
        if (here[i] == known_->records[i] && onDisk.HasUsableGeometry())
            Slot(kFileSlots[i]) = onDisk;
    }
}

void LabelKindTable::LoadLabelKinds() {
    std::ifstream file(platform::ResolveFileCase(fileName_), std::ios::binary);
    if (!file) return;
    const std::vector<char> contents((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    // A partial record at the end does not count.
    const std::size_t records = file.bad() ? 0 : contents.size() / LabelKindRecord::kSize;
    // A file of 5000 bytes holds 6 whole records, which is no multiple of eight: slots 0 to 5 are
    // filled, 6 and 7 keep their defaults, and the warning is shown. An unreadable or empty file
    // counts as damaged as well.
    bool damaged = records % kStoredLabelKinds != 0 || records == 0;
    for (std::size_t i = 0; i < records; ++i) {
        const auto* bytes =
            reinterpret_cast<const std::uint8_t*>(contents.data() + i * LabelKindRecord::kSize);
        const LabelKindRecord record = LabelKindRecord::FromBytes(
            std::span<const std::uint8_t, LabelKindRecord::kSize>(bytes, LabelKindRecord::kSize));
        // Skipping leaves the slot as it was, with its default or with the record of an earlier
        // group.
        if (!record.HasUsableGeometry()) {
            damaged = true;
            continue;
        }
        // Each group of eight overwrites the slots, so the last group wins.
        Slot(kFileSlots[i % kStoredLabelKinds]) = record;
    }
    if (damaged)
        dialogs_.ShowMessage({platform::MessageKind::Warning, platform::Buttons::Ok,
                              "The label data file " + fileName_ +
                                  " is incomplete or damaged. Labels it does not hold whole "
                                  "use their default sizes; the file is kept as it is."});
}

bool LabelKindTable::SaveLabelKinds() {
    // May find that the current file has changed, which clears loaded_. The slots then belong to
    // the former file, and the test below keeps them from being written into the new one. Without
    // a follower, a file name alone is enough.
    FollowFile();
    if (fileName_.empty() || (follow_ && !loaded_)) {
        dialogs_.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                              "The label sizes were not loaded, so they were not saved. Close "
                              "this window and open it again to make the change."});
        return false;
    }
    // Must come before the records are gathered, so that kinds taken from the disk are written
    // back instead of lost.
    TakeKindsChangedOnDisk();
    std::string contents;
    contents.reserve(kStoredLabelKinds * LabelKindRecord::kSize);
    for (const int slot : kFileSlots) {
        const LabelKindRecord::Bytes bytes = Slot(slot).ToBytes();
        contents.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    try {
        platform::WriteFileAtomicallyOwnerOnly(platform::ResolveFileCase(fileName_), contents);
        // Moved forward only once the write has succeeded. After a failure the old baseline stays,
        // so the edits still count as edits on the next try.
        known_ = KnownFile{fileName_, StoredRecords()};
        return true;
    } catch (const platform::FileWriteError& error) {
        const int code = error.code().value();
        // These codes mean a full disk, an I/O error, an exceeded quota or a file grown too large,
        // so the trouble lay in writing; other codes are reported as a file that could not be
        // made.
        const bool writing = code == ENOSPC || code == EIO || code == EDQUOT || code == EFBIG;
        dialogs_.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                              (writing ? "Can't write to " : "can't make ") + fileName_});
        return false;
    }
}

void LabelKindTable::ResetLabelKinds() {
    for (int slot = 0; slot < kStoredLabelKinds; ++slot) {
        // Geometry comes first, because the text step places the bar code from the label's height.
        ResetKindGeometry(slot);
        ResetKindTextBlocks(slot);
    }
}

void LabelKindTable::ResetMiniLabelKinds() {
    for (int slot = kFirstMiniKind; slot < kLabelKinds; ++slot) {
        ResetKindGeometry(slot);
        ResetKindTextBlocks(slot);
    }
}

void LabelKindTable::ResetKindGeometry(int slot) {
    assert(slot >= 0 && slot < kLabelKinds);
    const auto index = static_cast<std::size_t>(slot);
    // Only stored slots depend on the unit system; a mini slot gets the same geometry in both.
    if (IsStoredSlot(slot))
        SetGeometry(Slot(slot), metric_ ? kMetricGeometry[index] : kUsGeometry[index]);
    else
        SetGeometry(Slot(slot), kMiniGeometry[index - kFirstMiniKind]);
}

void LabelKindTable::ResetKindTextBlocks(int slot) {
    assert(slot >= 0 && slot < kLabelKinds);
    const auto index = static_cast<std::size_t>(slot);
    if (!IsStoredSlot(slot)) {
        SetText(Slot(slot), kMiniText[index - kFirstMiniKind]);
        return;
    }
    // A copy of the US row serves as the base, so metric kinds keep its logo box while places,
    // bar-code distance and flags are replaced. Metric slot 0, 1.33 high with a distance of 0.1,
    // gets its bar code at y 1.23, with printing of it turned off.
    TextDefaults text = kUsText[index];
    if (metric_) {
        text.returnAt = kMetricText[index].returnAt;
        text.addressAt = kMetricText[index].addressAt;
        text.barcodeDistance = kMetricText[index].barcodeDistance;
        text.printLogo = true;
        text.printReturn = true;
        text.printBarcode = false;
    }
    SetText(Slot(slot), text);
}

}  // namespace lks::labels
