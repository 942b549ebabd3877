// Envelopes printed to PDF and read back with pdftotext: every feed, turned and shifted, the
// measurement page, and a printer of unequal resolutions.
#include <gtest/gtest.h>

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "labels/barcode.h"
#include "labels/envelope_printer.h"
#include "labels/envelope_types.h"
#include "platform/key_state.h"
#include "platform/qt/qt_printer_device.h"
#include "platform/scripted_dialogs.h"
#include "tests/doubles/platform/fake_key_state.h"
#include "tests/pdf_text_lines.h"
#include "tests/platform_qt/offscreen_app.h"

namespace lks::labels {
namespace {

using platform::testing::EnsureGuiApp;
using platform::testing::RunPeer;

constexpr double kTolerance = 0.02;  // inches
constexpr double kMargin = 0.25;     // the PDF printer's unprintable margin, inches

using lks::testing::FoundLine;

std::vector<FoundLine> ReadLines(const QString& pdf) {
    return lks::testing::ReadPdfLines(pdf);
}

std::optional<FoundLine> Find(const std::vector<FoundLine>& lines, const QString& text) {
    const QString wanted = text.simplified();
    for (const FoundLine& line : lines)
        if (line.text.simplified() == wanted) return line;
    return std::nullopt;
}

class NoOverflowQuestion final : public TextOverflowConfirmation {
  public:
    bool ConfirmTextOverflow(std::string_view, std::string_view, std::string_view) override {
        return true;
    }
};

const std::vector<std::string> kReturn{"Larkspur Office", "1 Main Street", "Boston MA 02101"};
const std::vector<std::string> kAddress{"Jane Doe", "12 Elm Street", "Springfield IL 62701-1234"};

class EnvelopePdfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureGuiApp();
        types.ResetEnvelopeTypes(false);
        barcode.SetBarCodeType(TBarCodeType::bcPostnet);
    }

    // Prints envelope 1 with the feed to a PDF of its own and reads its lines back.
    std::vector<FoundLine> Print(int feed, const std::vector<std::string>& address = kAddress,
                                 int dpiX = 0, int dpiY = 0) {
        const QString pdf = dir.filePath(QString("envelope%1.pdf").arg(++jobs));
        auto printer = dpiX > 0 ? std::make_unique<platform::QtPrinterDevice>(pdf, dpiX, dpiY)
                                : std::make_unique<platform::QtPrinterDevice>(pdf);
        printer->SetPaperSize(platform::paper::kLetter);
        printer->Printer().setPageMargins(QMarginsF(kMargin, kMargin, kMargin, kMargin),
                                          QPageLayout::Inch);
        settings.feedMethod = feed;
        EnvelopePrinter engine(*printer, dialogs, keys, overflow);
        const EnvelopeTypeRecord current = SelectEnvelopeForPrinting(types.Slot(1), feed);
        EXPECT_TRUE(engine.PrintEnvelope(current, settings, barcode, platform::Image{}, kReturn,
                                         address, "Please forward"));
        return ReadLines(pdf);
    }

    QTemporaryDir dir;
    int jobs = 0;
    platform::ScriptedDialogs dialogs;
    platform::FakeKeyState keys;
    NoOverflowQuestion overflow;
    EnvelopeTypes types{dialogs};
    TSSBarcode barcode;
    EnvelopePrintSettings settings;
};

// Where a block's first line lies on the paper, upright, for envelope 1 (9.5 x 4.12).
struct Expected {
    double x;
    double y;
};

void ExpectAt(const std::vector<FoundLine>& lines, const QString& text, Expected at, bool turned,
              const std::string& what) {
    const auto line = Find(lines, text);
    ASSERT_TRUE(line) << what << ": " << text.toStdString() << " not found";
    if (turned) {
        EXPECT_NEAR(line->xMax, at.x, kTolerance) << what << " " << text.toStdString();
        EXPECT_NEAR(line->yMax, at.y, kTolerance) << what << " " << text.toStdString();
    } else {
        EXPECT_NEAR(line->xMin, at.x, kTolerance) << what << " " << text.toStdString();
        EXPECT_NEAR(line->yMin, at.y, kTolerance) << what << " " << text.toStdString();
    }
}

TEST_F(EnvelopePdfTest, EveryFeedPutsTheBlocksInPlace) {
    const double w = 9.5, h = 4.12;
    for (int feed = 1; feed <= 11; ++feed) {
        const bool portrait = feed == 9 || feed == 10;
        const bool turned = feed == 7;
        const EnvelopeTypeRecord current = SelectEnvelopeForPrinting(types.Slot(1), feed);
        // The envelope's left edge on the paper: on a sheet of its own size (the envelope
        // modes) against the sheet's edge; else against the right edge when its origin is not
        // 0, else at the printable area's corner.
        const double left = portrait ? 0 : current.originX < 0.01F ? kMargin : 11 - w;
        const double top = current.originY;
        const auto at = [&](double x, double y) {
            return turned ? Expected{left + w - x, top + h - y} : Expected{left + x, top + y};
        };
        const auto lines = Print(feed);
        const std::string what = "feed " + std::to_string(feed);
        ExpectAt(lines, "Larkspur Office", at(0.3, 0.3), turned, what);
        ExpectAt(lines, "Jane Doe", at(w * 0.46, h * 0.46), turned, what);
        ExpectAt(lines, "Please forward", at(0.3, h - h * 0.2), turned, what);
        // Lines follow one line height (14 point Liberation Sans: 1.149 em) apart.
        const auto first = Find(lines, "Jane Doe");
        const auto last = Find(lines, "Springfield IL 62701-1234");
        ASSERT_TRUE(first && last) << what;
        EXPECT_NEAR(std::abs(last->yMin - first->yMin), 2 * 14 * 1.149 / 72, kTolerance) << what;
    }
}

TEST_F(EnvelopePdfTest, TurnedAndShiftedEnvelopes) {
    settings.rotate180 = true;
    settings.shiftEnvelope = 2;  // against the paper's left edge
    auto lines = Print(6);
    const double top = 8.5 - 4.12;
    ExpectAt(lines, "Larkspur Office", {9.5 - 0.3, top + 4.12 - 0.3}, true, "shift 2");
    settings.rotate180 = false;
    settings.shiftEnvelope = 1;  // against its right edge
    lines = Print(6);
    ExpectAt(lines, "Jane Doe", {11 - 9.5 + 9.5 * 0.46, top + 4.12 * 0.46}, false, "shift 1");
}

TEST_F(EnvelopePdfTest, UnequalResolutionsPlaceTextTruly) {
    const auto lines = Print(6, kAddress, 600, 300);
    const double top = 8.5 - 4.12;
    ExpectAt(lines, "Larkspur Office", {kMargin + 0.3, top + 0.3}, false, "600 x 300");
    ExpectAt(lines, "Jane Doe", {kMargin + 9.5 * 0.46, top + 4.12 * 0.46}, false, "600 x 300");
    ExpectAt(lines, "Please forward", {kMargin + 0.3, top + 4.12 - 4.12 * 0.2}, false, "600 x 300");
    ExpectAt(lines, "Springfield IL 62701-1234",
             {kMargin + 9.5 * 0.46, top + 4.12 * 0.46 + 2 * 14 * 1.149 / 72}, false, "600 x 300");
}

TEST_F(EnvelopePdfTest, MeasurementPage) {
    const auto lines = Print(3, {"Stats"});
    const double left = 11 - 9.5, top = 4.25 - 4.12 * 0.5;
    ExpectAt(lines, "Return Address: towards Printer --->", {left + 0.3, top + 0.3}, false,
             "stats");
    ExpectAt(lines, "Envelope # 1 Feed # 3", {left + 9.5 * 0.46, top + 4.12 * 0.46}, false,
             "stats");
    for (const char* text : {"From Left of envelope: 0.30", "From Top of envelope : 0.30",
                             "From top of envelope: 1.90", "(Envelope Top from Top of page: 2.19)",
                             "Note Left: 0.30 Note Top: 3.30"})
        EXPECT_TRUE(Find(lines, text)) << text;
    // Page x is measured from the printable area's corner.
    EXPECT_TRUE(Find(lines, "(Envelope Left from Left of page: 1.25)"));
}

TEST_F(EnvelopePdfTest, PostnetMeetsThePostalTolerancesOnThePage) {
    Print(6);
    const QString pdf = dir.filePath(QString("envelope%1.pdf").arg(jobs));
    // The part of the page around the bar code, 5.3 to 8.8 inches across and 7.9 to 8.4 down.
    const int left = 3180, top0 = 4740;
    RunPeer("pdftoppm",
            {"-r", "600", "-gray", "-png", "-x", QString::number(left), "-y", QString::number(top0),
             "-W", "2100", "-H", "300", pdf, dir.filePath("page")});
    const QImage page(dir.filePath("page-1.png"));
    ASSERT_EQ(page.width(), 2100);
    const auto dark = [&](int x, int y) {
        return page.valid(x - left, y - top0) && qGray(page.pixel(x - left, y - top0)) < 128;
    };
    // The bars stand on one line: the bar-code block's y, 8.5 - 4.12 + 3.64 inches down the
    // paper, plus the tall bar's height. Scan across just above that line.
    const int top = static_cast<int>((8.5 - 4.12 + 4.12 - 0.48) * 600);
    int bottom = top;
    const int firstX = static_cast<int>((kMargin + 9.5 - 4.25) * 600);
    int x0 = firstX;
    while (x0 < firstX + 60 && !dark(x0, top + 30)) ++x0;
    ASSERT_LT(x0, firstX + 60) << "no bar at the bar-code block";
    while (dark(x0 + 2, bottom)) ++bottom;
    const double tall = (bottom - top) / 600.0;
    EXPECT_NEAR(tall, 0.125, 0.010);
    const int scanY = bottom - 6;
    std::vector<std::pair<int, int>> bars;  // start and width in pixels
    for (int x = x0 - 10; x < left + 2100; ++x) {
        if (!dark(x, scanY)) continue;
        int end = x;
        while (dark(end, scanY)) ++end;
        bars.emplace_back(x, end - x);
        x = end;
    }
    ASSERT_EQ(bars.size(), 52U);
    const double pitch = (bars.back().first - bars.front().first) / 51.0 / 600;
    EXPECT_GE(pitch, 1.0 / 24);
    EXPECT_LE(pitch, 1.0 / 20);
    for (const auto& [start, width] : bars) {
        EXPECT_GE(width / 600.0, 0.015 - 0.002);
        EXPECT_LE(width / 600.0, 0.025);
    }
    // The second bar is the short first bar of the digit 6.
    int shortTop = scanY;
    while (dark(bars[1].first + 2, shortTop - 1)) --shortTop;
    EXPECT_NEAR((bottom - shortTop) / 600.0, 0.050, 0.010);
}

}  // namespace
}  // namespace lks::labels
