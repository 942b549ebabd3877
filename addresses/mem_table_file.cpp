/*
 * Saves a table to a byte string and loads it back in one pass from front to back. Write puts out
 * text lines, then raw images, then BLOB values. On loading, Run cuts lines at CR and moves
 * through the sections, while Handle gathers fields and indexes in temporaries. The data marker
 * makes ReadData replace the table's definitions, open it and take the images; ReadBlobs then
 * fills in the values. Text and binary parts share one ByteReader, so each step must consume
 * exactly its own bytes.
 */
#include "addresses/mem_table_file.h"

#include "addresses/mem_dataset.h"
#include "addresses/mem_dataset_error.h"
#include "addresses/mem_field_line.h"
#include "dataset/dataset_error.h"
#include "platform/scope_guard.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

namespace lks::addresses {

using namespace platform;
using namespace dataset;

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr std::string_view kInfoMarker = "[INFO]";
constexpr std::string_view kFieldMarker = "[FIELD]";
constexpr std::string_view kIndexMarker = "[INDEX]";
constexpr std::string_view kDataMarker = "[DATA]";
constexpr std::string_view kBlobMarker = "[BLOB]";
constexpr std::string_view kDamaged = "In-memory table file is damaged: %s";
// The index options a file may carry: the bits of the known options.
constexpr std::uint8_t kKnownIndexOptionBits = 0x3F;

// Succeeds when the whole text is one number. "12x" fails but may leave 12 in `out`, so callers
// must not use the value after a failure.
bool ToInt(std::string_view text, int& out) {
    if (text.empty()) return false;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// Empty items are kept: "A;;0" gives "A", "" and "0", and an empty line gives one empty item. The
// views point into `line`, which must outlive them.
std::vector<std::string_view> SplitItems(std::string_view line) {
    std::vector<std::string_view> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(';', start);
        items.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return items;
        start = end + 1;
    }
}

void AppendInt32(std::string& out, std::int32_t value) {
    // Unsigned bits make the shifts independent of the sign; 258 is written as the bytes 2, 1, 0,
    // 0.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(bits >> shift));
}

// The bytes of a file still to be read, consumed from the front.
class ByteReader {
  public:
    explicit ByteReader(std::string_view bytes) : rest_(bytes) {}

    bool Empty() const { return rest_.empty(); }
    std::size_t Remaining() const { return rest_.size(); }
    // Dropping the rest also ends the loop in Run.
    void Clear() { rest_ = {}; }

    // The bytes up to the first CR, which is consumed too; the whole rest when there is none.
    std::string_view CutLine() {
        const std::size_t cr = rest_.find(kCR);
        const std::string_view line = rest_.substr(0, cr);
        // Without a CR the prefix must be the actual size, because remove_prefix may not go past
        // the end.
        rest_.remove_prefix(cr == std::string_view::npos ? rest_.size() : cr + 1);
        return line;
    }

    // With fewer than four bytes left, neither the value nor the position changes.
    bool TakeInt32(std::int32_t& value) {
        if (rest_.size() < 4) return false;
        std::uint32_t bits = 0;
        for (int i = 3; i >= 0; --i)
            bits = (bits << 8) | static_cast<std::uint8_t>(rest_[static_cast<std::size_t>(i)]);
        value = static_cast<std::int32_t>(bits);
        rest_.remove_prefix(4);
        return true;
    }

    // Returns fewer bytes than asked for when the rest is shorter, so callers compare with
    // Remaining first.
    std::string_view Take(std::size_t count) {
        const std::string_view taken = rest_.substr(0, count);
        rest_.remove_prefix(taken.size());
        return taken;
    }

  private:
    std::string_view rest_;
};

// The version number of an "[INFO]" line: the text after the first "=" up to the next ";".
int ParseVersion(std::string_view line) {
    // "Version=2;x" gives 2. A line without "=" is parsed whole, and text that is no number raises
    // an error quoting it as it stood before blanks and sign were removed.
    const std::size_t eq = line.find('=');
    std::string_view text = eq == std::string_view::npos ? line : line.substr(eq + 1);
    text = text.substr(0, text.find(';'));
    std::string_view digits = text;
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    // std::from_chars accepts a minus sign but no plus sign.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int version = 0;
    if (!ToInt(digits, version)) throw EConvertError(FormatMessage(msg::kInvalidInteger, {text}));
    return version;
}

// The sections are passed in this order and not re-entered. A marker counts only in the section
// before it, except that the field marker may also come first in the file.
enum class Section : std::uint8_t { None, Header, Fields, Indexes, Data, Blobs };

}  // namespace

// One load: the section state machine over the file's bytes.
class MemTableFile::Reader {
  public:
    // The null source makes the temporary index list hold definitions without records. The
    // progress base is the full file size, taken before any bytes are consumed.
    Reader(TMemDataSet& dataSet, std::string_view bytes, TMemLoadProgress* progress)
        : dataSet_(dataSet),
          reader_(bytes),
          progressBase_(bytes.size()),
          progress_(progress),
          tempIndexes_(dataSet, nullptr) {}

    void Run() {
        while (!reader_.Empty()) {
            std::string_view line = reader_.CutLine();
            if (section_ == Section::None && Contains(line, kInfoMarker)) {
                section_ = Section::Header;
                continue;
            }
            // A file that starts here has no header, so the version stays 1.
            if ((section_ == Section::None || section_ == Section::Header) &&
                Contains(line, kFieldMarker)) {
                section_ = Section::Fields;
                continue;
            }
            if (section_ == Section::Fields && Contains(line, kIndexMarker)) {
                section_ = Section::Indexes;
                continue;
            }
            // Unlike the markers above, these two go on to Handle at once: binary bytes follow
            // their CR directly, and cutting another line would swallow part of them.
            if (section_ == Section::Indexes && Contains(line, kDataMarker)) {
                section_ = Section::Data;
            } else if (section_ == Section::Data && Contains(line, kBlobMarker)) {
                section_ = Section::Blobs;
            }
            // The CR written after the last image arrives here as an empty line, ahead of the BLOB
            // marker.
            if (line.empty()) continue;
            if (line.front() == kLF) line.remove_prefix(1);
            Handle(line);
        }
    }

  private:
    static bool Contains(std::string_view line, std::string_view marker) {
        return line.find(marker) != std::string_view::npos;
    }

    void Handle(std::string_view line) {
        switch (section_) {
            case Section::Header:
                version_ = ParseVersion(line);
                break;
            case Section::Fields:
                ParseMemFieldLine(line, tempFields_);
                break;
            case Section::Indexes: {
                const TMemIndexLine index = ParseMemIndexLine(line);
                // The range and filter orders are never saved; a file that names them is
                // not taken at its word.
                if (index.Name == kRangeIndexName || index.Name == kFilterIndexName) break;
                tempIndexes_.Add(index.Name, index.Fields, index.Options);
                break;
            }
            case Section::Data:
                // Bytes left after the counted images are cut as lines until the BLOB marker turns
                // up. The flag keeps such lines from emptying the table and loading again.
                if (!dataRead_) ReadData();
                break;
            case Section::Blobs:
                ReadBlobs();
                // What follows the last value is not text, so it must not be cut into lines.
                reader_.Clear();
                break;
            case Section::None:
                break;
        }
    }

    // Until now the sections filled temporaries, so a bad header or field line leaves the table's
    // records in place. From here the old contents are gone. The definitions must be replaced
    // before Open, and the record size is read after it.
    void ReadData() {
        dataRead_ = true;
        dataSet_.EmptyTable();
        dataSet_.SetOrderBy("");
        dataSet_.ReplaceSavedIndexes(tempIndexes_);
        dataSet_.FieldsDefinition().Clear();
        for (const TFieldDef& def : tempFields_) dataSet_.FieldsDefinition().Add(def);
        dataSet_.Open();
        dataSet_.CheckIndexFields();

        // Version 1 stores no count, so the loop runs until less than one full image remains.
        std::int64_t count = std::numeric_limits<std::int64_t>::max();
        if (version_ >= 2) {
            std::int32_t stored = 0;
            if (!reader_.TakeInt32(stored)) {
                reader_.Clear();
                return;
            }
            // A negative count gives no records, since the loop starts at 1.
            count = stored;
        }
        const std::size_t recordSize = dataSet_.RecordSize();
        // An estimate for the display: it divides the whole file, text and BLOB part included.
        // 1380 bytes at 69 per record show 20, though fewer records fit.
        const auto total = static_cast<std::int64_t>(progressBase_ / recordSize);
        for (std::int64_t n = 1; n <= count; ++n) {
            if (progress_ != nullptr) {
                if (progress_->PanelVisible()) progress_->ShowText(MemLoadProgressText(n, total));
                progress_->ProcessMessages();
            }
            // Tested before Take so that a partial image is not stored. The tail is dropped, which
            // also skips any BLOB part.
            if (reader_.Remaining() < recordSize) {
                reader_.Clear();
                return;
            }
            const std::string_view image = reader_.Take(recordSize);
            dataSet_.AppendStoredRecord(
                {reinterpret_cast<const std::uint8_t*>(image.data()), image.size()});
        }
    }

    // The values have no separators, so the loops must visit records and BLOB fields in the order
    // Write used. Values set before a failure stay in their records.
    void ReadBlobs() {
        const std::size_t blobCount = dataSet_.Layout().BlobCount;
        if (blobCount == 0) return;
        const int records = dataSet_.StoredRecordCount();
        for (int r = 0; r < records; ++r) {
            for (std::size_t b = 0; b < blobCount; ++b) {
                std::int32_t length = 0;
                if (!reader_.TakeInt32(length))
                    Damaged("the BLOB part ends before record " + std::to_string(r + 1));
                // Take would silently return a shortened value: a length of 10 with 6 bytes left
                // has to be refused here.
                if (length < 0 || static_cast<std::size_t>(length) > reader_.Remaining())
                    Damaged("a BLOB value of record " + std::to_string(r + 1) + " claims " +
                            std::to_string(length) + " bytes where " +
                            std::to_string(reader_.Remaining()) + " remain");
                dataSet_.SetStoredBlob(r, static_cast<int>(b),
                                       std::string(reader_.Take(static_cast<std::size_t>(length))));
            }
        }
    }

    [[noreturn]] static void Damaged(const std::string& what) {
        DatabaseErrorFmt(kDamaged, {what});
    }

    TMemDataSet& dataSet_;
    ByteReader reader_;
    std::size_t progressBase_;
    TMemLoadProgress* progress_;
    Section section_ = Section::None;
    int version_ = 1;
    bool dataRead_ = false;
    TFieldDefs tempFields_;
    TMemIndexDefs tempIndexes_;
};

std::string MemLoadProgressText(std::int64_t n, std::int64_t total) {
    return " " + std::to_string(n) + " of " + std::to_string(total);
}

std::string FormatMemIndexLine(std::string_view name, std::string_view fields,
                               IndexOptions options) {
    std::string line(name);
    line += ';';
    line += fields;
    // Both separators are written even when there are no fields: "NAME;;16" still has three items,
    // so the 16 is read back as options.
    line += ';';
    line += std::to_string(options.Bits());
    return line;
}

TMemIndexLine ParseMemIndexLine(std::string_view line) {
    const std::vector<std::string_view> items = SplitItems(line);
    TMemIndexLine index;
    index.Name = std::string(items[0]);
    if (items.size() == 2) {
        index.Fields = std::string(items[1]);
    } else if (items.size() >= 3) {
        int options = 0;
        // A partly numeric item such as "4x" may have set the value already, so it is put back to
        // 0.
        if (!ToInt(items.back(), options)) options = 0;
        // Unknown bits are masked off: 68 becomes 4.
        index.Options = IndexOptions::FromBits(
            static_cast<std::uint8_t>(static_cast<unsigned>(options) & kKnownIndexOptionBits));
        // The fields are cut from the line as one piece, which keeps their own separators. In
        // "A;LAST;FIRST;4" they run from position 2 up to 12, giving "LAST;FIRST".
        const std::size_t fieldsStart = items[0].size() + 1;
        const std::size_t fieldsEnd = line.size() - items.back().size() - 1;
        index.Fields = std::string(line.substr(fieldsStart, fieldsEnd - fieldsStart));
    }
    return index;
}

void MemTableFile::Write(TMemDataSet& dataSet, std::string& out) {
    dataSet.CheckActive();
    out += "[INFO]";
    out += kCR;
    out += "Version=" + std::to_string(kVersion);
    out += kCR;
    out += kFieldMarker;
    out += kCR;
    for (const TFieldDef& def : dataSet.FieldsDefinition()) {
        out += FormatMemFieldLine(def);
        out += kCR;
    }
    out += kIndexMarker;
    out += kCR;
    const TMemIndexDefs& indexes = dataSet.IndexDefinitions();
    for (int i = 0; i < indexes.Count(); ++i) {
        const TMemIndexDef& index = indexes[i];
        if (index.Name() == kRangeIndexName || index.Name() == kFilterIndexName) continue;
        out += FormatMemIndexLine(index.Name(), index.Fields(), index.Options());
        out += kCR;
    }
    out += kDataMarker;
    out += kCR;
    // The same count governs the images and the BLOB loop, so the table must not change between
    // them.
    const int count = dataSet.StoredRecordCount();
    AppendInt32(out, count);
    const TMemRecordLayout& layout = dataSet.Layout();
    for (int r = 0; r < count; ++r) {
        const std::span<const std::uint8_t> image = dataSet.StoredImage(r);
        // BLOB references and bookmarks mean nothing outside memory: zeros keep the file
        // a function of the values alone.
        out.append(reinterpret_cast<const char*>(image.data()), layout.BlobRefOffset);
        // With references at 58 and a record of 74 bytes this adds 16 zeros, which keeps the image
        // at the full size the reader takes.
        out.append(layout.RecordSize - layout.BlobRefOffset, '\0');
    }
    out += kCR;
    out += kBlobMarker;
    out += kCR;
    dataSet.SetSavingTable(true);
    // The guard resets the flag on leaving the function, also when an append throws.
    Finally events([&] { dataSet.SetSavingTable(false); });
    for (int r = 0; r < count; ++r) {
        for (std::size_t b = 0; b < layout.BlobCount; ++b) {
            const std::string& value = dataSet.StoredBlob(r, static_cast<int>(b));
            // An empty value still writes its length of 0, because the reader expects one length
            // per BLOB field.
            AppendInt32(out, static_cast<std::int32_t>(value.size()));
            out += value;
        }
    }
}

// The range and filter go before loading starts, so they are lost even if the load then fails.
void MemTableFile::Read(TMemDataSet& dataSet, std::string_view bytes, TMemLoadProgress* progress) {
    dataSet.CheckInactive();
    dataSet.DropRangeAndFilter();
    try {
        Reader(dataSet, bytes, progress).Run();
    } catch (...) {
        // The records read so far stay; the cursor is put on the first before the failure
        // goes on.
        if (dataSet.Active()) {
            try {
                dataSet.First();
            } catch (...) {
                // The read's own failure is the one that goes on.
            }
        }
        throw;
    }
    // Bytes without a data section raise no error here and leave the dataset closed, so there may
    // be no cursor to place.
    if (dataSet.Active()) dataSet.First();
}

}  // namespace lks::addresses
