/*
 * Holds four envelope records in memory, fills them from a file or from built-in defaults, writes
 * them back, and works out where a printer feed puts an envelope on its sheet. Two members tie
 * loading to saving: unloadedFile_ names a file whose contents gave way to defaults, so that
 * saving moves it aside first, and known_ holds the records as last read or written, so that
 * saving can merge what another program changed. The defaults are built in a fixed order, because
 * positions are computed from sizes.
 */
#include "labels/envelope_types.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/file_case.h"
#include "platform/file_move.h"

namespace lks::labels {

namespace {

struct Size {
    float width;
    float height;
};

constexpr std::array<Size, 4> kUsSizes{
    {{9.5F, 4.12F}, {6.5F, 3.62F}, {9.5F, 6.5F}, {5.75F, 4.375F}}};
// Inches, like the US table: 8.66 by 4.33 is about 220 by 110 mm.
constexpr std::array<Size, 4> kMetricSizes{
    {{8.66F, 4.33F}, {6.38F, 4.49F}, {9.0F, 6.38F}, {4.49F, 3.19F}}};

struct FontSizes {
    int returnSize;
    int addressSize;
    int noteSize;
};
constexpr std::array<FontSizes, 4> kFontSizes{
    {{12, 14, 12}, {12, 14, 12}, {14, 14, 12}, {10, 12, 10}}};

// The index is the feed number. Feeds 6 and 7 share a name and are told apart by kFeedPlacements.
constexpr std::array<std::string_view, kFeedMethods> kFeedNames{
    "No feed selected",
    "Envelope feed #1",
    "Envelope feed #2",
    "Envelope feed #3",
    "Envelope feed #4",
    "Envelope feed #5",
    "Ink Jet Compatible Front Feed",
    "Ink Jet Compatible Front Feed",
    "Ink Jet Compatible Rear Feed",
    "Envelope Mode Rear Feed",
    "Envelope Mode Front Feed",
    "Using Printer Driver",
};

// How each feed lays the envelope on the printed sheet, in words for the feed form.
constexpr std::array<std::string_view, kFeedMethods> kFeedPlacements{
    "Choose a feed before printing",
    "Letter sheet turned sideways: the envelope in its top right corner",
    "Letter sheet turned sideways: the envelope in its top right corner",
    "Letter sheet turned sideways: the envelope at the right, centred top to bottom",
    "Letter sheet turned sideways: the envelope in its bottom right corner",
    "Letter sheet turned sideways: the envelope in its bottom right corner",
    "Letter sheet turned sideways: the envelope in its bottom left corner",
    "As the front feed above, printed upside down for envelopes fed flap first",
    "Letter sheet turned sideways: the envelope in its bottom left corner, fed from the back",
    "The printer's envelope mode: a sheet the envelope's own size, fed from the back",
    "The printer's envelope mode: a sheet the envelope's own size, fed from the front",
    "The envelope size and feed stored from your printer's own envelope settings",
};

void ShowError(platform::Dialogs& dialogs, std::string text) {
    dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok, std::move(text)});
}

}  // namespace

std::string EnvelopeTypeFileName(std::string_view configDir, bool metricMode) {
    return std::string(configDir) + (metricMode ? "ENVMET.CFG" : "ENVUS.CFG");
}

std::string_view FeedMethodName(int feed) {
    return feed >= 0 && feed < kFeedMethods ? kFeedNames[feed] : std::string_view{};
}

std::string_view FeedMethodPlacement(int feed) {
    return feed >= 0 && feed < kFeedMethods ? kFeedPlacements[feed] : std::string_view{};
}

// Feeds 0, 9 and 10, and numbers outside 0 to 11, fall through to the envelope's own size.
EnvelopePaper EnvelopePaperForFeed(int feed) {
    if (feed >= 1 && feed <= 8) return EnvelopePaper::LetterSheet;
    if (feed == 11) return EnvelopePaper::PrinterSettings;
    return EnvelopePaper::EnvelopeSize;
}

void ResetEnvelopeSizes(std::array<EnvelopeTypeRecord, 4>& slots, bool metricMode) {
    const auto& sizes = metricMode ? kMetricSizes : kUsSizes;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        slots[i].width = sizes[i].width;
        slots[i].height = sizes[i].height;
    }
}

// Needs width and height set beforehand. For 9.5 by 4.12 the address goes to x 4.37, y about 1.9,
// the note to y about 3.3 and the bar code to x 5.25, y 3.64. The page origin is not touched.
void ResetEnvelopeGeometry(EnvelopeTypeRecord& record) {
    const float w = record.width;
    const float h = record.height;
    record.orientation = static_cast<std::uint8_t>(EnvelopeOrientation::Landscape);
    record.returnBlock.x = 0.3F;
    record.returnBlock.y = 0.3F;
    record.addressBlock.x = w * 0.46F;
    record.addressBlock.y = h * 0.46F;
    record.noteBlock.x = 0.3F;
    record.noteBlock.y = h - h * 0.2F;
    // An envelope narrower than 4.25 inches would get a negative x here. The narrowest default,
    // 4.49 wide, gives 0.24.
    record.barcodeBlock.x = w - 4.25F;
    record.barcodeBlock.y = h - 0.48F;
    record.logoX = 0.3F;
    record.logoY = 0.3F;
    record.logoWidth = 0.75F;
    record.logoHeight = 0.75F;
}

// The bar-code block is left out, so its font fields keep what they held.
void ResetEnvelopeFonts(EnvelopeTypeRecord& record, int returnSize, int addressSize, int noteSize) {
    const auto set = [](EnvelopeTextBlock& block, int size) {
        block.fontName = "ARIAL";
        block.fontSize = static_cast<std::int16_t>(size);
        block.fontStyle = font_style::kBold;
        block.fontColor = 0;
    };
    set(record.returnBlock, returnSize);
    set(record.addressBlock, addressSize);
    set(record.noteBlock, noteSize);
}

void ResetEnvelopeFlags(EnvelopeTypeRecord& record) {
    record.printLogo = true;
    record.printReturnAddress = true;
    record.printBarcode = true;
    record.reserved1.clear();
    record.reserved2.clear();
    record.reserved3.clear();
}

// Works on a copy, so the stored record keeps its own orientation and origin. 11 and 8.5 are the
// sides of a letter sheet turned sideways; taking w or h from them puts the envelope against the
// right or bottom edge. For 9.5 by 4.12, feed 1 gives x 1.5, y 0 and feed 4 gives x 1.5, y 4.38.
EnvelopeTypeRecord SelectEnvelopeForPrinting(const EnvelopeTypeRecord& record, int feedMethod) {
    EnvelopeTypeRecord current = record;
    const auto set = [&current](EnvelopeOrientation orientation, float x, float y) {
        current.orientation = static_cast<std::uint8_t>(orientation);
        current.originX = x;
        current.originY = y;
    };
    const float w = record.width;
    const float h = record.height;
    using enum EnvelopeOrientation;
    switch (feedMethod) {
        case 1:
        case 2:
            set(Landscape, 11 - w, 0);
            break;
        // Half the sheet's height less half the envelope's: 4.25 - 2.06 puts the top edge of a
        // 4.12 envelope at 2.19.
        case 3:
            set(Landscape, 11 - w, 4.25F - h * 0.5F);
            break;
        case 4:
        case 5:
            set(Landscape, 11 - w, 8.5F - h);
            break;
        case 6:
        case 7:
        case 8:
            set(Landscape, 0, 8.5F - h);
            break;
        case 9:
        case 10:
            set(Portrait, 0, 0);
            break;
        case 11:
            set(Landscape, 0, 0);
            break;
        default:
            break;  // 0 and unknown feeds keep the record as stored
    }
    return current;
}

void EnvelopeTypes::ResetEnvelopeTypes(bool metricMode) {
    // Sizes must come first, because the geometry step reads each slot's width and height. Page
    // origins and bar-code fonts are not reset.
    ResetEnvelopeSizes(slots_, metricMode);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        ResetEnvelopeGeometry(slots_[i]);
        ResetEnvelopeFonts(slots_[i], kFontSizes[i].returnSize, kFontSizes[i].addressSize,
                           kFontSizes[i].noteSize);
        ResetEnvelopeFlags(slots_[i]);
    }
}

namespace {

// The records of an envelope-type file's bytes, at most four; nullopt when one is cut short.
std::optional<std::vector<EnvelopeTypeRecord>> ParseRecords(const std::vector<char>& contents) {
    std::vector<EnvelopeTypeRecord> records;
    // An empty file gives an empty list rather than nullopt, and bytes after the fourth record
    // (past 3348) are ignored.
    for (std::size_t at = 0; at < contents.size() && records.size() < 4;
         at += EnvelopeTypeRecord::kSize) {
        // 900 bytes hold one whole record and 63 bytes of a second, which rejects the file as a
        // whole.
        if (contents.size() - at < EnvelopeTypeRecord::kSize) return std::nullopt;
        records.push_back(
            EnvelopeTypeRecord::FromBytes(std::span<const std::uint8_t, EnvelopeTypeRecord::kSize>(
                reinterpret_cast<const std::uint8_t*>(contents.data() + at),
                EnvelopeTypeRecord::kSize)));
    }
    return records;
}

}  // namespace

void EnvelopeTypes::LoadEnvelopeTypes(const std::string& fileName, bool metricMode) {
    // Dropped before anything can fail, so a later save does not merge against the records of an
    // earlier load.
    known_.reset();
    std::ifstream file(platform::ResolveFileCase(fileName), std::ios::binary);
    if (!file) {
        ShowError(dialogs_, "Can't open " + fileName);
        return;
    }
    // Set before the contents are judged and cleared only when they prove usable or empty, so the
    // early returns leave the file marked for setting aside.
    unloadedFile_ = fileName;
    const std::vector<char> contents((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    const std::optional<std::vector<EnvelopeTypeRecord>> records =
        file.bad() ? std::nullopt : ParseRecords(contents);
    if (!records) {
        // A record cut short: the file is damaged.
        ResetEnvelopeTypes(metricMode);
        ShowError(dialogs_, "Error reading envelope data File");
        return;
    }
    // A file with fewer than four records overwrites only the first slots. The others keep what
    // they held, and the check below covers all four: one unusable slot brings back the defaults
    // for every slot.
    std::copy(records->begin(), records->end(), slots_.begin());
    for (const EnvelopeTypeRecord& slot : slots_)
        if (!slot.IsUsable()) {
            ResetEnvelopeTypes(metricMode);
            if (contents.empty()) unloadedFile_.clear();  // nothing in it to keep
            return;
        }
    unloadedFile_.clear();
    // The merge on saving compares slot by slot, so it needs a baseline of four records; after a
    // shorter file known_ stays empty and the next save merges nothing.
    if (records->size() == slots_.size()) known_ = KnownFile{fileName, slots_};
}

// A three-way merge of memory, disk and the baseline in known_. If this session edited envelope 2
// and another changed envelope 3, slot 2 keeps the edit and slot 3 takes the disk's record. Where
// both changed the same envelope, the one in memory wins.
void EnvelopeTypes::TakeSlotsChangedOnDisk(const std::string& fileName) {
    if (!known_ || known_->name != fileName) return;
    std::ifstream file(platform::ResolveFileCase(fileName), std::ios::binary);
    const std::vector<char> contents((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    // A stream that did not open reads as empty, so both failures can be tested after the read.
    // Either one skips the merge and lets the save go ahead with the slots as they are.
    if (!file.is_open() || file.bad()) return;
    const std::optional<std::vector<EnvelopeTypeRecord>> onDisk = ParseRecords(contents);
    if (!onDisk || onDisk->size() != slots_.size()) return;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i] == known_->records[i] && (*onDisk)[i].IsUsable()) slots_[i] = (*onDisk)[i];
}

void EnvelopeTypes::SaveEnvelopeTypes(const std::string& fileName) {
    TakeSlotsChangedOnDisk(fileName);
    std::string contents;
    contents.reserve(4 * EnvelopeTypeRecord::kSize);
    for (const EnvelopeTypeRecord& slot : slots_) {
        const EnvelopeTypeRecord::Bytes bytes = slot.ToBytes();
        contents.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    if (!unloadedFile_.empty() && unloadedFile_ == fileName) {
        // The defaults stand in for the file; what it holds is kept beside the new one.
        if (!platform::SetDamagedFileAside(fileName)) {
            // Going on would write over the very file that could not be moved aside.
            ShowError(dialogs_, "can't make " + fileName);
            return;
        }
        // Cleared as soon as the move is done, so a retry after a failed write does not move
        // anything again.
        unloadedFile_.clear();
    }
    try {
        platform::WriteFileAtomicallyOwnerOnly(platform::ResolveFileCase(fileName), contents);
    } catch (const platform::FileWriteError& error) {
        // The file could not be made at all, or failed while being written.
        const bool created = error.code() != std::errc::permission_denied &&
                             error.code() != std::errc::no_such_file_or_directory &&
                             error.code() != std::errc::read_only_file_system;
        ShowError(dialogs_, (created ? "Can't make " : "can't make ") + fileName);
        return;
    }
    // Reached only after a successful write; otherwise the next merge would compare against
    // records the file does not hold.
    known_ = KnownFile{fileName, slots_};
}

}  // namespace lks::labels
