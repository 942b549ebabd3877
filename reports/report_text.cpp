/*
 * Appends rows and paragraphs to a rich-text engine, with last_ as the insertion point that ties
 * successive calls together. Each call builds paragraph properties with the attribute from Attr,
 * converts the text to UTF-16 and hands both to the engine. A requested page break waits in
 * breakNext_ until something is appended. Clear must run before a new report so that no state of
 * the previous one remains.
 */
#include "reports/report_text.h"

#include <algorithm>
#include <cassert>

#include "platform/utf16.h"
#include "richtext/document/color_table.h"
#include "richtext/document/paragraph.h"
#include "richtext/document/text_header.h"
#include "richtext/editor/text_input.h"

namespace lks::reports {

using richtext::TAttr;
using richtext::TOneWrtStyle;
using richtext::TParProps;

// The colour is looked up in a temporary table holding the defaults. A negative index becomes 0
// and only the low nibble is kept, so 18 would give 2.
int FontColorToIndex(platform::Color color) {
    richtext::TColorTable table;
    table.ResetToDefaults();
    const richtext::ColorMatch match = table.FindOrAddColor(color, false, platform::colors::kBlack);
    return std::max(match.Index, 0) & 0x0F;
}

ReportText::ReportText(richtext::TRtRTFTextInput& text, const ReportFont& font)
    : text_(text), font_(font), colorIndex_(FontColorToIndex(font.Color)) {}

void ReportText::Clear() {
    text_.Clear();
    text_.CurrentAttr() = text_.DefaultAttr();
    // The insertion point belongs to the document just emptied, so it must be dropped along with
    // it.
    last_ = nullptr;
    paragraphs_ = 0;
    breakNext_ = false;
}

TAttr ReportText::Attr(BoldRule rule) const {
    TAttr attr = text_.DefaultAttr();
    // Emptying the set first leaves header text with only the four bits set below; under
    // KeepAndFont the default attribute's other bits survive.
    if (rule == BoldRule::AlwaysBold) attr.Style = {};
    const auto set = [&attr](TOneWrtStyle style, bool on) { attr.Style.Set(style, on); };
    set(TOneWrtStyle::afsBold, rule == BoldRule::AlwaysBold || font_.Bold);
    set(TOneWrtStyle::afsItalic, font_.Italic);
    set(TOneWrtStyle::afsUnderline, font_.Underline);
    set(TOneWrtStyle::afsStrikeOut, font_.StrikeOut);
    // The size must fit one byte, and 0 there would mean the default size, so 0 becomes 1 and 300
    // becomes 255.
    attr.Size = static_cast<uint8_t>(std::clamp(font_.Size, 1, 255));
    // Only the low nibble, the text colour, is replaced: 0x3A with index 4 becomes 0x34, keeping
    // background 3.
    attr.Color = static_cast<uint8_t>((attr.Color & 0xF0) | colorIndex_);
    return attr;
}

void ReportText::AddRow(std::span<const ReportCell> cells, bool header, BoldRule rule) {
    if (cells.empty()) return;
    const TAttr attr = Attr(rule);
    cells_.assign(cells.size(), TParProps{});
    for (std::size_t i = 0; i < cells.size(); ++i) {
        TParProps& cell = cells_[i];
        cell.Attr = attr;
        cell.Text = platform::Utf8ToUtf16(cells[i].Text);
        cell.CellWidth = cells[i].Width;
        cell.IndentLeft = header ? 100 : 30;
        cell.IndentRight = header ? 20 : 10;
        cell.SpaceBefore = header ? 30 : 20;
        cell.ShadingColor = kCellShading;
    }
    // Appending moves last_ on, so the old end is remembered; its Next() is then the first
    // paragraph of the new row, which takes the page break.
    richtext::TParagraph* before = last_;
    if (cells_.size() == 1)
        text_.AppendParagraph(last_, cells_.front());
    else
        text_.AppendTableRow(last_, cells_);
    if (breakNext_ && before != nullptr && before->Next()) {
        before->Next()->SetParFlags(before->Next()->ParFlags() | richtext::kParPageBreak);
        breakNext_ = false;
    }
    paragraphs_ += static_cast<int>(cells_.size());
}

void ReportText::AddParagraph(std::string_view text, const ParagraphLook& look, BoldRule rule) {
    TParProps props;
    // The mask names the properties this paragraph sets itself, so a field filled in below needs
    // its bit here as well.
    props.ValidMask =
        richtext::kPropsByMask | richtext::kPropsFirstIndent | richtext::kPropsLeftIndent |
        richtext::kPropsRightIndent | richtext::kPropsSpaceBefore | richtext::kPropsSpaceAfter |
        richtext::kPropsLineSpacing | richtext::kPropsBorders | richtext::kPropsShadingColor |
        richtext::kPropsShadingValue | richtext::kPropsAlignment | richtext::kPropsTabStops;
    if (look.PageBreakBefore || breakNext_) props.ValidMask |= richtext::kPropsPageBreak;
    // Cleared even when the look asks for a break itself, so both requests together give one
    // break.
    breakNext_ = false;
    props.Alignment = look.Alignment;
    props.IndentFirst = look.IndentFirst;
    props.IndentLeft = look.IndentLeft;
    props.IndentRight = look.IndentRight;
    props.SpaceBefore = look.SpaceBefore;
    props.SpaceAfter = look.SpaceAfter;
    // The looks pass through a TBorder because the paragraph stores its border packed into two
    // words.
    richtext::TBorder border;
    border.Flags = look.BorderFlags;
    border.Width = look.BorderWidth;
    props.BorderFlags = BorderFlagsWord(border);
    props.BorderData = BorderDataWord(border);
    props.ShadingColor = look.Shading;
    if (look.TabStop > 0) props.TabPositions[0] = look.TabStop;
    props.Attr = Attr(rule);
    props.Text = platform::Utf8ToUtf16(text);
    text_.AppendParagraph(last_, props);
    ++paragraphs_;
}

void ReportText::SetMargins(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    const richtext::TTextHeader& header = text_.Header();
    // The engine takes margins and paper size together, so the current page size is handed back
    // unchanged.
    text_.SetPageMargins(left, right, top, bottom, header.PageWidth(), header.PageHeight());
}

}  // namespace lks::reports
