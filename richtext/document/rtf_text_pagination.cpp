/*
 * Breaks the text into pages in two passes and answers questions about the result. Paginate places
 * lines and table rows down one continuous vertical axis, keeps room for footnotes at the page's
 * foot and marks the lines that start pages. After a whole pagination NumberPages walks the text
 * again, gives lines their page numbers and, if the layout flags ask for it, adds the space
 * between pages. Both take page sizes from StartPage, which caches them in pages_. Notes split
 * over two pages are recorded in noteLinesKept_, which the footnote methods read. The lookups at
 * the end count page starts.
 */
#include <algorithm>
#include <climits>
#include <unordered_map>
#include <utility>

#include "platform/utf16.h"

#include "richtext/document/rtf_text_io.h"
#include "richtext/document/text_fields.h"
#include "richtext/document/units.h"

namespace lks::richtext {

namespace {

// Where a paragraph rectangle keeps its vertical extent.
constexpr std::size_t kRectTop = 0;
constexpr std::size_t kRectBottom = 1;
// Stands in when the header gives no positive vertical resolution, which would otherwise be a
// divisor of zero or less.
constexpr int32_t kFallbackResolution = 96;
// The band above a page's notes that holds the separator line.
constexpr int32_t kFootnoteSeparatorTwips = 240;
// Size of a note's text at the page's foot, in points.
constexpr int kFootnoteTextPoints = 10;

// Writes the extent into the paragraph's rectangle objects and passes over its other objects.
void SetParRect(TParagraph& par, int32_t top, int32_t bottom) {
    for (TParObject* o = par.ParObjects().get(); o != nullptr; o = o->Next().get()) {
        if (auto* rect = dynamic_cast<TParRectObject*>(o)) {
            rect->LayoutValues()[kRectTop] = top;
            rect->LayoutValues()[kRectBottom] = bottom;
        }
    }
}

// A page starts at a line marked by pagination or at the first line of a paragraph with a forced
// break. A line with both counts once.
bool StartsPage(const TParagraph& par, const TLine& line) {
    return (line.LineFlags() & kLineStartsPage) != 0 ||
           (&line == par.FirstLine().get() && par.HasFlag(kParPageBreak));
}

// Gives the height a header or footer takes from the body. Inside the margins only the part beyond
// the margin counts: distance 40, text height 30 and margin 60 give 10, and a margin of 100 gives
// 0. Otherwise the full 70 is taken.
int32_t HeaderFooterHeight(TRtSpecialTextProperty* text, int32_t distance, int32_t margin,
                           bool insideMargins) {
    if (text == nullptr || text->IsEmpty()) return 0;
    text->CalcHeight();
    const int32_t height = distance + text->Height();
    return insideMargins ? std::max(0, height - margin) : height;
}

}  // namespace

// ---------------------------------------------------------------- page metrics

void TRtRTFTextIo::ChooseHeaderFooterSets(bool reserve) {
    // Sets are zeroed first, so a page kind that the print mode leaves out reserves no space.
    firstSet_ = oddSet_ = evenSet_ = middleSet_ = {};
    middlePages_ = false;
    if (!reserve) return;
    const TTextHeader& h = Header();
    const bool inside = h.PrintHeaderFooterInPageMargins();
    auto set = [&](uint8_t range) {
        auto pick = [&](bool isHeader) {
            TRtSpecialTextProperty* text = FindHeaderFooter(range, isHeader);
            // A missing or empty text for this kind of page falls back to the one for all pages.
            // That one may be missing too, which HeaderFooterHeight counts as 0.
            if (text == nullptr || text->IsEmpty()) text = FindHeaderFooter(hfAllPages, isHeader);
            return text;
        };
        PageSet s;
        s.Header = HeaderFooterHeight(pick(true), TwipsToLayoutY(h.MarginHeader()),
                                      TwipsToLayoutY(h.TopMargin()), inside);
        s.Footer = HeaderFooterHeight(pick(false), TwipsToLayoutY(h.MarginFooter()),
                                      TwipsToLayoutY(h.BottomMargin()), inside);
        return s;
    };
    const TRtPrintHeaderFooter mode = pagination_.PrintHeaderFooter;
    if (mode != TRtPrintHeaderFooter::rtrNotOnFirstPage) firstSet_ = set(hfFirstPage);
    if (mode == TRtPrintHeaderFooter::rtrOnlyOnFirstPage) return;
    oddSet_ = set(hfOddPages);
    evenSet_ = set(hfEvenPages);
    auto hasText = [this](bool isHeader) {
        const TRtSpecialTextProperty* text = FindHeaderFooter(hfLastPage, isHeader);
        return text != nullptr && !text->IsEmpty();
    };
    // A header or footer of its own on the last page switches the pages after the first from the
    // odd and even sets to the middle set.
    middlePages_ = hasText(true) || hasText(false);
    if (middlePages_) middleSet_ = set(hfMiddlePages);
}

const TRtRTFTextIo::PageSet& TRtRTFTextIo::SetForPage(int page) const {
    if (page == 0) return firstSet_;
    if (middlePages_) return middleSet_;
    return page % 2 == 1 ? evenSet_ : oddSet_;  // page index 1 is page number 2
}

// Measures pages in order up to the one asked for and keeps the results until Paginate clears
// pages_. The header and footer sets must be chosen before the first call, since each entry copies
// its set.
const TRtRTFTextIo::PageMetrics& TRtRTFTextIo::StartPage(int page) {
    while (static_cast<int>(pages_.size()) <= page) {
        const int n = static_cast<int>(pages_.size());
        const TTextHeader& h = Header();
        int32_t height = h.OrientedHeight();
        int32_t top = h.TopMargin();
        int32_t bottom = h.BottomMargin();
        // The callback gets the page index and its sizes in twips, before they are converted, once
        // for each entry made.
        if (onMeasurePage_) onMeasurePage_(n, height, top, bottom);
        // Landscape pages take their height across the device.
        auto convert = [&](int32_t twips) {
            return h.Landscape() ? TwipsToLayoutX(twips) : TwipsToLayoutY(twips);
        };
        PageMetrics m;
        m.Set = SetForPage(n);
        m.TopMargin = convert(top);
        m.BottomMargin = convert(bottom);
        // The body is what the margins, header and footer leave over. It is not held above zero;
        // Paginate still moves on because it leaves the first line of a page where it is.
        m.Body = convert(height) - m.TopMargin - m.BottomMargin - m.Set.Header - m.Set.Footer;
        pages_.push_back(m);
    }
    return pages_[static_cast<std::size_t>(page)];
}

// In rm1440 mode layout units are twips already. Otherwise 48 units at a resolution of 96 give 720
// twips.
int32_t TRtRTFTextIo::LayoutToTwipsY(int32_t units) const {
    if (Options().ScreenResMode == TRtScreenResMode::rm1440) return units;
    const int32_t resolution =
        Header().ResolutionY() > 0 ? Header().ResolutionY() : kFallbackResolution;
    return MulDiv(units, kTwipsPerInch, resolution);
}

// ---------------------------------------------------------------- footnotes

std::vector<const FootnoteRec*> TRtRTFTextIo::FootnotesOnLine(const TLine& line) const {
    std::vector<const FootnoteRec*> notes;
    if (!line.HasAttrs() || Footnotes().empty()) return notes;
    // Holds the tag of the mark being read. Since it starts at 0, a mark with tag 0 yields no
    // note.
    uint16_t previous = 0;
    for (int32_t i = 0; i < line.Length(); ++i) {
        const TAttr& a = line.Attrs()[static_cast<std::size_t>(i)];
        if (!a.Style.Contains(TOneWrtStyle::afsIsFootnote)) {
            // Ordinary text ends a mark, so the same note marked again further along the line is
            // listed twice; FootnotesOnPage drops such repeats.
            previous = 0;
            continue;
        }
        if (a.Tag == previous) continue;  // a mark of several characters is one note
        previous = a.Tag;
        for (const FootnoteRec& n : Footnotes()) {
            if (n.Key != a.Tag) continue;
            // Endnotes are left out, so they take no room at the foot of the page.
            if (!n.Endnote) notes.push_back(&n);
            break;
        }
    }
    return notes;
}

// Relies on the page numbers that NumberPages stored in the lines, so it describes the last whole
// pagination. Notes come in the order of their marks, and hidden paragraphs are skipped.
std::vector<const FootnoteRec*> TRtRTFTextIo::FootnotesOnPage(int page) const {
    std::vector<const FootnoteRec*> notes;
    if (Footnotes().empty()) return notes;
    for (const TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
        if (p->HasFlag(kParHidden)) continue;
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            if (l->PageNumber() != page) continue;
            for (const FootnoteRec* n : FootnotesOnLine(*l))
                if (std::find(notes.begin(), notes.end(), n) == notes.end()) notes.push_back(n);
        }
    }
    return notes;
}

int32_t TRtRTFTextIo::FootnoteSeparatorHeight() const {
    return TwipsToLayoutY(kFootnoteSeparatorTwips);
}

std::vector<TRtRTFTextIo::FootnotePiece> TRtRTFTextIo::FootnotePiecesOnPage(int page) const {
    std::vector<FootnotePiece> pieces;
    if (Footnotes().empty() || page < 0) return pieces;
    if (page > 0 && !noteLinesKept_.empty()) {
        for (const FootnoteRec* n : FootnotesOnPage(page - 1))
            if (const auto kept = noteLinesKept_.find(n->Key); kept != noteLinesKept_.end())
                pieces.push_back({n, kept->second, -1});
    }
    for (const FootnoteRec* n : FootnotesOnPage(page)) {
        const auto kept = noteLinesKept_.find(n->Key);
        pieces.push_back({n, 0, kept == noteLinesKept_.end() ? -1 : kept->second});
    }
    return pieces;
}

// The separator counts once however many notes there are, and a page without notes has none.
int32_t TRtRTFTextIo::FootnoteAreaHeight(std::span<const FootnoteRec* const> notes) {
    if (notes.empty()) return 0;
    int32_t height = FootnoteSeparatorHeight();
    for (const FootnoteRec* n : notes) height += FootnoteHeight(*n);
    return height;
}

int32_t TRtRTFTextIo::FootnoteAreaHeight(std::span<const FootnotePiece> pieces) {
    if (pieces.empty()) return 0;
    int32_t height = FootnoteSeparatorHeight();
    for (const FootnotePiece& piece : pieces) {
        const std::vector<int32_t> lines = FootnoteLineHeights(*piece.Note);
        // The stored line numbers are held to the note's present line count, so a note that has
        // become shorter cannot be read past its end.
        const int first = std::clamp<int>(piece.FirstLine, 0, static_cast<int>(lines.size()));
        const int end = piece.Lines < 0 ? static_cast<int>(lines.size())
                                        : std::min<int>(first + piece.Lines, lines.size());
        for (int i = first; i < end; ++i) height += lines[static_cast<std::size_t>(i)];
    }
    return height;
}

// Adds up the lines that broken notes push to the next page: with 3 of 5 lines kept, the last two.
// The separator is not included, so the caller has to add it.
int32_t TRtRTFTextIo::RunOnHeight(std::span<const FootnoteRec* const> notes) {
    int32_t height = 0;
    for (const FootnoteRec* n : notes) {
        const auto kept = noteLinesKept_.find(n->Key);
        if (kept == noteLinesKept_.end()) continue;
        const std::vector<int32_t> lines = FootnoteLineHeights(*n);
        for (std::size_t i = static_cast<std::size_t>(kept->second); i < lines.size(); ++i)
            height += lines[i];
    }
    return height;
}

int32_t TRtRTFTextIo::FootnoteHeight(const FootnoteRec& note) {
    int32_t height = 0;
    for (int32_t line : FootnoteLineHeights(note)) height += line;
    return height;
}

std::vector<int32_t> TRtRTFTextIo::FootnoteLineHeights(const FootnoteRec& note) {
    // Without a layout of its own the note is measured in its own type: its
    // characters' advances broken into lines of the body's width, each paragraph apart.
    TAttr attr = DefaultAttr();
    // A size of 0 means that the note has none of its own, and a negative font keeps the default
    // one.
    attr.Size = note.TextSize != 0 ? note.TextSize : kFootnoteTextPoints;
    if (note.TextFont >= 0) attr.FontNr = static_cast<uint8_t>(note.TextFont);
    const platform::FontLineMetrics metrics = MeasureFont(attr);
    const TTextHeader& h = Header();
    const int32_t width =
        std::max<int32_t>(1, TwipsToLayoutX(h.OrientedWidth() - h.LeftMargin() - h.RightMargin()));
    int lines = 0;
    bool first = true;
    for (std::string_view paragraph : NoteParagraphs(note)) {
        std::u16string text = platform::Utf8ToUtf16(paragraph);
        // The label goes before the first paragraph alone and takes part in the line breaking.
        if (std::exchange(first, false)) text.insert(0, FootnoteLabel(note).append(u" "));
        int32_t x = 0;
        ++lines;
        for (char16_t c : text) {
            const int32_t advance = MeasureChar(attr, c);
            // Breaks between any two characters, not at words: with a width of 100 and advances of
            // 30, three characters fit and the fourth opens a line. The test for x above 0 lets a
            // character wider than the line stand alone without an empty line before it.
            if (x + advance > width && x > 0) {
                ++lines;
                x = 0;
            }
            x += advance;
        }
    }
    // All lines share the font's height, at least 1, so a note with lines has some height even if
    // the font measures as 0.
    return std::vector<int32_t>(static_cast<std::size_t>(lines), std::max(metrics.Height, 1));
}

// Measured from the top of the page, in layout units. A page that StartPage has not measured yet
// gives 0.
int32_t TRtRTFTextIo::PageBodyBottom(int page) const {
    if (page < 0 || static_cast<std::size_t>(page) >= pages_.size()) return 0;
    const PageMetrics& m = pages_[static_cast<std::size_t>(page)];
    return m.TopMargin + m.Set.Header + m.Body;
}

// ---------------------------------------------------------------- first pass

void TRtRTFTextIo::SettleCellFlags(TParagraph& par) {
    // Drops links to neighbouring cells that the neighbour does not return, as can be left when a
    // cell is deleted or moved. The left link is tested against the previous paragraph's right
    // link, so the cells of a row have to be settled from left to right.
    if (!par.IsTableCell()) return;
    par.SetSpaceAfter(0);  // the evening space is computed afresh
    const TParagraph* next = par.Next().get();
    if (par.HasFlag(kParCellHasRight) && (next == nullptr || !next->HasFlag(kParCellHasLeft)))
        par.SetParFlags(par.ParFlags() & ~(kParCellHasRight | kParTableCell));
    if (par.HasFlag(kParCellHasLeft) &&
        (par.Prev() == nullptr || !par.Prev()->HasFlag(kParCellHasRight)))
        par.SetParFlags(par.ParFlags() & ~kParCellHasLeft);
    if (!par.IsTableCell()) par.SetParFlags(par.ParFlags() & ~(kParCellHasLeft | kParCellHasRight));
    if (!par.HasFlag(kParCellHasLeft | kParCellHasRight))
        par.SetParFlags(par.ParFlags() & ~kParTableCell);
}

// Gives the part of a line's height that comes from line spacing, based on its tallest visible
// character; spaces and hidden text do not count. Paginate leaves it out when testing the fit, so
// a line of height 30 with 10 extra needs 20 to stay on the page but still moves the next line
// down by 30.
int32_t TRtRTFTextIo::LineSpacingExtra(TParagraph& par, const TLine& line) const {
    if (par.LineSpacing() == 0 || !line.HasAttrs()) return 0;
    int32_t tallest = 0;
    for (int32_t i = 0; i < line.Length(); ++i) {
        const TAttr& a = line.Attrs()[i];
        if (line.Chars()[i] == u' ' || a.Style.Contains(TOneWrtStyle::afsHidden)) continue;
        tallest = std::max<int32_t>(tallest, a.Height);
    }
    int32_t ascent = 0;
    return std::max(0, ApplyLineSpacing(par, tallest, ascent));
}

// Clears the spacing and page mark of an earlier pagination before the line is judged again. It
// has to run before newPageAt marks the line, or the new mark would be lost. Frozen marks are left
// as they are.
void TRtRTFTextIo::PlaceLine(TParagraph& par, TLine& line, int32_t y) {
    line.SetY(y);
    line.SetSpaceBelow(0);
    line.SetSpaceAbove(0);
    if (!pagination_.PageMarksFrozen) line.SetLineFlags(line.LineFlags() & ~kLineStartsPage);
    if ((line.LineFlags() & kLineHoldsObject) == 0 || !line.HasAttrs()) return;
    // The space before the paragraph lies above its first line, so an object in that line starts
    // below it.
    const int32_t objectY =
        y + (&line == par.FirstLine().get() ? TwipsToLayoutY(par.SpaceBefore()) : 0);
    for (int32_t i = 0; i < line.Length(); ++i) {
        if (line.Chars()[i] != kObjectChar ||
            !line.Attrs()[i].Style.Contains(TOneWrtStyle::afsIsObject))
            continue;
        if (TTextObj* record = FindTextObject(line.Attrs()[i].Tag)) {
            record->LayoutY = objectY;
            record->ObjShown = true;
        }
    }
}

// Sets the cells side by side from the same y and returns the row's height. Both cells must be in
// one chain, with last reachable from first.
int32_t TRtRTFTextIo::PlaceRow(TParagraph* first, TParagraph* last, int32_t y) {
    int32_t tallest = 0;
    int cells = 0;
    for (TParagraph* c = first;; c = c->Next().get()) {
        int32_t cellY = y;
        for (TLine* l = c->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            PlaceLine(*c, *l, cellY);
            if (!l->Next()) CalcLineHeight(*c, *l);  // without the old evening space
            cellY += l->Height();
        }
        tallest = std::max(tallest, cellY - y);
        ++cells;
        if (c == last) break;
    }
    const int32_t rowHeight = tallest + TwipsToLayoutY(last->SpaceBefore());
    if (cells > 1) {
        for (TParagraph* c = first;; c = c->Next().get()) {
            int32_t height = 0;
            for (const TLine* l = c->FirstLine().get(); l != nullptr; l = l->Next().get())
                height += l->Height();
            // Shorter cells are filled up to the row's height: next to a cell of 100, a cell of 40
            // lacks 60 units, which is 900 twips at a resolution of 96. The result is held to what
            // the 16-bit space after can store.
            const int32_t evening = std::max(0, LayoutToTwipsY(rowHeight - height));
            c->SetSpaceAfter(static_cast<int16_t>(std::min<int32_t>(evening, INT16_MAX)));
            // The last line's height is computed again so that it takes in the space after just
            // set.
            if (TLine* l = LastLineOf(*c)) CalcLineHeight(*c, *l);
            if (c == last) break;
        }
    }
    return rowHeight;
}

namespace {

// Where a paragraph under widow and orphan control breaks instead of before line breaking:
// its last line goes over with the line before it, and a first line that would stay alone
// at the page's foot goes over too. A paragraph that starts the page breaks where it must.
TLine* WidowOrphanBreak(TLine& first, TLine& breaking, int32_t pageTop) {
    int before = 0;  // the paragraph's lines on the page above the break
    TLine* firstHere = nullptr;
    // Only lines on the current page count; those of the same paragraph on earlier pages lie above
    // pageTop.
    for (TLine* b = breaking.Prev(); b != nullptr && b->Y() >= pageTop; b = b->Prev()) {
        ++before;
        firstHere = b;
    }
    TLine* at = &breaking;
    if (breaking.Next() == nullptr && before >= 1) {
        at = breaking.Prev();
        --before;
    }
    // With three lines and the break at the third, the second goes along, which would leave the
    // first alone, so the whole paragraph moves. With five lines and the break at the fifth, the
    // fourth goes along and three stay.
    if (before == 1 && firstHere == &first) at = &first;
    // Moving the break up to the top of the page would leave that page empty, so the original
    // break is kept.
    return at->Y() > pageTop ? at : &breaking;
}

}  // namespace

// A null start paginates the whole text and, unless numbering is off, numbers its pages. Any other
// start places lines from there to the end of its chain and relies on the lines above being placed
// already. Returns the y below the last line, or 0 when suspended or without text.
int32_t TRtRTFTextIo::Paginate(TParagraph* start) {
    if (pagination_.Suspended) return 0;
    const bool whole = start == nullptr;
    const bool hfMode = EditedText() != ooBody;
    int32_t y = 0;
    // Y does not restart on each page: it runs on down the text, and pageTop is the y at which the
    // current page begins. The height used on a page is therefore a line's bottom minus pageTop.
    int32_t pageTop = 0;
    int page = 0;
    // The notes whose marks stand on the current page: their text takes the page's foot.
    std::vector<const FootnoteRec*> pageNotes;
    // The lines of the notes broken at the page above that run on at this page's foot.
    int32_t runOn = 0;
    if (whole) {
        start = FirstPar();
        if (start == nullptr) return 0;
        // A forced break before the first paragraph would leave an empty page ahead of the text.
        start->SetParFlags(start->ParFlags() & ~kParPageBreak);
        pages_.clear();
        noteLinesKept_.clear();
        ChooseHeaderFooterSets(pagination_.PrintHeaderFooter != TRtPrintHeaderFooter::rtrNever &&
                               !hfMode);
    } else {
        // A row is placed from its first cell.
        while (start->Prev() != nullptr && start->IsTableCell() && start->HasFlag(kParCellHasLeft))
            start = start->Prev();
        // Resume below the paragraph before, on the page that holds it.
        bool inBody = false;
        // Walks up to the top of the chain; the last value tells whether that chain is the one
        // that starts at FirstPar.
        for (const TParagraph* p = start; p != nullptr; p = p->Prev()) inBody = p == FirstPar();
        if (!inBody) {
            pages_.clear();
            ChooseHeaderFooterSets(false);
        } else if (start->Prev() != nullptr) {
            const TLine* above = LastLineOf(*start->Prev());
            y = above->Y() + above->Height();
            // The page that holds it starts at the nearest page start above; its number is
            // the one the last whole pagination gave.
            // The notes of the page's lines above keep their space at its foot.
            // The notes broken at the foot of the page above run on at this one's.
            bool found = false;
            bool pageAbove = false;
            std::vector<const FootnoteRec*> notesAbove;
            for (const TParagraph* p = start->Prev(); p != nullptr && !pageAbove; p = p->Prev()) {
                for (const TLine* l = LastLineOf(*p); l != nullptr && !pageAbove; l = l->Prev()) {
                    // Until the page's start is found the notes belong to the current page, after
                    // that to the page above. The walk ends at the start of that page or of the
                    // text.
                    for (const FootnoteRec* n : FootnotesOnLine(*l))
                        (found ? notesAbove : pageNotes).push_back(n);
                    if (p == FirstPar() && l == p->FirstLine().get()) break;
                    if (!StartsPage(*p, *l)) continue;
                    if (found) {
                        pageAbove = true;
                        break;
                    }
                    pageTop = l->Y();
                    // A page start found here is not the text's first line, so it cannot be on
                    // page 0.
                    page = std::max<int>(l->PageNumber(), 1);
                    found = true;
                }
            }
            runOn = RunOnHeight(notesAbove);
        }
    }

    int32_t body = StartPage(page).Body;
    // The page's note area with notes added.
    auto areaWith = [&](const std::vector<const FootnoteRec*>& added) {
        std::vector<const FootnoteRec*> all = pageNotes;
        all.insert(all.end(), added.begin(), added.end());
        if (runOn == 0) return FootnoteAreaHeight(all);
        // Run-on lines need the separator even if the page has no notes of its own. With a
        // separator of 16 and 30 of run-on, the area is 46; a note of 20 on the page makes it 66.
        return FootnoteAreaHeight(all) + runOn + (all.empty() ? FootnoteSeparatorHeight() : 0);
    };
    int32_t notesHeight = areaWith({});
    auto notesWith = [&](const std::vector<const FootnoteRec*>& added) {
        // Lines without notes, the usual case, reuse the known height instead of measuring the
        // page's notes again.
        return added.empty() ? notesHeight : areaWith(added);
    };
    // A note broken at the page's foot fills the page.
    bool pageFull = std::any_of(pageNotes.begin(), pageNotes.end(), [&](const FootnoteRec* n) {
        return noteLinesKept_.contains(n->Key);
    });
    // The notes of lines that go over to a new page go with them; the lines of the notes
    // broken at this page's foot run on at the next one's.
    auto newPageAt = [&](int32_t top, TLine* line, std::vector<const FootnoteRec*> carried = {}) {
        // Carried notes are placed afresh on the new page. Their break records must go before the
        // run-on is summed, because pageNotes still lists them and their lines would be counted
        // twice.
        for (const FootnoteRec* n : carried) noteLinesKept_.erase(n->Key);
        runOn = RunOnHeight(pageNotes);
        ++page;
        pageTop = top;
        // No line is passed for a forced paragraph break, since the paragraph's own flag marks
        // that page start.
        if (line != nullptr && !pagination_.PageMarksFrozen)
            line->SetLineFlags(line->LineFlags() | kLineStartsPage);
        body = StartPage(page).Body;
        pageNotes = std::move(carried);
        notesHeight = areaWith({});
        pageFull = false;
    };
    auto addNotes = [&](const std::vector<const FootnoteRec*>& added) {
        if (added.empty()) return;
        // A break recorded for these notes by an earlier run no longer holds.
        for (const FootnoteRec* n : added) noteLinesKept_.erase(n->Key);
        notesHeight = notesWith(added);
        pageNotes.insert(pageNotes.end(), added.begin(), added.end());
    };
    // Whether the line's last note, broken after the lines that fit below a line ending at
    // bottom, leaves its first lines on this page; the others of the line's notes fit whole.
    auto breakLastNote = [&](int32_t bottom, const std::vector<const FootnoteRec*>& added) {
        if (pageFull || added.empty()) return false;
        std::vector<const FootnoteRec*> before(added.begin(), added.end() - 1);
        // Room left under the line once the text, the page's notes and the line's other notes are
        // taken off. With a body of 500, text down to 440 and a separator of 16, 44 is left, so
        // three note lines of 13 stay and the others run on.
        int32_t room = body - (bottom - pageTop) - notesWith(before);
        // The first notes on a page bring the separator with them; in the other cases notesWith
        // has counted it.
        if (before.empty() && pageNotes.empty() && runOn == 0) room -= FootnoteSeparatorHeight();
        const std::vector<int32_t> lines = FootnoteLineHeights(*added.back());
        std::size_t kept = 0;
        for (; kept < lines.size() && lines[kept] <= room; ++kept) room -= lines[kept];
        if (kept == 0 || kept == lines.size()) return false;
        // Has to come before the break is recorded, because addNotes erases the records of the
        // notes it adds.
        addNotes(added);
        noteLinesKept_[added.back()->Key] = static_cast<int>(kept);
        // The rest of the note fills the foot of the page, so the next line or row has to start a
        // new one.
        pageFull = true;
        return true;
    };

    for (TParagraph* p = start; p != nullptr; p = p->Next().get()) {
        if (!p->FirstLine()) continue;
        if (p != FirstPar() && p->HasFlag(kParPageBreak)) newPageAt(y, nullptr);
        SettleCellFlags(*p);
        if (p->IsTableCell()) {
            TParagraph* last = p;
            // Collects the row by following the right links. Each cell is settled before its own
            // link is read, so a stale link ends the row.
            while (last->HasFlag(kParCellHasRight) && last->Next()) {
                last = last->Next().get();
                SettleCellFlags(*last);
                if (!last->HasFlag(kParCellHasRight)) break;
            }
            const int32_t rowTop = y;
            const int32_t rowHeight = PlaceRow(p, last, rowTop);
            std::vector<const FootnoteRec*> rowNotes;
            for (TParagraph* c = p;; c = c->Next().get()) {
                for (const TLine* l = c->FirstLine().get(); l != nullptr; l = l->Next().get())
                    for (const FootnoteRec* n : FootnotesOnLine(*l)) rowNotes.push_back(n);
                if (c == last) break;
            }
            // A row goes over as a whole and is not split. One that already stands at the top of
            // its page stays there even if it is too high.
            if (rowTop > pageTop &&
                (pageFull || rowTop + rowHeight - pageTop + notesWith(rowNotes) > body))
                newPageAt(rowTop, p->FirstLine().get());
            // Added after a possible page change, so that the notes count for the page on which
            // the row ends up.
            addNotes(rowNotes);
            y = rowTop + rowHeight;
            for (TParagraph* c = p;; c = c->Next().get()) {
                SetParRect(*c, c->FirstLine()->Y(), y);
                if (c == last) break;
            }
            // The row's cells are done, so the loop goes on with the paragraph after the last one.
            p = last;
            continue;
        }
        TLine* first = p->FirstLine().get();
        for (TLine* l = first; l != nullptr; l = l->Next().get()) {
            PlaceLine(*p, *l, y);
            const int32_t bottom = y + l->Height() - LineSpacingExtra(*p, *l);
            const std::vector<const FootnoteRec*> lineNotes = FootnotesOnLine(*l);
            const bool overflows = pageFull || bottom - pageTop + notesWith(lineNotes) > body;
            // Tried before moving the line: if the line fits and just its last note is too long,
            // the line stays and the note is split.
            if (overflows && breakLastNote(bottom, lineNotes)) {
                y += l->Height();
                continue;
            }
            // The first line of a page stays even if it is too high; moving it would produce empty
            // pages without end.
            if (y > pageTop && overflows) {
                // Keeping a paragraph together works only if it began on this page below the top.
                // One that already starts the page is longer than the page and breaks at a line
                // like any other.
                const bool wholeParagraph = p->HasFlag(kParKeepTogether) && l != first &&
                                            (first->LineFlags() & kLineStartsPage) == 0 &&
                                            pageTop < first->Y();
                TLine* at = wholeParagraph                 ? first
                            : p->HasFlag(kParWidowControl) ? WidowOrphanBreak(*first, *l, pageTop)
                                                           : l;
                std::vector<const FootnoteRec*> carried;
                // The notes of the lines between the new break and this one were added to the old
                // page and must go along. This line's own notes are added below, after the change.
                for (TLine* moved = at; moved != l; moved = moved->Next().get())
                    for (const FootnoteRec* n : FootnotesOnLine(*moved)) carried.push_back(n);
                newPageAt(at->Y(), at, std::move(carried));
            }
            addNotes(lineNotes);
            y += l->Height();
        }
        SetParRect(*p, first->Y(), y);
    }
    // A partial run leaves page numbers and page count as the last whole pagination set them.
    if (!whole || pagination_.NoPageNumbering) return y;
    InvalidatePageCount();
    return NumberPages(hfMode);
}

// ---------------------------------------------------------------- second pass

int32_t TRtRTFTextIo::NumberPages(bool hfMode) {
    // Without layout flags this pass just numbers the lines. With flags it also moves them down by
    // the space added so far, so it must run once on freshly placed lines; a second run would add
    // the space again.
    const uint16_t flags = pagination_.LayoutFlags;
    const int32_t gap = TwipsToLayoutY(Header().PageGap());
    int starts = 0;
    int32_t offset = 0;  // space added above the current line
    int32_t used = 0;    // height of the current page's lines
    TParagraph* lastPar = nullptr;
    TLine* lastLine = nullptr;
    int32_t bottom = 0;
    // How far below the top of its paragraph each positioned object reaches, by paragraph
    // number, and the lowest bottom of those on the current page.
    std::unordered_multimap<int, int32_t> objectReach;
    // Several objects may hang on one paragraph, hence a multimap. Objects of other chains are
    // left out because their paragraph numbers count separately.
    for (const TTextObj& obj : TextObjects())
        if (obj.ObjMode == omParagraph && obj.ObjOwner == EditedText() && obj.Object)
            objectReach.emplace(obj.ObjAnchor,
                                TwipsToLayoutY(obj.YOffset) + TwipsToLayoutY(obj.Height));
    int32_t objectsBottom = INT32_MIN;

    auto endPage = [&]() {
        if (lastLine == nullptr) return;
        int32_t below = 0;
        if ((flags & kLayoutFillPages) != 0) {
            const PageMetrics& m = StartPage(starts);
            // Fills the page to its full height plus half the gap; the other half goes above the
            // next page if top space is on. With a bottom margin of 50, 900 of body, 850 used, no
            // footer and a gap of 20, the space is 50 + 50 + 0 + 10 = 110.
            below = m.BottomMargin + std::max(0, m.Body - used) + m.Set.Footer + gap / 2;
        } else if ((flags & kLayoutPageGap) != 0) {
            // The gap starts under the page's objects when they reach below its last line.
            const int32_t lineBottom = lastLine->Y() + lastLine->Height();
            below = gap + (objectsBottom > lineBottom ? objectsBottom - lineBottom : 0);
        } else {
            return;
        }
        lastLine->SetSpaceBelow(static_cast<uint16_t>(std::clamp(below, 0, 0xFFFF)));
        if (lastPar->IsTableCell()) {
            // Every cell of the row ends the page.
            TParagraph* c = lastPar;
            while (c->Prev() != nullptr && c->HasFlag(kParCellHasLeft)) c = c->Prev();
            for (; c != nullptr && c != lastPar; c = c->Next().get())
                if (TLine* l = LastLineOf(*c)) l->SetSpaceBelow(lastLine->SpaceBelow());
        }
        // Adds the stored value, not the computed one, so that line positions agree with the space
        // even where it was cut to 16 bits.
        offset += lastLine->SpaceBelow();
    };
    auto beginPage = [&](TLine& line) {
        if ((flags & kLayoutPageTopSpace) != 0 && !hfMode) {
            const PageMetrics& m = StartPage(starts);
            line.SetSpaceAbove(
                static_cast<uint16_t>(std::clamp(gap / 2 + m.TopMargin + m.Set.Header, 0, 0xFFFF)));
        }
        used = 0;
        objectsBottom = INT32_MIN;
    };

    int index = 0;
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get(), ++index) {
        p->SetParIndex(index);
        // Cells of a row lie side by side, so its height is counted through the first cell alone.
        const bool counts = !p->IsTableCell() || !p->HasFlag(kParCellHasLeft);
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            bool startsPage = false;
            if (l == p->FirstLine().get() && p->HasFlag(kParPageBreak)) {
                // While a header or footer is edited with layout flags set, forced breaks are
                // removed from the paragraphs for good, as such a text is not split into pages by
                // them.
                if (hfMode && flags != 0)
                    p->SetParFlags(p->ParFlags() & ~kParPageBreak);
                else
                    startsPage = true;
            }
            if ((l->LineFlags() & kLineStartsPage) != 0 && (flags & kLayoutForcedBreaksOnly) == 0)
                startsPage = true;
            if (flags != 0) {
                if (lastLine == nullptr) {
                    beginPage(*l);
                } else if (startsPage) {
                    // The order matters: endPage needs the number of the page that ends, and
                    // beginPage that of the new one.
                    endPage();
                    ++starts;
                    beginPage(*l);
                }
                // The line's own gap lies above its text: y is where the text starts.
                offset += l->SpaceAbove();
                l->SetY(l->Y() + offset);
                if (counts) used += l->Height();
                if (l == p->FirstLine().get()) {
                    // Looked up once the first line has its final y, from which the reach of the
                    // objects is measured.
                    const auto [from, to] = objectReach.equal_range(index);
                    for (auto it = from; it != to; ++it)
                        objectsBottom = std::max(objectsBottom, l->Y() + it->second);
                }
            } else if (startsPage && lastLine != nullptr) {
                ++starts;
            }
            // Page numbers in the lines count from 0, so the count set below is one more than the
            // number of starts.
            l->SetPageNumber(static_cast<uint16_t>(starts));
            lastPar = p;
            lastLine = l;
        }
    }
    if (flags != 0) {
        endPage();
        if (lastLine != nullptr)
            bottom = lastLine->Y() + lastLine->Height() + lastLine->SpaceBelow();
    } else if (lastLine != nullptr) {
        bottom = lastLine->Y() + lastLine->Height();
    }
    pageCount_ = starts + 1;
    pagesCounted_ = true;
    return bottom;
}

// ---------------------------------------------------------------- page lookups

int32_t TRtRTFTextIo::FindPageStart(int n, TParagraph*& par, TLine*& line, int32_t& chars) const {
    // The results are set to the start of the text first, and they stay there if n is 0 or less or
    // the text has no such page. In the latter case the return value is the number of all lines.
    par = FirstPar();
    line = par != nullptr ? par->FirstLine().get() : nullptr;
    chars = 0;
    int32_t lines = 0;
    int32_t counted = 0;
    if (n <= 0) return 0;
    int starts = 0;
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            // The text's first line does not count as a start, so n is 1 for the second page. If
            // that page follows one paragraph with lines of 10 and 12 characters, the result is 2
            // lines and 23 characters, the paragraph end included.
            if (lines > 0 && StartsPage(*p, *l) && ++starts == n) {
                par = p;
                line = l;
                chars = counted;
                return lines;
            }
            counted += l->Length();
            ++lines;
        }
        ++counted;  // the paragraph end
    }
    return lines;
}

// Counts page starts down to the cursor's line, from 0. If the line is not found in this chain,
// the result is the last page.
int TRtRTFTextIo::GetCursorPage() const {
    const TextPosition& cursor = Cursor();
    int starts = 0;
    bool first = true;
    for (const TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            if (!first && StartsPage(*p, *l)) ++starts;
            first = false;
            if (l == cursor.Line) return starts;
        }
    }
    return starts;
}

// Walks up from the cursor to the nearest page start or the top of the text and counts the steps,
// so the first line of a page gives 0. Without a cursor position it also returns 0.
int TRtRTFTextIo::GetCursorLineInPage() const {
    const TextPosition& cursor = Cursor();
    if (cursor.Par == nullptr || cursor.Line == nullptr) return 0;
    int index = 0;
    const TParagraph* p = cursor.Par;
    const TLine* l = cursor.Line;
    while (p != nullptr) {
        if (StartsPage(*p, *l) && !(p == FirstPar() && l == p->FirstLine().get())) return index;
        if (l->Prev() != nullptr) {
            l = l->Prev();
        } else {
            p = p->Prev();
            if (p == nullptr) break;
            l = LastLineOf(*p);
        }
        ++index;
    }
    return index;
}

}  // namespace lks::richtext
