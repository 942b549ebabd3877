/*
 * Puts the pages of a formatted text on a printer or another canvas, and parses the page selection
 * that decides which are printed. A print run lays the text out afresh for paper, turns the
 * selection into page indexes, opens or joins the printer's job and draws sheet after sheet. Both
 * RenderPage forms and the print run end in RenderSheet, which sets the scale and calls the text's
 * PrintPage. Page numbers count from 1 in ranges and handler calls, from 0 in page arguments.
 * Layout settings live in the shared text object, so rendering and printing restore what they
 * change through platform::Finally.
 */
#include "richtext/editor/printer_engine.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <utility>

#include "platform/scaled_canvas.h"
#include "platform/scope_guard.h"
#include "richtext/document/engine_error.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext {

namespace {

// Program-wide: the counter that names untitled jobs.
int jobCounter = 0;

// Strips blanks only, not tabs or line ends. The result is a view into the caller's characters,
// and text made of blanks alone comes back empty.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A whole number, or 0 when the text is not one.
bool ReadNumber(std::string_view text, int32_t& value) {
    text = Trim(text);
    if (text.empty()) return false;
    // The whole text must be consumed, so "12a" fails, as does a number too large for 32 bits. On
    // "12a" the 12 has already been stored in value by then, so a caller must not use value after
    // a false answer.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

// Returns exactly count pairs, unused ones left at zero, and ignores list entries beyond that
// number. A single page has To = 0: "1-3, 7, 9-" gives {1,3}, {7,0}, {9,0}. Numbers are neither
// ordered nor checked against the text here; PreparePageRanges and PagesToPrint do that.
std::vector<TRtPageRangePair> ParsePageList(std::string_view text, int count) {
    std::vector<TRtPageRangePair> pairs(static_cast<std::size_t>(std::max(count, 0)));
    std::size_t used = 0;
    while (used < pairs.size()) {
        const std::size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        const std::size_t dash = part.find('-');
        if (dash == std::string_view::npos) {
            int32_t page = 0;
            // An entry that is no number takes no slot, so an empty part, as after the comma in
            // "3,", costs nothing.
            if (ReadNumber(part, page)) pairs[used++] = {page, 0};
        } else {
            // An entry with a dash takes its slot even when unreadable; with From at 0 the later
            // steps pass over it.
            TRtPageRangePair& pair = pairs[used++];
            // The reset to 0 matters because a failed ReadNumber may have left leading digits
            // behind. Each side of the dash is cut to 20 characters before it is read.
            if (!ReadNumber(part.substr(0, std::min<std::size_t>(dash, 20)), pair.From))
                pair.From = 0;
            if (!ReadNumber(part.substr(dash + 1, 20), pair.To)) pair.To = 0;
        }
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return pairs;
}

// A centimetre is about 566.929 twips and holds 100 tenths of a millimetre, so 11906 twips come to
// 2100, the width of A4. Rounding to the nearest keeps the result within half a unit.
int TwipsToTenthMillimetres(int32_t twips) {
    return static_cast<int>(std::lround(twips / 566.929 * 100.0));
}

// Width and height must each lie within 2 tenths of a millimetre of the page's, which absorbs
// rounding between twips and the driver's figures: a page of 2159 matches a paper listed as 2160,
// not one listed as 2162. The search doesn't stop at a hit, so among several matches the last one
// wins.
PaperMatch FindPaperSize(std::span<const platform::PaperInfo> papers, int32_t widthTW,
                         int32_t heightTW) {
    const int width = TwipsToTenthMillimetres(widthTW);
    const int height = TwipsToTenthMillimetres(heightTW);
    PaperMatch match;
    for (std::size_t i = 0; i < papers.size(); ++i) {
        if (std::abs(papers[i].width - width) < 3 && std::abs(papers[i].height - height) < 3) {
            match.index = static_cast<int>(i);
            match.code = papers[i].code;
        }
    }
    return match;
}

TRtPrintHeaderFooter TRtPrinterEngine::PrintHeaderFooter() const {
    return text_.Pagination().PrintHeaderFooter;
}

// Repaginates at once, but only on a real change, so setting the present value again costs no
// layout work.
void TRtPrinterEngine::SetPrintHeaderFooter(TRtPrintHeaderFooter value) {
    if (text_.Pagination().PrintHeaderFooter == value) return;
    text_.Pagination().PrintHeaderFooter = value;
    text_.Paginate();
}

// Copies the job settings only. Collation, the physical margin setting, the last-page header and
// footer switches and the handlers keep the target's own values, as do the ranges and sheets of
// its latest run.
void TRtPrinterEngine::Assign(const TRtPrinterEngine& source) {
    numberOfCopies_ = source.numberOfCopies_;
    pageRange_ = source.pageRange_;
    pageList_ = source.pageList_;
    pageSides_ = source.pageSides_;
    pageMirror_ = source.pageMirror_;
    printTitle_ = source.printTitle_;
}

// Fills ranges_ for PagesToPrint, from the page list or from the one span given. Clearing it first
// matters: slots the new selection doesn't use must read From = 0, the mark for an empty slot.
void TRtPrinterEngine::PreparePageRanges(int32_t fromPage, int32_t toPage) {
    ranges_ = {};
    if (pageRange_ == TRtPageRange::rtrPageList) {
        const std::vector<TRtPageRangePair> pairs = ParsePageList(pageList_, kPageRangePairs);
        std::copy(pairs.begin(), pairs.end(), ranges_.begin());
    } else {
        ranges_[0] = {fromPage, toPage};
    }
    for (TRtPageRangePair& pair : ranges_) {
        if (pair.From == 0) continue;
        if (pair.To != 0) {
            // The swap comes first because both clipping tests below rely on From <= To. With
            // pages 2 to 5 asked for, an entry "9-1" becomes {1,9}, then {1,5}, then {2,5}.
            if (pair.To < pair.From) std::swap(pair.From, pair.To);
            if (toPage >= pair.From && toPage <= pair.To) pair.To = toPage;
            if (fromPage >= pair.From && fromPage <= pair.To) pair.From = fromPage;
        } else if (pair.From < fromPage || pair.From > toPage) {
            pair = {};
        }
    }
}

// Works on 1-based page numbers and returns 0-based indexes in the order of the ranges.
// Overlapping ranges are not merged, so "1-3,2" yields 0, 1, 2, 1 and page 2 is printed twice.
std::vector<int> TRtPrinterEngine::PagesToPrint(int32_t fromPage, int32_t toPage,
                                                int32_t pageCount) {
    PreparePageRanges(fromPage, toPage);
    std::vector<int> pages;
    for (const TRtPageRangePair& pair : ranges_) {
        if (pair.From == 0) continue;
        const int32_t last = pair.To != 0 ? pair.To : pair.From;
        for (int32_t number = pair.From; number <= last; ++number) {
            if (number > pageCount) return pages;  // past the end of the text
            // Odd and even go by the printed number, not the index: the range {2,5} with odd sides
            // keeps pages 3 and 5, returned as 2 and 4.
            if (pageSides_ == TRtPageSides::rtsOdd && number % 2 == 0) continue;
            if (pageSides_ == TRtPageSides::rtsEven && number % 2 != 0) continue;
            pages.push_back(number - 1);
        }
    }
    return pages;
}

// Called for the outermost job before it begins. Paper size and orientation are set separately,
// and a listed size or an orientation the printer already has is not set again.
void TRtPrinterEngine::SetupPrinterForPage(platform::PrinterDevice& printer) {
    const TTextHeader& h = text_.Header();
    const std::vector<platform::PaperInfo> papers = printer.Papers();
    const PaperMatch match = FindPaperSize(papers, h.PageWidth(), h.PageHeight());
    // A page that matches no listed paper, or only the user-defined entry, is sent as explicit
    // measures, since the user code by itself carries no size.
    if (match.index < 0 || match.code == platform::paper::kUser) {
        printer.SetCustomPaperSize(TwipsToTenthMillimetres(h.PageWidth()),
                                   TwipsToTenthMillimetres(h.PageHeight()));
    } else if (printer.PaperSize() != match.code) {
        printer.SetPaperSize(match.code);
    }
    const auto orientation =
        h.Landscape() ? platform::PageOrientation::Landscape : platform::PageOrientation::Portrait;
    if (printer.Orientation() != orientation) printer.SetOrientation(orientation);
}

// Not a plain getter: each call advances the program-wide counter, even when printTitle_ supplies
// the name. After one titled job, the first untitled one is therefore "Printing 1", or the file
// name followed by 1.
std::string TRtPrinterEngine::JobTitle() {
    std::string title = printTitle_;
    if (title.empty()) {
        const std::string& file = text_.FileName();
        title = file.empty() ? "Printing " + std::to_string(jobCounter)
                             : file + " " + std::to_string(jobCounter);
    }
    ++jobCounter;
    return title;
}

// Draws the header handler's part, then the sheet, then the footer handler's part, so the footer
// handler can paint over the text. The answer tells whether lines remain on later pages.
bool TRtPrinterEngine::RenderPage(platform::Canvas& canvas, int page, bool mirror) {
    const bool more = MoreAfterPage(page);
    // The header and footer bands get the program's own drawing (page numbers) as a printed
    // page does, measured in the canvas's pixels.
    const TTextHeader& h = text_.Header();
    // Widened to 64 bits because twips times a high resolution can overflow an int. The division
    // truncates: 1134 twips at 600 dpi give 472.
    const auto px = [](int32_t twips, int dpi) {
        return static_cast<int>(static_cast<int64_t>(twips) * dpi / 1440);
    };
    // Indexes count from 0, so an odd index is an even page number. On those pages mirroring puts
    // the right margin on the left.
    const int32_t margin = mirror && page % 2 == 1 ? h.RightMargin() : h.LeftMargin();
    const int x = px(margin, canvas.DpiX());
    const int width = px(h.PageWidth() - h.LeftMargin() - h.RightMargin(), canvas.DpiX());
    if (printHeader_)
        printHeader_(canvas, x, 0, width, px(h.TopMargin(), canvas.DpiY()), page + 1, 0);
    RenderSheet(canvas, page, mirror);
    if (printFooter_)
        printFooter_(canvas, x, px(h.PageHeight() - h.BottomMargin(), canvas.DpiY()), width,
                     px(h.BottomMargin(), canvas.DpiY()), page + 1, 0);
    return more;
}

// Relies on the page numbers the last pagination left in the lines. It may walk the whole text, so
// its cost grows with the document.
bool TRtPrinterEngine::MoreAfterPage(int page) const {
    for (const TParagraph* p = text_.FirstPar(); p != nullptr; p = p->Next().get())
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            if (l->PageNumber() > page) return true;
    return false;
}

// Fits the whole paper or just the text area, depending on kRenderWholePage. A page 12240 twips
// wide is 816 pixels at 96 per inch, so a rectangle 408 wide gives 50. With both fit flags the
// smaller zoom wins, so that neither direction overflows; with none the caller's zoom stands. A
// result below 1 becomes 100.
int TRtPrinterEngine::RenderZoom(const platform::PixelRect& rect, int zoom, int flags) const {
    const TTextHeader& h = text_.Header();
    const bool whole = (flags & kRenderWholePage) != 0;
    const int64_t ppi = std::max(text_.ScreenPixelsPerInch(), 1);
    const int64_t width =
        whole ? h.OrientedWidth() : h.OrientedWidth() - h.LeftMargin() - h.RightMargin();
    const int64_t height =
        whole ? h.OrientedHeight() : h.OrientedHeight() - h.TopMargin() - h.BottomMargin();
    // The page's size in screen pixels at 100 %.
    const int64_t widthPx = std::max<int64_t>(width * ppi / 1440, 1);
    const int64_t heightPx = std::max<int64_t>(height * ppi / 1440, 1);
    const int byWidth = static_cast<int>(rect.Width() * int64_t{100} / widthPx);
    const int byHeight = static_cast<int>(rect.Height() * int64_t{100} / heightPx);
    const bool fitWidth = (flags & kRenderFitWidth) != 0;
    const bool fitHeight = (flags & kRenderFitHeight) != 0;
    if (fitWidth && fitHeight)
        zoom = std::min(byWidth, byHeight);
    else if (fitWidth)
        zoom = byWidth;
    else if (fitHeight)
        zoom = byHeight;
    return zoom < 1 ? 100 : zoom;
}

// Draws nothing and answers false while formatting is suspended, and throws unless the text is
// laid out in rm1440 mode. Unlike the plain form it scales to a rectangle and calls the header and
// footer handlers only when kRenderHeaderEvents is set.
bool TRtPrinterEngine::RenderPage(platform::Canvas& canvas, const platform::PixelRect& rect,
                                  int zoom, int flags, int page) {
    if (text_.SuspendFormatting()) return false;
    if (text_.ResolutionMode() != TRtScreenResMode::rm1440)
        throw ERtEngineError("Wrong setting for property ScreenResMode");
    const TTextHeader& h = text_.Header();
    zoom = RenderZoom(rect, zoom, flags);
    const bool whole = (flags & kRenderWholePage) != 0;
    // Canvas units (screen pixels) per inch of paper at this zoom.
    const int ppi =
        std::max(static_cast<int>(int64_t{text_.ScreenPixelsPerInch()} * zoom / 100), 1);
    const auto px = [&](int32_t twips) {
        return static_cast<int>(static_cast<int64_t>(twips) * ppi / 1440);
    };
    // Without the whole paper the margins lie outside the rectangle, so mirroring is dropped.
    // RenderSheet must get this same value, or its left margin would differ from the one taken off
    // originX and the text would miss the corner.
    const bool mirror = whole && pageMirror_;
    const int32_t leftMargin = mirror && page % 2 == 1 ? h.RightMargin() : h.LeftMargin();
    // The whole paper at the rectangle's corner, or the text area there.
    const int originX = whole ? rect.left : rect.left - px(leftMargin);
    const int originY = whole ? rect.top : rect.top - px(h.TopMargin());

    const int32_t savedMinimum = text_.MinimumTextHeight();
    const bool savedSelection = text_.PrintShowsSelection();
    // Both settings belong to the text and outlive this call, so they are put back even when a
    // handler or the drawing throws.
    platform::Finally restore([&] {
        text_.SetMinimumTextHeight(savedMinimum);
        text_.SetPrintShowsSelection(savedSelection);
    });
    text_.SetPrintShowsSelection((flags & kRenderNoSelection) == 0);
    if ((flags & kRenderSmallAsBlocks) != 0) {
        // Characters lower than 4 screen pixels at this zoom, in layout units.
        text_.SetMinimumTextHeight(static_cast<int32_t>(
            int64_t{4} * h.ResolutionY() * 100 /
            (int64_t{std::max(text_.ScreenPixelsPerInch(), 1)} * std::max(zoom, 1))));
    } else {
        text_.SetMinimumTextHeight(0);
    }
    const bool more = MoreAfterPage(page);
    const int textLeft = originX + px(leftMargin);
    const int textTop = originY + px(h.TopMargin());
    const int textWidth = px(h.OrientedWidth() - h.LeftMargin() - h.RightMargin());
    const int textHeight = px(h.OrientedHeight() - h.TopMargin() - h.BottomMargin());
    const bool events = (flags & kRenderHeaderEvents) != 0;
    if (events && printHeader_)
        printHeader_(canvas, textLeft, originY, textWidth, px(h.TopMargin()), page + 1, 0);
    RenderSheet(canvas, page, mirror, nullptr, ppi, originX, originY);
    if (events && printFooter_)
        printFooter_(canvas, textLeft, textTop + textHeight, textWidth, px(h.BottomMargin()),
                     page + 1, 0);
    if ((flags & kRenderTextFrame) != 0) {
        // Dotted, one pixel outside the text area.
        canvas.SetPen(platform::colors::kBtnShadow, 1);
        for (int x = textLeft - 1; x <= textLeft + textWidth; x += 2) {
            canvas.FillRect({x, textTop - 1, x + 1, textTop}, platform::colors::kBtnShadow);
            canvas.FillRect({x, textTop + textHeight, x + 1, textTop + textHeight + 1},
                            platform::colors::kBtnShadow);
        }
        for (int y = textTop - 1; y <= textTop + textHeight; y += 2) {
            canvas.FillRect({textLeft - 1, y, textLeft, y + 1}, platform::colors::kBtnShadow);
            canvas.FillRect({textLeft + textWidth, y, textLeft + textWidth + 1, y + 1},
                            platform::colors::kBtnShadow);
        }
    }
    return more;
}

// The step shared by screen and printer. It wraps the canvas so that PrintPage can work in layout
// units, and returns where the header, footer and baselines landed, in twips. The index spares
// walking the text for each sheet and is valid only while the layout stays unchanged.
TRtPrintedSheet TRtPrinterEngine::RenderSheet(platform::Canvas& canvas, int page, bool mirror,
                                              const TRtRTFTextPaint::PageIndex* index,
                                              int pixelsPerInch, int originX, int originY) {
    const TTextHeader& h = text_.Header();
    const int resX = std::max(h.ResolutionX(), 1);
    const int resY = std::max(h.ResolutionY(), 1);
    // Layout units per inch as the canvas sees them, so that an inch takes pixelsPerInch.
    const auto unitsPerInch = [&](int res, int dpi) {
        return pixelsPerInch <= 0
                   ? res
                   : static_cast<int>(static_cast<int64_t>(res) * dpi / std::max(pixelsPerInch, 1));
    };
    platform::ScaledCanvas layout(canvas, unitsPerInch(resX, canvas.DpiX()),
                                  unitsPerInch(resY, canvas.DpiY()));
    if (originX != 0 || originY != 0) {
        // The origin is given in canvas pixels but set in layout units, with the sign turned
        // because it names the layout point at the canvas's corner. At 2880 units to 96 pixels, an
        // offset of 10 becomes -300.
        layout.SetOrigin(
            static_cast<int>(-static_cast<int64_t>(originX) * layout.DpiX() / canvas.DpiX()),
            static_cast<int>(-static_cast<int64_t>(originY) * layout.DpiY() / canvas.DpiY()));
    }
    const int32_t margin = mirror && page % 2 == 1 ? h.RightMargin() : h.LeftMargin();
    const int32_t left = static_cast<int32_t>(static_cast<int64_t>(margin) * resX / 1440);
    bool lastPage = false;
    if (index != nullptr) {
        lastPage = page >= index->LastPage;
    } else {
        // During this walk lastPage means "a later page was found"; the line after the loops turns
        // it round into its real meaning.
        for (const TParagraph* p = text_.FirstPar(); p != nullptr && !lastPage; p = p->Next().get())
            for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
                lastPage = lastPage || l->PageNumber() > page;
        lastPage = !lastPage;
    }
    const TRtRTFTextPaint::PrintedPage printed = text_.PrintPage(
        layout, page, left, !lastPage || headerOnLastPage_, !lastPage || footerOnLastPage_, index);
    // Callers get twips whatever the layout resolution: 300 units at 600 per inch become 720. A
    // negative position is passed on unscaled.
    const auto twips = [&](int32_t y) {
        return y < 0 ? y
                     : static_cast<int32_t>(static_cast<int64_t>(y) * 1440 /
                                            std::max(h.ResolutionY(), 1));
    };
    TRtPrintedSheet sheet;
    sheet.Page = page;
    sheet.Left = margin;
    sheet.HeaderTop = twips(printed.HeaderTop);
    sheet.FooterTop = twips(printed.FooterTop);
    for (int32_t y : printed.Baselines) sheet.Baselines.push_back(twips(y));
    return sheet;
}

// Counts pages by really laying the text out as for a scaled print run, which costs two full
// formats, one here and one on restoring. The count is taken before the restore runs, so it
// belongs to the paper layout.
int TRtPrinterEngine::PrintedPageCount() {
    const TRtScreenResMode savedMode = text_.ResolutionMode();
    const bool savedWrap = text_.WrapToWindow();
    platform::Canvas* const savedCanvas = text_.Canvas();
    platform::Finally restore([&] {
        text_.SetWrapToWindow(savedWrap);
        text_.SetResolutionMode(savedMode);
        text_.SetCanvas(savedCanvas);
        text_.FormatAll();
    });
    text_.SetCanvas(nullptr);
    text_.SetWrapToWindow(false);
    text_.SetResolutionMode(TRtScreenResMode::rm1440);
    text_.FormatAll();
    return text_.PageCount();
}

// Starts a job, or joins the one already running on this printer. The nesting record belongs to
// the printer, not to this engine, which lets several runs share one job; each successful call
// needs its EndPrintJob. Only the outermost call sets up paper, copies and title.
platform::Canvas& TRtPrinterEngine::BeginPrintJob(platform::PrinterDevice& printer,
                                                  int32_t /*fromPage*/) {
    platform::PrintJobNesting& job = printer.JobNesting();
    if (job.Depth > 0 && printer.Printing() && job.JobCanvas != nullptr) {
        ++job.Depth;
        return *job.JobCanvas;
    }
    SetupPrinterForPage(printer);
    // Collated copies are made here, set after set: a printer that makes copies itself does not
    // always keep the sets together.
    driverCopies_ = printer.DoesCopies() && !(collate_ && numberOfCopies_ > 1);
    savedCopies_ = printer.Copies();
    if (driverCopies_ && numberOfCopies_ > 0) {
        printer.SetCopies(numberOfCopies_);
        printer.SetCollateCopies(false);
    }
    try {
        job.JobCanvas = &printer.BeginJob(JobTitle());
    } catch (...) {
        // The job never started, so no EndPrintJob will follow to put the printer's copy count
        // back.
        if (driverCopies_ && numberOfCopies_ > 0) printer.SetCopies(savedCopies_);
        throw;
    }
    job.Depth = 1;
    job.PageStarted = false;
    job.Pages = 0;
    return *job.JobCanvas;
}

// Only the call that brings the depth to 0 ends the job; a call without an open job does nothing.
// The copy count is restored even if EndJob throws, and EndJob is skipped when the printer has
// already stopped printing.
void TRtPrinterEngine::EndPrintJob(platform::PrinterDevice& printer) {
    platform::PrintJobNesting& job = printer.JobNesting();
    if (job.Depth <= 0) return;
    if (--job.Depth > 0) return;
    job.JobCanvas = nullptr;
    platform::Finally copiesBack([&] {
        if (driverCopies_ && numberOfCopies_ > 0) printer.SetCopies(savedCopies_);
    });
    if (printer.Printing()) printer.EndJob();
}

// Lays the pages out in twips and leaves it to RenderSheet's scaled canvas to map them to the
// device.
int TRtPrinterEngine::PrintPagesScaled(platform::PrinterDevice& printer, int32_t fromPage,
                                       int32_t toPage) {
    return PrintRun(printer, fromPage, toPage, false);
}

// Lays the pages out at the printer's own resolution, so that one layout unit is one device pixel.
int TRtPrinterEngine::PrintPagesDirect(platform::PrinterDevice& printer, int32_t fromPage,
                                       int32_t toPage) {
    return PrintRun(printer, fromPage, toPage, true);
}

// Returns the number of sheets this run drew; copies left to the printer are not counted. Pages
// count from 1, which the assert checks in debug builds only. When the selection comes out empty,
// a job is still begun and ended, with 0 as the answer.
int TRtPrinterEngine::PrintRun(platform::PrinterDevice& printer, int32_t fromPage, int32_t toPage,
                               bool direct) {
    assert(fromPage >= 1 && toPage >= fromPage);
    // The text is laid out on whole pages for the run: in twips at 100 %, or at the printer's
    // own resolution for a direct run.
    TTextHeader& h = text_.Header();
    const TRtScreenResMode savedMode = text_.ResolutionMode();
    const bool savedWrap = text_.WrapToWindow();
    platform::Canvas* const savedCanvas = text_.Canvas();
    const int32_t savedResX = h.ResolutionX(), savedResY = h.ResolutionY();
    const bool savedWysiwyg = text_.Wysiwyg();
    // Declared before the job guard and therefore run after it: on a failure the job is aborted
    // first, then the text gets its screen layout back.
    platform::Finally restore([&] {
        text_.SetWysiwyg(savedWysiwyg);
        text_.SetWrapToWindow(savedWrap);
        text_.SetResolutionMode(savedMode);
        if (h.ResolutionX() != savedResX || h.ResolutionY() != savedResY)
            text_.SetResolution(savedResX, savedResY);
        text_.SetCanvas(savedCanvas);
        text_.FormatAll();
    });
    text_.SetCanvas(nullptr);
    text_.SetWrapToWindow(false);
    // In the twips mode layout units are twips whatever the resolution says; the printer's
    // resolution needs the mode in which the page measures follow the resolution, or the
    // pages would hold the lines of 1440 / dpi pages.
    text_.SetResolutionMode(direct ? TRtScreenResMode::rmNormal : TRtScreenResMode::rm1440);
    // Printed lines are measured as the printer measures them, whatever the screen does.
    text_.SetWysiwyg(true);
    if (direct) text_.SetResolution(printer.HorizontalDpi(), printer.VerticalDpi());
    text_.FormatAll();

    // Must follow FormatAll, since the page count depends on the paper layout just made.
    const std::vector<int> pages = PagesToPrint(fromPage, toPage, text_.PageCount());
    // The layout stays as it is for the run.
    const TRtRTFTextPaint::PageIndex index = text_.IndexPages();
    sheets_.clear();

    platform::Canvas& device = BeginPrintJob(printer, fromPage);
    platform::PrintJobNesting& job = printer.JobNesting();
    bool ended = false;
    // Covers exceptions only. A normal end sets ended before EndPrintJob, which restores the copy
    // count itself.
    platform::Finally endJob([&] {
        if (ended) return;
        // A failure ends the whole job, however deep it is nested.
        job = {};
        if (driverCopies_ && numberOfCopies_ > 0) printer.SetCopies(savedCopies_);
        printer.Abort();
    });
    const int copies = driverCopies_ ? 1 : std::max(numberOfCopies_, 1);
    // Collated copies are whole sets, one after the other; else each page comes copies times.
    std::vector<int> sequence;
    // For pages 0 and 1 in two copies, collating gives 0, 1, 0, 1 and the other branch 0, 0, 1, 1.
    if (collate_) {
        for (int copy = 0; copy < copies; ++copy)
            sequence.insert(sequence.end(), pages.begin(), pages.end());
    } else {
        for (int page : pages)
            sequence.insert(sequence.end(), static_cast<std::size_t>(copies), page);
    }
    const platform::PixelRect printable = printer.PrintableArea();
    const auto px = [](int32_t twips, int dpi) {
        return static_cast<int>(static_cast<int64_t>(twips) * dpi / 1440);
    };
    int sheets = 0;
    for (int page : sequence) {
        // A job aborted (by the user, or from an event) ends after its current page.
        if (sheets > 0 && !printer.Printing()) break;
        // The flag is kept with the job, not the run, so a nested run starts on a fresh sheet
        // after pages drawn by an outer one, while the job's first page needs no NewPage.
        if (job.PageStarted) printer.NewPage();
        platform::ScaledCanvas paper(device, device.DpiX(), device.DpiY());
        // Positions are measured from the paper's edge; the device's from its printable area.
        if (respectPhysicalMargins_) paper.SetOrigin(printable.left, printable.top);
        const int32_t margin = pageMirror_ && page % 2 == 1 ? h.RightMargin() : h.LeftMargin();
        // The handlers draw on the device itself, not through paper, so the printable area's left
        // edge has to be taken off here.
        const int x = px(margin, device.DpiX()) - (respectPhysicalMargins_ ? printable.left : 0);
        const int width = px(h.PageWidth() - h.LeftMargin() - h.RightMargin(), device.DpiX());
        if (printHeader_) {
            printHeader_(device, x, 0, width, px(h.TopMargin(), device.DpiY()), page + 1, 0);
            // The header handler may have aborted the job; this page is then neither drawn nor
            // counted.
            if (!printer.Printing()) break;
        }
        sheets_.push_back(RenderSheet(paper, page, pageMirror_, &index));
        if (printFooter_) {
            const int top = px(h.PageHeight() - h.BottomMargin(), device.DpiY());
            printFooter_(device, x, top, width, px(h.BottomMargin(), device.DpiY()), page + 1, 0);
        }
        job.PageStarted = true;
        ++job.Pages;
        ++sheets;
    }
    ended = true;
    EndPrintJob(printer);
    return sheets;
}

}  // namespace lks::richtext
