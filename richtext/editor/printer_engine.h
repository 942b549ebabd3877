#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/printer_device.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext {

enum class TRtPageRange : uint8_t { rtrAllPages, rtrPageList };
enum class TRtPageSides : uint8_t { rtsAll, rtsEven, rtsOdd };

// One entry of the page ranges: a single page (To 0), a range From..To, or none (From 0).
struct TRtPageRangePair {
    int32_t From = 0;
    int32_t To = 0;
    friend bool operator==(const TRtPageRangePair&, const TRtPageRangePair&) = default;
};
inline constexpr int kPageRangePairs = 20;
using TRtPageRanges = std::array<TRtPageRangePair, kPageRangePairs>;

// Splits a page list such as "1,3-5,9" into count pairs: a part without "-" is a single page,
// one with "-" a range; a single page that cannot be read is skipped, a range side that cannot
// be read stays 0; parts beyond count are ignored.
std::vector<TRtPageRangePair> ParsePageList(std::string_view text, int count);

// The paper of a list that has a size within 0.2 mm of widthTW by heightTW twips (the last one
// that does), or -1. With list, every paper is added to it, and the answer is the index in it.
struct PaperMatch {
    int index = -1;  // in papers; -1 for none
    int code = -1;   // the paper's code; -1 for none
};
PaperMatch FindPaperSize(std::span<const platform::PaperInfo> papers, int32_t widthTW,
                         int32_t heightTW);
// Twips as tenths of a millimetre, rounded.
int TwipsToTenthMillimetres(int32_t twips);

// Where a print run put one sheet's text, in twips from the paper's top-left corner.
struct TRtPrintedSheet {
    int Page = 0;  // 0-based
    int32_t Left = 0;
    int32_t HeaderTop = -1;  // -1: no header
    int32_t FooterTop = -1;  // -1: no footer
    std::vector<int32_t> Baselines;
};

// Flags of TRtPrinterEngine::RenderPage.
inline constexpr int kRenderWholePage = 0x1;       // the whole paper, not only the text area
inline constexpr int kRenderTextFrame = 0x2;       // a dotted frame around the text area
inline constexpr int kRenderFitWidth = 0x4;        // zoom to the rectangle's width
inline constexpr int kRenderFitHeight = 0x8;       // zoom to the rectangle's height
inline constexpr int kRenderNoSelection = 0x10;    // the selection is not shown
inline constexpr int kRenderSmallAsBlocks = 0x20;  // unreadably small text as grey blocks
inline constexpr int kRenderHeaderEvents = 0x40;   // PrintHeader and PrintFooter are called
inline constexpr int kRenderOnOwnWindow = 0x80;    // drawn on the editor's own window instead

// (canvas, x, y, w, h in printer pixels, page number, line number)
using TRtPrintEvent =
    std::function<void(platform::Canvas&, int x, int y, int w, int h, int page, int line)>;

// The print settings of one editor and its print runs: page ranges and lists, odd or even
// pages, copies, headers and footers on printed pages, the paper pushed into the printer.
class TRtPrinterEngine {
  public:
    explicit TRtPrinterEngine(TRtRTFTextPaint& text) : text_(text) {}

    int NumberOfCopies() const { return numberOfCopies_; }
    void SetNumberOfCopies(int copies) { numberOfCopies_ = copies; }
    const std::string& PrintTitle() const { return printTitle_; }
    void SetPrintTitle(std::string title) { printTitle_ = std::move(title); }
    bool PageMirror() const { return pageMirror_; }
    void SetPageMirror(bool mirror) { pageMirror_ = mirror; }
    TRtPageRange PageRange() const { return pageRange_; }
    void SetPageRange(TRtPageRange range) { pageRange_ = range; }
    const std::string& PageList() const { return pageList_; }
    void SetPageList(std::string list) { pageList_ = std::move(list); }
    TRtPageSides PageSides() const { return pageSides_; }
    void SetPageSides(TRtPageSides sides) { pageSides_ = sides; }
    // Headers and footers on the last page.
    bool HeaderOnLastPage() const { return headerOnLastPage_; }
    void SetHeaderOnLastPage(bool on) { headerOnLastPage_ = on; }
    bool FooterOnLastPage() const { return footerOnLastPage_; }
    void SetFooterOnLastPage(bool on) { footerOnLastPage_ = on; }
    bool RespectPhysicalMargins() const { return respectPhysicalMargins_; }
    void SetRespectPhysicalMargins(bool on) { respectPhysicalMargins_ = on; }
    const TRtPrintEvent& PrintHeader() const { return printHeader_; }
    void SetPrintHeader(TRtPrintEvent event) { printHeader_ = std::move(event); }
    const TRtPrintEvent& PrintFooter() const { return printFooter_; }
    void SetPrintFooter(TRtPrintEvent event) { printFooter_ = std::move(event); }

    // What printing leaves out: borders, shading, text or graphics. Kept in the text, which
    // reads it when it paints.
    TRtPrintOptions PrintOptions() const { return text_.PrintOptions(); }
    void SetPrintOptions(TRtPrintOptions options) { text_.SetPrintOptions(options); }
    // Whether copies made by the program come out as whole sets (1, 2, 1, 2) rather than
    // page by page (1, 1, 2, 2); a printer that makes the copies itself is told the same.
    bool Collate() const { return collate_; }
    void SetCollate(bool collate) { collate_ = collate; }

    // Kept in the text, which reads it when it lays out pages.
    TRtPrintHeaderFooter PrintHeaderFooter() const;
    void SetPrintHeaderFooter(TRtPrintHeaderFooter value);
    // Copies the settings of another editor's engine.
    void Assign(const TRtPrinterEngine& source);

    // The ranges a run from fromPage to toPage (1-based) prints.
    void PreparePageRanges(int32_t fromPage, int32_t toPage);
    const TRtPageRanges& PageRanges() const { return ranges_; }
    // The pages (0-based) a run prints, in order, each once, when the text has pageCount
    // pages: ranges, then sides.
    std::vector<int> PagesToPrint(int32_t fromPage, int32_t toPage, int32_t pageCount);

    // The pages a print run lays the text out on (in twips, on whole pages), which may differ
    // from the pages of the view at the screen's resolution.
    int PrintedPageCount();

    // Prints pages fromPage to toPage (1-based) of the text on printer, laid out in twips and
    // scaled to the printer. Throws platform::PrinterIoError when the printer fails; the
    // text's view is left as it was. Answers the number of sheets printed.
    int PrintPages(platform::PrinterDevice& printer, int32_t fromPage, int32_t toPage) {
        return PrintPagesScaled(printer, fromPage, toPage);
    }
    int PrintPagesScaled(platform::PrinterDevice& printer, int32_t fromPage, int32_t toPage);
    // The same, laid out at the printer's own resolution and drawn on it unscaled.
    int PrintPagesDirect(platform::PrinterDevice& printer, int32_t fromPage, int32_t toPage);

    // The job bracket: a job begun while one is under way on printer only counts, and its
    // pages go into the outer job. BeginPrintJob answers the job's canvas.
    platform::Canvas& BeginPrintJob(platform::PrinterDevice& printer, int32_t fromPage);
    void EndPrintJob(platform::PrinterDevice& printer);

    // Draws page (0-based) of the text onto canvas at the canvas's resolution, the paper's
    // top-left at (0, 0); mirrored margins apply with mirror. The print header and footer
    // events draw into their bands as on a printed page. Answers whether more follow.
    bool RenderPage(platform::Canvas& canvas, int page, bool mirror);
    // Draws page (0-based) into rect of canvas at zoom percent of the screen's size, or fitted
    // to the rectangle (kRenderFitWidth, kRenderFitHeight); flags as above. The text must be
    // laid out in twips: otherwise throws ERtEngineError "Wrong setting for property
    // ScreenResMode". Answers whether more text follows the page; nothing happens while
    // formatting is suspended.
    bool RenderPage(platform::Canvas& canvas, const platform::PixelRect& rect, int zoom, int flags,
                    int page);
    // Whether any text follows page (0-based).
    bool MoreAfterPage(int page) const;
    // The zoom RenderPage uses for rect with these flags.
    int RenderZoom(const platform::PixelRect& rect, int zoom, int flags) const;
    // The sheets of the last run.
    const std::vector<TRtPrintedSheet>& PrintedSheets() const { return sheets_; }

    // Pushes the document's paper size and orientation into the printer, before its job
    // begins.
    void SetupPrinterForPage(platform::PrinterDevice& printer);

  private:
    std::string JobTitle();

    TRtRTFTextPaint& text_;
    // pixelsPerInch: how many canvas pixels an inch of the paper takes (0: the canvas's own);
    // (originX, originY): where the paper's top-left lies on the canvas.
    TRtPrintedSheet RenderSheet(platform::Canvas& canvas, int page, bool mirror,
                                const TRtRTFTextPaint::PageIndex* index = nullptr,
                                int pixelsPerInch = 0, int originX = 0, int originY = 0);
    int PrintRun(platform::PrinterDevice& printer, int32_t fromPage, int32_t toPage, bool direct);

    int numberOfCopies_ = 1;
    std::string printTitle_;
    bool pageMirror_ = false;
    TRtPageRange pageRange_ = TRtPageRange::rtrAllPages;
    std::string pageList_;
    TRtPageSides pageSides_ = TRtPageSides::rtsAll;
    bool headerOnLastPage_ = true;
    bool footerOnLastPage_ = true;
    bool respectPhysicalMargins_ = true;
    bool collate_ = false;
    bool driverCopies_ = false;
    int savedCopies_ = 1;
    TRtPrintEvent printHeader_;
    TRtPrintEvent printFooter_;
    TRtPageRanges ranges_{};
    std::vector<TRtPrintedSheet> sheets_;
};

}  // namespace lks::richtext
