// Label sheets printed to PDF and read back with pdftotext: every address where its cell puts
// it, page by page, on printers of equal and of unequal resolutions.
#include <gtest/gtest.h>

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "labels/barcode.h"
#include "labels/label_kinds.h"
#include "labels/label_print_jobs.h"
#include "labels/label_sheet_printer.h"
#include "platform/qt/qt_printer_device.h"
#include "platform/scripted_dialogs.h"
#include "tests/pdf_text_lines.h"
#include "tests/platform_qt/offscreen_app.h"

namespace lks::labels {
namespace {

using platform::testing::EnsureGuiApp;
using platform::testing::RunPeer;

// About one and a half points, far less than the distance between two lines of an address.
constexpr double kTolerance = 0.02;  // inches
constexpr double kMargin = 0.25;     // the PDF printer's unprintable margin, inches

using lks::testing::FoundLine;

// The pages numbered from 1.
std::vector<FoundLine> ReadLines(const QString& pdf) {
    return lks::testing::ReadPdfLines(pdf, 1);
}

// Answers what a print job asks, so that it runs through without a user. Updating the reference
// dates is declined.
class Host final : public LabelJobHost {
  public:
    std::optional<std::string> AskSortField() override { return "LAST"; }
    bool ConfirmLabelPrint() override { return true; }
    bool ConfirmUpdateReferenceDates() override { return false; }
    void ShowPrinting(const std::string&) override {}
    void EndPrinting() override {}
};

// A table of numbered people. BeginWalk goes to person 1 and AtEnd turns true once the position
// has passed the count, so 31 gives "Person 1" to "Person 31", and a new walk starts from the
// beginning.
class Addresses final : public LabelAddressSource {
  public:
    explicit Addresses(int count) : count_(count) {}
    int Count() override { return count_; }
    int CountTagged() override { return 0; }
    std::string FileName() override { return "People.dat"; }
    bool IsAddressTable() override { return true; }
    void SelectSortField(const std::string&) override {}
    void BeginWalk() override { at_ = 1; }
    bool AtEnd() override { return at_ > count_; }
    bool CurrentTagged() override { return false; }
    std::vector<std::string> CurrentLines() override {
        // The number ties a printed line to its cell. The last line is the same for everyone and
        // cannot serve for that.
        return {"Person " + std::to_string(at_), std::to_string(at_) + " Elm Street",
                "Springfield IL 62701-1234"};
    }
    void StampReferenceDate() override {}
    void Next() override { ++at_; }
    void EndWalk() override {}

  private:
    int count_;
    int at_ = 1;
};

class LabelSheetPdfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Qt needs its application object before a printer is made or a font is used.
        EnsureGuiApp();
        kinds.EnsureLabelKindsLoaded();
        barcode.SetBarCodeType(TBarCodeType::bcPostnet);
    }

    // Prints 31 addresses on 5160 sheets into a PDF of its own.
    QString PrintThirtyOne(int dpiX, int dpiY) {
        QString pdf = dir.filePath(QString("labels%1x%2.pdf").arg(dpiX).arg(dpiY));
        // A resolution of 0 stands for the printer's own; the file name still carries the zeros.
        auto printer = dpiX > 0 ? std::make_unique<platform::QtPrinterDevice>(pdf, dpiX, dpiY)
                                : std::make_unique<platform::QtPrinterDevice>(pdf);
        printer->SetPaperSize(platform::paper::kLetter);
        printer->Printer().setPageMargins(QMarginsF(kMargin, kMargin, kMargin, kMargin),
                                          QPageLayout::Inch);
        LabelSheet sheet;
        EXPECT_TRUE(sheet.BuildSheetCells(kinds.Kind(1), 1));
        LabelSheetPrinter sheetPrinter(*printer, barcode);
        LabelPrintJobs jobs(sheetPrinter, dialogs, host);
        LabelPrintOptions options;
        Addresses addresses(31);
        // The job asks before it prints, so the answer has to be waiting.
        dialogs.Answer("Yes");
        EXPECT_EQ(jobs.PrintEveryAddress(addresses, sheet, options), LabelJobResult::Printed);
        // The printer is destroyed on return, before the caller reads the PDF.
        return pdf;
    }

    void ExpectEveryAddressInItsCell(const QString& pdf, const std::string& what) {
        const std::vector<FoundLine> lines = ReadLines(pdf);
        std::map<QString, FoundLine> byText;
        int pages = 0;
        for (const FoundLine& line : lines) {
            // Lines with equal text overwrite each other here. That does no harm, as only texts
            // with a person's number are looked up.
            byText[line.text.simplified()] = line;
            pages = std::max(pages, line.page);
        }
        EXPECT_EQ(pages, 2) << what;
        const LabelKindRecord& kind = kinds.Kind(1);
        for (int n = 1; n <= 31; ++n) {
            const QString name = QString("Person %1").arg(n);
            const auto found = byText.find(name);
            // Has to stop the check here, because the lines below read through the iterator.
            ASSERT_NE(found, byText.end()) << what << " " << name.toStdString();
            // A page has 3 * 10 = 30 cells, filled row by row. Person 5 is in cell 4, row 1,
            // column 1; person 31 is in cell 0 again, now on page 2.
            const int cell = (n - 1) % 30;
            const int row = cell / 3, column = cell % 3;
            // Measured from the edge of the paper, so kMargin does not appear. Column 1 starts at
            // 0.16875 + 2.625 + 0.14625 = 2.94 inches, and the block's own x is added to that.
            const double x =
                kind.left + column * (kind.width + kind.horizontalGap) + kind.addressBlock.x;
            const double y =
                kind.top + row * (kind.height + kind.verticalGap) + kind.addressBlock.y;
            EXPECT_EQ(found->second.page, n <= 30 ? 1 : 2) << what << " " << n;
            EXPECT_NEAR(found->second.xMin, x, kTolerance) << what << " " << n;
            EXPECT_NEAR(found->second.yMin, y, kTolerance) << what << " " << n;
        }
        // The lines of an address follow one line height (10 point: 1.149 em) apart.
        const auto street = byText.find("31 Elm Street");
        ASSERT_NE(street, byText.end());
        // 10 * 1.149 / 72 is about 0.16 inches.
        EXPECT_NEAR(street->second.yMin - byText["Person 31"].yMin, 10 * 1.149 / 72, kTolerance)
            << what;
        // No picture given: none printed.
        EXPECT_EQ(RunPeer("pdfimages", {"-list", pdf}).count('\n'), 2) << what;
    }

    QTemporaryDir dir;
    platform::ScriptedDialogs dialogs;
    LabelKindTable kinds{dialogs};
    TSSBarcode barcode;
    Host host;
};

TEST_F(LabelSheetPdfTest, ThirtyOneAddressesOnTwoPagesInTheirCells) {
    ExpectEveryAddressInItsCell(PrintThirtyOne(0, 0), "printer resolution");
}

TEST_F(LabelSheetPdfTest, UnequalResolutionsPlaceTextTruly) {
    // One run is finer across and the other finer down. Using the resolution of the wrong axis
    // would put positions off by a factor of 2 or 4, far beyond the tolerance.
    ExpectEveryAddressInItsCell(PrintThirtyOne(600, 300), "600 x 300");
    ExpectEveryAddressInItsCell(PrintThirtyOne(300, 1200), "300 x 1200");
}

}  // namespace
}  // namespace lks::labels
