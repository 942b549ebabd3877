// What a print leaves out and the order of its copies, through a real CUPS queue (the cups-pdf
// printer) and read back from the PDF it writes: pdftoppm draws each page, and the colours on
// it tell which parts of the letter were printed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/qt_printer_device.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/cups_pdf_queue.h"
#include "tests/qt_test_application.h"
#include "tests/richtext_editor_qt/letter_printing.h"

namespace lks::richtext {
namespace {

// Red text, a paragraph shaded green inside a black box, and the blue picture of the test
// letter; pages more than one when paragraphs fill them.
std::string PartsRtf(int paragraphs) {
    std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red0\\green0\\blue0;}"
        "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440 "
        "\\pard\\f0\\fs24\\cf1 Dear Reader,\\par"
        "\\pard\\box\\brdrs\\brdrw60\\brdrcf3\\shading10000\\cfpat2\\cbpat2\\f0\\fs24\\cf1 "
        "A shaded paragraph in a box.\\par"
        "\\pard " +
        testing::PictureRtf() + "\\par\r\n";
    for (int i = 1; i <= paragraphs; ++i)
        rtf += "\\pard\\f0\\fs24\\cf1 Paragraph " + std::to_string(i) + " of the letter.\\par\r\n";
    return rtf + "}";
}

// The parts a page shows, told apart by their colours at 50 dpi.
struct PageParts {
    int text = 0;     // red
    int shading = 0;  // green
    int border = 0;   // black
    int picture = 0;  // the picture's dark blue
    int inked = 0;    // any pixel that is not white
};

std::vector<PageParts> ReadPages(const QString& pdf) {
    QTemporaryDir dir;
    QProcess process;
    process.start("pdftoppm", {"-r", "50", "-png", pdf, dir.path() + "/p"});
    EXPECT_TRUE(process.waitForFinished(60000));
    std::vector<PageParts> pages;
    for (int page = 1;; ++page) {
        QImage image;
        for (const QString& digits :
             {QString::number(page), QString("%1").arg(page, 2, 10, QChar('0'))})
            if (image.isNull()) image.load(dir.path() + "/p-" + digits + ".png");
        if (image.isNull()) break;
        PageParts parts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const int r = c.red(), g = c.green(), b = c.blue();
                if (r > 150 && g < 100 && b < 100) ++parts.text;
                if (g > 180 && r < 120 && b < 120) ++parts.shading;
                if (r < 60 && g < 60 && b < 60) ++parts.border;
                if (r < 60 && g > 30 && g < 110 && b > 110) ++parts.picture;
                if (r < 240 || g < 240 || b < 240) ++parts.inked;
            }
        pages.push_back(parts);
    }
    return pages;
}

class PrintOptionsCupsTest : public lks::testing::CupsPdfQueueTest {
  protected:
    void SetUp() override {
        CupsPdfQueueTest::SetUp();
        if (IsSkipped()) return;
        lks::testing::TestApplication();
    }

    // Prints the editor's text to the queue and reads the pages of the PDF that comes out.
    std::vector<PageParts> PrintToQueue(TRtCustomRtfEdit& edit, const QString& name) {
        platform::QtPrinterDevice printer;
        EXPECT_TRUE(printer.SelectPrinter(kQueue));
        const QString title = QString("lks-%1-%2").arg(name).arg(getpid());
        edit.PrinterEngine().SetPrintTitle(title.toStdString());
        edit.Print(printer);
        const std::optional<QString> pdf = WaitForJobFile(title);
        EXPECT_TRUE(pdf) << "no PDF from the queue for " << name.toStdString();
        if (!pdf) return {};
        std::vector<PageParts> pages = ReadPages(*pdf);
        QFile::remove(*pdf);
        return pages;
    }
};

struct OptionCase {
    const char* name;
    TRtPrintOptions options;
    bool text, shading, border, picture;
};

TEST_F(PrintOptionsCupsTest, EachPrintOptionLeavesOutItsPartAndOnlyThat) {
    const OptionCase cases[] = {
        {"all", {}, true, true, true, true},
        {"noborders", {TRtPrintOption::rtIgnoreBorders}, true, true, false, true},
        {"noshading", {TRtPrintOption::rtIgnoreShading}, true, false, true, true},
        {"notext", {TRtPrintOption::rtIgnoreText}, false, true, true, true},
        {"nographics", {TRtPrintOption::rtIgnoreGraphics}, true, true, true, false},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRtCustomRtfEdit edit;
        edit.resize(600, 400);
        edit.SetText(PartsRtf(3));
        edit.PrinterEngine().SetPrintOptions(c.options);
        const std::vector<PageParts> pages = PrintToQueue(edit, c.name);
        ASSERT_EQ(pages.size(), 1u);
        const PageParts& p = pages[0];
        EXPECT_EQ(p.text > 100, c.text) << p.text;
        EXPECT_EQ(p.shading > 100, c.shading) << p.shading;
        EXPECT_EQ(p.border > 20, c.border) << p.border;
        EXPECT_EQ(p.picture > 100, c.picture) << p.picture;
    }
}

// Page 1 is full, page 2 carries two lines: the ink on a sheet tells which page it is. (Copies
// that are not collated are the queue's to make, and cups-pdf writes one of them only.)
TEST_F(PrintOptionsCupsTest, CollatedCopiesComeOutAsWholeSets) {
    TRtCustomRtfEdit edit;
    edit.resize(600, 400);
    edit.SetText(testing::LetterRtf(42));
    edit.PrinterEngine().SetNumberOfCopies(2);
    edit.PrinterEngine().SetCollate(true);
    const std::vector<PageParts> pages = PrintToQueue(edit, "collated");
    ASSERT_EQ(pages.size(), 4u);
    std::vector<int> order;
    for (const PageParts& p : pages) order.push_back(p.inked > pages[0].inked / 4 ? 1 : 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2}));
}

}  // namespace
}  // namespace lks::richtext
