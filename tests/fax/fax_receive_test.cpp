// The receive machine and the receive component against the scripted modem: Class 1 and
// Class 2 calls written as FXF files that decode to the pages sent, a Class 2 page taken
// again after a bad page report, and calls cut off at the page and byte limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fax/fax_error.h"
#include "fax/fax_frames.h"
#include "fax/fax_receive_component.h"
#include "fax/fxf_file.h"
#include "fax/fxf_page_decoder.h"
#include "tests/fax/fax_pages.h"
#include "tests/fax/send_dialogue_support.h"
#include "tests/platform/scratch_folder.h"

namespace lks::fax {
namespace {

using namespace std::chrono_literals;
using lks::testing::ReceivedFrame;
using lks::testing::ScriptedModem;
using testing::TestPage;

// The receive component on the real serial driver, talking to a scripted modem.
struct ReceiveDialogue {
    // The callbacks keep `this`, so a dialogue must stay where it was built and not be copied or
    // moved; the tests hold it as a local. OnFaxStatus, OnFaxLog, OnFaxError and OnFaxFinish all
    // append to the same `events` list, so a test can check their order against one another.
    ReceiveDialogue() {
        lks::testing::DialogueApplication();
        fax.StationID = "555 1234";
        fax.OneFax = true;
        fax.OnFaxStatus = [this](TFxReceiveFax& receiver, bool first, bool last) {
            // The status goes into its own list on each callback. `events` takes only "first" and
            // "last" from here, which keeps it short enough to compare as a whole, while
            // `statuses` is merely searched.
            statuses.push_back(receiver.FaxStatus());
            if (first) events.push_back("first");
            if (last) events.push_back("last");
        };
        fax.OnFaxLog = [this](TFxReceiveFax&, FaxLogCode code) {
            events.push_back("log " + std::to_string(static_cast<int>(code)));
        };
        fax.OnFaxError = [this](TFxReceiveFax&, int code) {
            events.push_back("error " + std::to_string(code));
        };
        fax.OnFaxFinish = [this](TFxReceiveFax&, int code) {
            events.push_back("finish " + std::to_string(code));
            finished = code;
        };
    }
    // Runs the whole scripted call. The script must be complete before this, since the modem
    // starts here; the port gets the modem's device path before StartReceive uses it. Callers
    // assert the result because they go on to dereference `finished`, which stays empty if
    // OnFaxFinish has not come within the limit.
    bool Run(std::chrono::milliseconds limit) {
        modem.Start();
        port.DeviceName = modem.DevicePath();
        fax.StartReceive();
        return lks::testing::RunEventsUntil([this] { return finished.has_value(); }, limit);
    }

    // The order of these members matters: `port` is built on `ports` and `fax` on the address of
    // `port`, so each must be declared after the one it uses. Destruction runs the other way round
    // and takes `fax` down before the port it points to.
    ScriptedModem modem;
    platform::QtSerialPorts ports;
    TFxComPort port{ports};
    TFxReceiveFax fax{&port};
    std::vector<std::string> events;
    std::vector<int> statuses;
    // Empty until OnFaxFinish. An optional is needed because 0 is itself a result, the one the
    // successful calls end with.
    std::optional<int> finished;
};

// Coded at standard resolution with the end-of-page sequence. The tests use these bytes both as
// what the sender transmits and as the measure of the image length stored in the file.
std::vector<std::uint8_t> PageBytes(TestPage page) {
    return testing::EncodePage(testing::MakeTestPage(page, false), true);
}

// Page data as a modem delivers it: DLE doubled, DLE ETX at the end; Class 2 with the bit
// order of each byte reversed.
std::string ModemData(const std::vector<std::uint8_t>& bytes, bool reversed = false) {
    std::string out;
    // The bits are turned round before the DLE test, because doubling applies to the bytes as they
    // travel. With `reversed`, 0x08 becomes 0x10 and is doubled, while 0x10 becomes 0x08 and goes
    // out once.
    for (std::uint8_t b : bytes) {
        if (reversed) {
            std::uint8_t r = 0;
            for (int bit = 0; bit < 8; ++bit)
                if ((b & (1u << bit)) != 0) r |= static_cast<std::uint8_t>(0x80u >> bit);
            b = r;
        }
        out += static_cast<char>(b);
        if (b == kDle) out += static_cast<char>(kDle);
    }
    // The terminator is added after the loop so that its own DLE is not doubled; a doubled one
    // would read as data and the page would have no end.
    return out + "\x10\x03";
}

// A control byte of 0x13 marks the last frame before the line turns round, 0x03 one that another
// frame follows. The post-page commands and DCN sent with this helper each stand alone, so they
// pass 0x13.
std::string Frame(std::uint8_t control, std::uint8_t fcf_byte) {
    return ReceivedFrame({0xFF, control, fcf_byte});
}

// A TSI from "5551234" and a DCS for 9600 bit/s, standard pages.
std::string TsiFrame() {
    // Control 0x03, not final: the DCS comes after it. The X bit is set in all the caller's frames
    // here, as T.30 asks of the station that has received a DIS.
    std::string frame = "\xFF\x03";
    frame += static_cast<char>(fcf::kTsi | fcf::kXBit);
    const std::string id = "5551234";
    // The identification travels last character first in a field of 20. "5551234" becomes 13
    // spaces and "4321555"; read backwards that is "5551234" and 13 spaces, the form ExpectPages
    // looks for in the file header, while RemoteID() gives it without the spaces.
    frame += std::string(20 - id.size(), ' ') + std::string(id.rbegin(), id.rend());
    return frame + "\x10\x03";
}
std::string DcsFrame() {
    // A final frame, after which the sender starts training. The training test at 2400 bit/s sends
    // the same frame with 0x02 in place of 0x06; the receiver then asks for AT+FRM=24 instead of
    // AT+FRM=96.
    return ReceivedFrame({0xFF, 0x13, fcf::kDcs | fcf::kXBit, 0x00, 0x06, 0x88 | 0x00, 0x00});
}

// Start-up of a Class 1 run until the phone has rung. The speeds listed for AT+FRM=? are what the
// receiver can offer: with all four present the first test expects BuildDisFrame(4). Pass 0 rings
// when something other than RING must come first.
void Class1Prepare(ScriptedModem& modem, int rings) {
    modem.Expect(lks::testing::kDefaultInit)
        .Answer("OK")
        .Expect("AT&K3")
        .Answer("OK")
        .Expect("AT+FCLASS=1")
        .Answer("OK")
        .Expect("AT+FRM=?")
        .Answer("24,48,72,96")
        .Answer("OK")
        .Expect("AT+FCLASS=1")
        .Answer("OK");
    for (int ring = 0; ring < rings; ++ring) modem.Answer("RING", 100ms);
}

// Answer, CSI and DIS, the sender's TSI and DCS, the training and CFR.
void Class1Negotiation(ScriptedModem& modem);

void Class1Greeting(ScriptedModem& modem) {
    // The CONNECT after ATA already opens the channel for the first frame, which is why the
    // negotiation starts with a capture and no AT+FTH=3.
    modem.Expect("ATA").Answer("CONNECT", 50ms);
    Class1Negotiation(modem);
}

// CSI and DIS, the sender's TSI and DCS, the training and CFR.
void Class1Negotiation(ScriptedModem& modem) {
    // Adds three captures in this order: CSI, DIS, CFR. Tests index Captures() by it. CONNECT
    // after the CSI asks for another frame, OK after the DIS closes the transmission. The training
    // is 1728 zero bytes, 13824 bits, which last 1.44 s at 9600 bit/s.
    modem.Capture()
        .Answer("CONNECT")
        .Capture()
        .Answer("OK")
        .Expect("AT+FRH=3")
        .Answer("CONNECT")
        .Send(TsiFrame())
        .Answer("OK")
        .Expect("AT+FRH=3")
        .Answer("CONNECT")
        .Send(DcsFrame())
        .Answer("OK")
        .Expect("AT+FRM=96")
        .Answer("CONNECT")
        .Send(std::string(1728, '\0') + "\x10\x03", 20ms)
        .Answer("NO CARRIER")
        .Expect("AT+FTH=3")
        .Answer("CONNECT")
        .Capture()
        .Answer("OK");
}

// A page, then the post-page frame and MCF.
void Class1Page(ScriptedModem& modem, TestPage page, std::uint8_t post_page) {
    // Adds one capture, the MCF. It fits MPS and EOP, where the MCF is the final frame and the
    // modem says OK. After EOM the modem answers CONNECT for more frames, so that case is scripted
    // by hand.
    modem.Expect("AT+FRM=96")
        .Answer("CONNECT")
        .Send(ModemData(PageBytes(page)), 20ms)
        .Answer("NO CARRIER")
        .Expect("AT+FRH=3")
        .Answer("CONNECT")
        .Send(Frame(0x13, post_page | fcf::kXBit))
        .Answer("OK")
        .Expect("AT+FTH=3")
        .Answer("CONNECT")
        .Capture()
        .Answer("OK");
}

void ExpectPages(const std::string& file, const std::vector<TestPage>& pages,
                 const std::string& station) {
    // Checks page count, station, pixels and stored length of one file. `station` must be the full
    // 20 characters with its padding. A failed ASSERT leaves only this helper; the calling test
    // goes on.
    FxfFileHeader header;
    ASSERT_EQ(ReadFxfHeader(file, header), 0) << file;
    EXPECT_EQ(header.pageCount, pages.size());
    EXPECT_EQ(header.stationId, station);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        FxfPageDecoder decoder;
        // The options are cleared so that the bitmap keeps the lines and pixels as they were
        // coded. CompareBitmaps treats a different height as a difference, so a stretched page
        // would not match.
        decoder.ClearDecoderOptions(kDecodeDoubleHeight | kDecodeHalfWidth);
        FaxBitmap bitmap;
        ASSERT_EQ(decoder.DecodeFxfPage(file, static_cast<int>(i + 1), false, bitmap), 0);
        EXPECT_EQ(testing::CompareBitmaps(testing::MakeTestPage(pages[i], false), bitmap), "")
            << "page " << i + 1;
        FxfPageHeader page;
        ASSERT_EQ(ReadFxfPageHeader(file, static_cast<int>(i + 1), page), 0);
        // The length is that of the page before ModemData worked on it. A doubled DLE left in the
        // image, or a stored DLE ETX, would make it longer.
        EXPECT_EQ(page.imageLength, PageBytes(pages[i]).size());
    }
}

class ReceiveTest : public ::testing::Test {
  protected:
    // A new folder for each test, as gtest builds a new fixture each time. Automatic names
    // therefore start at FAX0001.FXF in every test that sets it as the destination.
    lks::testing::ScratchFolder folder_;
};

// Answered at the third ring; two pages (MPS, then EOP) land in FAX0001.FXF.
TEST_F(ReceiveTest, Class1CallIsWrittenAsAnFxfFile) {
    ReceiveDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass1;
    dialogue.fax.AnswerOnRing = 3;
    dialogue.fax.SetDestinationDir(folder_.path().string());
    auto& modem = dialogue.modem;
    // As many rings as AnswerOnRing asks for: the script expects ATA only after the third RING.
    Class1Prepare(modem, 3);
    Class1Greeting(modem);
    // After MPS the next page starts straight away with AT+FRM=96, without new training. EOP ends
    // the document, and the sender's DCN then leads to ATH.
    Class1Page(modem, TestPage::Stripes, fcf::kMps);
    Class1Page(modem, TestPage::Text, fcf::kEop);
    modem.Expect("AT+FRH=3")
        .Answer("CONNECT")
        .Send(Frame(0x13, fcf::kDcn | fcf::kXBit))
        .Answer("OK")
        .Expect("ATH")
        .Answer("OK");
    ASSERT_TRUE(dialogue.Run(60s)) << ::testing::PrintToString(modem.Errors());
    EXPECT_TRUE(modem.Errors().empty()) << ::testing::PrintToString(modem.Errors());
    EXPECT_EQ(*dialogue.finished, 0);
    // "log 4" comes once although two pages arrive, so it goes with the file and not with the
    // page; the two-file Class 2 test sees it twice.
    EXPECT_EQ(dialogue.events,
              (std::vector<std::string>{"first", "log 4", "log 5", "last", "finish 0"}));
    const auto captures = modem.Captures();
    // CSI, DIS and CFR from the negotiation, then one MCF for each page. A capture's data leaves
    // out the closing DLE ETX, which the Build functions include, so it is put back for the
    // comparison.
    ASSERT_EQ(captures.size(), 5u);
    EXPECT_EQ(captures[0].data + "\x10\x03", BuildCsiFrame("555 1234"));
    EXPECT_EQ(captures[1].data + "\x10\x03", BuildDisFrame(4));
    EXPECT_EQ(captures[2].data + "\x10\x03", BuildResponseFrame(fcf::kCfr, true));
    EXPECT_EQ(captures[3].data + "\x10\x03", BuildResponseFrame(fcf::kMcf, true));
    for (int status : {fax_status::kWaitingForCall, fax_status::kAnswering,
                       fax_status::kGettingPage, fax_status::kGettingEop})
        EXPECT_NE(std::find(dialogue.statuses.begin(), dialogue.statuses.end(), status),
                  dialogue.statuses.end())
            << status;
    ExpectPages((folder_.path() / "FAX0001.FXF").string(), {TestPage::Stripes, TestPage::Text},
                "5551234             ");
    EXPECT_EQ(dialogue.fax.RemoteID(), "5551234");
}

// After EOM the receiver sends MCF not final and negotiates again; the next document goes
// on in the same file.
TEST_F(ReceiveTest, Class1NextDocumentAfterEomGoesOnInTheSameFile) {
    ReceiveDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass1;
    dialogue.fax.SetDestinationDir(folder_.path().string());
    auto& modem = dialogue.modem;
    Class1Prepare(modem, 1);
    Class1Greeting(modem);
    // Written out because the MCF here is not final: the modem replies CONNECT and stays in
    // transmission, ready for the next CSI. That CONNECT does what the one after ATA does in the
    // greeting.
    modem.Expect("AT+FRM=96")
        .Answer("CONNECT")
        .Send(ModemData(PageBytes(TestPage::Text)), 20ms)
        .Answer("NO CARRIER")
        .Expect("AT+FRH=3")
        .Answer("CONNECT")
        .Send(Frame(0x13, fcf::kEom | fcf::kXBit))
        .Answer("OK")
        .Expect("AT+FTH=3")
        .Answer("CONNECT")
        .Capture()
        .Answer("CONNECT");
    // Only the negotiation, not the greeting: the call is already up, so there is no second ATA.
    Class1Negotiation(modem);
    Class1Page(modem, TestPage::Stripes, fcf::kEop);
    modem.Expect("AT+FRH=3")
        .Answer("CONNECT")
        .Send(Frame(0x13, fcf::kDcn | fcf::kXBit))
        .Answer("OK")
        .Expect("ATH")
        .Answer("OK");
    ASSERT_TRUE(dialogue.Run(60s)) << ::testing::PrintToString(modem.Errors());
    EXPECT_TRUE(modem.Errors().empty()) << ::testing::PrintToString(modem.Errors());
    EXPECT_EQ(*dialogue.finished, 0);
    const auto captures = modem.Captures();
    // Three frames of the first negotiation, the MCF after EOM at index 3, three more of the
    // second negotiation at 4 to 6, and the last MCF at 7.
    ASSERT_EQ(captures.size(), 8u);
    EXPECT_EQ(captures[3].data + "\x10\x03", BuildResponseFrame(fcf::kMcf, false));
    EXPECT_EQ(captures[4].data + "\x10\x03", BuildCsiFrame("555 1234"));
    EXPECT_EQ(captures[7].data + "\x10\x03", BuildResponseFrame(fcf::kMcf, true));
    ExpectPages((folder_.path() / "FAX0001.FXF").string(), {TestPage::Text, TestPage::Stripes},
                "5551234             ");
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "FAX0002.FXF"));
}

// A Class 2 page reported bad is cut off the file and taken again; bytes arrive with their
// bit order reversed.
TEST_F(ReceiveTest, Class2BadPageIsReceivedAgain) {
    ReceiveDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass2;
    std::string named;
    // Here the file name comes from the callback and no destination folder is set. The name is
    // kept so that ExpectPages can open the same file.
    dialogue.fax.OnFaxName = [&](TFxReceiveFax&, std::string& name) {
        name = (folder_.path() / "in.fxf").string();
        named = name;
    };
    auto& modem = dialogue.modem;
    // In Class 2 the modem does the T.30 exchange, so no frames are captured. For each page the
    // receiver sends AT+FDR, and after CONNECT the byte 0x12 (DC2) before data flows. "+FPTS:2"
    // rejects the all-black page, and "+FET:0" says that another page of the same document
    // follows. The second page gets "+FPTS:1" with "+FET:2", the end of the call's pages, and the
    // last AT+FDR brings only the hang-up code.
    modem.Expect(lks::testing::kDefaultInit)
        .Answer("OK")
        .Expect("AT&K3")
        .Answer("OK")
        .Expect("AT+FCLASS=2")
        .Answer("OK")
        .Expect("AT+FCR=1")
        .Answer("OK")
        .Expect("AT+FLID=\"555 1234\"")
        .Answer("OK")
        .Expect("AT+FAA=0")
        .Answer("OK")
        .Expect("AT+FCLASS=2")
        .Answer("OK")
        .Expect("AT+FDCC=1,3,0,2,0,0,0,0")
        .Answer("OK")
        .Answer("RING", 100ms)
        .Expect("ATA")
        .Answer("+FCON", 50ms)
        .Answer("+FTSI:\"5551234\"")
        .Answer("+FDCS:0,3,0,2,0,0,0,0")
        .Answer("OK")
        .Expect("AT+FDR")
        .Answer("CONNECT")
        .ExpectBytes("\x12")
        .Send(ModemData(PageBytes(TestPage::AllBlack), true))
        .Answer("+FPTS:2")
        .Answer("+FET:0")
        .Answer("OK")
        .Expect("AT+FDR")
        .Answer("CONNECT")
        .ExpectBytes("\x12")
        .Send(ModemData(PageBytes(TestPage::Stripes), true))
        .Answer("+FPTS:1")
        .Answer("+FET:2")
        .Answer("OK")
        .Expect("AT+FDR")
        .Answer("+FHNG:0")
        .Answer("OK");
    ASSERT_TRUE(dialogue.Run(60s)) << ::testing::PrintToString(modem.Errors());
    EXPECT_TRUE(modem.Errors().empty()) << ::testing::PrintToString(modem.Errors());
    EXPECT_EQ(*dialogue.finished, 0);
    // One page, and it is the second one sent. Had the all-black page stayed, both the page count
    // and the first bitmap would be wrong.
    ExpectPages(named, {TestPage::Stripes}, "5551234             ");
    EXPECT_TRUE(std::find(dialogue.statuses.begin(), dialogue.statuses.end(),
                          fax_status::kGotHangupCode) != dialogue.statuses.end());
}

// A "+FET:1" report ends the document: the next page starts a new file.
TEST_F(ReceiveTest, Class2NewDocumentStartsANewFile) {
    ReceiveDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass2;
    dialogue.fax.SetDestinationDir(folder_.path().string());
    auto& modem = dialogue.modem;
    // The script differs from the bad-page test in two ways: there is no "+FTSI", so no station is
    // known, and the first page is good and closes with "+FET:1". Unlike EOM in Class 1, this
    // moves the next page to a new file within the same call.
    modem.Expect(lks::testing::kDefaultInit)
        .Answer("OK")
        .Expect("AT&K3")
        .Answer("OK")
        .Expect("AT+FCLASS=2")
        .Answer("OK")
        .Expect("AT+FCR=1")
        .Answer("OK")
        .Expect("AT+FLID=\"555 1234\"")
        .Answer("OK")
        .Expect("AT+FAA=0")
        .Answer("OK")
        .Expect("AT+FCLASS=2")
        .Answer("OK")
        .Expect("AT+FDCC=1,3,0,2,0,0,0,0")
        .Answer("OK")
        .Answer("RING", 100ms)
        .Expect("ATA")
        .Answer("+FCON", 50ms)
        .Answer("+FDCS:0,3,0,2,0,0,0,0")
        .Answer("OK")
        .Expect("AT+FDR")
        .Answer("CONNECT")
        .ExpectBytes("\x12")
        .Send(ModemData(PageBytes(TestPage::Text), true))
        .Answer("+FPTS:1")
        .Answer("+FET:1")
        .Answer("OK")
        .Expect("AT+FDR")
        .Answer("CONNECT")
        .ExpectBytes("\x12")
        .Send(ModemData(PageBytes(TestPage::Stripes), true))
        .Answer("+FPTS:1")
        .Answer("+FET:2")
        .Answer("OK")
        .Expect("AT+FDR")
        .Answer("+FHNG:0")
        .Answer("OK");
    ASSERT_TRUE(dialogue.Run(60s)) << ::testing::PrintToString(modem.Errors());
    EXPECT_TRUE(modem.Errors().empty()) << ::testing::PrintToString(modem.Errors());
    EXPECT_EQ(*dialogue.finished, 0);
    // "log 4" stands twice, once for each file, but "log 5", "last" and "finish 0" come once,
    // because they belong to the call.
    EXPECT_EQ(dialogue.events,
              (std::vector<std::string>{"first", "log 4", "log 4", "log 5", "last", "finish 0"}));
    // Without "+FTSI" the station field of both files is 20 spaces.
    const std::string blank(20, ' ');
    ExpectPages((folder_.path() / "FAX0001.FXF").string(), {TestPage::Text}, blank);
    ExpectPages((folder_.path() / "FAX0002.FXF").string(), {TestPage::Stripes}, blank);
}

// "NO CARRIER" while waiting only reports status 4821; a training burst with too many
// non-zero bytes is answered with FTT, and at 2400 bit/s the call ends.
TEST_F(ReceiveTest, BadTrainingAtTheLowestSpeedEndsTheCall) {
    ReceiveDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass1;
    // With this speed the receiver offers BuildDisFrame(1), although the modem listed speeds up to
    // 96, and a failed training leaves no slower speed to try.
    dialogue.fax.DesiredBPS = 2400;
    dialogue.fax.ExitOnError = true;
    dialogue.fax.SetDestinationDir(folder_.path().string());
    auto& modem = dialogue.modem;
    Class1Prepare(modem, 0);
    // The training has 380 zero and 52 non-zero bytes, 432 in all, or 1.44 s at 2400 bit/s. About
    // 12 percent are wrong, which the receiver refuses. Class1Negotiation cannot serve here, since
    // its DCS, speed and training differ. After the FTT the receiver leaves with "+++" and ATH and
    // waits for no second DCS.
    modem.Answer("NO CARRIER", 100ms)
        .Answer("RING", 100ms)
        .Expect("ATA")
        .Answer("CONNECT", 50ms)
        .Capture()
        .Answer("CONNECT")
        .Capture()
        .Answer("OK")
        .Expect("AT+FRH=3")
        .Answer("CONNECT")
        .Send(TsiFrame())
        .Answer("OK")
        .Expect("AT+FRH=3")
        .Answer("CONNECT")
        .Send(ReceivedFrame({0xFF, 0x13, fcf::kDcs | fcf::kXBit, 0x00, 0x02, 0x88, 0x00}))
        .Answer("OK")
        .Expect("AT+FRM=24")
        .Answer("CONNECT")
        .Send(std::string(380, '\0') + std::string(52, '\x55') + "\x10\x03", 20ms)
        .Answer("NO CARRIER")
        .Expect("AT+FTH=3")
        .Answer("CONNECT")
        .Capture()
        .Answer("OK")
        .ExpectBytes("+++")
        .Expect("ATH")
        .Answer("OK");
    ASSERT_TRUE(dialogue.Run(60s)) << ::testing::PrintToString(modem.Errors());
    EXPECT_TRUE(modem.Errors().empty()) << ::testing::PrintToString(modem.Errors());
    EXPECT_EQ(*dialogue.finished, fax_code::kFailedToTrain);
    EXPECT_NE(std::find(dialogue.statuses.begin(), dialogue.statuses.end(), fax_status::kNoConnect),
              dialogue.statuses.end());
    const auto captures = modem.Captures();
    ASSERT_EQ(captures.size(), 3u);
    EXPECT_EQ(captures[1].data + "\x10\x03", BuildDisFrame(1));
    EXPECT_EQ(captures[2].data + "\x10\x03", BuildResponseFrame(fcf::kFtt, true));
    // No file was begun: the call was not accepted yet.
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "FAX0001.FXF"));
}

// A remote that sends more than the receiver takes is cut off: the pages before the limit
// stay in the file, the line is hung up and the run ends with the limit's error.
struct LimitCase {
    // One way of going over a limit. `max_bytes` of 0 is a marker that the test replaces with a
    // size worked out from the first page; `pages_kept` is the page count expected in the file, a
    // page cut short included.
    const char* name;
    int max_pages;
    std::int64_t max_bytes;
    int pages_kept;
};

class ReceiveLimitTest : public ReceiveTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ReceiveLimitTest, CallOverTheLimitIsCutOffAndHungUp) {
    const LimitCase& limit = GetParam();
    ReceiveDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass1;
    dialogue.fax.ExitOnError = true;
    dialogue.fax.MaxPages = limit.max_pages;
    // 0: the first page and 500 bytes of the second.
    const std::int64_t max_bytes =
        limit.max_bytes != 0 ? limit.max_bytes
                             : static_cast<std::int64_t>(PageBytes(TestPage::Stripes).size()) + 500;
    dialogue.fax.MaxBytes = max_bytes;
    dialogue.fax.SetDestinationDir(folder_.path().string());
    auto& modem = dialogue.modem;
    Class1Prepare(modem, 1);
    Class1Greeting(modem);
    Class1Page(modem, TestPage::Stripes, fcf::kMps);
    // With one page allowed, the CONNECT for the second is enough to end the call, so no data is
    // scripted. In the byte case the data must flow, because the limit falls inside the second
    // page; no post-page frame follows in either.
    if (limit.max_pages == 1) {
        modem.Expect("AT+FRM=96").Answer("CONNECT");
    } else {
        modem.Expect("AT+FRM=96")
            .Answer("CONNECT")
            .Send(ModemData(PageBytes(TestPage::Scanned)), 20ms);
    }
    modem.ExpectBytes("+++").Expect("ATH").Answer("OK");
    ASSERT_TRUE(dialogue.Run(60s)) << ::testing::PrintToString(modem.Errors());
    EXPECT_TRUE(modem.Errors().empty()) << ::testing::PrintToString(modem.Errors());
    EXPECT_EQ(*dialogue.finished, fax_code::kReceiveLimit);
    // The error is reported before the closing events, and "log 7" stands where a good call has
    // "log 5".
    EXPECT_EQ(dialogue.events, (std::vector<std::string>{"first", "log 4", "error -8075", "log 7",
                                                         "last", "finish -8075"}));
    const std::string file = (folder_.path() / "FAX0001.FXF").string();
    FxfFileHeader header;
    ASSERT_EQ(ReadFxfHeader(file, header), 0);
    EXPECT_EQ(header.pageCount, limit.pages_kept);
    // The byte limit is for page data, so the file may be larger by its headers: 64 bytes for the
    // file and 16 for each of up to two pages, 96 in all.
    EXPECT_LE(std::filesystem::file_size(file),
              static_cast<std::uintmax_t>(max_bytes) + 64 + 16 * 2);
    FxfPageDecoder decoder;
    decoder.ClearDecoderOptions(kDecodeDoubleHeight | kDecodeHalfWidth);
    FaxBitmap bitmap;
    // Only the first page is compared. In the byte case the second one is counted but ends in the
    // middle of its data.
    ASSERT_EQ(decoder.DecodeFxfPage(file, 1, false, bitmap), 0);
    EXPECT_EQ(testing::CompareBitmaps(testing::MakeTestPage(TestPage::Stripes, false), bitmap), "");
}

// Each case sets the other limit out of reach: 1 MiB is far above one page, and 10 pages are more
// than the two sent. The names become part of the test names, so they may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Limits, ReceiveLimitTest,
                         ::testing::Values(LimitCase{"Pages", 1, std::int64_t{1} << 20, 1},
                                           LimitCase{"Bytes", 10, static_cast<std::int64_t>(0), 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lks::fax
