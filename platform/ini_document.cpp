/*
 * Keeps an INI file as a list of lines, each with its original text beside the parsed name and
 * value. Parse fills the list, lookups scan it from the top so that the first match wins, and Set
 * changes or inserts single lines. Serialize writes only the stored texts, so a change must update
 * a line's text as well as its value.
 */
#include "platform/ini_document.h"

#include "platform/text_case.h"

#include <stdexcept>

namespace lks::platform {

namespace {

constexpr size_t kNpos = static_cast<size_t>(-1);
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// A line break or a NUL byte, which would end the line or the text early for readers.
bool HasLineBreakOrNul(std::string_view text) {
    // The explicit length 3 is needed to include the NUL, which would otherwise end the literal.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos;
}

}  // namespace

bool IniNamesEqual(std::string_view a, std::string_view b) {
    return SameText(Trim(a), Trim(b));
}

// Classifies one line without its line end. Anything that is neither a header nor an entry stays
// kOther with its text kept, so lookups pass it by.
IniDocument::Line IniDocument::ParseLine(std::string_view text) {
    Line line;
    line.text = std::string(text);
    const std::string_view body = Trim(text);
    if (!body.empty() && body.front() == '[') {
        const size_t close = body.find(']');
        line.kind = LineKind::kSection;
        // Text after "]" is ignored, and without a "]" the rest of the line is the name: "[ Main ]
        // x" gives "Main".
        line.name = std::string(Trim(body.substr(1, close == body.npos ? body.npos : close - 1)));
        return line;
    }
    const size_t equals = body.find('=');
    // The first "=" splits the line, so "a=b=c" has the key "a" and the value "b=c". An empty body
    // has no "=", so front() is not reached for it.
    if (equals != body.npos && body.front() != ';') {
        line.kind = LineKind::kEntry;
        line.name = std::string(Trim(body.substr(0, equals)));
        line.value = std::string(Trim(body.substr(equals + 1)));
    }
    return line;
}

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument document;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        document.byte_order_mark_ = true;
        text.remove_prefix(kByteOrderMark.size());
    }
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        document.lines_.push_back(ParseLine(line));
        // The last line may lack a line end; then everything left is consumed and the loop stops.
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
    }
    return document;
}

std::string IniDocument::Serialize() const {
    std::string text;
    if (byte_order_mark_) text += kByteOrderMark;
    for (const Line& line : lines_) {
        text += line.text;
        text += '\n';
    }
    return text;
}

size_t IniDocument::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == LineKind::kSection && IniNamesEqual(lines_[i].name, section))
            return i;
    return kNpos;
}

// `header` must be the index of a header line; the scan starts just after it, so an empty section
// gives header + 1.
size_t IniDocument::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != LineKind::kSection) ++i;
    return i;
}

size_t IniDocument::FindEntry(size_t header, std::string_view key) const {
    const size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i)
        if (lines_[i].kind == LineKind::kEntry && IniNamesEqual(lines_[i].name, key)) return i;
    return kNpos;
}

std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const {
    const size_t header = FindSection(section);
    if (header == kNpos) return std::nullopt;
    const size_t entry = FindEntry(header, key);
    if (entry == kNpos) return std::nullopt;
    return lines_[entry].value;
}

bool IniDocument::HasSection(std::string_view section) const {
    return FindSection(section) != kNpos;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    // All checks come before the first change, so a throw leaves the document as it was. They
    // refuse text that ParseLine would read back as something else, such as a key starting with
    // ";", which would become a comment.
    if (Trim(section).empty() || HasLineBreakOrNul(section) || section.find(']') != section.npos)
        throw std::invalid_argument("INI section name cannot be stored: " + std::string(section));
    if (Trim(key).empty() || HasLineBreakOrNul(key) || key.find('=') != key.npos ||
        Trim(key).front() == '[' || Trim(key).front() == ';')
        throw std::invalid_argument("INI key cannot be stored: " + std::string(key));
    if (HasLineBreakOrNul(value))
        throw std::invalid_argument("INI value holds a line break or a NUL byte: " +
                                    std::string(key));

    size_t header = FindSection(section);
    if (header == kNpos) {
        // Sets a new section off with one blank line, unless the document is empty or already ends
        // in one.
        if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Line{});
        lines_.push_back(ParseLine("[" + std::string(section) + "]"));
        header = lines_.size() - 1;
    }
    const size_t entry = FindEntry(header, key);
    if (entry != kNpos) {
        // Keep the key as the file spells it; only the value changes.
        Line& line = lines_[entry];
        const size_t equals = line.text.find('=');
        // Everything after the "=" is replaced, blanks included: "Key = old" set to "new" becomes
        // "Key =new".
        line.text = line.text.substr(0, equals + 1) + std::string(value);
        // Trimmed as in ParseLine, so Find gives the same value now as after saving and parsing
        // again.
        line.value = std::string(Trim(value));
        return;
    }
    // After the section's last non-blank line, so a blank line before the next section stays.
    size_t at = SectionEnd(header);
    while (at > header + 1 && Trim(lines_[at - 1].text).empty()) --at;
    // With the header at 0, an entry at 1, a blank line at 2 and the next header at 3, `at` goes
    // from 3 back to 2, and the new entry lands before the blank line.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  ParseLine(std::string(key) + "=" + std::string(value)));
}

}  // namespace lks::platform
