/*
 * Prints envelopes through EnvelopePrinter on a fake printer and compares what lands on the
 * recorded page. The fixture fills the default envelope types, SelectEnvelopeForPrinting places
 * envelope 1 for a feed, and the finished job's canvas is searched for texts, pictures and bars.
 * Expected positions are worked out in inches, as the envelope's place on the sheet plus the
 * block's place on the envelope, and then multiplied by the resolution of that axis. Further tests
 * cover busy and failing printers, the overflow question, and the helpers that find the postal
 * code and format inches.
 */
#include "labels/envelope_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "labels/barcode.h"
#include "labels/envelope_types.h"
#include "labels/postnet_address.h"
#include "platform/key_state.h"
#include "platform/scripted_dialogs.h"
#include "tests/doubles/platform/fake_key_state.h"
#include "tests/doubles/platform/fake_printer_device.h"

namespace lks::labels {
namespace {

using platform::FakePrinterDevice;
using platform::RecordingCanvas;

// Stands in for the question put to the user when a line is too wide. It records what was asked as
// "kind|block|line", so tests can check both the wording and the number of questions, and it
// replies with the preset answer.
class CountingOverflow final : public TextOverflowConfirmation {
  public:
    bool answer = true;
    std::vector<std::string> asked;
    bool ConfirmTextOverflow(std::string_view kind, std::string_view block,
                             std::string_view line) override {
        asked.push_back(std::string(kind) + "|" + std::string(block) + "|" + std::string(line));
        return answer;
    }
};

const std::vector<std::string> kReturn{"Larkspur Office", "1 Main St", "Boston MA 02101"};
// The last line supplies the postal code, and the 12 that starts the street line supplies the
// delivery point digits.
const std::vector<std::string> kAddress{"Jane Doe", "12 Elm St", "Springfield IL 62701-1234"};

class EnvelopePrinterTest : public ::testing::Test {
  protected:
    EnvelopePrinterTest() {
        types.ResetEnvelopeTypes(false);
        barcode.SetBarCodeType(TBarCodeType::bcPostnet);
        // The margins are in pixels, so their size in inches depends on the resolution: 60 is 0.1
        // inch at 600 dpi but 0.2 at 300.
        printer.marginX = 100;
        printer.marginY = 60;
    }

    // Prints envelope 1 with the feed and returns the page.
    const RecordingCanvas& Print(int feed, const std::vector<std::string>& address = kAddress,
                                 const std::string& note = "Fragile") {
        settings.feedMethod = feed;
        // The slot is read at each call, so a test that changes the envelope type must do so
        // before it prints.
        const EnvelopeTypeRecord current = SelectEnvelopeForPrinting(types.Slot(1), feed);
        EXPECT_TRUE(engine.PrintEnvelope(current, settings, barcode, logo, kReturn, address, note));
        EXPECT_FALSE(printer.Printing());
        // The page is that of the last finished job, so this must come after PrintEnvelope has
        // ended it.
        return *printer.pageJobs.back().canvas;
    }

    // Returns the first text that matches exactly. A missing text marks the test as failed but
    // lets it run on, so a call whose result is ignored serves as a check that the text is there.
    const RecordingCanvas::Text& Find(const RecordingCanvas& page, const std::string& text) {
        for (const auto& t : page.texts)
            if (t.text == text) return t;
        ADD_FAILURE() << "no text " << text;
        // Static, so that the returned reference stays valid after the call.
        static RecordingCanvas::Text none;
        return none;
    }

    FakePrinterDevice printer;
    platform::ScriptedDialogs dialogs;
    platform::FakeKeyState keys;
    CountingOverflow overflow;
    EnvelopeTypes types{dialogs};
    TSSBarcode barcode;
    // Two different pixels side by side, so a half turn shows as a swap.
    platform::Image logo{2, 1, {0xFFFF0000, 0xFF0000FF}};
    EnvelopePrintSettings settings;
    // The engine is built from the four members it names, so they must stay declared above it.
    EnvelopePrinter engine{printer, dialogs, keys, overflow};
};

TEST_F(EnvelopePrinterTest, BlocksLieAtTheirPlacesWithUnequalResolutions) {
    // Unequal resolutions expose any place where the horizontal one is used for a height or the
    // reverse.
    printer.horizontalDpi = 600;
    printer.verticalDpi = 300;
    const RecordingCanvas& page = Print(6);  // page x 0, page y 8.5 - 4.12
    EXPECT_EQ(printer.pageJobs.back().orientation, platform::PageOrientation::Landscape);
    // The envelope lies at the bottom of a sheet 8.5 inches high, and canvas positions count from
    // the printable area. The top margin of 60 pixels at 300 dpi is therefore taken off: 8.5 -
    // 4.12 - 0.2 = 4.18.
    const double pageY = 8.5 - 4.12 - 60.0 / 300;
    const auto& first = Find(page, "Jane Doe");
    EXPECT_EQ(first.x, std::lround(9.5F * 0.46F * 600));
    EXPECT_NEAR(first.y, (pageY + 4.12F * 0.46F) * 300, 1);
    EXPECT_EQ(first.font.Family, "ARIAL");
    EXPECT_TRUE(first.font.Bold);
    EXPECT_EQ(first.font.PointSize, 14);
    // The next line one line height lower, measured with the vertical resolution.
    const auto& second = Find(page, "12 Elm St");
    const int lineHeight = platform::FixedFontMetrics().LineMetrics(first.font, 300).Height;
    EXPECT_NEAR(second.y - first.y, lineHeight, 1);
    const auto& ret = Find(page, "Larkspur Office");
    EXPECT_EQ(ret.x, std::lround(0.3 * 600));
    EXPECT_NEAR(ret.y, (pageY + 0.3) * 300, 1);
    const auto& note = Find(page, "Fragile");
    EXPECT_NEAR(note.y, (pageY + 4.12 - 4.12 * 0.2) * 300, 1);
    ASSERT_EQ(page.pictures.size(), 1U);
    // The logo is 0.75 inch each way: 450 pixels at 600 dpi across, from 180 to 630, but 225 at
    // 300 dpi down.
    EXPECT_EQ(page.pictures[0].target,
              (platform::PixelRect{180, static_cast<int>(std::lround((pageY + 0.3) * 300)), 630,
                                   static_cast<int>(std::lround((pageY + 0.3) * 300)) + 225}));
}

TEST_F(EnvelopePrinterTest, PostnetOfTheAddressAtTheBarcodeBlock) {
    settings.useDeliveryPoint = true;
    const RecordingCanvas& page = Print(6);
    EXPECT_EQ(barcode.Data(), "62701-123412");
    // 62 bars of eleven digits and the frame.
    std::size_t bars = 0;
    // Only black fills count as bars. A check digit joins the eleven digits, and twelve digits of
    // five bars plus two frame bars make 62.
    for (const auto& fill : page.fills) bars += fill.color == platform::colors::kBlack;
    EXPECT_EQ(bars, 62U);
    const double pageY = 8.5 - 4.12 - 60.0 / 600;
    // The bar code block starts 5.25 inches from the left, at pixel 3150.
    EXPECT_EQ(page.fills.front().rect.left, std::lround((9.5 - 4.25) * 600));
    EXPECT_NEAR(page.fills.front().rect.top, (pageY + 4.12 - 0.48) * 600, 1);
}

TEST_F(EnvelopePrinterTest, ShiftsAndFeedsPlaceTheEnvelope) {
    // Feed 3: origin x 1.5 is used only as "not zero", so the envelope meets the right edge.
    const RecordingCanvas& feed3 = Print(3);
    // The right edge of the printable area is at 6500 / 600 = 10.83 inches, so an envelope 9.5
    // wide starts at 1.33. The return address, 0.3 further in, is at pixel 980.
    const double right = (11 * 600.0 - 100) / 600 - 9.5;  // printable width + offset, less width
    EXPECT_EQ(Find(feed3, "Larkspur Office").x, std::lround((right + 0.3) * 600));
    EXPECT_NEAR(Find(feed3, "Larkspur Office").y, (4.25 - 4.12 * 0.5 - 0.1 + 0.3) * 600, 1);
    // Shift 0 with feed 6: page x 0 though the printable area starts inside the paper.
    EXPECT_EQ(Find(Print(6), "Larkspur Office").x, std::lround(0.3 * 600));
    settings.shiftEnvelope = 2;
    // Shift 2 takes the left margin into account: 0.3 inch is 180 pixels, less 100 gives 80.
    EXPECT_EQ(Find(Print(6), "Larkspur Office").x, std::lround((0.3 - 100.0 / 600) * 600));
    settings.shiftEnvelope = 1;
    // Shift 1 moves the envelope to the right edge, the same place that feed 3 gives without a
    // shift.
    EXPECT_EQ(Find(Print(6), "Larkspur Office").x, std::lround((right + 0.3) * 600));
}

TEST_F(EnvelopePrinterTest, HalfTurnWithFeed7OrTheSettingButNotBoth) {
    const RecordingCanvas& turned = Print(7);
    const auto& ret = Find(turned, "Larkspur Office");
    EXPECT_EQ(ret.angle, 180);
    const double pageY = 8.5 - 4.12 - 0.1;
    // A half turn measures from the opposite corner: 0.3 from the left becomes 9.5 - 0.3 = 9.2
    // inches, and 0.3 from the top becomes 3.82.
    EXPECT_EQ(ret.x, std::lround((9.5 - 0.3) * 600));
    EXPECT_NEAR(ret.y, (pageY + 4.12 - 0.3) * 600, 1);
    // The logo turned as a whole, at its own size.
    ASSERT_EQ(turned.pictures.size(), 1U);
    EXPECT_EQ(turned.pictures[0].image.pixels,
              (std::vector<std::uint32_t>{0xFF0000FF, 0xFFFF0000}));
    EXPECT_EQ(turned.pictures[0].target.Width(), 450);
    // The logo spans 0.3 to 1.05 inches when upright. Its right edge becomes the left one, at 9.5
    // - 1.05 = 8.45 inches.
    EXPECT_EQ(turned.pictures[0].target.left, std::lround((9.5 - 1.05) * 600));
    // Feed 7 turns the page by itself, so the setting added to it cancels out, while with feed 6
    // the setting alone makes the turn.
    settings.rotate180 = true;
    EXPECT_EQ(Find(Print(7), "Larkspur Office").angle, 0);
    EXPECT_EQ(Find(Print(6), "Larkspur Office").angle, 180);
}

TEST_F(EnvelopePrinterTest, TurnedBarcodeEndsWhereTheUprightOneStarts) {
    const RecordingCanvas& page = Print(7);
    int right = 0;
    for (const auto& fill : page.fills) right = std::max(right, fill.rect.right);
    // The upright code starts at 5.25 inches, so turned it has to end at 9.5 - 5.25 = 4.25, pixel
    // 2550.
    EXPECT_NEAR(right, (9.5 - (9.5 - 4.25)) * 600, 1);
}

TEST_F(EnvelopePrinterTest, MeasurementPageForStatsInAnyCase) {
    // An address whose first line is "stats" asks for a page of measurements instead of an
    // envelope.
    const RecordingCanvas& page = Print(3, {"stats", "x"});
    // The figures come from the defaults: 9.5 x 0.46 = 4.37 and 4.12 x 0.46 = 1.90 for the
    // address, and 4.25 - 2.06 = 2.19 for where feed 3 puts the top of the envelope.
    for (const char* text :
         {"Return Address:  towards Printer --->", "From Left of envelope: 0.30",
          "From Top of envelope : 0.30", "Envelope # 1  Feed # 3", "From Left of envelope: 4.37",
          "From top of envelope: 1.90", "(Envelope Top from Top of page: 2.19)",
          "Note Left: 0.30 Note Top: 3.30", "Barcode Left: 5.25Barcode Top: 3.64"})
        Find(page, text);
    EXPECT_EQ(page.frames.size(), 1U);
    EXPECT_TRUE(page.fills.empty()) << "no bar code";
    EXPECT_EQ(barcode.Data(), "");
}

TEST_F(EnvelopePrinterTest, SwitchesLeaveOutLogoReturnAddressAndBarcode) {
    types.Slot(1).printLogo = false;
    types.Slot(1).printReturnAddress = false;
    types.Slot(1).printBarcode = false;
    const RecordingCanvas& page = Print(6);
    EXPECT_TRUE(page.pictures.empty());
    EXPECT_TRUE(page.fills.empty());
    for (const auto& t : page.texts) EXPECT_NE(t.text, "Larkspur Office");
    // The address has no switch among these three and must still be printed.
    Find(page, "Jane Doe");
}

TEST_F(EnvelopePrinterTest, BusyPrinterPrintsNothing) {
    printer.printing = true;
    // The reply is queued before the call, because the message appears while PrintEnvelope runs.
    dialogs.Answer("OK");
    EXPECT_FALSE(
        engine.PrintEnvelope(types.Slot(1), settings, barcode, logo, kReturn, kAddress, ""));
    EXPECT_EQ(dialogs.Messages().at(0).text, "Printer is Busy");
    EXPECT_TRUE(printer.pageJobs.empty());
}

TEST_F(EnvelopePrinterTest, OverflowQuestionCancelsTheJob) {
    const std::vector<std::string> wide{"Jane", std::string(60, 'W'), "Springfield IL 62701"};
    overflow.answer = false;
    EXPECT_FALSE(engine.PrintEnvelope(types.Slot(1), settings, barcode, logo, kReturn, wide, ""));
    // Only the wide line is asked about, and refusing it aborts the job so that no page is left
    // behind.
    EXPECT_EQ(overflow.asked, (std::vector<std::string>{"envelope|address|" + wide[1]}));
    EXPECT_TRUE(printer.pageJobs.empty());
    EXPECT_EQ(printer.aborts, 1);
    EXPECT_FALSE(printer.Printing());
    // The same printer must accept a new job after the abort, and a yes to the question lets the
    // line through.
    overflow.answer = true;
    EXPECT_TRUE(engine.PrintEnvelope(types.Slot(1), settings, barcode, logo, kReturn, wide, ""));
    EXPECT_EQ(printer.pageJobs.size(), 1U);
}

TEST_F(EnvelopePrinterTest, ControlHeldShowsTheMeasurementsEvenWhenTheAddressFits) {
    keys.Hold(platform::ModifierKey::Control);
    dialogs.Answer("OK");
    Print(6);
    ASSERT_EQ(dialogs.Messages().size(), 1U);
    const std::string& text = dialogs.Messages()[0].text;
    // The widths are padded to two digits before the point, and the lines of the message are
    // parted by a bare carriage return.
    EXPECT_EQ(text.substr(0, 33), " Envelope Width = 09.50\rLong Line");
    EXPECT_NE(text.find("\rLine starts at: 04.37\rLength of line: "), std::string::npos);
    EXPECT_TRUE(overflow.asked.empty());
}

TEST_F(EnvelopePrinterTest, CentredAddressLinesShareTheirMiddle) {
    settings.centreAddress = true;
    const RecordingCanvas& page = Print(6);
    const auto& a = Find(page, "Jane Doe");
    const auto& b = Find(page, "Springfield IL 62701-1234");
    RecordingCanvas measure(600, 600);
    measure.SetFont(a.font, {});
    // Lines of different widths have the same middle when their start plus half their width
    // agrees. The widths are measured with the font that was printed, and two pixels allow for
    // rounding.
    EXPECT_NEAR(a.x + measure.TextWidth(a.text) / 2.0, b.x + measure.TextWidth(b.text) / 2.0, 2);
}

TEST_F(EnvelopePrinterTest, TheFeedChoosesTheSheetAndThePrinterGetsItsOwnBack) {
    // A4 is not the sheet of any case below, so finding it again after a print shows that it was
    // put back.
    printer.paperSize = platform::paper::kA4;
    struct Case {
        int feed;
        std::optional<int> paper;
        std::optional<std::pair<int, int>> custom;  // tenths of a millimetre
    };
    const Case cases[] = {
        {6, platform::paper::kLetter, std::nullopt},
        {3, platform::paper::kLetter, std::nullopt},
        {9, platform::paper::kUser, std::pair{2413, 1046}},  // 9.5 x 4.12 in
        {0, platform::paper::kUser, std::pair{2413, 1046}},
    };
    for (const Case& c : cases) {
        Print(c.feed);
        EXPECT_EQ(printer.pageJobs.back().paperSize, c.paper) << c.feed;
        if (c.custom) {
            EXPECT_EQ(printer.pageJobs.back().customPaper, c.custom) << c.feed;
        }
        EXPECT_EQ(printer.PaperSize(), platform::paper::kA4) << c.feed;
    }
}

TEST_F(EnvelopePrinterTest, AnAddressTooWideForTheEnvelopeShrinksUntilItFits) {
    const std::vector<std::string> wide = {
        "Jane Doe", "Department of Very Long Names and Even Longer Descriptions, Building 12345"};
    // Feed 9 uses the envelope itself as the sheet, so 9.5 inches is all the width there is.
    const RecordingCanvas& page = Print(9, wide);
    const auto& line = Find(page, wide[1]);
    RecordingCanvas measure(printer.horizontalDpi, printer.verticalDpi);
    measure.SetFont(line.font, {});
    // The line is found whole, so it was made to fit by a smaller font and not by cutting. The
    // stored type keeps its own size of 14.
    EXPECT_LT(line.font.PointSize, types.Slot(1).addressBlock.fontSize);
    EXPECT_LE(line.x + measure.TextWidth(line.text), 9.5 * printer.horizontalDpi);
    // One question covers the line, however far the font has to shrink.
    EXPECT_EQ(overflow.asked.size(), 1u);
}

TEST_F(EnvelopePrinterTest, PrinterFailureEndsTheJobAndPassesOn) {
    printer.failWith = "out of paper";
    EXPECT_THROW(
        engine.PrintEnvelope(types.Slot(1), settings, barcode, logo, kReturn, kAddress, ""),
        platform::PrinterIoError);
    // The error reaches the caller only after the job is closed and the printer is back in
    // portrait.
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(printer.Orientation(), platform::PageOrientation::Portrait);
}

TEST(PostnetAddress, DataFromTheAddressLines) {
    using Lines = std::vector<std::string>;
    struct Case {
        Lines lines;
        bool deliveryPoint;
        std::string data;
    };
    // The delivery point needs nine digits and a house number that starts the street line: "7" is
    // padded to "07", while "Elm St 12" adds nothing. A last line without a code lets the line
    // above it count, as with "USA", but a code on the first line is not used.
    const Case cases[] = {
        {{"Jane Doe", "12 Elm St", "Springfield IL 62701-1234"}, true, "62701-123412"},
        {{"Jane Doe", "12 Elm St", "Springfield IL 62701-1234"}, false, "62701-1234"},
        {{"Jane Doe", "12 Elm St", "Springfield IL 62701"}, true, "62701"},
        {{"Jane Doe", "Springfield IL 62701"}, false, "62701"},
        {{"Springfield IL 62701"}, false, ""},
        {{}, false, ""},
        {{"Jane Doe", "12 Elm St", "Springfield IL 62701-1234-56"}, true, "62701-1234-56"},
        {{"Jane Doe", "Elm St 12", "Springfield IL 627011234"}, true, "627011234"},
        {{"Jane Doe", "7 Elm St", "Springfield IL 627011234"}, true, "62701123407"},
        {{"Jane Doe", "Springfield IL 62701", "USA"}, false, "62701"},
        {{"62701", "Jane Doe"}, false, ""},
        {{"Jane Doe", "Springfield IL 6270"}, false, ""},
        {{"Jane Doe", "Box 62701 Springfield"}, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPostnetDataFromAddress(c.lines, c.deliveryPoint), c.data)
            << (c.lines.empty() ? "" : c.lines.back());
    EXPECT_EQ(ExtractZipTail("  IL 62701-1234  "), "62701-1234");
    EXPECT_EQ(ExtractZipTail("12-62701"), "62701");
    // The tail is limited to its first 14 characters.
    EXPECT_EQ(ExtractZipTail("123456789012345678"), "12345678901234");
}

TEST(FormatInches, ThousandsAndTwoDecimals) {
    EXPECT_EQ(FormatInches(0.3), "0.30");
    // Rounds to the nearest hundredth and puts a comma between thousands.
    EXPECT_EQ(FormatInches(1234.567), "1,234.57");
    EXPECT_EQ(FormatInches(-0.126), "-0.13");
}

}  // namespace
}  // namespace lks::labels
