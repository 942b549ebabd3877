/*
 * Builds the modem's side of a Class 1 send dialogue and records what the sender reports. The
 * Class1 functions append steps to one script, in the order start, answer, train, page, page end
 * and end. Run then starts the modem, begins sending and waits for the finish callback to set
 * finished.
 */
#include "tests/fax/send_dialogue_support.h"

#include "fax/fax_frames.h"

namespace lks::testing {

std::string ReceivedFrame(std::initializer_list<std::uint8_t> bytes) {
    std::string frame;
    // Appending byte by byte keeps zero bytes, where a C string would end; DLE and ETX then close
    // the frame as a Class 1 modem does.
    for (const std::uint8_t b : bytes) frame += static_cast<char>(b);
    return frame + "\x10\x03";
}

std::string FineDis() {
    return ReceivedFrame({0xFF, 0x13, fax::fcf::kDis, 0x00, 0x4C, 0x70, 0x00});
}

SendDialogue::SendDialogue() {
    DialogueApplication();
    fax.StationID = "555 1234";
    fax.Phone = "5551234";
    // The callbacks hold this, so the object must stay in place while fax can call them.
    fax.OnFaxStatus = [this](fax::TFxSendFax& sender, bool first, bool last) {
        statuses.push_back(sender.FaxStatus());
        if (first) events.push_back("first");
        if (last) events.push_back("last");
    };
    fax.OnFaxLog = [this](fax::TFxSendFax&, fax::FaxLogCode code) {
        events.push_back("log " + std::to_string(static_cast<int>(code)));
    };
    fax.OnFaxError = [this](fax::TFxSendFax&, int code) {
        events.push_back("error " + std::to_string(code));
    };
    fax.OnFaxFinish = [this](fax::TFxSendFax&, int code) {
        events.push_back("finish " + std::to_string(code));
        finished = code;
    };
}

bool SendDialogue::Run(std::chrono::milliseconds limit) {
    modem.Start();
    port.DeviceName = modem.DevicePath();
    fax.BeginSending();
    return RunEventsUntil([this] { return finished.has_value(); }, limit);
}

void Class1Start(ScriptedModem& modem, const std::string& dial) {
    modem.Expect(kDefaultInit)
        .Answer("OK")
        .Expect("AT&K3")
        .Answer("OK")
        .Expect("AT+FCLASS=1")
        .Answer("OK")
        .Expect("AT+FTM=?")
        .Answer("24,48,72,96")
        .Answer("OK")
        .Expect("AT+FCLASS=1")
        .Answer("OK")
        .Expect(dial);
}

void Class1Answer(ScriptedModem& modem, const std::string& dis) {
    modem.Answer("CONNECT", std::chrono::milliseconds(50)).Send(dis).Answer("OK");
}

void Class1Train(ScriptedModem& modem, const std::string& modulation, std::uint8_t answer,
                 bool with_tsi) {
    modem.Expect("AT+FTH=3").Answer("CONNECT");
    // CONNECT after the first frame asks for another one, and OK after the last ends the sending,
    // so with_tsi must match the number of frames the sender has.
    if (with_tsi) modem.Capture().Answer("CONNECT");
    modem.Capture()
        .Answer("OK")
        .Expect("AT+FTM=" + modulation)
        .Answer("CONNECT")
        .Capture()
        .Answer("OK")
        .Expect("AT+FRH=3")
        .Answer("CONNECT")
        .Send(ReceivedFrame({0xFF, 0x13, answer}))
        .Answer("OK");
}

void Class1Page(ScriptedModem& modem, const std::string& modulation) {
    // The capture stays unanswered here; Class1PageEnd begins with the OK that closes it.
    modem.Expect("AT+FTM=" + modulation).Answer("CONNECT").Capture();
}

void Class1PageEnd(ScriptedModem& modem, std::uint8_t answer) {
    modem.Answer("OK")
        .Expect("AT+FTH=3")
        .Answer("CONNECT")
        .Capture()
        .Answer("OK")
        .Expect("AT+FRH=3")
        .Answer("CONNECT")
        .Send(ReceivedFrame({0xFF, 0x13, answer}))
        .Answer("OK");
}

void Class1End(ScriptedModem& modem) {
    modem.Expect("AT+FTH=3").Answer("CONNECT").Capture().Answer("OK").Expect("ATH").Answer("OK");
}

}  // namespace lks::testing
