#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "fax/fax_dispatcher.h"
#include "fax/modem_response_reader.h"

namespace lks::fax {

// The commands and answers of a modem used for voice dialling. In a command "^M" stands for
// a carriage return and "~" for a pause of half a second.
struct TFxModem {
    std::string InitCmd = "ATZ^M";
    std::string DialCmd = "ATDT";
    std::string DialTerm = "^M";
    std::string DialCancel = "^M";
    std::string HangupCmd = "+++~~~ATH0^M";
    std::string ConfigCmd = "ATE1Q0X1V1^M";
    std::string AnswerCmd = "ATA^M";
    std::string OkMsg = "OK";
    std::string ConnectMsg = "CONNECT";
    std::string BusyMsg = "BUSY";
    std::string VoiceMsg = "VOICE";
    std::string NoCarrierMsg = "NO CARRIER";
    std::string NoDialToneMsg = "NO DIAL TONE";
    std::string ErrorMsg = "ERROR";
    std::string RingMsg = "RING";
    bool LockDTE = true;  // the port keeps its baud whatever speed the modem connects at
};

// What the dialer tells its owner.
enum class DialerEvent : std::uint8_t {
    kDialStart,  // a dial attempt starts
    kDialCount,  // seconds left of the dial wait
    kConnect,
    kGotLineSpeed,  // the speed of a CONNECT answer
    kConnectionEstablished,
    kBusy,
    kVoice,
    kNoCarrier,
    kNoDialTone,
    kError,
    kRetryStart,
    kRetryCount,  // seconds left before the next attempt
    kRetryEnd,
    kCycleDial,  // a retry wait was cancelled
    kTooManyTries
};

// Dials a number with a modem's commands over a fax port, waits for the modem's result,
// retries a failed attempt after a wait and tells of every step. Nothing here waits: the
// port's triggers drive it.
class TFxModemDialer {
  public:
    TFxModemDialer(FaxDispatcher& port, TFxModem& modem);
    ~TFxModemDialer();
    TFxModemDialer(const TFxModemDialer&) = delete;
    TFxModemDialer& operator=(const TFxModemDialer&) = delete;

    // Settings.
    std::string PhoneNumber;
    int MaxAttempts = 3;
    std::uint16_t RetryWaitSeconds = 60;
    std::uint16_t DialWaitSeconds = 60;
    bool AbortOnNoDialTone = true;
    bool AbortOnError = true;

    // The event and its number (seconds or line speed; 0 for the others).
    std::function<void(DialerEvent, int value)> OnEvent;
    // The dialer has stopped: connected, given up, or hung up after a cancel.
    std::function<void()> OnIdle;

    // Starts dialling PhoneNumber on the open port: the init and configuration commands,
    // then the dial command.
    void Dial();
    // Stops a dial attempt or a retry wait and hangs up.
    void CancelDial();
    bool Dialing() const { return phase_ != Phase::kIdle; }
    int Attempt() const { return attempt_; }

  private:
    enum class Phase : std::uint8_t { kIdle, kInit, kConfig, kDialing, kRetryWait, kHangingUp };

    void OnTrigger(FaxTrigger trigger);
    void OnLine(const std::string& line);
    void StartAttempt();
    void Failed(DialerEvent event, bool give_up);
    void Tick();
    void Finish();
    void Report(DialerEvent event, int value = 0);
    // Puts a command, "^M" as a carriage return and each "~" a pause of half a second;
    // then runs after.
    void PutCommand(std::string_view command, std::function<void()> after);

    FaxDispatcher& port_;
    TFxModem& modem_;
    ModemResponseReader reader_;
    Phase phase_ = Phase::kIdle;
    int attempt_ = 0;
    int seconds_left_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The status panel's text of a dialer event; number is the number being dialled.
std::string DialerStatusText(DialerEvent event, const std::string& number, int value);

}  // namespace lks::fax
