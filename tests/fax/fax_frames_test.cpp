/*
 * Checks the T.30 frames, Class 2 commands and page bytes of a fax session in both directions.
 * Frames that are built are compared byte by byte, while received ones go through HandleHdlcFrame,
 * which stores what it learns in FaxCommonData and FaxModemData and returns how the session should
 * go on. Speeds are kept as an index from 1 (2400) to 6 (14400), from which bit rate and
 * modulation codes follow. The remaining tests cover modem settings, tick conversion and the
 * reader that splits the modem's bytes into lines and frames.
 */
#include "fax/fax_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fax/fax_time.h"
#include "fax/modem_response_reader.h"

namespace lks::fax {
namespace {

// Takes integers so that frames can hold zero bytes and values above 0x7F. A plain string literal
// would end at its first zero when turned into a std::string.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int v : values) bytes += static_cast<char>(v);
    return bytes;
}

// Makes failed comparisons readable. The cast to unsigned char matters where char is signed: a
// byte such as 0xFF would otherwise shift to a negative index into kHex.
std::string Hex(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!text.empty()) text += ' ';
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

const std::string kEnd = Bytes({0x10, 0x03});

// The id is right-aligned in a field of 20 and sent last character first, so "12345" becomes 15
// blanks and "54321". Of 24 digits the first 20 are kept and then reversed. An empty id still
// fills the field, which gives 3 + 20 + 2 bytes.
TEST(FrameTest, TsiAndCsiCarryTheIdReversedBehindBlanks) {
    const std::string id = std::string(15, ' ') + "54321";
    EXPECT_EQ(Hex(BuildTsiFrame("12345")), Hex(Bytes({0xFF, 0x03, 0x43}) + id + kEnd));
    EXPECT_EQ(Hex(BuildCsiFrame("12345")), Hex(Bytes({0xFF, 0x03, 0x40}) + id + kEnd));
    EXPECT_EQ(BuildTsiFrame("").size(), 3u + 20u + 2u);
    EXPECT_EQ(BuildTsiFrame("123456789012345678901234").substr(3, 20), "09876543210987654321");
}

struct DisCase {
    int speed_index;
    int rate_byte;
};

class DisFrameTest : public ::testing::TestWithParam<DisCase> {};

// A DIS names modulation families, not single speeds. That is why indexes 3 and 4 (V.29) share one
// rate byte, and 5 and 6 (V.17) another. Bit 0x40, which offers fine resolution, is set in all of
// them.
TEST_P(DisFrameTest, RateByteOfTheSpeed) {
    EXPECT_EQ(Hex(BuildDisFrame(GetParam().speed_index)),
              Hex(Bytes({0xFF, 0x13, 0x80, 0x00, GetParam().rate_byte, 0xF9, 0x00}) + kEnd));
}

INSTANTIATE_TEST_SUITE_P(Speeds, DisFrameTest,
                         ::testing::Values(DisCase{1, 0x42}, DisCase{2, 0x4A}, DisCase{3, 0x4E},
                                           DisCase{4, 0x4E}, DisCase{5, 0x6E}, DisCase{6, 0x6E}));

struct DcsCase {
    int speed_index;
    bool fine;
    int scan_time_code;
    bool wide;
    int rate_byte;
    int scan_byte;
    const char* tcf_modulation;
};

class DcsFrameTest : public ::testing::TestWithParam<DcsCase> {};

// Fine resolution adds 0x40 to the rate byte: 9600 is 0x06 in standard and 0x46 in fine. A wide
// page sets the lowest bit of the scan byte, which turns 0x88 into 0x89.
TEST_P(DcsFrameTest, RateAndScanBytes) {
    const DcsCase& c = GetParam();
    FaxModemData modem;
    modem.speed_index = c.speed_index;
    modem.resolution = c.fine ? '1' : '0';
    modem.scan_time_code = c.scan_time_code;
    modem.wide = c.wide;
    EXPECT_EQ(Hex(BuildDcsFrame(modem)),
              Hex(Bytes({0xFF, 0x13, 0x83, 0x00, c.rate_byte, c.scan_byte, 0x00}) + kEnd));
    // The test sets the speed index alone, so BuildDcsFrame itself must fill in the modulation for
    // the training check that follows the frame.
    EXPECT_EQ(modem.tcf_modulation, c.tcf_modulation);
}

// Some scan time codes mean a shorter time in fine mode, so resolution changes the scan byte too.
// Code 2 gives 0xA8 (10 ms) in standard but 0x98 (5 ms) in fine, seen here as 0x99 because that
// page is wide. Code 4 gives 0x88 (20 ms), or 0x89 when wide, and 0xA8 (10 ms) in fine.
INSTANTIATE_TEST_SUITE_P(Cases, DcsFrameTest,
                         ::testing::Values(DcsCase{1, false, 5, false, 0x02, 0x88, "24"},
                                           DcsCase{2, false, 7, false, 0x0A, 0xC8, "48"},
                                           DcsCase{3, true, 6, false, 0x4E, 0x88, "72"},
                                           DcsCase{4, false, 0, false, 0x06, 0xF8, "96"},
                                           DcsCase{4, true, 3, false, 0x46, 0xA8, "96"},
                                           DcsCase{5, false, 4, true, 0x2A, 0x89, "121"},
                                           DcsCase{6, true, 2, true, 0x62, 0x99, "145"},
                                           DcsCase{6, false, 1, false, 0x22, 0x98, "145"},
                                           DcsCase{6, false, 2, false, 0x22, 0xA8, "145"},
                                           DcsCase{6, true, 4, false, 0x62, 0xA8, "145"}));

// The second argument says whether this is the last frame before the line turns round: true gives
// control byte 0x13, false gives 0x03. The sender's commands here go out as final frames.
TEST(FrameTest, ShortFramesOfBothSides) {
    EXPECT_EQ(Hex(BuildResponseFrame(fcf::kCfr, true)), Hex(Bytes({0xFF, 0x13, 0x84}) + kEnd));
    EXPECT_EQ(Hex(BuildResponseFrame(fcf::kFtt, true)), Hex(Bytes({0xFF, 0x13, 0x44}) + kEnd));
    EXPECT_EQ(Hex(BuildResponseFrame(fcf::kMcf, true)), Hex(Bytes({0xFF, 0x13, 0x8C}) + kEnd));
    EXPECT_EQ(Hex(BuildResponseFrame(fcf::kMcf, false)), Hex(Bytes({0xFF, 0x03, 0x8C}) + kEnd));
    EXPECT_EQ(Hex(BuildSenderCommandFrame(fcf::kEop)), Hex(Bytes({0xFF, 0x13, 0x2F}) + kEnd));
    EXPECT_EQ(Hex(BuildSenderCommandFrame(fcf::kMps)), Hex(Bytes({0xFF, 0x13, 0x4F}) + kEnd));
    EXPECT_EQ(Hex(BuildSenderCommandFrame(fcf::kDcn)), Hex(Bytes({0xFF, 0x13, 0xFB}) + kEnd));
}

// The length is 0.18 bytes for each bit per second: 2400 gives 432 bytes, or 3456 bits, which last
// 1.44 seconds and lie within the 10 percent that T.30 allows around 1.5. The last case would need
// 180000 bytes and is held to 8192.
TEST(FrameTest, TcfIsOneAndAHalfSecondsOfZeros) {
    EXPECT_EQ(BuildTcf(2400), std::string(432, '\0'));
    EXPECT_EQ(BuildTcf(9600).size(), 1728u);
    EXPECT_EQ(BuildTcf(14400).size(), 2592u);
    EXPECT_EQ(BuildTcf(1'000'000).size(), 8192u);
}

// A frame as the modem delivers it: address, control, FCF, information, two FCS bytes.
std::string Received(std::initializer_list<int> head, const std::string& info = {}) {
    // The last two bytes are fixed filler, not a computed checksum. HandleHdlcFrame takes them as
    // they are, so tests can make up frames freely.
    return Bytes(head) + info + Bytes({0x5A, 0xA5});
}

// The blanks that pad the field are gone from the stored id. Control byte 0x03 leaves final_frame
// false because more frames follow, and 0x13 sets it.
TEST(HdlcFrameTest, RemoteIdIsReadBackReversed) {
    FaxCommonData common;
    FaxModemData modem;
    const std::string frame = Received({0xFF, 0x03, 0x40}, std::string(15, ' ') + "54321");
    EXPECT_EQ(HandleHdlcFrame(common, modem, frame), FrameResult::kNone);
    EXPECT_EQ(common.remote_station_id, "12345");
    EXPECT_EQ(common.status, fax_status::kGotStationId);
    EXPECT_TRUE(modem.status_pending);
    EXPECT_FALSE(modem.final_frame);
    // Bytes before the address are dropped; the X bit does not matter.
    FaxCommonData again;
    EXPECT_EQ(HandleHdlcFrame(again, modem, "\r\n" + Received({0xFF, 0x13, 0x43}, "CBA")),
              FrameResult::kNone);
    EXPECT_EQ(again.remote_station_id.substr(0, 5), Bytes({0xA5, 0x5A}) + "ABC");
    EXPECT_TRUE(modem.final_frame);
}

TEST(HdlcFrameTest, RemoteIdKeepsNoControlCharacters) {
    // A calling machine could otherwise start lines of its own in the fax history and the
    // status window; Class 2 modems drop these characters from their reports too.
    FaxCommonData common;
    FaxModemData modem;
    // The id holds CR, LF, a zero byte, a tab and ESC between its digits. The zero byte is added
    // as a separate string because inside the literal it would cut the text short. Below, the id
    // is padded and reversed the way a remote sends it.
    const std::string id = "12\r\n34" + std::string(1, '\0') + "\t5\x1b";
    const std::string frame = Received(
        {0xFF, 0x03, 0x40}, std::string(20 - id.size(), ' ') + std::string(id.rbegin(), id.rend()));
    EXPECT_EQ(HandleHdlcFrame(common, modem, frame), FrameResult::kNone);
    EXPECT_EQ(common.remote_station_id, "12345");
}

struct DisChoiceCase {
    const char* name;
    int rate_byte;
    std::vector<int> local;  // speed indexes the modem listed
    int desired_bps;
    int chosen_bps;
};

class DisChoiceTest : public ::testing::TestWithParam<DisChoiceCase> {};

// The chosen speed must be allowed by three things at once: the remote's rate byte, the speeds the
// local modem listed and the desired limit. With a V.17 remote, a modem that stops at index 5 and
// a limit of 14400, the result is 12000.
TEST_P(DisChoiceTest, ChoosesTheHighestCommonSpeed) {
    const DisChoiceCase& c = GetParam();
    FaxCommonData common;
    FaxModemData modem;
    modem.SetDesiredBPS(c.desired_bps);
    for (const int index : c.local) modem.local_speeds[static_cast<std::size_t>(index)] = true;
    EXPECT_EQ(HandleHdlcFrame(common, modem, Received({0xFF, 0x13, 0x80, 0x00, c.rate_byte, 0x08})),
              FrameResult::kNone);
    EXPECT_EQ(modem.connect_bps, c.chosen_bps);
    EXPECT_EQ(common.status, fax_status::kConnectionParams);
}

// Bit 0x40 in the rate bytes is the fine flag and plays no part in the choice of speed. Rate codes
// that stand for no known family fall back to V.27, whose top speed is 4800. A desired speed below
// the lowest one still gives 2400, so a connection remains possible.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisChoiceTest,
    ::testing::Values(DisChoiceCase{"v17_14400", 0x2C | 0x40, {1, 2, 3, 4, 5, 6}, 14400, 14400},
                      DisChoiceCase{
                          "v17_desired_9600", 0x2C | 0x40, {1, 2, 3, 4, 5, 6}, 9600, 9600},
                      DisChoiceCase{"remote_9600_only", 0x04, {1, 2, 3, 4, 5, 6}, 14400, 9600},
                      DisChoiceCase{"modem_without_145", 0x2C, {1, 2, 3, 4}, 14400, 9600},
                      DisChoiceCase{"v17_offers_12000", 0x2C, {1, 2, 3, 4, 5}, 14400, 12000},
                      DisChoiceCase{"v29_offers_7200", 0x04, {1, 2, 3}, 14400, 7200},
                      DisChoiceCase{"invalid_code_is_v27", 0x1C, {1, 2, 3, 4, 5, 6}, 14400, 4800},
                      DisChoiceCase{"unused_code_is_v27", 0x20, {1, 2, 3, 4, 5, 6}, 14400, 4800},
                      DisChoiceCase{"remote_4800", 0x08, {1, 2, 3, 4}, 9600, 4800},
                      DisChoiceCase{"desired_below_everything", 0x0C, {1, 2, 3, 4}, 1200, 2400}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HdlcFrameTest, DisReadsWidthFineAndScanTime) {
    FaxCommonData common;
    FaxModemData modem;
    // The array is indexed by speed index, so entry 0 stays false and this modem goes up to index
    // 4, which is 9600.
    modem.local_speeds = {false, true, true, true, true, false, false};
    // Octet 3: wide (bits 0-1 = 1-0), scan-time field 2 (10 ms): code 3.
    HandleHdlcFrame(common, modem, Received({0xFF, 0x13, 0x80, 0x00, 0x4E, 0x29}));
    EXPECT_TRUE(modem.remote_fine);
    EXPECT_TRUE(modem.remote_wide);
    EXPECT_EQ(modem.scan_time_code, 3);
    EXPECT_EQ(modem.connect_bps, 9600);
    // The shortest coded line is scan time times speed: 10 ms at 9600 bits per second are 96 bits,
    // or 12 bytes. The 8000 joins milliseconds to seconds and bits to bytes.
    EXPECT_EQ(modem.min_bytes_per_line, 10 * 9600 / 8000);
}

// Resolution goes back to standard before the width is tried, so each refusal has a single cause.
// The first DIS lacks bit 0x40 for fine, and the second offers fine but has no width bit. The
// third sets the width bit and is accepted.
TEST(HdlcFrameTest, FinePageToARemoteWithoutFineIsIncompatible) {
    FaxCommonData common;
    FaxModemData modem;
    modem.resolution = '1';
    EXPECT_EQ(HandleHdlcFrame(common, modem, Received({0xFF, 0x13, 0x80, 0x00, 0x0C, 0x00})),
              FrameResult::kIncompatible);
    modem.resolution = '0';
    modem.wide = true;
    EXPECT_EQ(HandleHdlcFrame(common, modem, Received({0xFF, 0x13, 0x80, 0x00, 0x4C, 0x00})),
              FrameResult::kIncompatible);
    EXPECT_EQ(HandleHdlcFrame(common, modem, Received({0xFF, 0x13, 0x80, 0x00, 0x4C, 0x01})),
              FrameResult::kNone);
}

struct DcsReadCase {
    int rate_byte;
    int bps;
    const char* tcf_modulation;
    const char* page_modulation;
};

class DcsReadTest : public ::testing::TestWithParam<DcsReadCase> {};

// The second information byte is 0x89 in each case: its lowest bits announce a wide page, and its
// scan field of 0 means 20 ms, which is code 5. The resolution comes from bit 0x40 of the rate
// byte. For V.17 the two modulation codes differ, since the training check uses the long training
// (145) and pages the short one (146).
TEST_P(DcsReadTest, ReceiverTakesTheSpeed) {
    FaxCommonData common;
    FaxModemData modem;
    HandleHdlcFrame(common, modem, Received({0xFF, 0x13, 0x83, 0x00, GetParam().rate_byte, 0x89}));
    EXPECT_EQ(modem.connect_bps, GetParam().bps);
    EXPECT_EQ(modem.resolution, (GetParam().rate_byte & 0x40) != 0 ? '1' : '0');
    EXPECT_TRUE(modem.wide);
    EXPECT_EQ(modem.scan_time_code, 5);
    EXPECT_EQ(modem.tcf_modulation, GetParam().tcf_modulation);
    EXPECT_EQ(modem.page_modulation, GetParam().page_modulation);
}

// Every rate code of T.30 reads back to its speed and modulation: those our sender builds,
// and V.17 at 9600 and 7200 that a remote steps down to.
INSTANTIATE_TEST_SUITE_P(
    Rates, DcsReadTest,
    ::testing::Values(DcsReadCase{0x02, 2400, "24", "24"}, DcsReadCase{0x0A, 4800, "48", "48"},
                      DcsReadCase{0x0E, 7200, "72", "72"}, DcsReadCase{0x46, 9600, "96", "96"},
                      DcsReadCase{0x2A, 12000, "121", "122"},
                      DcsReadCase{0x62, 14400, "145", "146"}, DcsReadCase{0x26, 9600, "97", "98"},
                      DcsReadCase{0x6E, 7200, "73", "74"}, DcsReadCase{0x12, 2400, "24", "24"}));

// The frames our sender builds read back, at the receiving end, as the speed they carry.
TEST(HdlcFrameTest, EachDcsWeBuildReadsBackAsItsSpeed) {
    for (int index = kLowestSpeed; index <= kHighestSpeed; ++index) {
        FaxModemData sender;
        sender.speed_index = index;
        sender.scan_time_code = 5;
        const std::string built = BuildDcsFrame(sender);
        FaxCommonData common;
        FaxModemData receiver;
        // The DLE ETX that ends a built frame is for the modem and does not reach the far end. It
        // is swapped for two checksum bytes, which is the form HandleHdlcFrame expects.
        HandleHdlcFrame(common, receiver, built.substr(0, built.size() - 2) + "\x5A\xA5");
        EXPECT_EQ(receiver.connect_bps, SpeedOf(index).bits_per_second) << index;
        EXPECT_EQ(receiver.page_modulation, SpeedOf(index).page_modulation) << index;
    }
}

// FTT and RTN both ask for a retrain, and DCN ends the call. CFR and MCF return kNone, so a caller
// has to look at cfr_received or last_fcf to notice them.
TEST(HdlcFrameTest, CfrFttRtnAndDcn) {
    FaxCommonData common;
    FaxModemData modem;
    EXPECT_EQ(HandleHdlcFrame(common, modem, Received({0xFF, 0x13, 0x84})), FrameResult::kNone);
    EXPECT_TRUE(modem.cfr_received);
    EXPECT_EQ(HandleHdlcFrame(common, modem, Received({0xFF, 0x13, 0x44})), FrameResult::kRetrain);
    EXPECT_EQ(HandleHdlcFrame(common, modem, Received({0xFF, 0x13, 0x4D})), FrameResult::kRetrain);
    EXPECT_EQ(HandleHdlcFrame(common, modem, Received({0xFF, 0x13, 0xFB})),
              FrameResult::kDisconnect);
    EXPECT_EQ(HandleHdlcFrame(common, modem, Received({0xFF, 0x13, 0x8C})), FrameResult::kNone);
    EXPECT_EQ(modem.last_fcf, fcf::kMcf);
    // One byte cannot hold address, control and FCF, so the frame is passed over without an error.
    EXPECT_EQ(HandleHdlcFrame(common, modem, Bytes({0x12})), FrameResult::kNone);
}

// Index 3 is skipped while the remote lacks it, so 9600 drops straight to 4800; once both sides
// have it, the next step is 7200. The modulation codes move along with the speed. At 2400 the call
// returns false and leaves the speed alone, which tells the caller that no retry at a lower speed
// is left.
TEST(StepDownTest, GoesToTheNextSpeedBothSidesHave) {
    FaxModemData modem;
    modem.local_speeds = {false, true, true, true, true, false, false};
    modem.remote_speeds = {false, true, true, false, true, false, false};
    modem.UseSpeed(4);
    ASSERT_TRUE(StepDownSpeed(modem));
    EXPECT_EQ(modem.connect_bps, 4800);  // the remote has no 7200
    modem.remote_speeds[3] = true;
    modem.UseSpeed(4);
    ASSERT_TRUE(StepDownSpeed(modem));
    EXPECT_EQ(modem.connect_bps, 7200);
    EXPECT_EQ(modem.tcf_modulation, "72");
    modem.UseSpeed(1);
    EXPECT_FALSE(StepDownSpeed(modem));
    EXPECT_EQ(modem.connect_bps, 2400);
}

// The rest of the code asks for a command or report by its entry, and the table supplies the
// spelling of the class in use. The same entry can differ: the local id is +FLID in Class 2 and
// +FLI in Class 2.0. Reports are matched by their beginning because values follow, and "+FHS" is a
// hangup in Class 2.0 but not in Class 2.
TEST(Class2Test, CommandTablesOfBothClasses) {
    FaxModemData modem;
    modem.commands = BuildClass2CommandTable(FaxClass::fcClass2);
    EXPECT_EQ(Class2Command(modem, Class2Entry::kClass), "AT+FCLASS=2");
    EXPECT_EQ(Class2Command(modem, Class2Entry::kLocalId, "=\"1\""), "AT+FLID=\"1\"");
    EXPECT_EQ(Class2Command(modem, Class2Entry::kParameters, "=0"), "AT+FDIS=0");
    EXPECT_EQ(Class2Command(modem, Class2Entry::kCapabilities), "AT+FDCC");
    EXPECT_EQ(Class2Command(modem, Class2Entry::kQuery1), "AT+FMDL?");
    EXPECT_TRUE(IsClass2Report(modem, "+FCON", Class2Entry::kConnectReport));
    EXPECT_TRUE(IsClass2Report(modem, "+FDCS: 0,3,0,2,0,0,0,0", Class2Entry::kNegotiatedReport));
    EXPECT_TRUE(IsClass2Report(modem, "+FCSI: \"555\"", Class2Entry::kCalledIdReport));
    EXPECT_TRUE(IsClass2Report(modem, "+FPTS:1", Class2Entry::kPageStatusReport));
    EXPECT_TRUE(IsClass2Report(modem, "+FHNG:0", Class2Entry::kHangupReport));
    EXPECT_FALSE(IsClass2Report(modem, "+FHS:0", Class2Entry::kHangupReport));

    modem.commands = BuildClass2CommandTable(FaxClass::fcClass2_0);
    EXPECT_EQ(Class2Command(modem, Class2Entry::kClass), "AT+FCLASS=2.0");
    EXPECT_EQ(Class2Command(modem, Class2Entry::kLocalId, "=\"1\""), "AT+FLI=\"1\"");
    EXPECT_EQ(Class2Command(modem, Class2Entry::kParameters, "=0"), "AT+FIS=0");
    EXPECT_EQ(Class2Command(modem, Class2Entry::kCapabilities), "AT+FCC");
    EXPECT_EQ(Class2Command(modem, Class2Entry::kQuery3), "AT+FMR?");
    EXPECT_TRUE(IsClass2Report(modem, "+FCO", Class2Entry::kConnectReport));
    EXPECT_TRUE(IsClass2Report(modem, "+FIS:1,5,0,2,0,0,0,0", Class2Entry::kRemoteCapsReport));
    EXPECT_TRUE(IsClass2Report(modem, "+FTI:\"1\"", Class2Entry::kTransmitIdReport));
    EXPECT_TRUE(IsClass2Report(modem, "+FPS:1", Class2Entry::kPageStatusReport));
    EXPECT_TRUE(IsClass2Report(modem, "+FHS:10", Class2Entry::kHangupReport));
    for (std::size_t entry = 0; entry < modem.commands.size(); ++entry)
        EXPECT_LE(modem.commands[entry].size(), 13u);

    // Class 1 is driven with frames instead of these commands, so its table has no text here.
    EXPECT_TRUE(BuildClass2CommandTable(FaxClass::fcClass1)[0].empty());
}

// The fields stand in a fixed order: resolution first, speed second, width third and error
// correction sixth. A known speed gives the digit bps / 2400 - 1, so 14400 gives 5. A speed that
// is not in the list, such as 9000, gives '3', the digit of 9600.
TEST(Class2Test, PageParametersFollowThePageAndTheSettings) {
    FaxModemData modem;
    EXPECT_EQ(Class2PageParameters(modem), "0,3,0,2,0,0,0,0");
    modem.resolution = '1';
    modem.wide = true;
    modem.SetDesiredBPS(14400);
    modem.SetDesiredECM(true);
    EXPECT_EQ(Class2PageParameters(modem), "1,5,1,2,0,1,0,0");
    EXPECT_EQ(Class2SpeedDigit(2400), '0');
    EXPECT_EQ(Class2SpeedDigit(4800), '1');
    EXPECT_EQ(Class2SpeedDigit(7200), '2');
    EXPECT_EQ(Class2SpeedDigit(12000), '4');
    EXPECT_EQ(Class2SpeedDigit(9000), '3');
}

// The same modem record is used for all three reports, so the second also proves that wide and
// error correction are cleared again when their fields are 0. The last field is the scan time:
// code 3 is 10 ms, which at 14400 makes 18 bytes a line, and code 7 is 40 ms, which at 4800 makes
// 24. A blank after the colon may be there or not.
TEST(Class2Test, ParameterReportsArReadByPosition) {
    FaxModemData modem;
    ReadClass2Parameters(modem, "+FDCS: 1,5,1,2,0,1,0,3");
    EXPECT_EQ(modem.resolution, '1');
    EXPECT_TRUE(modem.remote_fine);
    EXPECT_TRUE(modem.wide);
    EXPECT_TRUE(modem.remote_wide);
    EXPECT_TRUE(modem.error_correction);
    EXPECT_EQ(modem.connect_bps, 14400);
    EXPECT_EQ(modem.scan_time_code, 3);
    EXPECT_EQ(modem.min_bytes_per_line, 10 * 14400 / 8000);

    ReadClass2Parameters(modem, "+FCS:0,1,0,2,0,0,0,7");
    EXPECT_EQ(modem.resolution, '0');
    EXPECT_FALSE(modem.wide);
    EXPECT_FALSE(modem.error_correction);
    EXPECT_EQ(modem.connect_bps, 4800);
    EXPECT_EQ(modem.min_bytes_per_line, 40 * 4800 / 8000);

    ReadClass2Parameters(modem, "+FDIS:");  // nothing to read: standard, 9600
    EXPECT_EQ(modem.connect_bps, 9600);
}

struct ClassAnswerCase {
    const char* answer;
    FaxClass expected;
};

class ClassAnswerTest : public ::testing::TestWithParam<ClassAnswerCase> {};

// The answer is searched for the best class this program can use: 2.0 before 2, and 2 before 1. A
// leading "+FCLASS:" or brackets do no harm, and "1.0" is not mistaken for "2.0". If just class 0
// is offered, or nothing at all, the result is unknown.
TEST_P(ClassAnswerTest, BestClassOffered) {
    EXPECT_EQ(ClassFromFclassAnswer(GetParam().answer), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, ClassAnswerTest,
                         ::testing::Values(ClassAnswerCase{"0,1,2", FaxClass::fcClass2},
                                           ClassAnswerCase{"0,1,2,2.0", FaxClass::fcClass2_0},
                                           ClassAnswerCase{"0,1,2.0", FaxClass::fcClass2_0},
                                           ClassAnswerCase{"0,1", FaxClass::fcClass1},
                                           ClassAnswerCase{"+FCLASS: 0,1,1.0,2",
                                                           FaxClass::fcClass2},
                                           ClassAnswerCase{"(0,1,2)", FaxClass::fcClass2},
                                           ClassAnswerCase{"0", FaxClass::fcUnknown},
                                           ClassAnswerCase{"", FaxClass::fcUnknown}));

// Several modulation codes can belong to one speed, as 145 and 146 both do to index 6. After the
// list is read, speed_index stands at the highest speed found.
TEST(ModulationTest, ListedSpeedsBecomeLocalSpeeds) {
    FaxModemData modem;
    modem.local_speeds[1] = modem.local_speeds[2] = true;
    ReadModulationLine(modem, "96");  // no comma: not a list
    EXPECT_FALSE(modem.local_speeds[4]);
    ReadModulationLine(modem, "24,48,72,73,74,96,97,98,121,122,145,146");
    EXPECT_TRUE(modem.local_speeds[3]);
    EXPECT_TRUE(modem.local_speeds[6]);
    EXPECT_EQ(modem.speed_index, 6);
}

// The digit after X carries both settings. X4 waits for dial tone and notices busy, X3 drops the
// dial tone, X2 drops busy and X1 drops both. The setters can be called in either order, as the
// string is worked out from both flags.
TEST(ModemSettingsTest, InitStringFollowsBlindDialAndDetectBusy) {
    FaxModemData modem;
    EXPECT_EQ(modem.DefaultInit(), "ATE0Q0V1X4S0=0S2=43");
    modem.SetBlindDial(true);
    EXPECT_EQ(modem.DefaultInit(), "ATE0Q0V1X3S0=0S2=43");
    modem.SetDetectBusy(false);
    EXPECT_EQ(modem.DefaultInit(), "ATE0Q0V1X1S0=0S2=43");
    modem.SetBlindDial(false);
    EXPECT_EQ(modem.DefaultInit(), "ATE0Q0V1X2S0=0S2=43");
}

// A missing AT is put in front, but one already there is not doubled. An empty string stays empty
// and does not become a bare "AT". The limit of 40 characters includes the prefix.
TEST(ModemSettingsTest, ModemInitIsUpperCaseWithAt) {
    FaxModemData modem;
    modem.SetModemInit("e0v1");
    EXPECT_EQ(modem.ModemInit(), "ATE0V1");
    modem.SetModemInit("at&f");
    EXPECT_EQ(modem.ModemInit(), "AT&F");
    modem.SetModemInit("");
    EXPECT_EQ(modem.ModemInit(), "");
    modem.SetModemInit(std::string(50, 's'));
    EXPECT_EQ(modem.ModemInit().size(), 40u);
}

TEST(ModemSettingsTest, Defaults) {
    FaxModemData modem;
    EXPECT_TRUE(modem.ToneDial());
    EXPECT_EQ(modem.DesiredBPS(), 9600);
    EXPECT_EQ(modem.DesiredECM(), '0');
    // The wait is kept in timer ticks: 1092 ticks are 60 seconds.
    EXPECT_EQ(modem.DialWait(), 1092);
    EXPECT_EQ(modem.AnswerOnRing(), 1);
    EXPECT_EQ(modem.FaxAndData(), '0');
    // The blank differs from both '0' and '1', so no page resolution can equal it before a first
    // page has set it.
    EXPECT_EQ(modem.previous_resolution, ' ');
}

// There are 18.2 ticks to a second. One second is cut to 18 ticks, while the way back rounds to
// the nearest second: 9 ticks are 0.49 and give 0, 10 ticks are 0.55 and give 1.
TEST(TicksTest, ConversionsRoundAsTheEngineCounts) {
    EXPECT_EQ(SecondsToTicks(10), 182);
    EXPECT_EQ(SecondsToTicks(60), 1092);
    EXPECT_EQ(SecondsToTicks(1), 18);
    EXPECT_EQ(TicksToSeconds(182), 10);
    EXPECT_EQ(TicksToSeconds(1092), 60);
    EXPECT_EQ(TicksToSeconds(0), 0);
    EXPECT_EQ(TicksToSeconds(9), 0);
    EXPECT_EQ(TicksToSeconds(10), 1);
}

// The modem reads a single DLE in page data as the start of a command, so the two in the input go
// out as four. Lines are filled with zero bytes at their end, which T.4 allows as fill before the
// next end-of-line code. A line already longer than the minimum is left whole, and the fill stops
// at 8192 bytes.
TEST(PageDataTest, DleIsSentTwiceAndLinesAreFilled) {
    std::string out;
    const std::uint8_t data[] = {0x01, 0x10, 0x10, 0x03};
    AppendDleEscaped(out, data);
    EXPECT_EQ(Hex(out), Hex(Bytes({0x01, 0x10, 0x10, 0x10, 0x10, 0x03})));

    std::string line = Bytes({0x00, 0x80});
    PadCodedLine(line, 5);
    EXPECT_EQ(Hex(line), Hex(Bytes({0x00, 0x80, 0, 0, 0})));
    PadCodedLine(line, 2);
    EXPECT_EQ(line.size(), 5u);
    std::string big;
    PadCodedLine(big, 100000);
    EXPECT_EQ(big.size(), 8192u);
}

// The lead-in repeats one six-byte coded blank line, so minimum lengths of 0 and 6 add no fill to
// it.
TEST(PageDataTest, EightBlankLinesLeadEachPage) {
    const std::string white = Bytes({0x00, 0x80, 0xB2, 0x59, 0x01, 0x00});
    std::string expected;
    for (int i = 0; i < 8; ++i) expected += white;
    EXPECT_EQ(BlankLeadInLines(0), expected);
    EXPECT_EQ(BlankLeadInLines(6), expected);
    expected.clear();
    for (int i = 0; i < 8; ++i) expected += white + std::string(7, '\0');
    EXPECT_EQ(BlankLeadInLines(12), expected);
}

// The reader takes one byte at a time and returns a response on the byte that completes it. An
// unfinished line or frame at the end of the input therefore yields nothing.
std::vector<ModemResponse> ReadAll(const std::string& bytes) {
    ModemResponseReader reader;
    std::vector<ModemResponse> responses;
    for (const char c : bytes)
        if (auto response = reader.Feed(static_cast<std::uint8_t>(c)))
            responses.push_back(*response);
    return responses;
}

// The line CONNECT switches the reader to frames, and DLE ETX switches it back to lines. The
// doubled DLE comes out as one byte, and the closing pair is left out of the text. The line of two
// blanks gives no response, which leaves three.
TEST(ResponseReaderTest, LinesAndFrames) {
    // A frame may carry CR, LF and DLE pairs; only DLE ETX ends it.
    const std::string frame = Bytes({0xFF, 0x13, 0x80, 0x0D, 0x0A, 0x10, 0x10, 0x00});
    const auto responses =
        ReadAll("\r\nCONNECT\r\n" + frame + Bytes({0x10, 0x03}) + "\r\nOK\r\n  \r\n");
    ASSERT_EQ(responses.size(), 3u);
    EXPECT_EQ(responses[0].text, "CONNECT");
    EXPECT_EQ(responses[1].kind, ModemResponse::Kind::kFrame);
    EXPECT_EQ(Hex(responses[1].text), Hex(Bytes({0xFF, 0x13, 0x80, 0x0D, 0x0A, 0x10, 0x00})));
    EXPECT_EQ(responses[2].text, "OK");
    EXPECT_TRUE(responses[2].Holds("OK"));
}

// Control characters inside a line are dropped, so "OK" is still recognised. The long line has 203
// characters and keeps its last 128: 125 times x and then END.
TEST(ResponseReaderTest, ControlCharactersDropAndLongLinesKeepTheirEnd) {
    const auto responses = ReadAll(std::string("O\x01K\x11\r") + std::string(200, 'x') + "END\r");
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(responses[0].text, "OK");
    EXPECT_EQ(responses[1].text.size(), ModemResponseReader::kMaxLength);
    EXPECT_EQ(responses[1].text.substr(125), "END");
}

}  // namespace
}  // namespace lks::fax
