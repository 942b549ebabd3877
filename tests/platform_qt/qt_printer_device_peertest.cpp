/*
 * Prints through QtPrinterDevice, mostly to PDF files in a temporary folder, and reads the files
 * back with pdftotext, pdfinfo and pdffonts. Printing goes two ways: PrintTextLines does a whole
 * list in one call, while BeginJob hands out a canvas that is drawn on until EndJob or Abort, with
 * NewPage between pages. Paper, margins and orientation are set before the job begins, and a file
 * is read only once its job has ended. The rest covers failures, the busy state and the hook that
 * runs before the printer's first use.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/qt_printer_device.h"
#include "platform/scripted_dialogs.h"
#include "tests/file_size_limit.h"
#include "tests/platform_qt/offscreen_app.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>

namespace lks::platform {
namespace {

using testing::EnsureGuiApp;
using testing::RunPeer;

class QtPrinterDeviceTest : public ::testing::Test {
  protected:
    // Qt needs a GUI application before fonts and painting can be used, so it exists before any
    // test makes a printer.
    void SetUp() override { EnsureGuiApp(); }
    QTemporaryDir dir;
};

TEST_F(QtPrinterDeviceTest, TextLinesReadBackFromThePdf) {
    const QString pdf = dir.filePath("lines.pdf");
    QtPrinterDevice printer(pdf);
    const std::vector<std::string> lines{"First line of the list", "", "Straße 12, Köln",
                                         "  indented entry"};
    printer.PrintTextLines(lines, {"COURIER", 10});
    ASSERT_TRUE(QFile::exists(pdf));

    // The layout option keeps lines in their printed places, and the dash sends the text to
    // standard output.
    const QString text = RunPeer("pdftotext", {"-layout", pdf, "-"});
    const QStringList shown = text.split('\n');
    // Only a lower bound, as the output may go on after the fourth line.
    ASSERT_GE(shown.size(), 4);
    EXPECT_EQ(shown[0].trimmed(), "First line of the list");
    // An empty entry still takes up a line; were it dropped, the address would move up to index 1.
    EXPECT_EQ(shown[1].trimmed(), "");
    EXPECT_EQ(shown[2].trimmed(), "Straße 12, Köln");
    // Trimming takes off the page margin and the entry's own indent alike, so only the words are
    // compared here.
    EXPECT_EQ(shown[3].trimmed(), "indented entry");

    // The face asked for as COURIER, in capitals, is embedded as Liberation Mono.
    EXPECT_TRUE(RunPeer("pdffonts", {pdf}).contains("LiberationMono"));
}

TEST_F(QtPrinterDeviceTest, LongListsRunOntoMorePages) {
    const QString pdf = dir.filePath("long.pdf");
    QtPrinterDevice printer(pdf);
    std::vector<std::string> lines;
    for (int i = 1; i <= 150; ++i) lines.push_back("Line " + std::to_string(i));
    printer.PrintTextLines(lines, {"Courier New", 10});
    const QString info = RunPeer("pdfinfo", {pdf});
    // The exact count depends on the paper and margins in force, so two or three pages both pass.
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+[23]\\n"))) << info.toStdString();
    const QString text = RunPeer("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains("Line 1\n"));
    EXPECT_TRUE(text.contains("Line 150"));
}

TEST_F(QtPrinterDeviceTest, PaperSizesAndResolution) {
    QtPrinterDevice printer(dir.filePath("x.pdf"));
    printer.SetPaperSize(paper::kA4);
    EXPECT_EQ(printer.PaperSize(), paper::kA4);
    printer.SetPaperSize(paper::kEnvelope10);
    EXPECT_EQ(printer.PaperSize(), paper::kEnvelope10);
    EXPECT_GT(printer.HorizontalDpi(), 0);
    EXPECT_FALSE(printer.Printing());
    // An unknown name is reported by the return value, not by an exception.
    EXPECT_FALSE(printer.SelectPrinter("No Such Printer Anywhere"));
}

TEST_F(QtPrinterDeviceTest, UnwritableOutputIsAnIoError) {
    QtPrinterDevice printer("/no/such/folder/out.pdf");
    const std::vector<std::string> lines{"x"};
    EXPECT_THROW(printer.PrintTextLines(lines, {"Courier", 10}), PrinterIoError);
}

// A PDF file whose disk fills up while it is written is a failed job, for both ways of
// printing; a limit on the size of the files this process writes stands for the full disk.
TEST_F(QtPrinterDeviceTest, APdfFileThatCannotBeWrittenWholeIsAnIoError) {
    const std::vector<std::string> lines{"x"};
    const QString listedFile = dir.filePath("listed.pdf");
    QtPrinterDevice listed(listedFile);
    QtPrinterDevice job(dir.filePath("job.pdf"));
    {
        // The limit of 2048 bytes holds to the end of this block, which covers both ways of
        // printing.
        const lks::testing::FileSizeLimit full(2048);
        try {
            listed.PrintTextLines(lines, {"Courier", 10});
            ADD_FAILURE() << "no error";
        } catch (const PrinterIoError& e) {
            // The message has to name the file that could not be written.
            EXPECT_EQ(e.what(), PdfNotWrittenText(listedFile.toStdString()));
        }
        Canvas& canvas = job.BeginJob("Full disk");
        canvas.TextOut(100, 100, "A page that never reaches the disk");
        // Beginning the job and drawing still work under the limit; the error comes out when the
        // job ends.
        EXPECT_THROW(job.EndJob(), PrinterIoError);
    }
    // A job that fails in EndJob is over all the same, so the printer is not left busy.
    EXPECT_FALSE(job.Printing());
    // A device is not read back: what it takes counts as printed.
    QtPrinterDevice device("/dev/null");
    // Passes when nothing is thrown.
    device.PrintTextLines(lines, {"Courier", 10});
}

TEST_F(QtPrinterDeviceTest, PrintableAreaFollowsMarginsOrientationAndResolution) {
    // The two resolutions differ so that a mix-up of the axes changes the numbers.
    QtPrinterDevice printer(dir.filePath("area.pdf"), 600, 300);
    printer.SetPaperSize(paper::kLetter);
    printer.Printer().setPageMargins(QMarginsF(0.5, 0.25, 0.5, 0.25), QPageLayout::Inch);
    EXPECT_EQ(printer.HorizontalDpi(), 600);
    EXPECT_EQ(printer.VerticalDpi(), 300);
    // Letter is 8.5 by 11 inches, here 5100 by 3300 pixels. Left is 0.5 * 600 = 300 and top 0.25 *
    // 300 = 75; right is 5100 - 300 = 4800 and bottom 3300 - 75 = 3225.
    EXPECT_EQ(printer.PrintableArea(), (PixelRect{300, 75, 4800, 3225}));
    printer.SetOrientation(PageOrientation::Landscape);
    EXPECT_EQ(printer.Orientation(), PageOrientation::Landscape);
    const PixelRect landscape = printer.PrintableArea();
    // The margins stay with their sides when the page turns: 11 - 2 * 0.5 = 10 inches across and
    // 8.5 - 2 * 0.25 = 8 inches down.
    EXPECT_EQ(landscape.Width(), 600 * 10);
    EXPECT_EQ(landscape.Height(), 300 * 8);
}

TEST_F(QtPrinterDeviceTest, JobCanvasDrawsAtItsOwnResolution) {
    const QString pdf = dir.filePath("job.pdf");
    QtPrinterDevice printer(pdf, 600, 300);
    printer.SetPaperSize(paper::kLetter);
    printer.Printer().setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    Canvas& canvas = printer.BeginJob("Canvas test");
    EXPECT_TRUE(printer.Printing());
    EXPECT_EQ(canvas.DpiX(), 600);
    EXPECT_EQ(canvas.DpiY(), 300);
    canvas.SetFont({"Arial", 12}, colors::kBlack);
    const FontLineMetrics metrics = canvas.LineMetrics();
    // Heights follow the vertical resolution: 300 * 12 * 1.149 / 72 is about 57 pixels.
    EXPECT_NEAR(metrics.Height, 300 * 12 * 1.149 / 72, 2);  // Liberation Sans: 1.149 em
    // Widths follow the horizontal one: four letters of 0.833 em give 600 * 4 * 12 * 0.833 / 72,
    // about 333 pixels.
    EXPECT_NEAR(canvas.TextWidth("MMMM"), 600 * 4 * 12 * 0.833 / 72, 4);
    canvas.TextOut(600, 300, "Marker");         // 1 inch right and down of the corner
    canvas.TextOut(3000, 1500, "Turned", 180);  // its cell above and left of the point
    canvas.FillRect({0, 0, 60, 30}, colors::kRed);
    // The target is one inch square, though it measures 600 by 300 pixels, because the resolutions
    // differ.
    canvas.DrawImage(Image{2, 2, {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}},
                     {600, 900, 1200, 1200});
    printer.EndJob();
    EXPECT_FALSE(printer.Printing());

    const QString xhtml = RunPeer("pdftotext", {"-bbox-layout", pdf, "-"});
    const QRegularExpression word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
        "yMax=\"([0-9.]+)\">(\\w+)<");
    int found = 0;
    for (auto it = word.globalMatch(xhtml); it.hasNext();) {
        const auto m = it.next();
        // The tool gives positions in points from the page's corner; dividing by 72 makes inches.
        const double x1 = m.captured(1).toDouble() / 72, y1 = m.captured(2).toDouble() / 72;
        const double x2 = m.captured(3).toDouble() / 72, y2 = m.captured(4).toDouble() / 72;
        if (m.captured(5) == "Marker") {
            // Canvas coordinates start at the printable area, so the half-inch margin is added:
            // 600 / 600 + 0.5 = 1.5 inches.
            EXPECT_NEAR(x1, 1.5, 0.02);
            EXPECT_NEAR(y1, 1.5, 0.02);
            ++found;
        } else if (m.captured(5) == "Turned") {
            // Turned by 180 degrees, the text ends at its point, so the right and bottom edges are
            // compared: 3000 / 600 + 0.5 and 1500 / 300 + 0.5 are both 5.5 inches.
            EXPECT_NEAR(x2, 5.5, 0.02);
            EXPECT_NEAR(y2, 5.5, 0.02);
            ++found;
        }
    }
    // Without this count a word missing from the page would skip its checks unnoticed.
    EXPECT_EQ(found, 2) << xhtml.toStdString();
}

// The toolkit's printer is made on the first use; what runs before it sees the settings the
// printer started with, once, whichever use comes first.
TEST_F(QtPrinterDeviceTest, WhatRunsBeforeTheFirstUseSeesTheStartingSettings) {
    // The orientation and tray start with values other than those expected below, so a field that
    // the callback never filled shows up.
    struct Seen {
        int runs = 0;
        std::optional<int> paper;
        PageOrientation orientation = PageOrientation::Landscape;
        std::string tray = "unset";
    };
    const QtPrinterDevice fresh(dir.filePath("fresh.pdf"));
    const std::optional<int> startingPaper = fresh.PaperSize();
    // The paper case must really change the size, or seeing the old one would prove nothing.
    ASSERT_NE(startingPaper, paper::kEnvelope10);
    struct Case {
        const char* use;
        std::function<void(QtPrinterDevice&)> run;
    };
    const std::vector<Case> cases = {
        {"orientation", [](QtPrinterDevice& p) { p.SetOrientation(PageOrientation::Landscape); }},
        {"paper", [](QtPrinterDevice& p) { p.SetPaperSize(paper::kEnvelope10); }},
        {"custom paper", [](QtPrinterDevice& p) { p.SetCustomPaperSize(1100, 2200); }},
        {"tray", [](QtPrinterDevice& p) { p.SetPaperSource("Tray 2"); }},
        {"toolkit printer",
         [](QtPrinterDevice& p) { p.Printer().setPageOrientation(QPageLayout::Landscape); }},
        {"name", [](QtPrinterDevice& p) { (void)p.Name(); }},
        {"job",
         [](QtPrinterDevice& p) {
             p.SetPaperSource("Tray 2");
             p.BeginJob("x");
             p.EndJob();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use);
        QtPrinterDevice printer(dir.filePath("first.pdf"));
        Seen seen;
        // The callback reads the printer's settings itself, and these reads must not set it off
        // again.
        printer.BeforeFirstUse([&] {
            ++seen.runs;
            seen.paper = printer.PaperSize();
            seen.orientation = printer.Orientation();
            seen.tray = printer.PaperSource();
        });
        // A job's state, a tray not set and the end of no job are no use of the printer.
        EXPECT_FALSE(printer.Printing());
        printer.Abort();
        EXPECT_EQ(printer.PaperSource(), "");
        EXPECT_EQ(seen.runs, 0);
        // The first run is the first use; the second shows that the callback does not come back.
        c.run(printer);
        c.run(printer);
        EXPECT_EQ(seen.runs, 1);
        // The callback sees the paper from before the change, even when the use is itself a change
        // of paper.
        EXPECT_EQ(seen.paper, startingPaper);
        EXPECT_EQ(seen.orientation, PageOrientation::Portrait);
        EXPECT_EQ(seen.tray, "");
    }
    // A printer already in use runs it at once.
    QtPrinterDevice used(dir.filePath("used.pdf"));
    used.SetOrientation(PageOrientation::Landscape);
    std::optional<PageOrientation> now;
    // Here the callback sees the settings as they are now, with the change already made.
    used.BeforeFirstUse([&] { now = used.Orientation(); });
    EXPECT_EQ(now, PageOrientation::Landscape);
}

TEST_F(QtPrinterDeviceTest, AbortEndsTheJob) {
    QtPrinterDevice printer(dir.filePath("abort.pdf"));
    printer.BeginJob("Aborted");
    printer.Abort();
    EXPECT_FALSE(printer.Printing());
    // When the output cannot be opened, BeginJob itself throws.
    EXPECT_THROW(QtPrinterDevice("/no/such/folder/out.pdf").BeginJob("x"), PrinterIoError);
}

// A job started while another is under way (the envelopes printed while the letters print
// to the addresses) is refused with a message; the job under way goes on to its end whole.
TEST_F(QtPrinterDeviceTest, AJobWhileAnotherIsUnderWayIsRefusedAndTheFirstGoesOn) {
    const QString pdf = dir.filePath("first.pdf");
    QtPrinterDevice printer(pdf);
    Canvas& canvas = printer.BeginJob("Letters");
    canvas.SetFont({"Courier", 12}, colors::kBlack);
    canvas.TextOut(100, 100, "The letter under way");
    try {
        printer.BeginJob("Envelope");
        ADD_FAILURE() << "no error";
    } catch (const PrinterIoError& e) {
        // The refusal has its own text, which tells it apart from an output that failed to start.
        EXPECT_EQ(e.what(), std::string(kPrinterBusyText));
    }
    EXPECT_TRUE(printer.Printing());
    // The print commands ask first, and leave the job's settings alone.
    ScriptedDialogs dialogs{"OK"};
    // PrinterReady returns false and shows one message, which the scripted OK answers.
    EXPECT_FALSE(PrinterReady(dialogs, printer));
    ASSERT_EQ(dialogs.Messages().size(), 1U);
    EXPECT_EQ(dialogs.Messages().front().text, kPrinterBusyText);
    // The canvas from BeginJob serves the next page too; drawing on after the refusal shows that
    // the first job was not disturbed.
    printer.NewPage();
    canvas.TextOut(100, 100, "Its second page");
    printer.EndJob();
    const QString text = RunPeer("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains("The letter under way")) << text.toStdString();
    EXPECT_TRUE(text.contains("Its second page")) << text.toStdString();
}

// A failing job names where it went; a system printer with none set up says there is none.
TEST_F(QtPrinterDeviceTest, FailuresSayWhatFailed) {
    const QString badFile = "/no/such/folder/out.pdf";
    try {
        QtPrinterDevice(badFile).BeginJob("x");
        ADD_FAILURE() << "no error";
    } catch (const PrinterIoError& e) {
        // The text names the kind of output as well as the path.
        EXPECT_EQ(e.what(), PrinterStartFailedText("PDF file " + badFile.toStdString()));
    }
    EXPECT_TRUE(QtPrinterDevice(dir.filePath("x.pdf")).HasPrinter());
    // Made without a file name, the device stands for the system's printer.
    QtPrinterDevice system;
    // The checks above need no printer and have run by now; those below hold only where none is
    // set up.
    if (!system.Printers().empty()) GTEST_SKIP() << "this machine has a printer set up";
    // The toolkit's fallback to PDF output with no file is no printer.
    EXPECT_FALSE(system.HasPrinter());
    // Both ways of printing report a missing printer with NoPrinterError.
    EXPECT_THROW(system.BeginJob("x"), NoPrinterError);
    const std::vector<std::string> lines{"x"};
    EXPECT_THROW(system.PrintTextLines(lines, {"Courier", 10}), NoPrinterError);
}

}  // namespace
}  // namespace lks::platform
