/*
 * Checks how a printer engine turns the pages of a text engine into sheets, using a fake printer
 * that records its jobs, canvases and copy counts. Many tests build a text in which every
 * paragraph is a page of its own, so the strings drawn on a sheet tell which page it shows. A run
 * picks its pages from the range, list and side settings, draws header, body and footer, and then
 * gives back the text's layout and the printer's copy count. Settings stay in force between the
 * runs of one test, so a later run builds on the earlier ones. Nested jobs, page rendering on a
 * canvas and paper matching are covered as well.
 */
#include "richtext/editor/printer_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "richtext/document/engine_error.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/richtext_editor/text_input_support.h"

namespace lks::richtext {
namespace {

using platform::FakePrinterDevice;
using platform::PaperInfo;
using testing::InputEngine;

// Each pair is followed by a blank, the last one too, and an unused pair shows as "0-0 ". The
// expected strings below depend on both.
std::string Pairs(const std::vector<TRtPageRangePair>& pairs) {
    std::string out;
    for (const TRtPageRangePair& p : pairs)
        out += std::to_string(p.From) + "-" + std::to_string(p.To) + " ";
    return out;
}

// count is the number of pairs returned, not of parts read. "1,3-5,9" with 4 gives 1-0, 3-5, 9-0
// and an unused 0-0: a single page has To 0. "4-x" therefore gives the same pair as a plain "4".
TEST(PageListTest, PartsBecomePagesAndRanges) {
    struct Case {
        const char* text;
        int count;
        const char* pairs;
    };
    const Case cases[] = {
        {"1,3-5,9", 4, "1-0 3-5 9-0 0-0 "},
        {"1,3-4", 3, "1-0 3-4 0-0 "},
        {"x,2", 2, "2-0 0-0 "},          // an unreadable single page takes no pair
        {"4-x,6", 2, "4-0 6-0 "},        // an unreadable range side stays 0
        {"7-2", 1, "7-2 "},              // turned around later
        {"1,2,3,4", 2, "1-0 2-0 "},      // parts beyond the pairs are ignored
        {" 2 , 5 - 6 ", 2, "2-0 5-6 "},  // blanks around numbers
        {"", 1, "0-0 "},
    };
    for (const Case& c : cases) EXPECT_EQ(Pairs(ParsePageList(c.text, c.count)), c.pairs) << c.text;
}

// A text of pages, each a paragraph "P<n>" that starts a page.
class PrintTest : public ::testing::Test {
  protected:
    // Load splits the text at '|', so paragraph i - 1 holds "P<i>". The paragraphs after the first
    // get a page break, and FormatAll has to run before PageCount reflects it. A failed ASSERT
    // here leaves just this helper; the calling test goes on.
    void Pages(int count) {
        std::u16string text;
        for (int i = 1; i <= count; ++i) {
            if (i > 1) text += u'|';
            text += u"P";
            for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
        }
        engine.Load(text);
        for (int i = 1; i < count; ++i)
            engine.Par(i)->SetParFlags(engine.Par(i)->ParFlags() | kParPageBreak);
        engine.text.FormatAll();
        ASSERT_EQ(engine.text.PageCount(), count);
    }

    // The pages' texts of the last job, one string a sheet.
    std::vector<std::string> Sheets() const {
        // Reads the last finished job, so there must be one: back() on an empty list is undefined.
        // The sheets start as empty strings, one per page of the canvas, so a sheet without text
        // still counts. Texts are joined in the order they were drawn, as in "HEADP1FOOT".
        std::vector<std::string> sheets;
        const auto& canvas = *printer.pageJobs.back().canvas;
        sheets.resize(static_cast<std::size_t>(canvas.pages));
        for (const auto& t : canvas.texts) sheets[static_cast<std::size_t>(t.page - 1)] += t.text;
        return sheets;
    }

    // Has to stay ahead of print, which is constructed from its text: members are constructed in
    // the order of their declaration.
    InputEngine engine;
    FakePrinterDevice printer;
    TRtPrinterEngine print{engine.text};
};

// Page numbers in from, to and the list are 1-based, the result is 0-based. "1,3-5,9" with 1 to 4
// gives page 1, then 3 and 4 as 5 is cut off, and nothing for 9: {0, 2, 3}. Odd and even go by the
// page number, so index 0 is odd. An empty list selects nothing, not everything.
TEST_F(PrintTest, PagesFollowListsRangesAndSides) {
    struct Case {
        TRtPageRange range;
        const char* list;
        TRtPageSides sides;
        int from, to;
        std::vector<int> pages;  // 0-based
    };
    using enum TRtPageSides;
    using enum TRtPageRange;
    const Case cases[] = {
        {rtrAllPages, "", rtsAll, 1, 5, {0, 1, 2, 3, 4}},
        {rtrAllPages, "", rtsOdd, 1, 5, {0, 2, 4}},
        {rtrAllPages, "", rtsEven, 1, 5, {1, 3}},
        {rtrAllPages, "", rtsAll, 2, 3, {1, 2}},
        {rtrPageList, "1,3-5,9", rtsAll, 1, 4, {0, 2, 3}},  // 9 lies outside, 5 is cut
        {rtrPageList, "1,3-4", rtsAll, 1, 6, {0, 2, 3}},
        {rtrPageList, "4-2", rtsAll, 1, 6, {1, 2, 3}},
        {rtrPageList, "1,3-4", rtsEven, 1, 6, {3}},
        {rtrPageList, "5-9", rtsAll, 1, 9, {4}},  // stops past the end of the text
        {rtrPageList, "", rtsAll, 1, 6, {}},
    };
    Pages(5);
    for (const Case& c : cases) {
        print.SetPageRange(c.range);
        print.SetPageList(c.list);
        print.SetPageSides(c.sides);
        EXPECT_EQ(print.PagesToPrint(c.from, c.to, 5), c.pages) << c.list << " " << c.from;
    }
}

// Copies come about in two ways. If the printer can't make them, pages are drawn repeatedly: the
// list "2,4" with 3 copies gives six sheets. If it can, the job holds two sheets and the printer
// is told to make 3. PrintPages returns the sheets drawn, so 6 in the first case and 2 in the
// second.
TEST_F(PrintTest, JobsHoldTheChosenPagesAndCopies) {
    struct Case {
        TRtPageRange range;
        const char* list;
        TRtPageSides sides;
        int copies;
        bool driverCopies;
        std::vector<std::string> sheets;
        int printerCopies;  // what the printer was told to make during the job
    };
    using enum TRtPageSides;
    using enum TRtPageRange;
    const Case cases[] = {
        {rtrAllPages, "", rtsAll, 1, false, {"P1", "P2", "P3", "P4"}, 1},
        {rtrPageList, "1,3-4", rtsAll, 1, false, {"P1", "P3", "P4"}, 1},
        {rtrAllPages, "", rtsOdd, 1, false, {"P1", "P3"}, 1},
        {rtrAllPages, "", rtsEven, 1, false, {"P2", "P4"}, 1},
        {rtrPageList, "2,4", rtsAll, 3, false, {"P2", "P2", "P2", "P4", "P4", "P4"}, 1},
        {rtrPageList, "2,4", rtsAll, 3, true, {"P2", "P4"}, 3},
        {rtrPageList, "1-4", rtsOdd, 2, false, {"P1", "P1", "P3", "P3"}, 1},
    };
    Pages(4);
    for (const Case& c : cases) {
        printer.doesCopies = c.driverCopies;
        printer.copies = 1;
        print.SetPageRange(c.range);
        print.SetPageList(c.list);
        print.SetPageSides(c.sides);
        print.SetNumberOfCopies(c.copies);
        EXPECT_EQ(print.PrintPages(printer, 1, 4), static_cast<int>(c.sheets.size()));
        EXPECT_EQ(Sheets(), c.sheets) << c.list;
        EXPECT_EQ(printer.jobCopies.back(), c.printerCopies) << c.list;
        EXPECT_EQ(printer.copies, 1) << "the printer's copies are given back";
    }
    EXPECT_EQ(printer.aborts, 0);
}

TEST_F(PrintTest, ThePrintTitleOrTheFileNamesTheJob) {
    Pages(1);
    print.SetPrintTitle("Letter to Lee");
    print.PrintPages(printer, 1, 1);
    EXPECT_EQ(printer.pageJobs.back().title, "Letter to Lee");
    print.SetPrintTitle(std::string());
    engine.text.SetFileName("/home/lee/letter.rtf");
    print.PrintPages(printer, 1, 1);
    // rfind at position 0 tests for a prefix: the title begins with the file name and a blank, and
    // what follows is left open.
    EXPECT_EQ(printer.pageJobs.back().title.rfind("/home/lee/letter.rtf ", 0), 0u);
}

TEST_F(PrintTest, TheLayoutIsGivenBackAfterTheRun) {
    engine.text.SetResolutionMode(TRtScreenResMode::rmNormal);
    Pages(2);
    const int32_t resolution = engine.text.Header().ResolutionX();
    print.PrintPages(printer, 1, 2);
    EXPECT_EQ(engine.text.ResolutionMode(), TRtScreenResMode::rmNormal);
    EXPECT_EQ(engine.text.Header().ResolutionX(), resolution);
    EXPECT_EQ(engine.text.PageCount(), 2);
    // A failing printer leaves the layout as it was, too.
    printer.failWith = "out of paper";
    // The exception has to reach the caller, but only after the layout is put back; otherwise the
    // text would stay in the mode used for printing.
    EXPECT_THROW(print.PrintPages(printer, 1, 2), platform::PrinterIoError);
    EXPECT_EQ(engine.text.ResolutionMode(), TRtScreenResMode::rmNormal);
}

TEST_F(PrintTest, HeadersAndFootersFollowTheLastPageRule) {
    Pages(3);
    for (bool isHeader : {true, false}) {
        TRtSpecialTextProperty* text = engine.text.GetHeaderFooter(hfAllPages, isHeader);
        // While this is locked, paragraph calls work on the header or footer text. Without the
        // lock the next call would replace "P1" in the body.
        text->SetLocked(kHFLocked);
        engine.text.SetParagraphText(0, isHeader ? u"HEAD" : u"FOOT", &engine.attr);
        text->SetLocked(kHFUnlocked);
    }
    engine.text.FormatAll();
    print.PrintPages(printer, 1, 3);
    EXPECT_EQ(Sheets(), (std::vector<std::string>{"HEADP1FOOT", "HEADP2FOOT", "HEADP3FOOT"}));
    print.SetHeaderOnLastPage(false);
    print.SetFooterOnLastPage(false);
    print.PrintPages(printer, 1, 3);
    EXPECT_EQ(Sheets(), (std::vector<std::string>{"HEADP1FOOT", "HEADP2FOOT", "P3"}));
    // The header stays off for the last page from the run before, so page 3 gets its footer alone.
    // The first-page rule takes both from page 1.
    print.SetFooterOnLastPage(true);
    print.SetPrintHeaderFooter(TRtPrintHeaderFooter::rtrNotOnFirstPage);
    print.PrintPages(printer, 1, 3);
    EXPECT_EQ(Sheets(), (std::vector<std::string>{"P1", "HEADP2FOOT", "P3FOOT"}));
}

// A letterhead of two cells side by side, from LibreOffice: printed, the second cell stands
// beside the first, not a line below it.
TEST_F(PrintTest, TheCellsOfAHeadersTableRowPrintSideBySide) {
    engine.text.LoadFromFile(std::filesystem::path(LKS_TEST_SOURCE_DIR) /
                             "tests/fixtures/rtf/header_table_libreoffice.rtf");
    engine.text.FormatAll();
    print.PrintPages(printer, 1, 1);
    // Where "Phone 123", "Fax 456" and "Dear members," start: their capitals are their own.
    std::map<std::string, platform::RecordingCanvas::Text> printed;
    for (const auto& t : printer.pageJobs.back().canvas->texts) printed.emplace(t.text, t);
    // Has to be fatal: the [] lookups below would insert a missing key with default values, and
    // the comparisons would mean nothing.
    ASSERT_TRUE(printed.contains("P") && printed.contains("F") && printed.contains("D"));
    EXPECT_EQ(printed["F"].y, printed["P"].y);
    EXPECT_GT(printed["F"].x, printed["P"].x);
    EXPECT_GT(printed["D"].y, printed["P"].y);
}

TEST_F(PrintTest, TextLandsAtTheMarginsOnEitherResolution) {
    Pages(2);
    engine.text.Header().SetTopMargin(1440);
    engine.text.FormatAll();
    // Unequal resolutions catch a mix-up of the axes. At 600 by 300, x is 1000 * 600 / 1440 =
    // 416.7 and y is 300; the tolerance of 1 allows for rounding to whole pixels.
    for (auto [dpiX, dpiY] : {std::pair{600, 600}, std::pair{600, 300}, std::pair{1200, 600}}) {
        printer.horizontalDpi = dpiX;
        printer.verticalDpi = dpiY;
        print.PrintPages(printer, 1, 1);
        const auto& texts = printer.pageJobs.back().canvas->texts;
        ASSERT_FALSE(texts.empty());
        // "P" of page 1: the left margin of 1000 twips, its line's top at one inch.
        EXPECT_NEAR(texts.front().x, 1000.0 * dpiX / 1440, 1) << dpiX << "x" << dpiY;
        EXPECT_NEAR(texts.front().y, dpiY, 1) << dpiX << "x" << dpiY;
    }
}

TEST_F(PrintTest, MirroredPagesTakeTheRightMarginOnEvenPages) {
    Pages(3);
    const TTextHeader& h = engine.text.Header();
    // With equal margins a mirrored page would look like a plain one and the test would prove
    // nothing.
    ASSERT_NE(h.LeftMargin(), h.RightMargin());
    print.SetPageMirror(true);
    print.PrintPages(printer, 1, 3);
    const auto& sheets = print.PrintedSheets();
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].Left, h.LeftMargin());
    EXPECT_EQ(sheets[1].Left, h.RightMargin());
    EXPECT_EQ(sheets[2].Left, h.LeftMargin());
    // The first character of page 2 lies at the right margin.
    std::map<int, int> firstX;
    // emplace keeps the first text recorded for a page and ignores the later ones, so the map
    // holds where each page starts.
    for (const auto& t : printer.pageJobs.back().canvas->texts) firstX.emplace(t.page, t.x);
    EXPECT_NEAR(firstX[2], h.RightMargin() * 600.0 / 1440, 1);
}

TEST_F(PrintTest, HeaderAndFooterEventsFireOnEverySheet) {
    Pages(2);
    std::vector<std::string> calls;
    const auto record = [&](const char* what) {
        return [&calls, what](platform::Canvas&, int x, int y, int w, int h, int page, int) {
            calls.push_back(std::string(what) + std::to_string(page) + " " + std::to_string(x) +
                            "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                            std::to_string(h));
        };
    };
    print.SetPrintHeader(record("H"));
    print.SetPrintFooter(record("F"));
    print.SetNumberOfCopies(2);
    print.PrintPages(printer, 1, 2);
    // 600 dpi: the left margin of 1000 twips is 416 pixels, the text 1000 twips wide.
    const TTextHeader& h = engine.text.Header();
    const std::string top = std::to_string(h.TopMargin() * 600 / 1440);
    const std::string bottom = std::to_string(h.BottomMargin() * 600 / 1440);
    const std::string footerY = std::to_string((h.PageHeight() - h.BottomMargin()) * 600 / 1440);
    // Page 1 is drawn twice before page 2, and both events run for each copy with the same page
    // number. The footer's area starts at the page height less the bottom margin; the header's
    // starts at 0 and is as high as the top margin.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "H1 416,0 416x" + top, "F1 416," + footerY + " 416x" + bottom,
                         "H1 416,0 416x" + top, "F1 416," + footerY + " 416x" + bottom,
                         "H2 416,0 416x" + top, "F2 416," + footerY + " 416x" + bottom,
                         "H2 416,0 416x" + top, "F2 416," + footerY + " 416x" + bottom}));
}

TEST_F(PrintTest, AnAbortedJobPrintsNoFurtherPage) {
    Pages(4);
    print.SetPrintHeader([&](platform::Canvas&, int, int, int, int, int page, int) {
        // Aborts from inside page 2's header, so page 1 is the only sheet the run counts.
        if (page == 2) printer.Abort();
    });
    EXPECT_EQ(print.PrintPages(printer, 1, 4), 1);
    EXPECT_EQ(printer.aborts, 1);
    EXPECT_TRUE(printer.pageJobs.empty());  // nothing was finished
    EXPECT_EQ(engine.text.PageCount(), 4);
}

TEST(PaperSizeTest, PapersMatchWithinTwoTenthsOfAMillimetre) {
    struct Case {
        int width, height;
        bool matches;
    };
    // 12240 twips are 12240 * 254 / 1440 = 2159 tenths of a millimetre, and 15840 are 2794. A
    // difference of 2 on a side still matches, 3 does not: 2161 passes, 2162 fails. Width and
    // height are not swapped to find a match.
    const Case cases[] = {
        {2159, 2794, true}, {2161, 2796, true},  {2162, 2794, false},
        {2157, 2792, true}, {2794, 2159, false},
    };
    EXPECT_EQ(TwipsToTenthMillimetres(12240), 2159);
    EXPECT_EQ(TwipsToTenthMillimetres(15840), 2794);
    for (const Case& c : cases) {
        const std::vector<PaperInfo> papers{{9, "A4", 2100, 2970}, {1, "Paper", c.width, c.height}};
        const PaperMatch match = FindPaperSize(papers, 12240, 15840);
        // index is the position in the list and code the paper's own number; here both happen to
        // be 1, and both are -1 without a match.
        EXPECT_EQ(match.index, c.matches ? 1 : -1) << c.width << "x" << c.height;
        EXPECT_EQ(match.code, c.matches ? 1 : -1);
    }
    EXPECT_EQ(FindPaperSize({}, 12240, 15840).index, -1);
}

TEST_F(PrintTest, ThePrinterGetsTheDocumentsPaper) {
    Pages(1);
    printer.papers = {{9, "A4", 2100, 2970}, {1, "Letter", 2159, 2794}};
    // Starts on A4, so the 1 expected below must come from the run.
    printer.paperSize = 9;
    engine.text.Header().SetPageWidth(12240);
    engine.text.Header().SetPageHeight(15840);
    print.PrintPages(printer, 1, 1);
    EXPECT_EQ(printer.paperSize, 1);
    EXPECT_FALSE(printer.customPaper);
    // No paper of the size: a custom size in tenths of a millimetre.
    engine.text.Header().SetPageWidth(10000);
    engine.text.Header().SetPageHeight(14000);
    print.PrintPages(printer, 1, 1);
    EXPECT_EQ(printer.paperSize, platform::paper::kUser);
    // 10000 * 254 / 1440 = 1763.9 and 14000 * 254 / 1440 = 2469.4, each rounded to the nearest
    // whole number.
    EXPECT_EQ(printer.customPaper, (std::pair{1764, 2469}));
}

}  // namespace
}  // namespace lks::richtext

namespace lks::richtext {
namespace {

// The printer's own copies are used only if it can make them and collating is off: it is then told
// 2 and each page is sent once. In the other three rows it is told 1 and the run draws the copies
// itself, as whole sets or page by page.
TEST_F(PrintTest, CollatedCopiesComeAsWholeSets) {
    struct Case {
        bool collate;
        bool driverCopies;
        std::vector<std::string> sheets;
    };
    const Case cases[] = {
        {true, false, {"P1", "P2", "P1", "P2"}},
        {false, false, {"P1", "P1", "P2", "P2"}},
        // Collated copies are made here even where the printer could make copies.
        {true, true, {"P1", "P2", "P1", "P2"}},
        {false, true, {"P1", "P2"}},
    };
    Pages(2);
    for (const Case& c : cases) {
        printer.doesCopies = c.driverCopies;
        // Starts as true, so the false expected below must come from the run.
        printer.collate = true;
        print.SetNumberOfCopies(2);
        print.SetCollate(c.collate);
        print.PrintPages(printer, 1, 2);
        EXPECT_EQ(Sheets(), c.sheets) << c.collate << c.driverCopies;
        EXPECT_EQ(printer.jobCopies.back(), c.driverCopies && !c.collate ? 2 : 1);
        // The printer's own copies come page by page, as asked.
        if (c.driverCopies && !c.collate) {
            EXPECT_FALSE(printer.collate);
        }
    }
}

// While the outer bracket is open, PrintPages adds its sheets to that job instead of starting one,
// even when a different printer engine makes the run. The nesting is kept by the printer, which
// both share, so its page count reaches 2 + 1 = 3. The job is finished at EndPrintJob.
TEST_F(PrintTest, RunsInsideAnOpenJobGoIntoIt) {
    Pages(2);
    InputEngine other;
    other.Load(u"Q1");
    other.text.FormatAll();
    TRtPrinterEngine otherPrint{other.text};

    print.BeginPrintJob(printer, 1);
    EXPECT_EQ(print.PrintPages(printer, 1, 2), 2);
    EXPECT_EQ(otherPrint.PrintPages(printer, 1, 1), 1);
    EXPECT_TRUE(printer.Printing()) << "the outer job is still open";
    EXPECT_EQ(printer.JobNesting().Pages, 3);
    print.EndPrintJob(printer);
    EXPECT_FALSE(printer.Printing());
    ASSERT_EQ(printer.pageJobs.size(), 1u);
    EXPECT_EQ(Sheets(), (std::vector<std::string>{"P1", "P2", "Q1"}));
    // The next run is a job of its own again.
    print.PrintPages(printer, 2, 2);
    EXPECT_EQ(printer.pageJobs.size(), 2u);
    EXPECT_EQ(printer.JobNesting().Depth, 0);
}

// The failure takes the depth straight to 0 although the outer bracket is still open. EndPrintJob
// must therefore accept a job that is already gone and not count below 0.
TEST_F(PrintTest, AFailureInsideANestedRunEndsTheWholeJob) {
    Pages(2);
    print.BeginPrintJob(printer, 1);
    printer.failWith = "out of paper";
    EXPECT_THROW(print.PrintPages(printer, 1, 2), platform::PrinterIoError);
    EXPECT_EQ(printer.JobNesting().Depth, 0);
    print.EndPrintJob(printer);  // the caller's bracket still closes without harm
    EXPECT_EQ(printer.JobNesting().Depth, 0);
}

// Text must land where PrintPages puts it, at 416.7 or 833.3 pixels from the left for the two
// resolutions, and the screen mode and resolution from before the run must be back afterwards.
TEST_F(PrintTest, ADirectRunLaysTheTextOutAtThePrintersResolution) {
    Pages(2);
    engine.text.SetResolutionMode(TRtScreenResMode::rmNormal);
    engine.text.Header().SetTopMargin(1440);
    engine.text.FormatAll();
    const int32_t resolution = engine.text.Header().ResolutionX();
    for (auto [dpiX, dpiY] : {std::pair{600, 600}, std::pair{1200, 600}}) {
        printer.horizontalDpi = dpiX;
        printer.verticalDpi = dpiY;
        EXPECT_EQ(print.PrintPagesDirect(printer, 1, 2), 2);
        const auto& texts = printer.pageJobs.back().canvas->texts;
        ASSERT_FALSE(texts.empty());
        EXPECT_NEAR(texts.front().x, 1000.0 * dpiX / 1440, 1) << dpiX << "x" << dpiY;
        EXPECT_NEAR(texts.front().y, dpiY, 1) << dpiX << "x" << dpiY;
        EXPECT_EQ(Sheets(), (std::vector<std::string>{"P1", "P2"}));
    }
    EXPECT_EQ(engine.text.ResolutionMode(), TRtScreenResMode::rmNormal);
    EXPECT_EQ(engine.text.Header().ResolutionX(), resolution);
}

TEST_F(PrintTest, PageRenderingWantsTheTwipsLayout) {
    Pages(1);
    engine.text.SetResolutionMode(TRtScreenResMode::rmNormal);
    platform::RecordingCanvas canvas(96, 96);
    // Written as a try block because the message is compared too. Without the FAIL, a call that
    // throws nothing would pass.
    try {
        print.RenderPage(canvas, {0, 0, 400, 400}, 100, 0, 0);
        FAIL() << "no error";
    } catch (const ERtEngineError& e) {
        EXPECT_STREQ(e.what(), "Wrong setting for property ScreenResMode");
    }
    engine.text.SetResolutionMode(TRtScreenResMode::rm1440);
    EXPECT_NO_THROW(print.RenderPage(canvas, {0, 0, 400, 400}, 100, 0, 0));
}

TEST_F(PrintTest, TheZoomFollowsTheFitFlags) {
    Pages(1);
    engine.text.SetResolutionMode(TRtScreenResMode::rm1440);
    TTextHeader& h = engine.text.Header();
    h.SetLeftMargin(1440);
    h.SetRightMargin(1440);
    h.SetTopMargin(1440);
    h.SetBottomMargin(1440);
    const int ppi = engine.text.ScreenPixelsPerInch();
    const int pageW = static_cast<int>(int64_t{h.OrientedWidth()} * ppi / 1440);
    const int pageH = static_cast<int>(int64_t{h.OrientedHeight()} * ppi / 1440);
    const int textW = pageW - 2 * ppi;
    const int textH = pageH - 2 * ppi;
    const platform::PixelRect half{0, 0, pageW / 2, pageH};
    struct Case {
        int zoom;
        int flags;
        platform::PixelRect rect;
        int expected;
    };
    // Fitting overrides the zoom given: at 75 the page fits the half-wide rectangle at 50 by width
    // and 100 by height, and with both flags the smaller wins. Without kRenderWholePage the text
    // area is fitted instead of the paper, so a rectangle of twice its height gives 200.
    const Case cases[] = {
        {0, 0, half, 100},  // zoom 0 without fitting renders at 100 %
        {75, 0, half, 75},
        {75, kRenderWholePage | kRenderFitWidth, half, 50},
        {75, kRenderWholePage | kRenderFitHeight, half, 100},
        {75, kRenderWholePage | kRenderFitWidth | kRenderFitHeight, half, 50},
        {0, kRenderFitWidth, {0, 0, textW, 10}, 100},  // the text area without 0x1
        {0, kRenderFitHeight, {0, 0, 10, textH * 2}, 200},
        {0, kRenderFitWidth, {0, 0, 0, 0}, 100},  // nothing to fit: 100 %
    };
    for (const Case& c : cases)
        EXPECT_NEAR(print.RenderZoom(c.rect, c.zoom, c.flags), c.expected, 1)
            << c.zoom << " " << c.flags;
}

TEST_F(PrintTest, ARenderedPageLandsInItsRectangleAtItsZoom) {
    Pages(2);
    engine.text.SetResolutionMode(TRtScreenResMode::rm1440);
    TTextHeader& h = engine.text.Header();
    h.SetTopMargin(1440);
    engine.text.FormatAll();
    const int ppi = engine.text.ScreenPixelsPerInch();
    struct Case {
        int zoom;
        int flags;
        double x, y;  // where "P1" starts, in canvas pixels
    };
    const platform::PixelRect rect{50, 30, 800, 1100};
    // At 96 pixels per inch the first case gives x = 50 + 66.7 and y = 30 + 96. At zoom 50 the
    // margins shrink with the page, but the corner of the rectangle stays put.
    const Case cases[] = {
        // The whole paper at the corner: the margins come first.
        {100, kRenderWholePage, 50 + 1000.0 * ppi / 1440, 30.0 + ppi},
        {50, kRenderWholePage, 50 + 500.0 * ppi / 1440, 30.0 + ppi / 2.0},
        // The text area at the corner.
        {100, 0, 50, 30},
    };
    for (const Case& c : cases) {
        platform::RecordingCanvas canvas(ppi, ppi);
        // The result tells whether another page follows: true for index 0 of two pages, false for
        // index 1 below.
        EXPECT_TRUE(print.RenderPage(canvas, rect, c.zoom, c.flags, 0));
        ASSERT_FALSE(canvas.texts.empty());
        EXPECT_NEAR(canvas.texts.front().x, c.x, 2) << c.zoom << " " << c.flags;
        EXPECT_NEAR(canvas.texts.front().y, c.y, 2) << c.zoom << " " << c.flags;
    }
    platform::RecordingCanvas last(ppi, ppi);
    EXPECT_FALSE(print.RenderPage(last, rect, 100, 0, 1)) << "nothing follows the last page";
    // The text frame: dotted, in the button shadow colour, one pixel outside the text area.
    platform::RecordingCanvas framed(ppi, ppi);
    print.RenderPage(framed, rect, 100, kRenderTextFrame, 0);
    int dots = 0;
    // The rectangle's top is 30, so the frame's upper edge lies at 29. More than ten separate
    // fills there tell a dotted line from one drawn in a single piece.
    for (const auto& f : framed.fills)
        if (f.color == platform::colors::kBtnShadow && f.rect.top == 29) ++dots;
    EXPECT_GT(dots, 10);
}

TEST_F(PrintTest, PrintOptionsAreTheTextsAndApplyOnlyToPrinting) {
    Pages(1);
    const TRtPrintOptions options{TRtPrintOption::rtIgnoreText};
    print.SetPrintOptions(options);
    EXPECT_EQ(engine.text.PrintOptions(), options);
    print.PrintPages(printer, 1, 1);
    EXPECT_TRUE(printer.pageJobs.back().canvas->texts.empty());
    // The option would otherwise stay in force for the next run; the empty set clears it and the
    // text is printed again.
    print.SetPrintOptions({});
    print.PrintPages(printer, 1, 1);
    EXPECT_FALSE(printer.pageJobs.back().canvas->texts.empty());
}

}  // namespace
}  // namespace lks::richtext
