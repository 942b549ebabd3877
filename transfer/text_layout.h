#pragma once

// How the records and fields of a plain text file to import are laid out, and the reading
// of its records and fields by that layout.
//
// The file is read as 8-bit characters; 0x1A (Ctrl-Z) ends the file wherever it stands and
// NUL bytes are left out.
//
// Delimited records:
// OFFSET | SIZE     | MEANING
// 0      | variable | fields joined by a separator character; a field whose first character
//        |          | is the quote character is quoted: separators and line ends inside are
//        |          | data, a doubled quote is one quote
// end    | 1-2      | line end, absent after the last record: in CR LF mode any of CR LF, LF
//        |          | and CR (files with mixed line ends); in LF mode LF or CR LF; in CR mode
//        |          | CR or CR LF
//
// Fixed records: each field ends at a break column (1-based, inclusive); no separators.

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lks::transfer {

enum class RecordFormat { Delimited = 0, Fixed = 1 };
enum class LineEndMode { CrLf = 0, Cr = 1, Lf = 2 };

inline constexpr char kEndOfFile = '\x1A';
inline constexpr int kPreviewLineCount = 20;
inline constexpr int kMaxBreaks = 100;
inline constexpr std::size_t kLineEndSampleSize = 3000;

// The break columns of fixed-width records: 100 slots in the order the breaks were added,
// -1 marking a slot emptied by the user.
class BreakList {
  public:
    // False when the column is already present or no slot is free. With every slot in use
    // and one of them empty, the used slots move to the front and the break follows them.
    bool Add(int column);
    // Empties the slot holding the column; the slot count stays.
    bool Remove(int column);
    // Moves the break from one column to another; a second break already on `to` goes.
    void Move(int from, int to);
    void Clear() { slots_.clear(); }
    bool Contains(int column) const;
    int Count() const { return static_cast<int>(slots_.size()); }
    std::span<const int> Slots() const { return slots_; }

  private:
    std::vector<int> slots_;
};

struct TextLayout {
    RecordFormat format = RecordFormat::Delimited;
    LineEndMode lineEnd = LineEndMode::CrLf;
    std::string separators = ",";
    // '\0' when fields are not quoted.
    char quote = '"';
    BreakList breaks;
    // A line end inside a quoted field is data, so a delimited record may span lines.
    bool quoteAwareRecords = true;
};

// The separator choices of the delimited page, in the order of the radio group.
enum class SeparatorChoice { Comma = 0, Tab = 1, Other = 2, Semicolon = 3, Space = 4 };
std::string SeparatorSetFor(SeparatorChoice choice, std::string_view otherText);

// A quoted field still open at the end of the file: its record is not read.
class UnclosedQuote : public std::runtime_error {
  public:
    // first: the line the record starts on; last: the file's last line.
    UnclosedQuote(int first, int last);
    int FirstLine() const { return first_; }
    // The lines from the record's first to the end of the file.
    int LineCount() const { return last_ - first_ + 1; }

  private:
    int first_;
    int last_;
};

// Reads records one after another from a stream.
class RecordReader {
  public:
    RecordReader(std::istream& in, const TextLayout& layout);
    // The next record; none at the end of the file. Throws UnclosedQuote when the file ends
    // inside a quoted field.
    std::optional<std::string> Next();
    // The line (from 1) the record Next gave last starts on.
    int RecordLine() const { return recordLine_; }
    // Exactly `count` characters (fewer at the end), line ends included.
    std::string ReadCount(std::size_t count);
    bool AtEnd();

  private:
    int Get();
    int Peek();
    std::istream& in_;
    const TextLayout& layout_;
    bool ended_ = false;
    int line_ = 1;
    int recordLine_ = 0;
};

// The fields of one record by the layout.
std::vector<std::string> SplitFields(std::string_view record, const TextLayout& layout);

// CR LF when the CR and LF counts of the sample are equal or differ by one, else the more
// frequent of the two.
LineEndMode DetectLineEnds(std::string_view sample);

// Sets breaks from the columns aligned in every preview record, then the format and
// separator: delimited by comma, semicolon or tab when that character is at least as
// frequent in the longest record as there are breaks, fixed otherwise.
void DetectRecordFormat(std::span<const std::string> preview, TextLayout& layout);

// The first records of a file, for the preview; what was read when reading fails (an
// unclosed quote included). The file's byte-order mark is read as ImportTextFile does.
std::vector<std::string> ReadPreview(const std::string& path, const TextLayout& layout,
                                     int count = kPreviewLineCount);
// The line-end mode of a file from its first characters; none when it cannot be read.
std::optional<LineEndMode> DetectFileLineEnds(const std::string& path);

}  // namespace lks::transfer
