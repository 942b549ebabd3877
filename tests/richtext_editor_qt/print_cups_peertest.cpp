// A letter printed from the editor to a real CUPS queue: the cups-pdf printer, through the
// printer selection and job code a user's print takes, and the PDF it writes read back. The
// fixture starts cupsd when none runs; a machine that cannot run it skips with the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <memory>
#include <optional>

#include "platform/qt/qt_printer_device.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/cups_pdf_queue.h"
#include "tests/qt_test_application.h"
#include "tests/richtext_editor_qt/letter_printing.h"

namespace lks::richtext {
namespace {

using lks::testing::CupsPdfFolder;

class CupsPrintTest : public lks::testing::CupsPdfQueueTest {
  protected:
    void SetUp() override {
        CupsPdfQueueTest::SetUp();
        if (IsSkipped()) return;
        lks::testing::TestApplication();
    }
};

TEST_F(CupsPrintTest, ALetterPrintedToThePdfQueueComesOutWhole) {
    TRtCustomRtfEdit edit;
    edit.resize(600, 400);
    edit.SetText(testing::LetterRtf(150));
    platform::QtPrinterDevice printer;
    ASSERT_TRUE(printer.SelectPrinter(kQueue));
    const QString title = QString("lks-letter-%1").arg(getpid());
    edit.PrinterEngine().SetPrintTitle(title.toStdString());
    const int sheets = edit.PrintPages(printer, 1, 1000);
    EXPECT_EQ(sheets, 4);

    const std::optional<QString> pdf = WaitForJobFile(title);
    ASSERT_TRUE(pdf) << "no PDF from the queue in " << CupsPdfFolder().toStdString();
    EXPECT_EQ(testing::PdfPageCount(*pdf), sheets);
    // cups-pdf draws the pages again through Ghostscript, which keeps the glyphs but neither
    // their characters nor the fonts' descent: the lines are compared by their tops (and the
    // body's left edge) with the same letter printed straight to a PDF file.
    const std::vector<testing::FoundLine> lines = testing::ReadPdfLines(*pdf);
    const QString direct = QDir::temp().filePath(title + "-direct.pdf");
    platform::QtPrinterDevice file(direct);
    edit.PrintPages(file, 1, 1000);
    const std::vector<testing::FoundLine> expected = testing::ReadPdfLines(direct);
    QFile::remove(direct);
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(expected[i].text.toStdString());
        EXPECT_EQ(lines[i].page, expected[i].page);
        EXPECT_NEAR(lines[i].yMin, expected[i].yMin, 0.02);
        if (expected[i].text.startsWith("Paragraph")) {
            EXPECT_NEAR(lines[i].xMin, 1.0, 0.02);
        }
    }
    QFile::remove(*pdf);
}

}  // namespace
}  // namespace lks::richtext
