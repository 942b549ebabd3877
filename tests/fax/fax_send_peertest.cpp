// The page data our sender puts on the line, taken by the scripted modem, decodes with
// fax2tiff to the lead-in, the header line and the page we sent, in Class 1, 2 and 2.0.

#include <gtest/gtest.h>

#include "fax/fax_converter.h"
#include "fax/fax_error.h"
#include "fax/fax_frames.h"
#include "tests/fax/fax_pages.h"
#include "tests/fax/send_dialogue_support.h"
#include "tests/platform/scratch_folder.h"

namespace lks::fax {
namespace {

using namespace std::chrono_literals;
using testing::TestPage;

// Expected() spells out the result by hand, "LARKSPUR TEST  Page 1 of 2" for the first of two
// pages. A change here, or to the title in Configure, must be made there too.
constexpr char kHeader[] = "$S  Page $P of $N";

struct SentPage {
    TestPage page;
    bool fine;
};

class SentPagesTest : public ::testing::Test {
  protected:
    // An FXF file of the pages, each coded without its end-of-page sequence.
    std::string WriteFax(const std::vector<SentPage>& pages) {
        // Fills `pages_` and `fine_` side by side, which Expected and ExpectPage read by index, so
        // it has to run before them. Call it once for each test: a second call would append to
        // both lists, while the file would hold only the new pages.
        std::vector<testing::FxfPageData> data;
        for (const SentPage& page : pages) {
            pages_.push_back(testing::MakeTestPage(page.page, page.fine));
            fine_.push_back(page.fine);
            data.push_back({static_cast<std::uint16_t>(page.fine ? kFxfFine : 0),
                            testing::EncodePage(pages_.back(), false)});
        }
        const auto path = folder_ / "letter.fxf";
        testing::WriteFxfBytes(path, data);
        return path.string();
    }

    // The lead-in, the header line of page `number` and the page, as the remote prints it.
    FaxBitmap Expected(std::size_t index, int number, int total) {
        const bool fine = fine_[index];
        auto converter = FaxConverter::CreateFaxFontConverter();
        // The font is loaded at the page's own resolution, because the number of header rows
        // depends on it and moves the page below. This is an EXPECT since ASSERT cannot be used in
        // a function that returns a value.
        EXPECT_EQ(converter->LoadFaxFont(16, fine), 0);
        const std::string header =
            "LARKSPUR TEST  Page " + std::to_string(number) + " of " + std::to_string(total);
        const FaxBitmap& page = pages_[index];
        // From the top: 8 white lines of lead-in, the rows of the header line, then the page.
        FaxBitmap expected =
            testing::MakeBitmap(kFaxLineWidth, 8 + converter->RowCount() + page.height);
        for (int row = 1; row <= converter->RowCount(); ++row) {
            std::vector<std::uint8_t> raster(kFaxRasterBytes, 0);
            converter->RenderTextRow(header, row, raster);
            // The raster holds 8 pixels to a byte, leftmost in the highest bit: x = 10 is bit 5 of
            // byte 1. It starts at the text edge, so the left margin is added when the pixel is
            // set.
            for (int x = 0; x < kFaxTextWidth; ++x)
                if ((raster[x / 8] >> (7 - x % 8)) & 1)
                    testing::SetPixel(expected, kFaxLeftMargin + x, 8 + row - 1);
        }
        // The page is copied without a margin shift, as its bitmap already covers the full line.
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                if (page.Pixel(x, y)) testing::SetPixel(expected, x, 8 + converter->RowCount() + y);
        return expected;
    }

    // fax2tiff's reading of what the modem took for one page.
    FaxBitmap Decode(std::string data, bool fine) {
        while (!data.empty() && data.back() == '\0') data.pop_back();
        const auto g3 = folder_ / "page.g3";
        testing::WriteBytes(g3, std::vector<std::uint8_t>(data.begin(), data.end()));
        const auto log = folder_ / "fax2tiff.log";
        // Reads the data as one-dimensional Group 3 with the lowest bit of each byte first. The
        // vertical resolution is 196 lines per inch for a fine page and 98 for a standard one.
        EXPECT_EQ(
            testing::RunProgram({"fax2tiff", "-3", "-1", "-L", "-W", "-R", fine ? "196" : "98",
                                 "-o", (folder_ / "out.tif").string(), g3.string()},
                                log),
            0)
            << lks::testing::ReadText(log);
        // fax2tiff writes a compressed TIFF, but TiffBitmap takes only an uncompressed one, so
        // tiffcp rewrites it first.
        EXPECT_EQ(testing::RunProgram({"tiffcp", "-c", "none", (folder_ / "out.tif").string(),
                                       (folder_ / "plain.tif").string()},
                                      log),
                  0)
            << lks::testing::ReadText(log);
        return testing::TiffBitmap(testing::ReadTiff(folder_ / "plain.tif"));
    }

    // `index` counts from 0 into the pages written, `number` from 1 as printed in the header. They
    // are separate from the order of the captures: a page sent again is checked with the same
    // pair.
    void ExpectPage(const std::string& data, std::size_t index, int number, int total) {
        SCOPED_TRACE("page " + std::to_string(number));
        EXPECT_EQ(
            testing::CompareBitmaps(Expected(index, number, total), Decode(data, fine_[index])),
            "");
    }

    void Configure(lks::testing::SendDialogue& dialogue, FaxClass fax_class,
                   const std::string& file) {
        dialogue.fax.fax_class = fax_class;
        dialogue.fax.HeaderLine = kHeader;
        dialogue.fax.HeaderTitle = "LARKSPUR TEST";
        dialogue.fax.SetFaxFile(file);
    }

    // Holds the fax file as well as the decoder's files, which have fixed names and are written
    // anew for each page checked.
    lks::testing::ScratchFolder folder_;
    std::vector<FaxBitmap> pages_;
    std::vector<bool> fine_;
};

TEST_F(SentPagesTest, Class1TwoPagesDecodeToThePagesSent) {
    lks::testing::SendDialogue dialogue;
    // Both pages are fine, so the sender can go from one to the next with MPS and no second DCS or
    // training.
    Configure(dialogue, FaxClass::fcClass1,
              WriteFax({{TestPage::Text, true}, {TestPage::Stripes, true}}));
    auto& modem = dialogue.modem;
    lks::testing::Class1Start(modem, "ATDT5551234");
    lks::testing::Class1Answer(modem, lks::testing::FineDis());
    lks::testing::Class1Train(modem, "96", fcf::kCfr);
    lks::testing::Class1Page(modem, "96");
    lks::testing::Class1PageEnd(modem, fcf::kMcf);
    lks::testing::Class1Page(modem, "96");
    lks::testing::Class1PageEnd(modem, fcf::kMcf);
    lks::testing::Class1End(modem);
    // Started just before the run, so that building the pages does not count as a gap. The limit
    // of 150 ms lies below the shortest pause named below, 200 ms, so a pause that blocked the
    // event loop would exceed it.
    lks::testing::Heartbeat heartbeat;
    ASSERT_TRUE(dialogue.Run(60s)) << ::testing::PrintToString(modem.Errors());
    // Every pause of the dialogue (200 ms, 500 ms, the XON wait) left the event loop running.
    EXPECT_LT(heartbeat.LongestGap(), 150ms);
    EXPECT_TRUE(modem.Errors().empty()) << ::testing::PrintToString(modem.Errors());
    EXPECT_EQ(*dialogue.finished, 0);
    EXPECT_EQ(dialogue.events,
              (std::vector<std::string>{"first", "log 1", "log 2", "last", "finish 0"}));

    const auto captures = modem.Captures();
    // In order: TSI, DCS, training, page 1, MPS, page 2, EOP, DCN. The pages are therefore at 3
    // and 5.
    ASSERT_EQ(captures.size(), 8u);
    EXPECT_EQ(captures[0].data + "\x10\x03", BuildTsiFrame("555 1234"));
    FaxModemData dcs;
    dcs.resolution = '1';
    dcs.UseSpeed(4);
    EXPECT_EQ(captures[1].data + "\x10\x03", BuildDcsFrame(dcs));
    // Compared as it is, unlike the frames: BuildTcf gives the training bytes without the closing
    // DLE ETX.
    EXPECT_EQ(captures[2].data, BuildTcf(9600));
    EXPECT_EQ(captures[4].data + "\x10\x03", BuildSenderCommandFrame(fcf::kMps));
    EXPECT_EQ(captures[6].data + "\x10\x03", BuildSenderCommandFrame(fcf::kEop));
    EXPECT_EQ(captures[7].data + "\x10\x03", BuildSenderCommandFrame(fcf::kDcn));
    ExpectPage(captures[3].data, 0, 1, 2);
    ExpectPage(captures[5].data, 1, 2, 2);
    EXPECT_EQ(dialogue.fax.RemoteID(), "");
    EXPECT_EQ(dialogue.fax.ConnectBPS(), 9600);
}

// Class 2: the modem runs T.30; the first page is rejected ("+FPTS:2") and sent again.
TEST_F(SentPagesTest, Class2RejectedPageGoesAgainAndDecodes) {
    lks::testing::SendDialogue dialogue;
    Configure(dialogue, FaxClass::fcClass2,
              WriteFax({{TestPage::Text, true}, {TestPage::Stripes, true}}));
    // Each AT+FDT waits for CONNECT and then the modem's XON (0x11) before the page goes out.
    // AT+FET=0 says that another page follows, AT+FET=2 that this was the last. After "+FPTS:2"
    // the sender must repeat the page instead of moving on, so two pages take three rounds.
    dialogue.modem.Expect(lks::testing::kDefaultInit)
        .Answer("OK")
        .Expect("AT&K3")
        .Answer("OK")
        .Expect("AT+FCLASS=2")
        .Answer("OK")
        .Expect("AT+FLID=\"555 1234\"")
        .Answer("OK")
        .Expect("AT+FDIS=1,3,0,2,0,0,0,0")
        .Answer("OK")
        .Expect("ATDT5551234")
        .Answer("+FCON", 50ms)
        .Answer("+FDIS:1,3,0,2,0,0,0,0")
        .Answer("+FCSI:\"REMOTE 1\"")
        .Answer("OK")
        .Expect("AT+FDT")
        .Answer("+FDCS:1,3,0,2,0,0,0,0")
        .Answer("CONNECT")
        .Send("\x11")
        .Capture()
        .Answer("OK")
        .Expect("AT+FET=0")
        .Answer("+FPTS:2")
        .Answer("OK")
        .Expect("AT+FDT")
        .Answer("CONNECT")
        .Send("\x11")
        .Capture()
        .Answer("OK")
        .Expect("AT+FET=0")
        .Answer("+FPTS:1")
        .Answer("OK")
        .Expect("AT+FDT")
        .Answer("CONNECT")
        .Send("\x11")
        .Capture()
        .Answer("OK")
        .Expect("AT+FET=2")
        .Answer("+FPTS:1")
        .Answer("+FHNG:0")
        .Answer("OK");
    ASSERT_TRUE(dialogue.Run(60s)) << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_TRUE(dialogue.modem.Errors().empty())
        << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_EQ(*dialogue.finished, 0);
    EXPECT_EQ(dialogue.events,
              (std::vector<std::string>{"first", "log 1", "log 2", "last", "finish 0"}));
    EXPECT_EQ(dialogue.fax.RemoteID(), "REMOTE 1");
    EXPECT_NE(std::find(dialogue.statuses.begin(), dialogue.statuses.end(), 4806),
              dialogue.statuses.end());
    const auto captures = dialogue.modem.Captures();
    ASSERT_EQ(captures.size(), 3u);
    for (const auto& capture : captures) EXPECT_EQ(capture.end, '\x03');
    // The first two captures are both page 1, and the header still reads "Page 1 of 2" the second
    // time: a repeat does not raise the page number.
    ExpectPage(captures[0].data, 0, 1, 2);
    ExpectPage(captures[1].data, 0, 1, 2);
    ExpectPage(captures[2].data, 1, 2, 2);
}

// Class 2.0: a standard page after a fine one ends the first with DLE ";" and sends the new
// resolution with AT+FIS=; the last page ends with DLE ".".
TEST_F(SentPagesTest, Class20ResolutionChangeAndPagesDecode) {
    lks::testing::SendDialogue dialogue;
    Configure(dialogue, FaxClass::fcClass2_0,
              WriteFax({{TestPage::Text, true}, {TestPage::Text, false}}));
    // Unlike Class 2, there is no XON before the data and no AT+FET after it, as the end of each
    // page is marked in the data itself. The session opens with resolution 1 for the fine page;
    // AT+FIS=0 then changes just that first value, and the second "+FCS" confirms it.
    dialogue.modem.Expect(lks::testing::kDefaultInit)
        .Answer("OK")
        .Expect("AT+FLO=2")
        .Answer("OK")
        .Expect("AT+FCLASS=2.0")
        .Answer("OK")
        .Expect("AT+FLI=\"555 1234\"")
        .Answer("OK")
        .Expect("AT+FLO=2")
        .Answer("OK")
        .Expect("AT+FNR=1,1,1,0")
        .Answer("OK")
        .Expect("AT+FIS=1,3,0,2,0,0,0,0")
        .Answer("OK")
        .Expect("ATDT5551234")
        .Answer("+FCO", 50ms)
        .Answer("+FIS:1,3,0,2,0,0,0,0")
        .Answer("+FCI:\"REMOTE 20\"")
        .Answer("OK")
        .Expect("AT+FDT")
        .Answer("+FCS:1,3,0,2,0,0,0,0")
        .Answer("CONNECT")
        .Capture()
        .Answer("OK")
        .Expect("AT+FIS=0")
        .Answer("OK")
        .Expect("AT+FDT")
        .Answer("+FCS:0,3,0,2,0,0,0,0")
        .Answer("CONNECT")
        .Capture()
        .Answer("+FHS:00")
        .Answer("OK");
    ASSERT_TRUE(dialogue.Run(60s)) << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_TRUE(dialogue.modem.Errors().empty())
        << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_EQ(*dialogue.finished, 0);
    EXPECT_EQ(dialogue.fax.RemoteID(), "REMOTE 20");
    const auto captures = dialogue.modem.Captures();
    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[0].end, ';');
    EXPECT_EQ(captures[1].end, '.');
    ExpectPage(captures[0].data, 0, 1, 2);
    // The same text page at standard resolution. Expected() loads the standard font for it and
    // Decode passes 98, so the header line is checked at the new resolution too.
    ExpectPage(captures[1].data, 1, 2, 2);
}

}  // namespace
}  // namespace lks::fax
