/*
 * Reads Paradox tables as import rows and writes an export as a Paradox table, both through pxlib,
 * which is loaded at run time. For reading, the raw header is checked before pxlib sees the file;
 * then records are fetched one at a time into a buffer and cut into fields by their lengths. For
 * writing, the columns become Paradox fields and each row is laid out in a record buffer in the
 * same way. A ParadoxDocument owns the pxlib handle in both directions and keeps the first error
 * message for the exceptions thrown here. Zero bytes stand for a blank field on both sides.
 */
#include "transfer/paradox_table.h"

// pxlib declares its functions without C linkage of their own.
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/scope_guard.h"
#include "platform/shared_library.h"
#include "platform/utf16.h"
#include "platform/windows1252.h"

namespace lks::transfer {

namespace {

// Paradox counts days from 1 January of the year 1; pxlib's calendar from its own day zero.
constexpr long kParadoxDayZero = 1721425;
// The field list in a table's header has a single byte for a field's length, so an alpha field
// cannot be longer.
constexpr int kMaxAlpha = 255;
constexpr int kMaxFieldName = 25;

// The functions of pxlib the tables use, loaded when a Paradox table is first read or written.
class PxlibFunctions {
    // Declared ahead of the functions because members are initialised in order, and the functions
    // are looked up in this library.
    platform::SharedLibrary library_{"libpx.so.0", "The Paradox library pxlib"};

  public:
    LKS_LIBRARY_MEMBER(library_, PX_new3);
    LKS_LIBRARY_MEMBER(library_, PX_delete);
    LKS_LIBRARY_MEMBER(library_, PX_open_file);
    LKS_LIBRARY_MEMBER(library_, PX_create_fp);
    LKS_LIBRARY_MEMBER(library_, PX_close);
    LKS_LIBRARY_MEMBER(library_, PX_has_recode_support);
    LKS_LIBRARY_MEMBER(library_, PX_set_targetencoding);
    LKS_LIBRARY_MEMBER(library_, PX_set_tablename);
    LKS_LIBRARY_MEMBER(library_, PX_set_blob_file);
    LKS_LIBRARY_MEMBER(library_, PX_has_blob_file);
    LKS_LIBRARY_MEMBER(library_, PX_get_num_fields);
    LKS_LIBRARY_MEMBER(library_, PX_get_field);
    LKS_LIBRARY_MEMBER(library_, PX_get_num_records);
    LKS_LIBRARY_MEMBER(library_, PX_get_recordsize);
    LKS_LIBRARY_MEMBER(library_, PX_get_record2);
    LKS_LIBRARY_MEMBER(library_, PX_put_record);
    LKS_LIBRARY_MEMBER(library_, PX_get_data_alpha);
    LKS_LIBRARY_MEMBER(library_, PX_get_data_byte);
    LKS_LIBRARY_MEMBER(library_, PX_get_data_short);
    LKS_LIBRARY_MEMBER(library_, PX_get_data_long);
    LKS_LIBRARY_MEMBER(library_, PX_get_data_double);
    LKS_LIBRARY_MEMBER(library_, PX_get_data_blob);
    LKS_LIBRARY_MEMBER(library_, PX_put_data_alpha);
    LKS_LIBRARY_MEMBER(library_, PX_put_data_byte);
    LKS_LIBRARY_MEMBER(library_, PX_put_data_long);
    LKS_LIBRARY_MEMBER(library_, PX_put_data_double);
    LKS_LIBRARY_MEMBER(library_, PX_SdnToGregorian);
    LKS_LIBRARY_MEMBER(library_, PX_GregorianToSdn);
};

// pxlib, loaded on first use; throws platform::LibraryLoadError when it cannot be.
const PxlibFunctions& Pxlib() {
    // Built at the first call and shared from then on. If loading throws, the static stays
    // uninitialised and the next call tries again.
    static const PxlibFunctions functions;
    return functions;
}

// One pxlib document: its errors kept as text rather than printed.
class ParadoxDocument {
  public:
    // pxlib is given this object's address for its error callback, so the object must stay where
    // it is; that is why copying is ruled out below.
    ParadoxDocument()
        : px_(Pxlib()),
          doc_(px_.PX_new3(&ParadoxDocument::OnError, nullptr, nullptr, nullptr, this)) {
        if (doc_ == nullptr) throw std::runtime_error("Paradox tables cannot be handled");
    }
    // A table still open is closed before its document is deleted, as closing still needs the
    // document.
    ~ParadoxDocument() {
        Close();
        px_.PX_delete(doc_);
    }
    ParadoxDocument(const ParadoxDocument&) = delete;
    ParadoxDocument& operator=(const ParadoxDocument&) = delete;

    const PxlibFunctions& Px() const { return px_; }
    pxdoc_t* Get() const { return doc_; }
    // To be called once pxlib has opened or created the table. Until then Close does nothing, so
    // PX_close is not called on a document without a table.
    void SetOpen() { open_ = true; }
    // Writes out what pxlib still holds of a table being written.
    void Close() {
        // Clearing the flag lets Close be called repeatedly: a successful export calls it
        // directly, then through its scope guard, then from the destructor.
        if (open_) px_.PX_close(doc_);
        open_ = false;
    }
    const std::string& Error() const { return error_; }
    // Frees memory pxlib handed out.
    void Free(void* memory) const { doc_->free(doc_, memory); }

  private:
    static void OnError(pxdoc_t* /*doc*/, int type, const char* message, void* data) {
        // The first real error is kept, since later ones tend to follow from it. Warnings are
        // dropped, and the text is copied rather than the pointer kept.
        auto* self = static_cast<ParadoxDocument*>(data);
        if (type != PX_Warning && self->error_.empty() && message != nullptr)
            self->error_ = message;
    }

    // Must stay ahead of doc_, whose initialiser calls PX_new3 through it.
    const PxlibFunctions& px_;
    pxdoc_t* doc_;
    bool open_ = false;
    std::string error_;
};

// The header as the file holds it, checked before pxlib reads the file: pxlib trusts the
// header's counts and sizes, so a damaged one would have it read past the record buffer or walk
// counts that are not in the file.
class HeaderCheck {
  public:
    // The header bytes are viewed, not copied, so they must outlive this object. The file size is
    // passed separately, since head may be just the start of the file.
    HeaderCheck(std::string_view head, std::uintmax_t fileSize)
        : head_(head), fileSize_(fileSize) {}

    // Why the header cannot be sound; empty when it is.
    std::string Damage() const {
        // Comes first because the fixed offsets read below all lie under this length. The later
        // tests build on earlier ones too: the block size must be known before the record size can
        // be judged, and the record size must not be zero when it divides.
        if (head_.size() < kCommonHeader) return "it is too short for a table header";
        const int fileType = Byte(0x04);
        if (fileType != pxfFileTypIndexDB && fileType != pxfFileTypNonIndexDB)
            return "its header does not describe a table";
        const int version = Byte(0x39);
        if (version < 3 || version > 12) return "its header names no known version";
        const int blockKb = Byte(0x05);
        if (blockKb < 1 || blockKb > 32) return "its block size is out of range";
        const std::uintmax_t blockSize = static_cast<std::uintmax_t>(blockKb) * 1024;
        const std::uint32_t recordSize = Number(0x00, 2);
        // A record must fit in one block after the block's own head: with 4 KB blocks, at most
        // 4096 - 6 = 4090 bytes.
        if (recordSize == 0 || recordSize > blockSize - kBlockHead)
            return "its record size does not fit its blocks";
        const std::uint32_t headerSize = Number(0x02, 2);
        if (headerSize < kCommonHeader || headerSize > fileSize_)
            return "its header size is larger than the file";
        // Read as a signed number, so a count of 0x8000 or more turns negative and is refused with
        // the zero.
        const auto fieldCount = static_cast<std::int16_t>(Number(0x21, 2));
        if (fieldCount < 1 || fieldCount > kMaxFields) return "its field count is out of range";
        if (std::string damage = FieldDamage(fieldCount, version, recordSize, headerSize);
            !damage.empty())
            return damage;
        const std::uint32_t blocks = Number(0x0C, 2);
        // The sum is made in the wide type of blockSize and cannot overflow. A header of 2048
        // bytes and 3 blocks of 4096 need a file of at least 14336 bytes; a longer file is
        // accepted.
        if (headerSize + blocks * blockSize > fileSize_)
            return "its header counts more blocks than the file holds";
        // These two numbers may be zero, as in a table without blocks, but may not exceed the
        // block count.
        if (Number(0x0E, 2) > blocks || Number(0x10, 2) > blocks)
            return "its header names a block past the last one";
        // Whole records per block: 4090 / 100 gives 40, so 3 blocks can hold at most 120 records
        // of 100 bytes.
        const std::uintmax_t perBlock = (blockSize - kBlockHead) / recordSize;
        if (Number(0x06, 4) > blocks * perBlock)
            return "its header counts more records than its blocks hold";
        return {};
    }

  private:
    static constexpr std::size_t kCommonHeader = 0x58;
    // Tables from version 4 on carry a second header part before their field list.
    static constexpr std::size_t kDataHeader = 0x78;
    // Bytes at the start of a data block that come before its records.
    static constexpr std::uintmax_t kBlockHead = 6;
    static constexpr int kMaxFields = 255;

    int Byte(std::size_t at) const { return static_cast<unsigned char>(head_[at]); }
    // Reads a number stored low byte first: 00 08 gives 0x0800 = 2048. The caller must have made
    // sure that the bytes lie within head_.
    std::uint32_t Number(std::size_t at, int size) const {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value =
                value << 8 | static_cast<unsigned char>(head_[at + static_cast<std::size_t>(i)]);
        return value;
    }

    // Whether a field of the type may have that length (pxlib's own length for BCD fields).
    static bool LengthFits(int type, int length) {
        // A type not listed here is refused, which fails the whole table: with an unknown type the
        // lengths of the fields could not be relied on.
        switch (type) {
            case pxfAlpha:
            case pxfBytes:
                return length >= 1 && length <= kMaxAlpha;
            case pxfShort:
                return length == 2;
            case pxfDate:
            case pxfLong:
            case pxfTime:
            case pxfAutoInc:
                return length == 4;
            case pxfCurrency:
            case pxfNumber:
            case pxfTimestamp:
                return length == 8;
            case pxfLogical:
                return length == 1;
            case pxfMemoBLOb:
            case pxfBLOb:
            case pxfFmtMemoBLOb:
            case pxfOLE:
            case pxfGraphic:
                // The blob's place (10 bytes) after a leader of its first characters.
                return length >= 10 && length <= kMaxAlpha;
            case pxfBCD:
                return length <= 32;  // the digits after the point
            default:
                return false;
        }
    }

    // The field list, the table name and the field names all lie within the header, and the
    // fields within the record.
    std::string FieldDamage(int fieldCount, int version, std::uint32_t recordSize,
                            std::uint32_t headerSize) const {
        // The list must lie within the header as the file states it and within the bytes actually
        // read, so the smaller of the two is the limit.
        const std::size_t head = std::min<std::size_t>(headerSize, head_.size());
        const std::size_t fields = version >= 5 ? kDataHeader : kCommonHeader;
        const auto count = static_cast<std::size_t>(fieldCount);
        // The space kept for the table name differs: 261 bytes in version 12, 79 in the others.
        const std::size_t tableName = version == 12 ? 261 : 79;
        // Where the field names start: after two bytes per field for type and length, 4 bytes, 4
        // more per field, and the table name. For version 12 with 10 fields that is 120 + 20 + 4 +
        // 40 + 261 = 445. Since the types and lengths lie ahead of this point, testing it also
        // covers the reads in the loop below.
        std::size_t names = fields + count * 2 + 4 + count * 4 + tableName;
        if (names > head) return "its field list runs past its header";
        std::uint32_t length = 0;
        for (std::size_t f = 0; f < count; ++f) {
            const int type = Byte(fields + f * 2);
            const int size = Byte(fields + f * 2 + 1);
            if (!LengthFits(type, size))
                return "field " + std::to_string(f + 1) + " has a type or length no field can have";
            // The length byte of a BCD field holds its digits after the point, while the field
            // itself takes 17 bytes of the record.
            length += type == pxfBCD ? 17 : static_cast<std::uint32_t>(size);
        }
        // Records may be longer than their fields, not shorter. ParadoxSource relies on this when
        // it steps through its buffer.
        if (length > recordSize) return "its fields are longer than its records";
        // pxlib reads each name up to its zero byte.
        for (std::size_t f = 0; f < count; ++f) {
            // The search runs over head_, which may go on past the header, so a zero byte found
            // beyond the limit counts as missing.
            const std::size_t end = head_.find('\0', names);
            if (end == std::string_view::npos || end >= head)
                return "its field names run past its header";
            names = end + 1;
        }
        return {};
    }

    std::string_view head_;
    std::uintmax_t fileSize_;
};

// Throws naming the file when its header is damaged.
void CheckHeader(const std::filesystem::path& file) {
    // With an error code, file_size does not throw, and a missing file gets the same message as
    // one that cannot be opened.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    if (error || !in) throw std::runtime_error("Can't open " + file.string());
    // The header size is a 16-bit number: no header is longer.
    std::string head(static_cast<std::size_t>(std::min<std::uintmax_t>(size, 0xFFFF)), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Drops the filler when fewer bytes were read than the size promised, so that HeaderCheck
    // judges real bytes alone.
    head.resize(static_cast<std::size_t>(in.gcount()));
    const std::string damage = HeaderCheck(head, size).Damage();
    if (!damage.empty())
        throw std::runtime_error(file.string() + " is damaged and cannot be imported: " + damage +
                                 ".");
}

// Gives the shortest text that reads back as the same double, so 0.1 stays "0.1". The decimal sign
// is a point whatever the locale, and the buffer has room for the longest result.
std::string NumberText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// pxlib may be built without recoding, and then text arrives in the table's own encoding. Text
// that is already UTF-8 passes through; the rest is read as Windows-1252.
std::string AsUtf8(std::string text) {
    if (platform::IsValidUtf8(text)) return text;
    return platform::Windows1252ToUtf8(text);
}

class ParadoxSource final : public RecordSource {
  public:
    explicit ParadoxSource(const std::filesystem::path& file) {
        // Must come before PX_open_file, which works from the header's counts and sizes.
        CheckHeader(file);
        const PxlibFunctions& px = doc_.Px();
        const std::string name = file.string();
        if (px.PX_open_file(doc_.Get(), name.c_str()) < 0)
            throw std::runtime_error("Can't open " + name + " as a Paradox table" +
                                     (doc_.Error().empty() ? "" : ": " + doc_.Error()));
        doc_.SetOpen();
        // Asks for UTF-8 where this build of pxlib can recode; otherwise AsUtf8 does the
        // conversion.
        if (px.PX_has_recode_support() > 0) px.PX_set_targetencoding(doc_.Get(), "UTF-8");
        // Memos lie in a file beside the table. File names may be case-sensitive, so three
        // spellings are tried and the first that exists is used; with none, the table still opens
        // and its memos come out empty.
        for (const char* extension : {".mb", ".MB", ".Mb"}) {
            std::filesystem::path blob = file;
            blob.replace_extension(extension);
            std::error_code error;
            if (std::filesystem::exists(blob, error)) {
                px.PX_set_blob_file(doc_.Get(), blob.string().c_str());
                break;
            }
        }
        const int count = px.PX_get_num_fields(doc_.Get());
        for (int i = 0; i < count; ++i) {
            const pxfield_t* field = px.PX_get_field(doc_.Get(), i);
            // Copies the structure but not the name it points to, which stays with the document.
            fields_.push_back(*field);
            columns_.push_back(AsUtf8(field->px_fname != nullptr ? field->px_fname : ""));
        }
        records_ = px.PX_get_num_records(doc_.Get());
        // At least one byte, so that there is a buffer to hand to pxlib.
        buffer_.resize(static_cast<std::size_t>(std::max(px.PX_get_recordsize(doc_.Get()), 1)));
        // Checks the sum of the lengths pxlib reports, which the walk in Next depends on. It is
        // left out of builds that define NDEBUG.
        assert(FieldsFitRecord());
    }
    const std::vector<std::string>& Columns() const override { return columns_; }
    bool Next(std::vector<SourceValue>& row) override {
        while (record_ < records_) {
            int deleted = 0;
            pxdatablockinfo_t info{};
            // The position moves on before the record is read, so passing over a deleted record
            // needs no step of its own.
            const int at = record_++;
            const PxlibFunctions& px = doc_.Px();
            if (px.PX_get_record2(doc_.Get(), at, buffer_.data(), &deleted, &info) == nullptr) {
                // The blocks hold fewer records than the header counts: none of the rest can
                // be found either.
                skipped_ += records_ - at;
                // If reading fails at record 90 of 100, 10 count as skipped. Moving to the end
                // keeps a further call from trying again and counting them twice.
                record_ = records_;
                return false;
            }
            if (deleted != 0) {
                ++skipped_;
                continue;
            }
            row.assign(fields_.size(), SourceValue{});
            // Fields lie one after another without gaps. Lengths of 4, 20 and 8 put the third
            // field at 24, so the offset also grows past fields whose type Value does not convert.
            int offset = 0;
            for (std::size_t f = 0; f < fields_.size(); ++f) {
                row[f] = Value(fields_[f], buffer_.data() + offset);
                offset += fields_[f].px_flen;
            }
            return true;
        }
        return false;
    }
    int Skipped() const override { return skipped_; }

  private:
    // The header check saw to it that every field lies within the record buffer.
    bool FieldsFitRecord() const {
        std::size_t length = 0;
        for (const pxfield_t& field : fields_) length += static_cast<std::size_t>(field.px_flen);
        return length <= buffer_.size();
    }

    // Converts one field to text according to its type. Paradox stores numbers with the sign bit
    // turned over, so a real 0 is not made of zero bytes and can be told from a blank. A value
    // that pxlib does not deliver stays empty and does not stop the import.
    SourceValue Value(const pxfield_t& field, char* data) const {
        SourceValue value;
        // A field of zero bytes is blank, whatever its type.
        if (std::all_of(data, data + field.px_flen, [](char byte) { return byte == 0; }))
            return value;
        pxdoc_t* doc = doc_.Get();
        const PxlibFunctions& px = doc_.Px();
        switch (field.px_ftype) {
            case pxfAlpha: {
                // pxlib allocates the text and leaves it to the caller, so it goes back through
                // the document's own free once it has been copied.
                char* text = nullptr;
                if (px.PX_get_data_alpha(doc, data, field.px_flen, &text) > 0 && text != nullptr) {
                    value.text = AsUtf8(text);
                    doc_.Free(text);
                }
                break;
            }
            case pxfDate: {
                // Day 1 becomes 1721426, which pxlib's calendar turns into 1 January of the year
                // 1; day 730120 becomes 2451545, which is 1 January 2000.
                long days = 0;
                if (px.PX_get_data_long(doc, data, field.px_flen, &days) > 0) {
                    value.isDate = true;
                    px.PX_SdnToGregorian(days + kParadoxDayZero, &value.year, &value.month,
                                         &value.day);
                    value.text = std::to_string(value.day) + "/" + std::to_string(value.month) +
                                 "/" + std::to_string(value.year);
                }
                break;
            }
            case pxfShort: {
                short number = 0;
                if (px.PX_get_data_short(doc, data, field.px_flen, &number) > 0)
                    value.text = std::to_string(number);
                break;
            }
            case pxfLong:
            case pxfAutoInc: {
                long number = 0;
                if (px.PX_get_data_long(doc, data, field.px_flen, &number) > 0)
                    value.text = std::to_string(number);
                break;
            }
            case pxfNumber:
            case pxfCurrency: {
                double number = 0;
                if (px.PX_get_data_double(doc, data, field.px_flen, &number) > 0)
                    value.text = NumberText(number);
                break;
            }
            case pxfLogical: {
                char flag = 0;
                if (px.PX_get_data_byte(doc, data, field.px_flen, &flag) > 0)
                    value.text = flag != 0 ? "True" : "False";
                break;
            }
            case pxfMemoBLOb:
            case pxfFmtMemoBLOb: {
                // Without a memo file there is nowhere to fetch the text from, and the value stays
                // empty.
                if (px.PX_has_blob_file(doc) <= 0) break;
                char* blob = nullptr;
                int mod = 0;
                int size = 0;
                if (px.PX_get_data_blob(doc, data, field.px_flen, &mod, &size, &blob) > 0 &&
                    blob != nullptr) {
                    // The size is passed on, so a memo is not cut at a zero byte within it. The
                    // blob belongs to this code now and is freed below.
                    value.text = AsUtf8(std::string(blob, static_cast<std::size_t>(size)));
                    doc_.Free(blob);
                }
                break;
            }
            // Times, timestamps, BCD numbers, raw bytes, pictures and other binary fields keep
            // their column but give empty values.
            default:
                break;
        }
        return value;
    }

    // Declared first and so destroyed last: the copies in fields_ point to names the document
    // owns.
    ParadoxDocument doc_;
    std::vector<pxfield_t> fields_;
    std::vector<std::string> columns_;
    std::vector<char> buffer_;
    int records_ = 0;
    // The number of the next record to read, from 0 up to records_.
    int record_ = 0;
    int skipped_ = 0;
};

// Chooses the Paradox type for an export column. The name goes into names at the same index as the
// field, and px_fname stays null until the caller has copied the name into pxlib's memory.
pxfield_t FieldOf(const ExportColumn& column, std::vector<std::string>& names) {
    // Cut after the conversion, when a character is one byte, so the limit counts characters and
    // cannot split one.
    std::string name = platform::Utf8ToWindows1252(column.name).substr(0, kMaxFieldName);
    names.push_back(std::move(name));
    pxfield_t field{};
    switch (column.kind) {
        case ColumnKind::Integer:
            field.px_ftype = pxfLong;
            field.px_flen = 4;
            break;
        case ColumnKind::Number:
            field.px_ftype = pxfNumber;
            field.px_flen = 8;
            break;
        case ColumnKind::Date:
            field.px_ftype = pxfDate;
            field.px_flen = 4;
            break;
        case ColumnKind::Boolean:
            field.px_ftype = pxfLogical;
            field.px_flen = 1;
            break;
        // Memos are written as alpha fields of the greatest length, so no separate memo file is
        // needed; text past 255 bytes is cut when the row is written.
        case ColumnKind::Memo:
            field.px_ftype = pxfAlpha;
            field.px_flen = kMaxAlpha;
            break;
        case ColumnKind::Text:
            field.px_ftype = pxfAlpha;
            // A width of 0 becomes 1 and one of 400 becomes 255, as an alpha field needs a length
            // in that range.
            field.px_flen = std::clamp(column.width, 1, kMaxAlpha);
            break;
    }
    return field;
}

}  // namespace

std::unique_ptr<RecordSource> OpenParadoxSource(const std::filesystem::path& file) {
    return std::make_unique<ParadoxSource>(file);
}

int WriteParadoxExport(const std::filesystem::path& file, const std::vector<ExportColumn>& columns,
                       const RowSource& rows) {
    // Declared before the stream, so on an exception its destructor would run after the stream is
    // closed. The scope guard below, declared after both, closes the table ahead of that.
    ParadoxDocument doc;
    const PxlibFunctions& px = doc.Px();
    std::vector<std::string> names;
    names.reserve(columns.size());
    std::vector<pxfield_t> fields;
    fields.reserve(columns.size());
    for (const ExportColumn& column : columns) fields.push_back(FieldOf(column, names));
    // pxlib takes the names as its own and frees them with the document.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // One byte more than the name for its closing zero, which the copy below takes along.
        auto* name = static_cast<char*>(doc.Get()->malloc(doc.Get(), names[i].size() + 1, "name"));
        std::memcpy(name, names[i].c_str(), names[i].size() + 1);
        fields[i].px_fname = name;
    }
    // The field array must come from pxlib's allocator as well, because the document takes it
    // over. Space for one field is requested even when there are no columns, to avoid a request
    // for zero bytes.
    auto* owned = static_cast<pxfield_t*>(doc.Get()->malloc(
        doc.Get(), sizeof(pxfield_t) * std::max<std::size_t>(fields.size(), 1), "fields"));
    std::copy(fields.begin(), fields.end(), owned);
    const std::string name = file.string();
    // pxlib does not look at what its writes return: the stream is ours, so that a write that
    // fails (a full disk) fails the export rather than leave a table cut short.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(name.c_str(), "wb"),
                                                           &std::fclose);
    if (!stream) throw std::runtime_error("Can't write " + name + ": " + std::strerror(errno));
    // On a failure the table is closed while its stream is still open.
    const platform::Finally closeTableFirst([&doc] { doc.Close(); });
    // Creates a table without a key on the open stream, so the rows keep the order in which the
    // export gives them.
    if (px.PX_create_fp(doc.Get(), owned, static_cast<int>(fields.size()), stream.get(),
                        pxfFileTypNonIndexDB) < 0)
        throw std::runtime_error("Can't write " + name +
                                 (doc.Error().empty() ? "" : ": " + doc.Error()));
    // From here on Close has something to write out; had the creation failed, it would have left
    // the document alone.
    doc.SetOpen();
    // The table is named after the file without its extension, so "Names.db" holds the table
    // "Names".
    px.PX_set_tablename(doc.Get(), file.stem().string().c_str());
    std::vector<char> record(
        static_cast<std::size_t>(std::max(px.PX_get_recordsize(doc.Get()), 1)));
    int written = 0;
    for (ExportRow row; rows(row);) {
        // Wipes the previous row. Nulls and columns the row lacks keep their zero bytes, which
        // ParadoxSource reads back as blank.
        std::fill(record.begin(), record.end(), '\0');
        int offset = 0;
        for (std::size_t c = 0; c < fields.size() && c < row.size(); ++c) {
            const ExportValue& value = row[c];
            char* data = record.data() + offset;
            const int length = fields[c].px_flen;
            // Moved on before the null test, so that a null leaves its own space empty and does
            // not shift the fields after it.
            offset += length;
            if (value.null) continue;
            switch (fields[c].px_ftype) {
                case pxfAlpha: {
                    // Converted before it is cut, because the field's length counts Windows-1252
                    // bytes: "é" takes two bytes in UTF-8 and one here.
                    std::string text = platform::Utf8ToWindows1252(value.text);
                    text.resize(
                        std::min<std::size_t>(text.size(), static_cast<std::size_t>(length)));
                    px.PX_put_data_alpha(doc.Get(), data, length, text.data());
                    break;
                }
                case pxfLong: {
                    long number = 0;
                    std::from_chars(value.text.data(), value.text.data() + value.text.size(),
                                    number);
                    px.PX_put_data_long(doc.Get(), data, length, static_cast<int>(number));
                    break;
                }
                case pxfNumber: {
                    // from_chars leaves this 0 in place when the text does not start with a
                    // number. It reads a decimal point whatever the locale, matching NumberText on
                    // the way in.
                    double number = 0;
                    std::from_chars(value.text.data(), value.text.data() + value.text.size(),
                                    number);
                    px.PX_put_data_double(doc.Get(), data, length, number);
                    break;
                }
                case pxfDate:
                    // The reverse of the reading side: 1 January 2000 is 2451545 in pxlib's
                    // calendar and is stored as 2451545 - 1721425 = 730120.
                    px.PX_put_data_long(
                        doc.Get(), data, length,
                        static_cast<int>(px.PX_GregorianToSdn(value.year, value.month, value.day) -
                                         kParadoxDayZero));
                    break;
                case pxfLogical:
                    // The comparison is exact: a text other than "True" or "T" is stored as false,
                    // while a null was passed over above and stays blank.
                    px.PX_put_data_byte(doc.Get(), data, length,
                                        value.text == "True" || value.text == "T" ? 1 : 0);
                    break;
                default:
                    break;
            }
        }
        // A record that pxlib refuses ends the export with an exception; the file created so far
        // stays on disk.
        if (px.PX_put_record(doc.Get(), record.data()) < 0)
            throw std::runtime_error("Can't write " + name +
                                     (doc.Error().empty() ? "" : ": " + doc.Error()));
        ++written;
    }
    // Closed here rather than left to the guard, so that what pxlib writes on closing has reached
    // the stream before its error state is read.
    doc.Close();
    // Read before fclose, after which the stream no longer exists.
    const bool failed = std::ferror(stream.get()) != 0;
    // release() gives up ownership so that the stream is not closed twice. fclose stands first in
    // the condition because it must run even when an earlier write has failed, and its own result
    // counts too, as it writes out the last buffered bytes. EIO serves as the reason when errno
    // holds none.
    if (std::fclose(stream.release()) != 0 || failed)
        throw std::runtime_error("Can't write " + name + ": " +
                                 std::strerror(errno != 0 ? errno : EIO));
    return written;
}

}  // namespace lks::transfer
