#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lks::richtext {

// Parts the paragraphs of a note's text.
inline constexpr char kNoteParagraphBreak = '\n';

// One footnote of a text. The text keeps them in creation order.
struct FootnoteRec {
    char16_t MarkChar = 0;  // '#' for footnotes read from RTF
    int32_t Number = 0;
    uint16_t Key = 0;
    std::string Name;  // the note's text, its paragraphs parted by kNoteParagraphBreak
    std::string Body;  // RTF text of the footnote
    // When set, or when Number is 0, the mark character is shown instead of the number.
    bool CustomMark = false;
    bool Endnote = false;  // numbered apart from the footnotes, in small roman numerals
    // The type of the note's text and of its mark in the text, as read: points and font
    // number; 0 and -1 when not known.
    uint8_t TextSize = 0;
    int16_t TextFont = -1;
    uint8_t MarkSize = 0;
};

// The sides of a cell of a table inside a table cell that have a border line.
enum NestedCellSide : uint8_t {
    kNestedTop = 1,
    kNestedLeft = 2,
    kNestedBottom = 4,
    kNestedRight = 8,
};

// One row of a table inside a table cell: its cells' right edges (twips), as the row
// definition gave them, and the sides of each cell with a border. The text keeps them by key.
struct NestedRowRec {
    uint16_t Key = 0;
    std::vector<int32_t> CellRights;
    std::vector<uint8_t> CellBorders;  // NestedCellSide bits, one entry a cell
};

// The label a note shows before its text: its mark character or its number.
inline std::u16string FootnoteLabel(const FootnoteRec& note) {
    if (note.CustomMark || note.Number == 0)
        return note.MarkChar != 0 ? std::u16string(1, note.MarkChar) : std::u16string();
    std::u16string label;
    for (char c : std::to_string(note.Number)) label += static_cast<char16_t>(c);
    return label;
}

// The paragraphs of a note's text, at least one.
inline std::vector<std::string_view> NoteParagraphs(const FootnoteRec& note) {
    std::vector<std::string_view> paragraphs;
    std::string_view rest = note.Name;
    for (std::size_t at = rest.find(kNoteParagraphBreak); at != std::string_view::npos;
         at = rest.find(kNoteParagraphBreak)) {
        paragraphs.push_back(rest.substr(0, at));
        rest.remove_prefix(at + 1);
    }
    paragraphs.push_back(rest);
    return paragraphs;
}

}  // namespace lks::richtext
