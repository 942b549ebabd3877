#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fax/fax_common.h"
#include "fax/fax_dispatcher.h"
#include "fax/fax_frames.h"
#include "fax/fax_modem_data.h"
#include "fax/modem_response_reader.h"

namespace lks::fax {

// The command that sets the modem's own flow control to match the port's: T.32's AT+FLO in
// Class 2.0, the Hayes AT&K the Class 1 and Class 2 modems take; empty for no flow control.
std::string FlowControlCommand(FaxClass fax_class, platform::FlowControl flow);

// The modem layer that the send and receive machines share: commands and answers, the
// command exchanges of a run's preparation, class detection, the Class 1 modulation query,
// hang-ups and baud switching. Every wait is a state that a timer or the modem's answer
// ends; the event loop keeps running throughout. Operations that take a done callback call
// it from the event loop once they end, never from inside the call that started them.
class FaxModem {
  public:
    static constexpr std::chrono::milliseconds kCommandPause{100};
    static constexpr std::chrono::milliseconds kHdlcPause{40};

    FaxModem(FaxDispatcher& port, FaxModemData& data, FaxCommonData& common);
    ~FaxModem();
    FaxModem(const FaxModem&) = delete;
    FaxModem& operator=(const FaxModem&) = delete;

    FaxModemData& Data() { return data_; }
    FaxDispatcher& Port() { return port_; }

    // Puts the command and a carriage return after the pause (100 ms; 40 ms before AT+FRH=3,
    // AT+FTH=3, AT+FTM= and AT+FRM=), then clears the answer collected so far and arms the
    // main timer for 10 s. The machine's state waits for the answer meanwhile.
    void SendCommand(std::string command);
    // The same; sent runs once the command has gone out (to arm a timer of its own).
    void SendCommand(std::string command, std::function<void()> sent);
    // Whether a command is waiting for its pause to end.
    bool CommandPending() const { return command_pending_; }
    // Called when a command could not be put (the port is gone).
    std::function<void()> OnCommandFailed;

    // Reads ready characters until an answer completes.
    std::optional<ModemResponse> ReadResponse();
    void ClearResponse() { reader_.Clear(); }

    // Reads a frame received after AT+FRH=3 (HandleHdlcFrame), then clears the answer and
    // re-arms the main timer for 10 s.
    FrameResult HandleFrame(std::string_view frame);

    // Page data goes out through an 8192-byte staging buffer with every DLE sent twice; the
    // bytes taken count into the page's bytes transferred. False when the port refused them.
    bool PutPageData(std::span<const std::uint8_t> data);
    // A coded header or cover line, filled with zero bytes to the minimum bytes per line.
    bool PutCodedLine(std::span<const std::uint8_t> line);
    // The eight blank lines before a page.
    bool PutBlankLeadIn();
    // Puts what the staging buffer holds.
    bool FlushPageData();

    // One command and its answer, while a run is prepared: the first line other than the
    // echo decides ("ERROR" false, "OK" true); any other line is kept as the answer and one
    // more line makes it true. No answer within 10 s, or a lost port, is false. The machine's
    // trigger handler hears nothing meanwhile.
    void Exchange(std::string command, std::function<void(bool ok, std::string answer)> done);
    // The best class the modem offers: the default init string (two attempts), then
    // AT+FCLASS=?. fcUnknown when the modem does not answer or offers no fax class.
    void DetectClass(std::function<void(FaxClass)> done);
    // Class 1: AT+FCLASS=1, then AT+FTM=? (sender) or AT+FRM=? (receiver); the speeds listed
    // become the local speeds.
    void QueryModulations(bool sender, std::function<void()> done);
    // The modem part of preparing a run: 19200 baud, DTR and RTS up, class detection when the
    // class is to be detected, the init strings and the flow command unless sent already, the
    // command table, the
    // baud of the run, and the modulation query for Class 1. done gets 0, or -8061 when the
    // modem offers no fax class or refuses an init string.
    void PrepareModem(bool sender, std::function<void(int error)> done);

    // The sender's hang-up: the escape sequence and ATH0, then DTR dropped for 500 ms when
    // the carrier is still there.
    void ForcedHangup(std::function<void()> done);
    // The receiver's hang-up: DTR dropped for 500 ms, then the escape sequence and ATH.
    void ReceiverHangup(std::function<void()> done);
    // Switches between the baud kept between runs (InitBaud) and the baud of a run.
    void SwitchBaud(bool towards_run, std::function<void()> done);
    // Stores InitBaud and moves the port to it at once.
    void SetInitBaud(std::int32_t baud);

  private:
    void SendCommandThen(std::string command, std::function<void(bool put)> then);
    void RunDetection(int attempt, std::function<void(FaxClass)> done);
    void AfterInit(bool sender, std::function<void(int)> done);
    void InitStrings(std::function<void(bool)> done);
    // The flow command of the class and the port; a modem that refuses it is left as it is.
    void SendFlowCommand(std::function<void()> done);
    void EndExchange();
    void FinishLater(std::function<void()> work);

    FaxDispatcher& port_;
    FaxModemData& data_;
    FaxCommonData& common_;
    ModemResponseReader reader_;
    bool command_pending_ = false;
    std::string staging_;

    // The exchange in progress.
    FaxDispatcher::Handler saved_handler_;
    bool exchanging_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lks::fax
