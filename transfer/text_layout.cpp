/*
 * Cuts a character stream into records and records into fields, and guesses a layout from a
 * sample. All reading goes through RecordReader::Get, which drops NULs, counts lines and remembers
 * the end of the file; Next builds records on it, and SplitFields takes a record apart afterwards.
 * Next leaves the quotes in the record, so the two must agree on where a field starts and which
 * quote opens it. DetectLineEnds and DetectRecordFormat work on text already in memory, while
 * ReadPreview and DetectFileLineEnds open the file themselves.
 */
#include "transfer/text_layout.h"

#include <algorithm>
#include <cassert>
#include <fstream>
#include <string>

#include "transfer/import_text_file.h"

namespace lks::transfer {

namespace {

bool IsFieldChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ',' ||
           c == '"' || c == '\'';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool BreakList::Contains(int column) const {
    return std::find(slots_.begin(), slots_.end(), column) != slots_.end();
}

bool BreakList::Add(int column) {
    // Refusing columns below 1 also keeps the -1 of an emptied slot from being added as a break.
    if (column < 1 || Contains(column)) return false;
    if (Count() >= kMaxBreaks) {
        if (!Contains(-1)) return false;
        // All empty slots go at once: with 3 of 100 empty, Count falls to 97 and the new break
        // makes it 98.
        std::erase(slots_, -1);
    }
    slots_.push_back(column);
    return true;
}

bool BreakList::Remove(int column) {
    auto found = std::find(slots_.begin(), slots_.end(), column);
    // Without the lower bound, Remove(-1) would find an emptied slot and report success.
    if (column < 1 || found == slots_.end()) return false;
    *found = -1;
    return true;
}

void BreakList::Move(int from, int to) {
    auto moved = std::find(slots_.begin(), slots_.end(), from);
    if (from < 1 || to < 1 || moved == slots_.end() || from == to) return;
    // A break already on the target is emptied first, so no column stands in the list twice. Only
    // values change here, so `moved` still points to its slot.
    for (int& slot : slots_)
        if (slot == to) slot = -1;
    *moved = to;
}

std::string SeparatorSetFor(SeparatorChoice choice, std::string_view otherText) {
    switch (choice) {
        case SeparatorChoice::Comma:
            return ",";
        case SeparatorChoice::Space:
            return " ";
        case SeparatorChoice::Tab:
            return "\t";
        case SeparatorChoice::Semicolon:
            return ";";
        case SeparatorChoice::Other:
            // Just the first character counts. An empty text gives an empty set, with which a
            // delimited record is never split.
            return otherText.empty() ? std::string() : std::string(1, otherText.front());
    }
    return ",";
}

UnclosedQuote::UnclosedQuote(int first, int last)
    : std::runtime_error("Line " + std::to_string(first) +
                         ": a quoted field that starts on this line is not closed before the end "
                         "of the file, so the record and everything after it was not imported."),
      first_(first),
      last_(last) {}

RecordReader::RecordReader(std::istream& in, const TextLayout& layout) : in_(in), layout_(layout) {}

int RecordReader::Get() {
    for (;;) {
        if (ended_) return std::char_traits<char>::eof();
        const int c =
            in_.rdbuf() != nullptr ? in_.rdbuf()->sbumpc() : std::char_traits<char>::eof();
        // The buffer returns characters as unsigned values, so kEndOfFile is compared in that
        // form, and byte 0xFF stays distinct from the end of the stream.
        if (c == std::char_traits<char>::eof() || c == static_cast<unsigned char>(kEndOfFile)) {
            ended_ = true;
            return std::char_traits<char>::eof();
        }
        if (c == 0) continue;
        // A CR right before an LF is not counted, because the LF then counts for the pair: CR LF
        // adds one line, and so does a lone CR.
        if (c == '\n' || (c == '\r' && Peek() != '\n')) ++line_;
        return c;
    }
}

int RecordReader::Peek() {
    if (AtEnd()) return std::char_traits<char>::eof();
    // AtEnd has already treated a missing buffer as the end of the file, so rdbuf() is not null
    // here.
    return in_.rdbuf()->sgetc();
}

bool RecordReader::AtEnd() {
    if (ended_) return true;
    const int c = in_.rdbuf() != nullptr ? in_.rdbuf()->sgetc() : std::char_traits<char>::eof();
    if (c == std::char_traits<char>::eof() || c == static_cast<unsigned char>(kEndOfFile))
        ended_ = true;
    return ended_;
}

std::string RecordReader::ReadCount(std::size_t count) {
    std::string text;
    // The size is tested before Get, so no character beyond the count is taken from the stream.
    for (int c = 0; text.size() < count && (c = Get()) != std::char_traits<char>::eof();)
        text.push_back(static_cast<char>(c));
    return text;
}

std::optional<std::string> RecordReader::Next() {
    if (AtEnd()) return std::nullopt;
    // Noted before the first Get, since line_ moves on while a record spans several lines.
    recordLine_ = line_;
    const bool quoting = layout_.quoteAwareRecords && layout_.format == RecordFormat::Delimited &&
                         layout_.quote != '\0';
    const char quote = layout_.quote;
    std::string record;
    bool fieldStart = true;
    bool inQuote = false;
    for (int got = Get(); got != std::char_traits<char>::eof(); got = Get()) {
        const char c = static_cast<char>(got);
        if (quoting) {
            if (inQuote) {
                // Quoted text is kept raw, with line ends, doubled quotes and the closing quote;
                // SplitFields resolves them later.
                record.push_back(c);
                if (c == quote) {
                    if (Peek() == static_cast<unsigned char>(quote))
                        record.push_back(static_cast<char>(Get()));
                    else
                        inQuote = false;
                }
                continue;
            }
            // A quote opens a quoted field only as its first character, so the one in 5" pipe is
            // plain text and cannot swallow the following lines.
            if (c == quote && fieldStart) {
                inQuote = true;
                fieldStart = false;
                record.push_back(c);
                continue;
            }
        }
        if (c == '\r' || c == '\n') {
            const bool pair = c == '\r' && Peek() == '\n';
            bool ends = false;
            // A line end the mode does not accept stays in the record as data: a lone LF in Cr
            // mode, a lone CR in Lf mode.
            switch (layout_.lineEnd) {
                case LineEndMode::CrLf:
                    ends = true;
                    break;
                case LineEndMode::Cr:
                    ends = c == '\r';
                    break;
                case LineEndMode::Lf:
                    ends = c == '\n' || pair;
                    break;
            }
            if (ends) {
                // The LF is taken together with its CR; left in the stream, it would come back as
                // an empty record in CrLf mode.
                if (pair) Get();
                return record;
            }
        }
        record.push_back(c);
        fieldStart = layout_.separators.find(c) != std::string::npos;
    }
    if (inQuote) {
        // A line end that closes the file starts no further line.
        const bool endsLine = !record.empty() && (record.back() == '\n' || record.back() == '\r');
        throw UnclosedQuote(recordLine_, endsLine ? line_ - 1 : line_);
    }
    // The last record may lack a line end. A file that does end with one gives no extra empty
    // record, because AtEnd stops the next call.
    return record;
}

std::vector<std::string> SplitFields(std::string_view record, const TextLayout& layout) {
    std::vector<std::string> fields;
    if (layout.format == RecordFormat::Fixed) {
        // `start` is the 1-based column where the next field begins: breaks 3 and 7 cut abcdefghij
        // into abc, defg and hij.
        std::size_t start = 1;
        for (const int column : layout.breaks.Slots()) {
            if (column < 1) continue;
            const auto end = static_cast<std::size_t>(column);
            // A break whose field starts beyond a short record still gives an empty field, so the
            // number of fields before the last break does not depend on the record's length.
            if (end >= start && start <= record.size())
                fields.emplace_back(record.substr(start - 1, end - start + 1));
            else
                fields.emplace_back();
            start = end + 1;
        }
        // The text after the last break forms the last field.
        if (start <= record.size()) fields.emplace_back(record.substr(start - 1));
        return fields;
    }
    const char quote = layout.quote;
    std::string field;
    bool inQuote = false;
    bool atStart = true;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (inQuote) {
            // Inside quotes, a quote is either the first of a doubled pair, which gives one quote,
            // or the closing one. Text after the closing quote joins the field: "ab"c gives abc.
            if (c != quote)
                field.push_back(c);
            else if (i + 1 < record.size() && record[i + 1] == quote)
                field.push_back(record[++i]);
            else
                inQuote = false;
            continue;
        }
        if (layout.separators.find(c) != std::string::npos) {
            fields.push_back(std::move(field));
            // A moved-from string has unspecified content, so it is cleared before it collects the
            // next field.
            field.clear();
            atStart = true;
            continue;
        }
        if (quote != '\0' && c == quote && atStart) {
            inQuote = true;
            atStart = false;
            continue;
        }
        field.push_back(c);
        atStart = false;
    }
    // No separator follows the last field, so it is added here: "a," gives two fields, and an
    // empty record gives one empty field.
    fields.push_back(std::move(field));
    return fields;
}

LineEndMode DetectLineEnds(std::string_view sample) {
    const auto crs = std::count(sample.begin(), sample.end(), '\r');
    const auto lfs = std::count(sample.begin(), sample.end(), '\n');
    // The tolerance of one covers a sample cut between CR and LF, such as 40 CRs and 39 LFs. A
    // sample without line ends has 0 of both and gives CrLf too.
    if (crs == lfs || crs - lfs == 1 || lfs - crs == 1) return LineEndMode::CrLf;
    return lfs > crs ? LineEndMode::Lf : LineEndMode::Cr;
}

void DetectRecordFormat(std::span<const std::string> preview, TextLayout& layout) {
    layout.breaks.Clear();
    const std::string* longest = nullptr;
    for (const std::string& line : preview)
        if (longest == nullptr || line.size() > longest->size()) longest = &line;
    if (longest != nullptr && !longest->empty()) {
        const std::string& s = *longest;
        const std::size_t length = s.size();
        for (std::size_t c = 1; c <= length; ++c) {
            const char here = s[c - 1];
            if (IsFieldChar(here)) continue;
            const bool candidate = c == length || IsFieldChar(s[c]) || c == 1 || IsDigit(s[c - 2]);
            if (!candidate) continue;
            // Lines too short to reach the column do not count against it.
            const bool aligned = std::all_of(preview.begin(), preview.end(), [&](const auto& line) {
                return line.size() < c || line[c - 1] == here;
            });
            if (!aligned) continue;
            // After a digit the break falls on the digit, so the character found opens the next
            // field: in "12 ab" the break is 2, in "ab cd" it is 3.
            layout.breaks.Add(c > 1 && IsDigit(s[c - 2]) ? static_cast<int>(c) - 1
                                                         : static_cast<int>(c));
        }
    }
    const std::string empty;
    const std::string& s = longest != nullptr ? *longest : empty;
    const auto n = layout.breaks.Count();
    const auto count = [&s](char c) { return std::count(s.begin(), s.end(), c); };
    layout.format = RecordFormat::Delimited;
    // The order decides ties. Without breaks, n is 0 and comma wins even if the text holds none.
    if (n <= count(','))
        layout.separators = ",";
    else if (n <= count(';'))
        layout.separators = ";";
    else if (n <= count('\t'))
        layout.separators = "\t";
    else
        layout.format = RecordFormat::Fixed;
}

std::vector<std::string> ReadPreview(const std::string& path, const TextLayout& layout, int count) {
    std::vector<std::string> lines;
    ImportTextFile file(path);
    if (!file.IsOpen()) return lines;
    RecordReader reader(file.Stream(), layout);
    try {
        while (static_cast<int>(lines.size()) < count) {
            auto record = reader.Next();
            if (!record) break;
            lines.push_back(std::move(*record));
        }
    } catch (const UnclosedQuote&) {
        // The import itself says so; the preview shows what came before.
    }
    return lines;
}

std::optional<LineEndMode> DetectFileLineEnds(const std::string& path) {
    ImportTextFile file(path);
    if (!file.IsOpen()) return std::nullopt;
    // ReadCount does not consult the layout, so the default will do; it must outlive the reader,
    // which keeps a reference to it.
    const TextLayout layout;
    RecordReader reader(file.Stream(), layout);
    return DetectLineEnds(reader.ReadCount(kLineEndSampleSize));
}

}  // namespace lks::transfer
