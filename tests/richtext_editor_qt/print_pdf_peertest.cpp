// A letter of several pages with a header, a footer and a picture printed from the editor to
// PDF and read back with poppler: its pages, and every text line where the layout put it, on
// the PDF printer's own resolution and on one of unequal resolutions.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "platform/qt/qt_printer_device.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/qt_test_application.h"
#include "tests/richtext_editor_qt/letter_printing.h"

namespace lks::richtext {
namespace {

using testing::FoundLine;

constexpr double kTolerance = 0.02;  // inches
constexpr double kPdfMargin = 0.25;  // the PDF printer's unprintable margin, inches

// The ascent of Arial's stand-in per point of size, in inches: poppler's line boxes start
// that far above the baseline.
double AscentInches(double points) {
    QFont font("Liberation Sans");
    font.setPixelSize(1000);
    return QFontMetricsF(font).ascent() / 1000 * points / 72;
}

class PrintPdfTest : public ::testing::TestWithParam<std::pair<int, int>> {
  protected:
    void SetUp() override {
        lks::testing::TestApplication();
        edit = std::make_unique<TRtCustomRtfEdit>();
        edit->resize(600, 400);
        edit->SetText(testing::LetterRtf(150));
    }

    // Prints the whole letter to a PDF and reads its lines back.
    std::vector<FoundLine> Print() {
        const auto [dpiX, dpiY] = GetParam();
        pdf = dir.filePath("letter.pdf");
        auto printer = dpiX > 0 ? std::make_unique<platform::QtPrinterDevice>(pdf, dpiX, dpiY)
                                : std::make_unique<platform::QtPrinterDevice>(pdf);
        printer->Printer().setPageMargins(QMarginsF(kPdfMargin, kPdfMargin, kPdfMargin, kPdfMargin),
                                          QPageLayout::Inch);
        sheets = edit->PrintPages(*printer, 1, 1000);
        if (qEnvironmentVariableIsSet("LKS_KEEP_PRINTED_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("LKS_KEEP_PRINTED_PDF"));
        return testing::ReadPdfLines(pdf);
    }

    QTemporaryDir dir;
    QString pdf;
    int sheets = 0;
    std::unique_ptr<TRtCustomRtfEdit> edit;
};

TEST_P(PrintPdfTest, PagesAndLinesLandWhereTheLayoutPutThem) {
    const std::vector<FoundLine> lines = Print();
    const std::vector<TRtPrintedSheet>& printed = edit->PrinterEngine().PrintedSheets();
    const int pages = static_cast<int>(printed.size());
    // 150 one-line paragraphs, the opening and the picture: 46 lines a page.
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(sheets, pages);
    EXPECT_EQ(testing::PdfPageCount(pdf), pages);

    int bodyLines = 0;
    for (const TRtPrintedSheet& sheet : printed) {
        SCOPED_TRACE("page " + std::to_string(sheet.Page + 1));
        int found = 0;
        for (const FoundLine& line : lines) {
            if (line.page != sheet.Page) continue;
            ++found;
            const std::string text = line.text.toStdString();
            EXPECT_NEAR(line.xMin, 1.0, kTolerance) << text;
            if (line.text.startsWith("Larkspur Mailings Header")) {
                ASSERT_GE(sheet.HeaderTop, 0);
                EXPECT_NEAR(line.yMin, sheet.HeaderTop / 1440.0, kTolerance) << text;
                continue;
            }
            if (line.text.startsWith("Larkspur Mailings Footer")) {
                ASSERT_GE(sheet.FooterTop, 0);
                EXPECT_NEAR(line.yMin, sheet.FooterTop / 1440.0, kTolerance) << text;
                continue;
            }
            // A body line: one of the baselines the layout placed on this page.
            ++bodyLines;
            const double baseline = line.yMin + AscentInches(12);
            double nearest = 100;
            for (int32_t y : sheet.Baselines)
                if (std::abs(y / 1440.0 - baseline) < std::abs(nearest - baseline))
                    nearest = y / 1440.0;
            EXPECT_NEAR(nearest, baseline, kTolerance) << text;
        }
        EXPECT_GE(found, 3);
        // The header half an inch from the top edge, the footer above the bottom edge.
        EXPECT_EQ(sheet.HeaderTop, 720);
        EXPECT_GT(sheet.FooterTop, 15840 - 1440);
    }
    // Every body line came back as text but the picture's (the file's last "par" ends its
    // last paragraph and opens none).
    int laidOut = 0;
    for (const TRtPrintedSheet& sheet : printed)
        laidOut += static_cast<int>(sheet.Baselines.size());
    EXPECT_EQ(bodyLines, laidOut - 1);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, PrintPdfTest,
                         ::testing::Values(std::pair{0, 0}, std::pair{600, 300},
                                           std::pair{300, 600}));

}  // namespace
}  // namespace lks::richtext
