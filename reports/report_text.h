#pragma once

// Builds a report into a rich-text engine: table rows of cells and plain paragraphs, each
// with the report font's style bits, size and colour over the engine's default attribute.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/color.h"
#include "richtext/document/attr.h"
#include "richtext/document/par_props.h"

namespace lks::richtext {
class TRtRTFTextInput;
class TParagraph;
}  // namespace lks::richtext

namespace lks::reports {

// The border bit that ends a border group, as the editor's EndBorderGroup sets it.
inline constexpr uint16_t kBorderGroupEnd = 0x2;

// The parts of the report font a report takes: its face name is not applied.
struct ReportFont {
    int Size = 8;  // points
    platform::Color Color = platform::colors::kBlack;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// How a text's bold bit is set.
enum class BoldRule : uint8_t {
    AlwaysBold,   // header cells: bold plus the font's other styles, nothing else
    KeepAndFont,  // the attribute's own style bits kept, bold from the font
};

// One paragraph's looks; values in twips.
struct ParagraphLook {
    richtext::TParAlign Alignment = richtext::TParAlign::paralLeft;
    int32_t IndentFirst = 0;
    int32_t IndentLeft = 0;
    int32_t IndentRight = 0;
    int32_t SpaceBefore = 0;
    int32_t SpaceAfter = 0;
    uint16_t BorderFlags = 0;
    uint8_t BorderWidth = 0;
    int32_t TabStop = 0;  // one left tab stop; 0 for none
    uint8_t Shading = 0;  // the shading-colour byte
    bool PageBreakBefore = false;
};

// A table cell: its text, width in 255ths of the table (0 in every cell: equal widths), and
// whether it is a header cell.
struct ReportCell {
    std::string Text;  // UTF-8
    uint8_t Width = 0;
};

// The colour table index of a font colour (the low four bits of an attribute's colour byte).
int FontColorToIndex(platform::Color color);

class ReportText {
  public:
    // Cell shading and the indents of header and data rows.
    static constexpr uint8_t kCellShading = 208;

    ReportText(richtext::TRtRTFTextInput& text, const ReportFont& font);

    // Empties the document and resets the paragraph and character attributes.
    void Clear();
    // The engine's default attribute with the report font's styles, size and colour.
    richtext::TAttr Attr(BoldRule rule) const;

    // Appends a header row (bold, indents 100/20, space before 30) or a data row (indents
    // 30/10, space before 20). A single cell becomes a plain paragraph.
    void AddRow(std::span<const ReportCell> cells, bool header, BoldRule rule);
    // Appends a paragraph with the report attribute.
    void AddParagraph(std::string_view text, const ParagraphLook& look,
                      BoldRule rule = BoldRule::KeepAndFont);
    // The next paragraph or row starts a new page.
    void BreakPageBeforeNext() { breakNext_ = true; }
    // Sets the page margins, keeping the paper.
    void SetMargins(int32_t left, int32_t right, int32_t top, int32_t bottom);
    // The number of paragraphs appended (rows count one per cell).
    int Paragraphs() const { return paragraphs_; }

  private:
    richtext::TRtRTFTextInput& text_;
    ReportFont font_;
    int colorIndex_;  // of font_'s colour in the document's colour table
    richtext::TParagraph* last_ = nullptr;
    std::vector<richtext::TParProps> cells_;
    int paragraphs_ = 0;
    bool breakNext_ = false;
};

}  // namespace lks::reports
