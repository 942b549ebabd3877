/*
 * Lays out footnotes as small standalone paragraph chains and paints them at the foot of a page.
 * NoteLayout builds a chain once per note and keeps it in noteBlocks_ until the note's text, type
 * or page geometry changes. FootnoteLineHeights hands the line heights of that chain to the page
 * layout, and PaintFootnotes draws from the same chain the lines that fall on the page. Line
 * numbers count through all paragraphs of a note, so heights and painted lines correspond.
 */
#include <algorithm>
#include <climits>
#include <string_view>

#include "platform/scope_guard.h"
#include "platform/utf16.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext {

namespace {

// Size of a note's text at the page's foot, in points.
constexpr uint8_t kNoteTextPoints = 10;
// The separator line runs a quarter of the text's width.
constexpr int32_t kSeparatorWidthPart = 4;

}  // namespace

TRtRTFTextPaint::NoteBlock& TRtRTFTextPaint::NoteLayout(const FootnoteRec& note) {
    const std::u16string label = FootnoteLabel(note);
    const std::u16string text = platform::Utf8ToUtf16(note.Name);
    const TTextHeader& h = Header();
    // Resolution, page width and side margins decide where the lines break, so a change in one of
    // them makes the kept layout stale.
    const std::array<int32_t, 4> geometry{h.ResolutionX(), h.ResolutionY(), h.OrientedWidth(),
                                          h.LeftMargin() + h.RightMargin()};
    // Text, label, sizes and font are packed into one string, so a single comparison finds any
    // change. Adding 1 to the font turns a value of -1 into 0.
    const std::u16string source =
        label + u'\n' + text + u'\n' + static_cast<char16_t>(note.TextSize) +
        static_cast<char16_t>(note.TextFont + 1) + static_cast<char16_t>(note.MarkSize);
    // A new key creates an empty block, whose null First forces the layout below.
    NoteBlock& block = noteBlocks_[note.Key];
    if (block.First && block.Source == source && block.Geometry == geometry) return block;

    if (block.First) FreeParagraphChain(std::move(block.First));
    block.Source = source;
    block.Geometry = geometry;
    block.First = NewStandaloneParagraph(kNewTextLineCapacity);
    // The note's text in its own type; its label, as other word processors show it at the
    // page's foot, in the size of its mark in the text.
    TAttr body = DefaultAttr();
    body.Style = {};
    body.Size = note.TextSize != 0 ? note.TextSize : kNoteTextPoints;
    if (note.TextFont >= 0) body.FontNr = static_cast<uint8_t>(note.TextFont);
    TAttr labelAttr = body;
    if (note.MarkSize != 0) labelAttr.Size = note.MarkSize;
    TParagraph* par = nullptr;
    for (std::string_view paragraph : NoteParagraphs(note)) {
        if (par == nullptr) {
            par = block.First.get();
            // The text goes in first, behind a blank, and the label is then put at position 0 in
            // front of it: label 1 and text See give "1 See".
            InsertTextInParagraph(*par, 0, &body, u" " + platform::Utf8ToUtf16(paragraph));
            if (!label.empty()) InsertTextInParagraph(*par, 0, &labelAttr, label);
            continue;
        }
        InsertParagraph(par, kNewTextLineCapacity);
        if (!paragraph.empty())
            InsertTextInParagraph(*par, 0, &body, platform::Utf8ToUtf16(paragraph));
    }
    FormatChain(block.First.get());
    block.LineHeights.clear();
    // Heights of all paragraphs run on in one list; PaintFootnotes counts its index in the same
    // order.
    for (const TParagraph* p = block.First.get(); p != nullptr; p = p->Next().get())
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            block.LineHeights.push_back(l->Height());
    return block;
}

std::vector<int32_t> TRtRTFTextPaint::FootnoteLineHeights(const FootnoteRec& note) {
    // While formatting is suspended or the output locked, no chain may be built, so the base class
    // answers.
    if (suspendFormatting_ || (outputMode_ & kOutLocked) != 0)
        return TRtRTFTextIo::FootnoteLineHeights(note);
    return NoteLayout(note).LineHeights;
}

void TRtRTFTextPaint::PaintFootnotes(int page, int32_t bottom) {
    if (Canvas() == nullptr) return;
    const std::vector<FootnotePiece> pieces = FootnotePiecesOnPage(page);
    if (pieces.empty()) return;
    // The area grows upwards from the given bottom, by the height of all pieces together.
    const int32_t top = bottom - FootnoteAreaHeight(pieces);
    const TTextHeader& h = Header();
    const int32_t left = TextLeftInWindow();
    const int32_t width = ToLayoutX(h.OrientedWidth() - h.LeftMargin() - h.RightMargin());
    const int32_t rule = std::max(ToLayoutY(10), 1);  // half a point
    const int32_t ruleY = top + FootnoteSeparatorHeight() / 2;
    FillLayout(left, ruleY, left + width / kSeparatorWidthPart, ruleY + rule,
               platform::colors::kBlack);

    const int32_t savedScroll = scrollY_;
    const int32_t savedTopOffset = pageTopOffset_;
    const bool savedPass = headerFooterPass_;
    // Restores the three values on every way out, also when painting a line throws.
    platform::Finally restore([&] {
        scrollY_ = savedScroll;
        pageTopOffset_ = savedTopOffset;
        headerFooterPass_ = savedPass;
    });
    headerFooterPass_ = true;
    // With no scrolling and the offset below the separator, a line's Y counts from the top of the
    // notes.
    scrollY_ = 0;
    pageTopOffset_ = top + FootnoteSeparatorHeight();
    int32_t y = 0;
    for (const FootnotePiece& piece : pieces) {
        NoteBlock& block = NoteLayout(*piece.Note);
        int index = 0;
        const int end = piece.Lines < 0 ? INT_MAX : piece.FirstLine + piece.Lines;
        for (TParagraph* p = block.First.get(); p != nullptr; p = p->Next().get()) {
            for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get(), ++index) {
                if (index < piece.FirstLine || index >= end) continue;
                // Place and page are set anew at each paint, because the kept chain serves every
                // page that shows a part of the note.
                l->SetY(y);
                l->SetPageNumber(static_cast<uint16_t>(page));
                PaintLine(*p, *l, LineSelection{});
                y += l->Height();
            }
        }
    }
}

}  // namespace lks::richtext
