/*
 * Prints one laid-out page: header, body lines, floating objects, footnotes, then footer. The
 * header goes first because its height decides where the body starts, and the body's first line
 * then fixes the offset shared by the lines and objects after it. A page index built once can be
 * passed to each call, which spares it a walk over the whole text to find the last page and the
 * page's first paragraph. Painter state changed for the page is put back on return.
 */
#include <algorithm>

#include "platform/scope_guard.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext {

TRtRTFTextPaint::PageIndex TRtRTFTextPaint::IndexPages() const {
    PageIndex index;
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
        if (p->HasFlag(kParHidden)) continue;
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            const std::size_t page = l->PageNumber();
            // Pages without lines keep a null entry: a first line on page 3 grows an empty vector
            // to four entries, with 0 to 2 null.
            if (index.Starts.size() <= page) index.Starts.resize(page + 1, nullptr);
            // Only the first paragraph with a line on the page is kept; one that runs from page 2
            // to page 3 can be the start of both.
            if (index.Starts[page] == nullptr) index.Starts[page] = p;
            index.LastPage = std::max<int>(index.LastPage, l->PageNumber());
        }
    }
    return index;
}

TRtRTFTextPaint::PrintedPage TRtRTFTextPaint::PrintPage(platform::Canvas& canvas, int page,
                                                        int32_t left, bool withHeader,
                                                        bool withFooter, const PageIndex* index) {
    PrintedPage printed;
    platform::Canvas* const savedCanvas = canvas_;
    const uint32_t savedOutput = outputMode_;
    const int32_t savedScrollX = scrollX_, savedScrollY = scrollY_;
    const int32_t savedTop = pageTopOffset_, savedLeft = leftPageOffset_;
    const bool savedPainting = painting_;
    const int32_t savedPage = CurrentPage();
    // Declared before the first change, so an exception while painting also restores the fields
    // and the current page.
    platform::Finally restore([&] {
        canvas_ = savedCanvas;
        outputMode_ = savedOutput;
        scrollX_ = savedScrollX;
        scrollY_ = savedScrollY;
        pageTopOffset_ = savedTop;
        leftPageOffset_ = savedLeft;
        painting_ = savedPainting;
        SetCurrentPage(savedPage);
    });
    canvas_ = &canvas;
    outputMode_ =
        ((outputMode_ & ~kOutLocked) | kOutPrinting | kOutPaintOnWhite | kOutNoBackgroundPicture) &
        ~kOutNoHorzOffset;
    painting_ = true;
    leftPageOffset_ = 0;
    // page counts from zero here, while the current page is set one higher.
    SetCurrentPage(page + 1);

    int lastPage = 0;
    if (index != nullptr) {
        lastPage = index->LastPage;
    } else {
        for (const TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get())
            for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
                lastPage = std::max<int>(lastPage, l->PageNumber());
    }
    printed.MoreFollows = page < lastPage;
    const bool isLast = page >= lastPage;

    const TTextHeader& h = Header();
    const bool inMargins = h.PrintHeaderFooterInPageMargins();
    const int32_t pageHeight = ToLayoutY(h.OrientedHeight());
    const int32_t topMargin = ToLayoutY(h.TopMargin());
    const int32_t bottomMargin = ToLayoutY(h.BottomMargin());
    const int32_t headerDistance = ToLayoutY(h.MarginHeader());
    const int32_t footerDistance = ToLayoutY(h.MarginFooter());

    // Lines of a header or footer text stacked from top, x at the text area's left edge.
    const auto paintChain = [&](TRtSpecialTextProperty& text, int32_t top) {
        headerFooterPass_ = true;
        platform::Finally pass([&] { headerFooterPass_ = false; });
        scrollX_ = left;
        PaintChainLines(text.FirstPar(), page, top);
    };
    // Gives null for a text of no height, so an empty header neither paints nor moves the body.
    // The chain is formatted before its height is calculated and read.
    const auto shown = [&](bool isHeader) -> TRtSpecialTextProperty* {
        TRtSpecialTextProperty* text = ShownHeaderFooter(page, isHeader, isLast);
        if (text == nullptr) return nullptr;
        FormatChain(text->FirstPar());
        text->CalcHeight();
        return text->Height() > 0 ? text : nullptr;
    };

    printed.BodyTop = topMargin;
    if (TRtSpecialTextProperty* header = withHeader ? shown(true) : nullptr) {
        if (inMargins) {
            printed.HeaderTop = headerDistance;
            // The body moves only by the overlap: with top margin 100 and distance 40, a header of
            // height 80 puts it at 120, while one of height 50 leaves it at 100.
            printed.BodyTop += std::max(0, headerDistance + header->Height() - topMargin);
        } else {
            // Here the header starts below the margin and always pushes the body: the same 100, 40
            // and 80 give a header top of 140 and a body top of 220.
            printed.HeaderTop = topMargin + headerDistance;
            printed.BodyTop += headerDistance + header->Height();
        }
        paintChain(*header, printed.HeaderTop);
    }

    // The body: every line laid out on this page, placed below the body's top.
    const std::unordered_map<const TLine*, LineSelection> selected =
        printShowsSelection_ ? SelectedLines() : std::unordered_map<const TLine*, LineSelection>{};
    bool first = true;
    int32_t pageStart = 0;
    TParagraph* from = FirstPar();
    // A page beyond the index, or one without lines, gives null and the body loop is skipped.
    if (index != nullptr)
        from =
            static_cast<std::size_t>(page) < index->Starts.size() ? index->Starts[page] : nullptr;
    for (TParagraph* p = from; p != nullptr; p = p->Next().get()) {
        if (p->HasFlag(kParHidden)) continue;
        // Pages follow the chain: past this page's paragraphs the index ends the walk.
        if (index != nullptr && !p->IsTableCell() && p->FirstLine() &&
            p->FirstLine()->PageNumber() > page)
            break;
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            if (l->PageNumber() != page) continue;
            if (first) {
                // Line positions run on through the text, so the first line found on the page
                // becomes its zero point.
                pageStart = l->Y();
                first = false;
            }
            scrollX_ = left;
            scrollY_ = pageStart;
            pageTopOffset_ = printed.BodyTop;
            const auto marked = selected.find(l);
            PaintLine(*p, *l, marked != selected.end() ? marked->second : LineSelection{});
            // With a body top of 120, a page start of 960, and a line at 1000 with ascent 15, the
            // baseline is 175.
            printed.Baselines.push_back(printed.BodyTop + l->Y() - pageStart + l->Ascent());
        }
    }
    // The pictures and other objects placed beside the text of this page.
    if (!first && EditedText() == ooBody) {
        scrollX_ = left;
        scrollY_ = pageStart;
        pageTopOffset_ = printed.BodyTop;
        PaintFloatingObjects(false, true, page);
    }

    // The notes of the marks on this page, at the foot of its body.
    scrollX_ = left;
    const int32_t bodyBottom = PageBodyBottom(page);
    // When no positive body bottom is reported, the notes are placed against the bottom margin's
    // edge.
    PaintFootnotes(page, bodyBottom > 0 ? bodyBottom : pageHeight - bottomMargin);

    if (TRtSpecialTextProperty* footer = withFooter ? shown(false) : nullptr) {
        // Measured up from the page's end: for page height 1000, bottom margin 100, distance 40
        // and footer height 50, the top is 910 inside the margins and 850 otherwise.
        printed.FooterTop = inMargins ? pageHeight - footerDistance - footer->Height()
                                      : pageHeight - bottomMargin - footer->Height();
        paintChain(*footer, printed.FooterTop);
    }
    return printed;
}

}  // namespace lks::richtext
