#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fax/fax_components.h"
#include "platform/qt/qt_serial_port.h"
#include "tests/doubles/fax/scripted_modem.h"
#include "tests/fax/modem_dialogue_support.h"

namespace lks::testing {

inline constexpr char kDefaultInit[] = "ATE0Q0V1X4S0=0S2=43";

// A frame as a Class 1 modem delivers it after AT+FRH=3, DLE ETX included.
std::string ReceivedFrame(std::initializer_list<std::uint8_t> bytes);
// The remote's DIS: 7200 and 9600, fine pages, no minimum scan-line time.
std::string FineDis();

// The send component on the real serial driver, talking to a scripted modem, with every
// event it raises written down.
struct SendDialogue {
    SendDialogue();
    // Starts the script and the run, and turns the event loop until the run has finished.
    bool Run(std::chrono::milliseconds limit);

    ScriptedModem modem;
    platform::QtSerialPorts ports;
    fax::TFxComPort port{ports};
    fax::TFxSendFax fax{&port};
    // "first", "last", "log 1", "error -8064", "finish 0", in order; plain statuses are left
    // out of events and kept in statuses.
    std::vector<std::string> events;
    std::vector<int> statuses;
    std::optional<int> finished;
};

// Script pieces of the dialogues.
// Class 1: init string, modulation query, the class for the fax, the dial command.
void Class1Start(ScriptedModem& modem, const std::string& dial);
// The remote answers with its DIS.
void Class1Answer(ScriptedModem& modem, const std::string& dis);
// TSI, DCS, the training at a modulation and the remote's answer (CFR or FTT).
void Class1Train(ScriptedModem& modem, const std::string& modulation, std::uint8_t answer,
                 bool with_tsi = true);
// The page modulation, then the page data taken.
void Class1Page(ScriptedModem& modem, const std::string& modulation);
// After the page: the post-page frame and the remote's answer.
void Class1PageEnd(ScriptedModem& modem, std::uint8_t answer);
// DCN and ATH.
void Class1End(ScriptedModem& modem);

}  // namespace lks::testing
