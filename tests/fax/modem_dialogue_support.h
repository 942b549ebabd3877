#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fax/fax_common.h"
#include "fax/fax_dispatcher.h"
#include "fax/fax_modem.h"
#include "fax/fax_modem_data.h"
#include "platform/qt/qt_serial_port.h"
#include "tests/doubles/fax/scripted_modem.h"

namespace lks::testing {

// The application object of the modem dialogues, made on first use.
QCoreApplication& DialogueApplication();

// Runs the Qt event loop until done() holds or the time is up; false on time-out.
bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// A timer of the event loop that fires every 20 ms while a dialogue runs, and notes the
// longest gap between two of its ticks: a wait that blocked the loop shows as a long gap.
class Heartbeat {
  public:
    Heartbeat();
    int Beats() const { return beats_; }
    std::chrono::milliseconds LongestGap() const { return longest_; }
    // How many beats came between two moments.
    int BeatsBetween(std::chrono::steady_clock::time_point from,
                     std::chrono::steady_clock::time_point to) const;

  private:
    QTimer timer_;
    int beats_ = 0;
    std::chrono::steady_clock::time_point last_;
    std::chrono::milliseconds longest_{0};
    std::vector<std::chrono::steady_clock::time_point> times_;
};

// The real serial driver, the fax port and the modem layer, talking to a scripted modem.
struct ModemDialogue {
    ModemDialogue();
    // Starts the script and opens the modem's device; false when it cannot be opened.
    bool Open();

    ScriptedModem modem;
    platform::QtSerialPorts ports;
    fax::FaxDispatcher port{ports};
    fax::FaxCommonData common = fax::MakeFaxCommonData("555 1234", nullptr);
    fax::FaxModemData data;
    fax::FaxModem fax_modem{port, data, common};
    std::string open_error;
};

}  // namespace lks::testing
