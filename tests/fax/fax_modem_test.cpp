// The modem layer against a scripted modem on a pseudo-terminal, through the real serial
// driver and the event loop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "fax/fax_error.h"
#include "fax/fax_frames.h"
#include "fax/fax_run.h"
#include "tests/fax/modem_dialogue_support.h"

namespace lks::fax {
namespace {

using namespace std::chrono_literals;
using testing::Heartbeat;
using testing::ModemDialogue;
using testing::RunEventsUntil;

// The init string that the modem layer sends, so the scripts must match it to the letter. E0 turns
// the echo off, Q0 and V1 ask for results in words, S0=0 stops the modem from answering calls by
// itself, and S2=43 makes '+' the escape character, which the receiver's hang-up sends three
// times.
const std::string kInit = "ATE0Q0V1X4S0=0S2=43";

// The event loop kept turning: no pause blocked it for long (the shortest pause of the
// hang-ups is 500 ms).
void ExpectResponsive(const Heartbeat& heartbeat, std::chrono::milliseconds ran) {
    // Asks for a third of one beat per 20 ms, which leaves slack on a busy machine: a run of 3000
    // ms needs 150 / 3 = 50 beats. The gap limit of 400 ms lies below the shortest hang-up pause,
    // so even one pause that blocked the loop would be noticed.
    EXPECT_GE(heartbeat.Beats(), static_cast<int>(ran / 20ms) / 3);
    EXPECT_LT(heartbeat.LongestGap(), 400ms);
}

// The flags of the device as the driver holds them, read through a second opening.
tcflag_t InputFlags(const std::string& device, tcflag_t* control) {
    // Terminal settings belong to the device and not to the descriptor, so this second opening
    // sees what the driver has set. O_NOCTTY keeps the device from becoming the controlling
    // terminal of the test process.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    termios settings{};
    const bool read = fd >= 0 && ::tcgetattr(fd, &settings) == 0;
    // Closed before the check, so a failed read leaks no descriptor. After a failure both flag
    // words are zero, since settings starts out cleared.
    if (fd >= 0) ::close(fd);
    EXPECT_TRUE(read) << device;
    *control = settings.c_cflag;
    return settings.c_iflag;
}

// One combination of fax class and pacing, with the one command it must lead to. The name becomes
// part of the test name, so it has to be unique and made of letters, digits and underscores.
struct FlowCase {
    const char* name;
    FaxClass fax_class;
    bool software;
    const char* command;
};

class FlowControlTest : public ::testing::TestWithParam<FlowCase> {};

// The port paces its output by RTS/CTS from the opening on, the modem is told to do the
// same, and XON/XOFF takes over only for the stretches the machines ask for it.
TEST_P(FlowControlTest, PortAndModemAgreeOnTheFlowControl) {
    const FlowCase& c = GetParam();
    ModemDialogue dialogue;
    dialogue.common.fax_class = c.fax_class;
    if (c.software) dialogue.common.options |= fax_option::kSoftwareFlow;
    dialogue.modem.Expect(kInit).Answer("OK").Expect(c.command).Answer("OK");
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    tcflag_t control = 0;
    // Read before the modem is prepared: the port uses RTS/CTS in the software cases as well,
    // because the option changes the command sent to the modem and not the way the port is opened.
    tcflag_t input = InputFlags(dialogue.modem.DevicePath(), &control);
    EXPECT_NE(control & CRTSCTS, 0u);
    EXPECT_EQ(input & (IXON | IXOFF), 0u);

    std::optional<int> result;
    // The optional tells "not called yet" from the result 0, which means success. The callback
    // runs from the event loop, so the test has to turn the loop until a value is there.
    dialogue.fax_modem.PrepareModem(true, [&result](int error) { result = error; });
    ASSERT_TRUE(RunEventsUntil([&] { return result.has_value(); }, 5s));
    EXPECT_EQ(*result, 0);
    // GoogleTest evaluates the streamed part only when the check fails, and then the list has at
    // least one element, so front() is not called on an empty list.
    EXPECT_TRUE(dialogue.modem.Errors().empty()) << dialogue.modem.Errors().front();
    // The fax class was set beforehand, so no AT+FCLASS=? appears between the init string and the
    // flow command.
    EXPECT_EQ(dialogue.modem.Commands(), (std::vector<std::string>{kInit, c.command}));

    // The two ways of pacing exclude each other: turning XON/XOFF on clears RTS/CTS, and turning
    // it off brings RTS/CTS back and clears both XON/XOFF flags.
    dialogue.port.SetSoftwareFlowControl(true);
    input = InputFlags(dialogue.modem.DevicePath(), &control);
    EXPECT_EQ(control & CRTSCTS, 0u);
    EXPECT_NE(input & IXON, 0u);
    dialogue.port.SetSoftwareFlowControl(false);
    input = InputFlags(dialogue.modem.DevicePath(), &control);
    EXPECT_NE(control & CRTSCTS, 0u);
    EXPECT_EQ(input & (IXON | IXOFF), 0u);
}

// Class 2 is told with AT&K, where 3 means RTS/CTS and 4 means XON/XOFF. Class 2.0 has its own
// command, AT+FLO, with 2 and 1 for the same two choices.
INSTANTIATE_TEST_SUITE_P(
    Classes, FlowControlTest,
    ::testing::Values(FlowCase{"class2", FaxClass::fcClass2, false, "AT&K3"},
                      FlowCase{"class2_software", FaxClass::fcClass2, true, "AT&K4"},
                      FlowCase{"class2_0", FaxClass::fcClass2_0, false, "AT+FLO=2"},
                      FlowCase{"class2_0_software", FaxClass::fcClass2_0, true, "AT+FLO=1"}),
    [](const auto& info) { return std::string(info.param.name); });

// A modem that knows no flow command keeps its own pacing; the run is prepared all the same.
TEST(FlowCommandTest, AModemRefusingTheFlowCommandStillPrepares) {
    ModemDialogue dialogue;
    dialogue.common.fax_class = FaxClass::fcClass2;
    dialogue.modem.Expect(kInit).Answer("OK").Expect("AT&K3").Answer("ERROR");
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    std::optional<int> result;
    dialogue.fax_modem.PrepareModem(true, [&result](int error) { result = error; });
    ASSERT_TRUE(RunEventsUntil([&] { return result.has_value(); }, 5s));
    // ERROR to the flow command is passed over, unlike ERROR to the init string, which is tried
    // once more and then ends the preparation.
    EXPECT_EQ(*result, 0);
    EXPECT_TRUE(dialogue.data.modem_initialised);
}

// Without flow control set on the port, neither side is asked for any.
TEST(FlowCommandTest, NoFlowControlSendsNoFlowCommand) {
    ModemDialogue dialogue;
    dialogue.common.fax_class = FaxClass::fcClass2;
    // Set before the port is opened, so the device is opened without RTS/CTS, and the preparation,
    // finding no flow control, leaves out the flow command.
    dialogue.port.SetFlowControl(platform::FlowControl::kNone);
    dialogue.modem.Expect(kInit).Answer("OK");
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    tcflag_t control = 0;
    InputFlags(dialogue.modem.DevicePath(), &control);
    EXPECT_EQ(control & CRTSCTS, 0u);
    std::optional<int> result;
    dialogue.fax_modem.PrepareModem(true, [&result](int error) { result = error; });
    ASSERT_TRUE(RunEventsUntil([&] { return result.has_value(); }, 5s));
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(dialogue.modem.Commands(), (std::vector<std::string>{kInit}));
}

struct DetectionCase {
    const char* name;
    const char* answer;
    FaxClass expected;
};

class ClassDetectionTest : public ::testing::TestWithParam<DetectionCase> {};

// The highest class in the list wins: "0,1,2,2.0" gives Class 2.0 although 2 is listed as well. A
// list with only 0, a modem for data alone, gives fcUnknown, and the callback is still called.
TEST_P(ClassDetectionTest, FindsTheBestClassTheModemLists) {
    ModemDialogue dialogue;
    dialogue.modem.Expect(kInit)
        .Answer("OK", 30ms)
        .Expect("AT+FCLASS=?")
        .Send(std::string("\r\n") + GetParam().answer + "\r\n\r\nOK\r\n", 30ms);
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    std::optional<FaxClass> found;
    dialogue.fax_modem.DetectClass([&found](FaxClass fax_class) { found = fax_class; });
    ASSERT_TRUE(RunEventsUntil([&] { return found.has_value(); }, 5s));
    EXPECT_EQ(*found, GetParam().expected);
    EXPECT_TRUE(dialogue.modem.Errors().empty()) << dialogue.modem.Errors().front();
}

INSTANTIATE_TEST_SUITE_P(Answers, ClassDetectionTest,
                         ::testing::Values(DetectionCase{"class2", "0,1,2", FaxClass::fcClass2},
                                           DetectionCase{"class2_0", "0,1,2,2.0",
                                                         FaxClass::fcClass2_0},
                                           DetectionCase{"class1", "0,1", FaxClass::fcClass1},
                                           DetectionCase{"data_only", "0", FaxClass::fcUnknown}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModemDialogueTest, SecondInitAttemptAndEchoedCommands) {
    ModemDialogue dialogue;
    // The modem repeats each command before its answer, so the reader must pass over the echoed
    // line and not take it for the reply. One ERROR to the init string is forgiven. The list also
    // arrives behind "+FCLASS: " here, which must not hinder reading it.
    dialogue.modem.EchoOn()
        .Expect(kInit)
        .Answer("ERROR", 20ms)
        .Expect(kInit)
        .Answer("OK", 20ms)
        .Expect("AT+FCLASS=?")
        .Send("\r\n+FCLASS: 0,1,2.0\r\nOK\r\n", 20ms);
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    std::optional<FaxClass> found;
    dialogue.fax_modem.DetectClass([&found](FaxClass fax_class) { found = fax_class; });
    ASSERT_TRUE(RunEventsUntil([&] { return found.has_value(); }, 5s));
    EXPECT_EQ(*found, FaxClass::fcClass2_0);
    EXPECT_TRUE(dialogue.modem.Errors().empty());
}

TEST(ModemDialogueTest, CommandsWaitTheirPauseWithoutBlocking) {
    ModemDialogue dialogue;
    dialogue.modem.Expect(kInit).Answer("OK").Expect("AT+FCLASS=?").Send("\r\n0,1\r\nOK\r\n");
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    Heartbeat heartbeat;
    const auto start = std::chrono::steady_clock::now();
    std::optional<FaxClass> found;
    dialogue.fax_modem.DetectClass([&found](FaxClass fax_class) { found = fax_class; });
    EXPECT_FALSE(found.has_value());  // the answer comes from the event loop
    ASSERT_TRUE(RunEventsUntil([&] { return found.has_value(); }, 5s));
    const auto times = dialogue.modem.CommandTimes();
    ASSERT_EQ(times.size(), 2u);
    // Each command goes out after a pause of 100 ms; 95 ms allows for the coarseness of the
    // timers. The first pause is counted from the call, the second from the arrival of the first
    // command.
    EXPECT_GE(times[0] - start, 95ms);
    EXPECT_GE(times[1] - times[0], 95ms);
    // The loop turned during each 100-ms pause before a command went out.
    EXPECT_GE(heartbeat.BeatsBetween(start, times[0]), 2);
    // Starts 10 ms after the first command, so that the beats counted belong to the pause before
    // the second one and not to the handling of the first.
    EXPECT_GE(heartbeat.BeatsBetween(times[0] + 10ms, times[1]), 2);
    ExpectResponsive(heartbeat, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start));
}

TEST(ModemDialogueTest, ModulationQueryOfAClass1Modem) {
    ModemDialogue dialogue;
    dialogue.data.SetModemInit("at&f");
    // The class is not known yet, so detection comes first with the init string and the class
    // query. Then the user's own init string goes out, in capitals although it was set in small
    // letters. AT&F resets the modem, so the init string has to follow once more before flow
    // control and class are set.
    dialogue.modem.Expect(kInit)
        .Answer("OK", 10ms)
        .Expect("AT+FCLASS=?")
        .Send("\r\n0,1\r\n\r\nOK\r\n", 10ms)
        .Expect("AT&F")
        .Answer("OK", 10ms)
        .Expect(kInit)
        .Answer("OK", 10ms)
        .Expect("AT&K3")
        .Answer("OK", 10ms)
        .Expect("AT+FCLASS=1")
        .Answer("OK", 10ms)
        .Expect("AT+FTM=?")
        .Send("\r\n24,48,72,73,74,96,97,98\r\n", 10ms)
        .Answer("OK", 300ms);
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    Heartbeat heartbeat;
    std::optional<int> result;
    dialogue.fax_modem.PrepareModem(true, [&result](int error) { result = error; });
    ASSERT_TRUE(RunEventsUntil([&] { return result.has_value(); }, 8s));
    EXPECT_EQ(*result, 0);
    EXPECT_TRUE(dialogue.modem.Errors().empty()) << dialogue.modem.Errors().front();
    EXPECT_EQ(dialogue.common.fax_class, FaxClass::fcClass1);
    EXPECT_TRUE(dialogue.data.modem_initialised);
    const auto& speeds = dialogue.data.local_speeds;
    // The entries 24, 48, 72 and 96 switch on speeds 1 to 4. The variants such as 73 and 98 add no
    // speed of their own, so 5 and 6 stay off and the highest one available, 4, becomes the speed
    // index.
    EXPECT_TRUE(speeds[1] && speeds[2] && speeds[3] && speeds[4]);
    EXPECT_FALSE(speeds[5] || speeds[6]);
    EXPECT_EQ(dialogue.data.speed_index, 4);
    EXPECT_EQ(dialogue.port.BaudRate(), 19200);
    EXPECT_LT(heartbeat.LongestGap(), 400ms);
}

TEST(ModemDialogueTest, ReceiverAsksForReceiveModulations) {
    ModemDialogue dialogue;
    dialogue.common.fax_class = FaxClass::fcClass1;
    dialogue.modem.Expect(kInit)
        .Answer("OK")
        .Expect("AT&K3")
        .Answer("OK")
        .Expect("AT+FCLASS=1")
        .Answer("OK")
        .Expect("AT+FRM=?")
        .Answer("24,48,72,96,121,145")
        .Answer("OK");
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    std::optional<int> result;
    // The argument false prepares for receiving, so the modem is asked with AT+FRM=? and not with
    // AT+FTM=?. Its six modulations, up to 145, lead to speed index 6.
    dialogue.fax_modem.PrepareModem(false, [&result](int error) { result = error; });
    ASSERT_TRUE(RunEventsUntil([&] { return result.has_value(); }, 5s));
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(dialogue.data.speed_index, 6);
    EXPECT_TRUE(dialogue.modem.Errors().empty()) << dialogue.modem.Errors().front();
}

// What one class sends and receives, in the order of the call: the answer to the class query, the
// commands as the modem must see them, then the reports it sends after dialling. The texts are
// written out and not taken from the command table, so a wrong table entry shows up as a mismatch.
struct Class2Case {
    const char* name;
    const char* classes;
    FaxClass fax_class;
    const char* class_command;
    const char* local_id_command;
    const char* parameters_command;
    const char* query_command;
    const char* connect_report;
    const char* caps_report;
    const char* called_id_report;
    const char* hangup_report;
};

class Class2DialogueTest : public ::testing::TestWithParam<Class2Case> {};

// The command table of the class detected drives a scripted Class 2 or 2.0 modem, and the
// reports it sends are recognised and read.
TEST_P(Class2DialogueTest, CommandTableAgainstTheModem) {
    const Class2Case& c = GetParam();
    ModemDialogue dialogue;
    // The script covers three stages: PrepareModem sends everything up to the flow command, the
    // command list below sends the next four, and the rest is the call itself. The flow command is
    // taken from FlowControlCommand here; its text is checked in FlowControlTest.
    dialogue.modem.Expect(kInit)
        .Answer("OK")
        .Expect("AT+FCLASS=?")
        .Send(std::string("\r\n") + c.classes + "\r\n\r\nOK\r\n")
        .Expect(kInit)
        .Answer("OK")
        .Expect(FlowControlCommand(c.fax_class, platform::FlowControl::kHardware))
        .Answer("OK")
        .Expect(c.class_command)
        .Answer("OK")
        .Expect(c.local_id_command)
        .Answer("OK")
        .Expect(c.parameters_command)
        .Answer("OK")
        .Expect(c.query_command)
        .Send("\r\nACME FAX 33\r\n\r\nOK\r\n")
        .Expect("ATDT5551234")
        .Answer(c.connect_report, 50ms)
        .Answer(c.caps_report)
        .Answer(c.called_id_report)
        .Answer(c.hangup_report)
        .Answer("OK");
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    std::optional<int> prepared;
    dialogue.fax_modem.PrepareModem(true, [&prepared](int error) { prepared = error; });
    ASSERT_TRUE(RunEventsUntil([&] { return prepared.has_value(); }, 5s));
    ASSERT_EQ(*prepared, 0);
    ASSERT_EQ(dialogue.common.fax_class, c.fax_class);

    const FaxModemData& data = dialogue.data;
    // Must keep the order of the script above. The station id is put in quotes here because the
    // table supplies only the command itself and not the form of its argument.
    std::vector<std::string> commands{
        Class2Command(data, Class2Entry::kClass),
        Class2Command(data, Class2Entry::kLocalId, "=\"" + dialogue.common.station_id + "\""),
        Class2Command(data, Class2Entry::kParameters, "=" + Class2PageParameters(data)),
        Class2Command(data, Class2Entry::kQuery1)};
    std::vector<bool> answers;
    std::string model;
    // Sends the commands one at a time: each callback stores its answer and calls next again, and
    // the number of answers is the index of the next command. The answer must therefore be stored
    // before next is called, or the same command would go out twice.
    std::function<void()> next = [&] {
        if (answers.size() == commands.size()) return;
        dialogue.fax_modem.Exchange(commands[answers.size()],
                                    [&](bool ok, const std::string& answer) {
                                        answers.push_back(ok);
                                        // Commands answered by a bare OK bring an empty text, so
                                        // the model keeps the line sent in reply to the query.
                                        if (!answer.empty()) model = answer;
                                        next();
                                    });
    };
    next();
    ASSERT_TRUE(RunEventsUntil([&] { return answers.size() == commands.size(); }, 5s));
    EXPECT_EQ(answers, std::vector<bool>(commands.size(), true));
    EXPECT_EQ(model, "ACME FAX 33");

    // The reports after dialling, as a machine reads them.
    std::vector<std::string> seen;
    bool ended = false;
    dialogue.port.SetHandler([&](FaxTrigger trigger) {
        if (trigger != FaxTrigger::kData) return;
        // One trigger can stand for several lines that came in together, so the responses are read
        // until none is left. Stopping after one could leave a report waiting for a trigger that
        // does not come.
        while (auto response = dialogue.fax_modem.ReadResponse()) {
            const std::string& line = response->text;
            if (IsClass2Report(dialogue.data, line, Class2Entry::kConnectReport)) {
                seen.push_back("connect");
            } else if (IsClass2Report(dialogue.data, line, Class2Entry::kRemoteCapsReport)) {
                // The second value of the report is the speed in steps of 2400 above 2400: 5 gives
                // (5 + 1) * 2400 = 14400 bps. The first value is the resolution, kept as the
                // character '1'.
                ReadClass2Parameters(dialogue.data, line);
                seen.push_back("caps");
            } else if (IsClass2Report(dialogue.data, line, Class2Entry::kCalledIdReport)) {
                seen.push_back("called id");
            } else if (IsClass2Report(dialogue.data, line, Class2Entry::kHangupReport)) {
                seen.push_back("hangup");
            } else if (response->Holds("OK")) {
                ended = true;
            }
        }
    });
    // Unlike Exchange, this waits for no answer. What the modem sends back reaches the handler,
    // which therefore has to be set before dialling.
    dialogue.fax_modem.SendCommand("ATDT5551234");
    ASSERT_TRUE(RunEventsUntil([&] { return ended; }, 5s));
    EXPECT_EQ(seen, (std::vector<std::string>{"connect", "caps", "called id", "hangup"}));
    EXPECT_EQ(dialogue.data.resolution, '1');
    EXPECT_EQ(dialogue.data.connect_bps, 14400);
    EXPECT_TRUE(dialogue.modem.Errors().empty()) << dialogue.modem.Errors().front();
}

// The two classes differ in more than the names of the commands: the Class 2 reports have a blank
// after the colon and the 2.0 reports have none, and the hang-up code is 0 in one and 00 in the
// other. Both must be recognised and give the same values.
INSTANTIATE_TEST_SUITE_P(
    Classes, Class2DialogueTest,
    ::testing::Values(Class2Case{"class2", "0,1,2", FaxClass::fcClass2, "AT+FCLASS=2",
                                 "AT+FLID=\"555 1234\"", "AT+FDIS=0,3,0,2,0,0,0,0", "AT+FMDL?",
                                 "+FCON", "+FDIS: 1,5,0,2,0,0,0,5", "+FCSI: \"REMOTE 1\"",
                                 "+FHNG: 0"},
                      Class2Case{"class2_0", "0,1,2.0", FaxClass::fcClass2_0, "AT+FCLASS=2.0",
                                 "AT+FLI=\"555 1234\"", "AT+FIS=0,3,0,2,0,0,0,0", "AT+FMI?", "+FCO",
                                 "+FIS:1,5,0,2,0,0,0,5", "+FCI:\"REMOTE 1\"", "+FHS:00"}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds strings that may contain zero bytes, at which a string made from a plain literal would
// end. Values above 0x7F are cast, since char may be signed.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int v : values) bytes += static_cast<char>(v);
    return bytes;
}

// The start of a Class 1 call as a machine drives it: the remote's CSI and DIS arrive as
// frames, TSI and DCS go out as frames, each command after its pause.
TEST(Class1FrameTest, FramesCrossTheLineBothWays) {
    ModemDialogue dialogue;
    dialogue.common.station_id = "12345";
    // Allows speeds 1 to 4 on the local side, so that the remote's offer can be met with speed 4,
    // 9600 bps.
    for (int index = 1; index <= 4; ++index)
        dialogue.data.local_speeds[static_cast<std::size_t>(index)] = true;
    // In both frames 0x10 0x03 marks the end, while 0x10 0x10 stands for a single data byte 0x10.
    // The id field has 20 characters and travels last character first: 17 blanks and "ER9" are
    // read backwards as "9RE" and the blanks are cut off.
    const std::string csi =
        Bytes({0xFF, 0x03, 0x40}) + std::string(17, ' ') + "ER9" + Bytes({0x11, 0x22, 0x10, 0x03});
    // DIS: fine, V.29 and V.27 ter, 2048 pixels, 10 ms; the FCS holds a DLE, sent twice.
    const std::string dis =
        Bytes({0xFF, 0x13, 0x80, 0x00, 0x4E, 0x29, 0x10, 0x10, 0x44, 0x10, 0x03});
    // Holds the values that should follow from the DIS. Both this frame and the one sent come from
    // BuildDcsFrame, so the comparison checks what was agreed with the remote and not the coding
    // of the frame.
    FaxModemData expected_dcs;
    expected_dcs.UseSpeed(4);
    expected_dcs.scan_time_code = 3;
    dialogue.modem.Expect("AT+FRH=3")
        .Send("\r\nCONNECT\r\n" + csi + "\r\nOK\r\n", 20ms)
        .Expect("AT+FRH=3")
        .Send("\r\nCONNECT\r\n" + dis + "\r\nOK\r\n", 20ms)
        .Expect("AT+FTH=3")
        .Answer("CONNECT", 20ms)
        .ExpectBytes(BuildTsiFrame("12345"))
        .Answer("CONNECT", 20ms)
        .ExpectBytes(BuildDcsFrame(expected_dcs))
        .Answer("OK", 20ms);
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;

    // Counts through the call: an OK after each received frame moves it to 1 and 2, the first
    // CONNECT sends the TSI (3), the second the DCS (4), and the last OK ends it (5). The CONNECT
    // that opens a received frame comes at step 0 or 1, fits no branch and is passed over.
    int step = 0;
    bool failed = false;
    dialogue.port.SetHandler([&](FaxTrigger trigger) {
        // Ends the wait at once instead of letting it run to its limit when the port is lost or
        // the main timer fires.
        if (trigger == FaxTrigger::kMainTimer || trigger == FaxTrigger::kPortLost) failed = true;
        if (trigger != FaxTrigger::kData) return;
        while (auto response = dialogue.fax_modem.ReadResponse()) {
            // A frame goes to the frame reader and never to the comparisons below, which are meant
            // for result lines. Its content updates common and data, from which the TSI and DCS
            // are built later.
            if (response->kind == ModemResponse::Kind::kFrame) {
                if (HandleHdlcFrame(dialogue.common, dialogue.data, response->text) !=
                    FrameResult::kNone)
                    failed = true;
                continue;
            }
            if (response->text == "OK" && step == 0) {
                dialogue.fax_modem.SendCommand("AT+FRH=3");
                step = 1;
            } else if (response->text == "OK" && step == 1) {
                dialogue.fax_modem.SendCommand("AT+FTH=3");
                step = 2;
            } else if (response->text == "CONNECT" && step == 2) {
                dialogue.port.Put(BuildTsiFrame(dialogue.common.station_id));
                step = 3;
            } else if (response->text == "CONNECT" && step == 3) {
                dialogue.port.Put(BuildDcsFrame(dialogue.data));
                // The DCS goes out after a second CONNECT with no new command in between: the
                // modem keeps the transmission open after the TSI.
                step = 4;
            } else if (response->text == "OK" && step == 4) {
                step = 5;
            }
        }
    });
    dialogue.fax_modem.SendCommand("AT+FRH=3");
    ASSERT_TRUE(RunEventsUntil([&] { return step == 5 || failed; }, 5s));
    EXPECT_FALSE(failed);
    EXPECT_TRUE(dialogue.modem.Errors().empty()) << dialogue.modem.Errors().front();
    EXPECT_EQ(dialogue.common.remote_station_id, "9RE");
    EXPECT_TRUE(dialogue.data.remote_fine);
    EXPECT_TRUE(dialogue.data.remote_wide);
    EXPECT_EQ(dialogue.data.connect_bps, 9600);
    EXPECT_EQ(dialogue.data.tcf_modulation, "96");
}

TEST(OutputLevelTest, TriggersWhenTheModemHasTakenTheBytes) {
    ModemDialogue dialogue;
    const std::string page(6000, 'x');
    dialogue.modem.ExpectBytes(page);
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    std::vector<FaxTrigger> triggers;
    dialogue.port.SetHandler([&triggers](FaxTrigger trigger) { triggers.push_back(trigger); });
    ASSERT_TRUE(dialogue.port.Put(page));
    EXPECT_GT(dialogue.port.OutputUsed(), 0u);
    // Asks for one trigger when the output has drained to 0 bytes. The wait depends on the event
    // loop, which also carries the 6000 bytes to the modem.
    dialogue.port.ArmOutputUsed(0);
    ASSERT_TRUE(RunEventsUntil([&] { return !triggers.empty(); }, 3s));
    EXPECT_EQ(triggers, std::vector<FaxTrigger>{FaxTrigger::kOutputUsed});
    EXPECT_EQ(dialogue.port.OutputUsed(), 0u);
    // The output is already empty, so the space asked for is there when the trigger is armed. It
    // must still fire, or a sender that arms too late would wait for ever.
    dialogue.port.ArmOutputFree(4096);
    ASSERT_TRUE(RunEventsUntil([&] { return triggers.size() == 2; }, 3s));
    EXPECT_EQ(triggers.back(), FaxTrigger::kOutputFree);
    EXPECT_TRUE(dialogue.modem.Errors().empty());
}

TEST(PageDataTest, DleGoesOutTwiceAndLinesAreFilled) {
    ModemDialogue dialogue;
    dialogue.data.min_bytes_per_line = 12;
    std::string page;
    // Every seventh byte is a DLE, at least 1429 of the 10000, which spreads the doubling over the
    // whole page, also where the data is split into blocks.
    for (int i = 0; i < 10000; ++i) page += static_cast<char>(i % 7 == 0 ? 0x10 : i & 0xFF);
    std::string escaped;
    AppendDleEscaped(escaped,
                     std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
    const std::string line = Bytes({0x00, 0x80, 0x10, 0x05});
    // The coded line has 4 bytes and is filled with 8 zero bytes to the minimum of 12. Its DLE is
    // doubled on the line, so 13 bytes go out, but the doubling does not count towards the
    // minimum.
    dialogue.modem.ExpectBytes(BlankLeadInLines(12))
        .ExpectBytes(Bytes({0x00, 0x80, 0x10, 0x10, 0x05}) + std::string(8, '\0'))
        .ExpectBytes(escaped);
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    const auto span = [](const std::string& bytes) {
        return std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    };
    ASSERT_TRUE(dialogue.fax_modem.PutBlankLeadIn());
    ASSERT_TRUE(dialogue.fax_modem.PutCodedLine(span(line)));
    ASSERT_TRUE(dialogue.fax_modem.PutPageData(span(page)));
    ASSERT_TRUE(dialogue.fax_modem.FlushPageData());
    // Counts the data before DLE doubling: the lead-in, 12 bytes for the filled line and 10000 for
    // the page, although more bytes than that cross the line.
    EXPECT_EQ(dialogue.common.bytes_transferred,
              static_cast<std::int64_t>(BlankLeadInLines(12).size()) + 12 + 10000);
    ASSERT_TRUE(RunEventsUntil([&] { return dialogue.modem.Done(); }, 5s));
    EXPECT_TRUE(dialogue.modem.Errors().empty()) << dialogue.modem.Errors().front();
}

// A machine whose preparation is the modem layer's, for runs over the scripted modem.
class PreparingMachine final : public FaxMachine, public FaxOwner {
  public:
    explicit PreparingMachine(ModemDialogue& dialogue) : dialogue_(dialogue) {
        // The machine is its own owner, so the run reports status and finish back to this object.
        // It must live until the finish has been delivered.
        dialogue_.common.owner = this;
    }
    FaxCommonData& Common() override { return dialogue_.common; }
    void Prepare(std::function<void()> done) override {
        dialogue_.fax_modem.PrepareModem(true, [this, done = std::move(done)](int error) {
            // Stored before done is called, because the run goes on from done and finds out from
            // the common data whether the preparation succeeded.
            dialogue_.common.error = error;
            done();
        });
    }
    void OnTrigger(FaxTrigger trigger) override { triggers.push_back(trigger); }

    bool OnNextFaxRequest() override { return false; }
    void OnFaxStatus(FaxStatusKind kind) override { statuses.push_back(kind); }
    void OnFaxLog(FaxLogCode) override {}
    void OnFileNameRequest() override {}
    bool OnAcceptRequest() override { return false; }
    void OnFaxError(int) override {}
    void OnFaxFinish(int code) override {
        finished = code;
        // Noted inside the callback, since a later look could not tell whether the port was closed
        // before or after the finish was reported.
        port_open_at_finish = dialogue_.port.IsOpen();
    }

    std::vector<FaxTrigger> triggers;
    std::vector<FaxStatusKind> statuses;
    std::optional<int> finished;
    // Starts as true, so the check for a closed port fails if the finish is never reported.
    bool port_open_at_finish = true;

  private:
    ModemDialogue& dialogue_;
};

// A modem that stops answering, answers garbage or hangs up while the run is prepared
// ends the run with "Bad response from modem", a last status and the port closed; the event
// loop keeps turning throughout.
struct FailureCase {
    // The script fills the modem's dialogue before the port is opened. The limit is part of the
    // check: it has to be longer than the timeouts the case runs into and short enough to show
    // that no others were waited for.
    const char* name;
    std::function<void(testing::ScriptedModem&)> script;
    std::chrono::milliseconds limit;
};

class BrokenModemTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(BrokenModemTest, EndsTheRunWithBadResponse) {
    ModemDialogue dialogue;
    GetParam().script(dialogue.modem);
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    PreparingMachine machine(dialogue);
    Heartbeat heartbeat;
    const auto start = std::chrono::steady_clock::now();
    // The preparation fails, so the run closes the port, reports the last status and then the
    // finish. The machine itself must see no trigger, because it is never started.
    BeginFaxRun(dialogue.port, machine);
    ASSERT_TRUE(RunEventsUntil([&] { return machine.finished.has_value(); }, GetParam().limit));
    EXPECT_EQ(*machine.finished, fax_code::kBadResponse);
    EXPECT_EQ(FaxErrorText(*machine.finished), "Bad response from modem");
    EXPECT_EQ(machine.statuses, std::vector<FaxStatusKind>{FaxStatusKind::kLast});
    EXPECT_TRUE(machine.triggers.empty());
    EXPECT_FALSE(machine.port_open_at_finish);
    EXPECT_FALSE(dialogue.port.IsOpen());
    ExpectResponsive(heartbeat, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BrokenModemTest,
    ::testing::Values(
        // Echoes the class query, then says nothing: the exchange ends after 10 s.
        FailureCase{
            "stops_answering",
            [](testing::ScriptedModem& modem) {
                // The echo is not an answer, so it must not end the exchange. The limit of 14 s
                // leaves 4 s beyond the timeout for the commands and their pauses.
                modem.Expect(kInit).Answer("OK").Expect("AT+FCLASS=?").Send("AT+FCLASS=?\r\n");
            },
            14s},
        FailureCase{"answers_garbage",
                    [](testing::ScriptedModem& modem) {
                        // Garbage ends the exchange much as a refusal does: the limit of 5 s is
                        // shorter than the 10 s granted to a modem that says nothing.
                        modem.Expect(kInit)
                            .Send("\x01\x02zz\xFE\r\n##\r\n")
                            .Expect("AT+FCLASS=?")
                            .Send("\r\n%%%%\r\n\x7F\x7F@@\r\n");
                    },
                    5s},
        FailureCase{"refuses_init",
                    [](testing::ScriptedModem& modem) {
                        // Two refusals use up both attempts at the init string, whereas a single
                        // one is survived in SecondInitAttemptAndEchoedCommands.
                        modem.Expect(kInit).Answer("ERROR").Expect(kInit).Answer("ERROR");
                    },
                    5s},
        FailureCase{"hangs_up_mid_dialogue",
                    [](testing::ScriptedModem& modem) {
                        // The loss of the line has to end the run by itself: with a limit of 5 s
                        // the 10 s timeout of the pending query would come too late.
                        modem.Expect(kInit).Answer("OK").Expect("AT+FCLASS=?").HangUp(50ms);
                    },
                    5s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaxRunTest, APreparedRunHandsEveryTriggerToTheMachine) {
    ModemDialogue dialogue;
    dialogue.common.fax_class = FaxClass::fcClass2;
    dialogue.modem.Expect(kInit).Answer("OK").Expect("AT&K3").Answer("OK");
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    PreparingMachine machine(dialogue);
    BeginFaxRun(dialogue.port, machine);
    // Waits for the status timer and not just for the first trigger, so that both the immediate
    // call and the timer are seen to reach the machine.
    ASSERT_TRUE(RunEventsUntil(
        [&] {
            return std::find(machine.triggers.begin(), machine.triggers.end(),
                             FaxTrigger::kStatusTimer) != machine.triggers.end();
        },
        5s));
    // Called once at once, then the status timer after StatusInterval.
    EXPECT_EQ(machine.triggers.front(), FaxTrigger::kData);
    EXPECT_TRUE(machine.statuses.empty());
    EXPECT_TRUE(dialogue.common.handler_registered);
    // The table for the class is filled during the preparation although the class was given and
    // not detected. An entry holds the part after "AT+F", so this one goes out as AT+FCLASS=2.
    EXPECT_EQ(dialogue.data.commands[0], "CLASS=2");

    // The error has to be set before the run is finished, since it is the code that the owner gets
    // in OnFaxFinish.
    dialogue.common.error = fax_code::kCancelRequested;
    FinishFaxRun(dialogue.port, dialogue.common);
    EXPECT_FALSE(machine.finished.has_value());  // posted
    // The port closes within the call, while the finish reaches the owner from the event loop.
    // Code that runs directly after FinishFaxRun must therefore not expect the owner to know yet.
    EXPECT_FALSE(dialogue.port.IsOpen());
    ASSERT_TRUE(RunEventsUntil([&] { return machine.finished.has_value(); }, 2s));
    EXPECT_EQ(*machine.finished, fax_code::kCancelRequested);
    EXPECT_FALSE(dialogue.common.handler_registered);
}

TEST(HangupTest, SenderHangsUpWithoutCarrier) {
    ModemDialogue dialogue;
    // No "+++" comes before ATH0: without a connection the modem is already in command mode and
    // takes the command directly.
    dialogue.modem.Expect("ATH0").Answer("OK");
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    Heartbeat heartbeat;
    const auto start = std::chrono::steady_clock::now();
    bool done = false;
    // The callback comes after at least a second of waiting in the event loop, and the modem's OK
    // is thrown away by then, so it cannot be mistaken for the answer to a later command.
    dialogue.fax_modem.ForcedHangup([&done] { done = true; });
    ASSERT_TRUE(RunEventsUntil([&] { return done; }, 5s));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 1000ms);
    EXPECT_TRUE(dialogue.modem.Errors().empty());
    EXPECT_FALSE(dialogue.port.CharReady());  // the modem's OK was dropped
    ExpectResponsive(heartbeat, std::chrono::duration_cast<std::chrono::milliseconds>(took));
}

TEST(HangupTest, ReceiverEscapesToCommandModeAndHangsUp) {
    ModemDialogue dialogue;
    dialogue.modem.ExpectBytes("+++").Answer("OK").Expect("ATH").Answer("OK");
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    Heartbeat heartbeat;
    const auto start = std::chrono::steady_clock::now();
    bool done = false;
    dialogue.fax_modem.ReceiverHangup([&done] { done = true; });
    ASSERT_TRUE(RunEventsUntil([&] { return done; }, 8s));
    const auto took = std::chrono::steady_clock::now() - start;
    // Two seconds pass before the escape and one more before ATH. The quiet on both sides is what
    // lets the modem tell the escape from data that happens to contain "+++".
    EXPECT_GE(took, 3000ms);
    const auto times = dialogue.modem.CommandTimes();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(times[0] - start, 2000ms);     // DTR low for 500 ms, then a second of quiet
    EXPECT_GE(times[1] - times[0], 1000ms);  // a second of quiet after the escape
    EXPECT_TRUE(dialogue.modem.Errors().empty());
    ExpectResponsive(heartbeat, std::chrono::duration_cast<std::chrono::milliseconds>(took));
}

TEST(BaudTest, InitBaudBetweenRunsAndNormalBaudDuringThem) {
    ModemDialogue dialogue;
    ASSERT_TRUE(dialogue.Open()) << dialogue.open_error;
    dialogue.port.SetBaudRate(38400);
    // Takes the port's present rate, 38400, as the normal one before switching to 57600. Setting
    // the port's rate afterwards would not have the same effect, so the order of these two calls
    // matters.
    dialogue.fax_modem.SetInitBaud(57600);
    EXPECT_EQ(dialogue.data.NormalBaud(), 38400);
    EXPECT_EQ(dialogue.port.BaudRate(), 57600);
    bool done = false;
    // Goes to the run's rate in two steps: 19200 is set within the call, and 38400 follows from
    // the event loop before done is called. Sending before done would use the wrong rate.
    dialogue.fax_modem.SwitchBaud(true, [&done] { done = true; });
    EXPECT_EQ(dialogue.port.BaudRate(), 19200);
    ASSERT_TRUE(RunEventsUntil([&] { return done; }, 2s));
    EXPECT_EQ(dialogue.port.BaudRate(), 38400);
    done = false;
    // The argument false leads back to the init rate, where the port stays until the next run.
    dialogue.fax_modem.SwitchBaud(false, [&done] { done = true; });
    ASSERT_TRUE(RunEventsUntil([&] { return done; }, 2s));
    EXPECT_EQ(dialogue.port.BaudRate(), 57600);
}

}  // namespace
}  // namespace lks::fax
