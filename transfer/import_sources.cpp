/*
 * Turns delimited text, dBase tables and the program's own tables into one stream of rows, each
 * row a list of text values with the parts of a date beside them. An opening function builds a
 * source, whose constructor opens the file and settles the column names, so a bad file fails
 * before a row is asked for. The caller then calls Next until it returns false; Next refills the
 * caller's row and adds what it passes over to the count Skipped gives. Dates come out as
 * day/month/year without leading zeros and booleans as True or False, whichever table they come
 * from.
 */
#include "transfer/import_sources.h"

#include "addresses/dbf_file.h"
#include "dataset/field.h"
#include "platform/utf16.h"
#include "platform/windows1252.h"
#include "tabledb/table.h"
#include "transfer/import_text_file.h"
#include "transfer/text_layout.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace lks::transfer {

namespace {

// The test is made per value, not per file, so a file that mixes both encodings still comes out as
// UTF-8. Plain ASCII passes the first test and is returned as it is.
std::string AsUtf8(std::string text) {
    if (platform::IsValidUtf8(text)) return text;
    return platform::Windows1252ToUtf8(text);
}

// Strips blanks (0x20) at both ends; tabs and line breaks stay. For "  AB " the first other
// character is at 2 and the last at 3, so 3 - 2 + 1 = 2 characters are kept.
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // Text of nothing but blanks has no last character to measure to, so it must leave here.
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// A comma-separated file that names its own columns. The constructor reads up to and including the
// record with the names, so the first call of Next gives the first data record.
class TextSource final : public RecordSource {
  public:
    explicit TextSource(const std::filesystem::path& file) : in_(file) {
        if (!in_.IsOpen()) throw std::runtime_error("Can't open " + file.string());
        // The line ends must be settled before the reader is made, since the reader is given the
        // layout. CR LF stands in when the detection gives no answer.
        layout_.lineEnd = DetectFileLineEnds(file.string()).value_or(LineEndMode::CrLf);
        reader_ = std::make_unique<RecordReader>(in_.Stream(), layout_);
        std::string record;
        while (NextRecord(record)) {
            // Blank lines above the column names are passed over without being counted in
            // skipped_, unlike those Next meets later.
            if (record.empty()) continue;
            for (std::string& name : SplitFields(record, layout_))
                columns_.push_back(Trim(AsUtf8(std::move(name))));
            break;
        }
        // Reached when the file is empty or has blank lines alone.
        if (columns_.empty()) throw std::runtime_error(file.string() + " holds no column names");
    }
    const std::vector<std::string>& Columns() const override { return columns_; }
    bool Next(std::vector<SourceValue>& row) override {
        std::string record;
        while (NextRecord(record)) {
            if (record.empty()) {
                ++skipped_;
                continue;
            }
            // The row takes as many values as the record has fields, which may be fewer or more
            // than Columns() has names; a caller must check the size before it indexes by column.
            row.clear();
            for (std::string& text : SplitFields(record, layout_))
                row.push_back({AsUtf8(std::move(text))});
            return true;
        }
        return false;
    }
    int Skipped() const override { return skipped_; }
    int RecordLine() const override { return reader_->RecordLine(); }

  private:
    // The reader's next record into record; false at the end of the file. A record left open
    // by a quote ends the reading: its lines count as skipped.
    bool NextRecord(std::string& record) {
        // The exception goes on to the caller, but the lines are counted first, so Skipped() is
        // right for a caller that catches it and reports how far the import came.
        std::optional<std::string> next;
        try {
            next = reader_->Next();
        } catch (const UnclosedQuote& open) {
            skipped_ += open.LineCount();
            throw;
        }
        if (!next.has_value()) return false;
        record = std::move(next).value();
        return true;
    }

    // The reader works on the stream inside in_, so in_ is declared before reader_: members are
    // destroyed in reverse order and the stream outlives its reader.
    ImportTextFile in_;
    TextLayout layout_;
    std::unique_ptr<RecordReader> reader_;
    std::vector<std::string> columns_;
    int skipped_ = 0;
};

// Text whose columns the caller has already named. The file's own first record is a row like the
// others unless skipHeader is set, and the number of fields in a record is not compared with the
// number of columns.
class LaidOutTextSource final : public RecordSource {
  public:
    LaidOutTextSource(const std::filesystem::path& file, const TextLayout& layout,
                      std::vector<std::string> columns, bool skipHeader, bool skipBlankLines)
        : in_(file),
          layout_(layout),
          columns_(std::move(columns)),
          skipHeader_(skipHeader),
          skipBlankLines_(skipBlankLines) {
        if (!in_.IsOpen()) throw std::runtime_error("Can't open " + file.string());
        reader_ = std::make_unique<RecordReader>(in_.Stream(), layout_);
    }
    const std::vector<std::string>& Columns() const override { return columns_; }
    bool Next(std::vector<SourceValue>& row) override {
        while (std::optional<std::string> record = reader_->Next()) {
            // The header is the first record of the file, whatever it holds. The flag is cleared
            // before the skip test, so one record at most is dropped as header, and a record that
            // is both header and blank counts once.
            const bool header = first_ && skipHeader_;
            first_ = false;
            if (header || (skipBlankLines_ && record->empty())) {
                ++skipped_;
                continue;
            }
            row.clear();
            for (std::string& text : SplitFields(*record, layout_))
                row.push_back({AsUtf8(std::move(text))});
            return true;
        }
        return false;
    }
    int Skipped() const override { return skipped_; }
    int RecordLine() const override { return reader_->RecordLine(); }

  private:
    ImportTextFile in_;
    TextLayout layout_;
    std::unique_ptr<RecordReader> reader_;
    std::vector<std::string> columns_;
    bool skipHeader_;
    bool skipBlankLines_;
    bool first_ = true;
    int skipped_ = 0;
};

// The memos of a dBase table.
class DbaseMemos {
  public:
    // A memo file that cannot be opened is no error: bytes_ stays empty, and Text then gives an
    // empty memo for every number.
    explicit DbaseMemos(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return;
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        // Bytes 20 and 21 hold the block size, low byte first: 00 02 gives 2 * 256 = 512. A size
        // under 64, or a zero in byte 4, leaves the default of 512 in place.
        if (bytes_.size() >= 22) {
            const auto size = static_cast<std::size_t>(static_cast<unsigned char>(bytes_[20]) |
                                                       static_cast<unsigned char>(bytes_[21]) << 8);
            // dBase IV names its block size; dBase III leaves these bytes zero.
            if (size >= 64 && bytes_.size() > 4 && bytes_[4] != '\0') block_ = size;
        }
    }
    // Finds a memo by the block number the table's memo field holds as decimal text. Blanks are
    // ignored, so "        12" is block 12, which starts at byte 12 * 512 = 6144 with the default
    // size. A blank field gives block 0, meaning no memo, and a character that is no digit also
    // gives an empty text.
    std::string Text(std::string_view number) const {
        std::size_t block = 0;
        for (const char c : number) {
            if (c == ' ') continue;
            if (c < '0' || c > '9') return {};
            block = block * 10 + static_cast<std::size_t>(c - '0');
        }
        // Comparing by division keeps block * block_ from overflowing, and it ensures that the
        // start is not past the end of bytes_, which the subtractions below rely on.
        if (block == 0 || block > bytes_.size() / block_) return {};
        const std::size_t at = block * block_;
        // A dBase IV memo has an 8-byte head: this mark, then the length, low byte first. The mark
        // holds a zero byte, so its size is passed along with it.
        if (bytes_.size() - at >= 8 && bytes_.compare(at, 4, "\xFF\xFF\x08\x00", 4) == 0) {
            std::uint32_t length = 0;
            for (int i = 3; i >= 0; --i)
                length = length << 8 |
                         static_cast<unsigned char>(bytes_[at + 4 + static_cast<std::size_t>(i)]);
            // The length counts the head too: 13 means 5 bytes of text. Anything below 8 would
            // wrap around in the subtraction that follows.
            if (length < 8) return {};
            // A length that reaches past the file is cut to the bytes that are there.
            return bytes_.substr(at + 8, std::min<std::size_t>(length - 8, bytes_.size() - at - 8));
        }
        // A dBase III memo runs across block borders up to 0x1A, or to the end of the file when
        // that byte is missing.
        const std::size_t end = bytes_.find('\x1A', at);
        return bytes_.substr(at, (end == std::string::npos ? bytes_.size() : end) - at);
    }

  private:
    std::string bytes_;
    std::size_t block_ = 512;
};

class DbaseSource final : public RecordSource {
  public:
    explicit DbaseSource(const std::filesystem::path& file)
        : table_(addresses::DbfFile::Load(file)) {
        for (const addresses::DbfField& field : table_.Fields()) {
            columns_.push_back(field.name);
            // The memo file is read once, at the first memo field, and serves the table's other
            // memo fields too.
            if (field.type == 'M' && !memos_) {
                std::filesystem::path memo = file;
                memo.replace_extension(".dbt");
                // File names may be case-sensitive, so the capital extension is tried as well.
                // When neither exists, the memos simply read as empty.
                if (!std::filesystem::exists(memo)) memo.replace_extension(".DBT");
                memos_.emplace(memo);
            }
        }
    }
    const std::vector<std::string>& Columns() const override { return columns_; }
    bool Next(std::vector<SourceValue>& row) override {
        for (; record_ < table_.RecordCount(); ++record_) {
            if (table_.Deleted(record_)) {
                ++skipped_;
                continue;
            }
            // Clears what the previous record left in the caller's row, so the cases below can
            // leave a blank value untouched.
            row.assign(columns_.size(), SourceValue{});
            for (std::size_t f = 0; f < columns_.size(); ++f) {
                const int field = static_cast<int>(f);
                SourceValue& value = row[f];
                switch (table_.Fields()[f].type) {
                    case 'D':
                        // A field that yields no date stays an empty text with isDate false, so
                        // the caller need not check the parts.
                        if (const auto date = table_.Date(record_, field)) {
                            value = {std::to_string(date->day) + "/" + std::to_string(date->month) +
                                         "/" + std::to_string(date->year),
                                     true, date->year, date->month, date->day};
                        }
                        break;
                    case 'L': {
                        // A flag outside these letters, such as "?" or a blank for a value not yet
                        // entered, gives an empty text rather than False.
                        const std::string flag = Trim(table_.Text(record_, field));
                        if (flag == "T" || flag == "t" || flag == "Y" || flag == "y")
                            value.text = "True";
                        else if (flag == "F" || flag == "f" || flag == "N" || flag == "n")
                            value.text = "False";
                        break;
                    }
                    case 'M':
                        // Memo bytes are converted from Windows-1252 without the UTF-8 test that
                        // AsUtf8 makes, and blanks at the ends of a memo are kept.
                        value.text = platform::Windows1252ToUtf8(
                            memos_ ? memos_->Text(table_.Text(record_, field)) : std::string());
                        break;
                    default:
                        value.text = Trim(table_.Text(record_, field));
                }
            }
            // The return skips the loop's own increment, so the record is stepped past here;
            // otherwise the next call would give it again.
            ++record_;
            return true;
        }
        return false;
    }
    int Skipped() const override { return skipped_; }

  private:
    addresses::DbfFile table_;
    std::optional<DbaseMemos> memos_;
    std::vector<std::string> columns_;
    int record_ = 0;
    int skipped_ = 0;
};

// One of the program's own tables, read through its cursor. The constructor leaves the cursor on
// the first record, and Next copies the current record before moving on.
class TableSource final : public RecordSource {
  public:
    explicit TableSource(const std::filesystem::path& file) {
        table_.SetTableName(file.string());
        table_.SetReadOnly(true);
        table_.Open();
        for (int i = 0; i < table_.FieldCount(); ++i)
            columns_.push_back(table_.Fields(i).FieldName());
        table_.First();
    }
    const std::vector<std::string>& Columns() const override { return columns_; }
    bool Next(std::vector<SourceValue>& row) override {
        if (table_.Eof()) return false;
        row.assign(columns_.size(), SourceValue{});
        for (std::size_t f = 0; f < columns_.size(); ++f) {
            const dataset::TField& field = table_.Fields(static_cast<int>(f));
            // A null stays the empty value that assign put there, which a caller cannot tell from
            // an empty text.
            if (field.IsNull()) continue;
            SourceValue& value = row[f];
            const dataset::FieldType type = field.DataType();
            if (type == dataset::FieldType::Date || type == dataset::FieldType::DateTime) {
                value.isDate = true;
                // For a date with a time only the date part is passed on, both in the text and in
                // the parts.
                dataset::DecodeDate(field.AsDateTime(), value.year, value.month, value.day);
                value.text = std::to_string(value.day) + "/" + std::to_string(value.month) + "/" +
                             std::to_string(value.year);
            } else if (type == dataset::FieldType::Boolean) {
                value.text = field.AsBoolean() ? "True" : "False";
            } else {
                value.text = field.AsString();
            }
        }
        // The cursor moves once the row is filled, since the fields read from the current record.
        table_.Next();
        return true;
    }

  private:
    tabledb::TLksTable table_;
    std::vector<std::string> columns_;
};

}  // namespace

std::unique_ptr<RecordSource> OpenTextSource(const std::filesystem::path& file) {
    return std::make_unique<TextSource>(file);
}

std::unique_ptr<RecordSource> OpenDbaseSource(const std::filesystem::path& file) {
    return std::make_unique<DbaseSource>(file);
}

std::unique_ptr<RecordSource> OpenLaidOutTextSource(const std::filesystem::path& file,
                                                    const TextLayout& layout,
                                                    std::vector<std::string> columns,
                                                    bool skipHeader, bool skipBlankLines) {
    return std::make_unique<LaidOutTextSource>(file, layout, std::move(columns), skipHeader,
                                               skipBlankLines);
}

std::unique_ptr<RecordSource> OpenTableSource(const std::filesystem::path& file) {
    // Tested first so that a missing file gets the short message without a reason from the table
    // code.
    if (!std::filesystem::exists(file)) throw std::runtime_error("Can't open " + file.string());
    // Whatever the table code throws is turned into a std::runtime_error that names the file,
    // keeping the original message as the reason.
    try {
        return std::make_unique<TableSource>(file);
    } catch (const std::exception& error) {
        throw std::runtime_error("Can't open " + file.string() + ": " + error.what());
    }
}

}  // namespace lks::transfer
