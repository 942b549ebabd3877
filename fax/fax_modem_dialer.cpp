/*
 * Drives a modem through init, configuration and dialling as a state machine that runs on port
 * triggers. Received characters are gathered into lines, and the current phase decides what a line
 * means; two timers cover a silent modem and the second-by-second countdowns. A failed attempt
 * either ends the dial or enters a timed wait that leads to the next attempt. Events go out
 * through OnEvent as they happen, while OnIdle is posted and follows later. Delayed callbacks hold
 * a weak pointer to alive_, so they do nothing once the dialer is destroyed.
 */
#include "fax/fax_modem_dialer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "fax/fax_time.h"

namespace lks::fax {

namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kAnswerTicks = 182;  // 10 s for the init and configuration answers
const std::int32_t kSecondTicks = SecondsToTicks(1);

// An empty part must be refused here, because find() reports an empty string in every line and a
// blank modem message would match them all.
bool Holds(const std::string& line, const std::string& part) {
    return !part.empty() && line.find(part) != std::string::npos;
}

// The number after a CONNECT answer ("CONNECT 9600"), or 0.
int LineSpeed(const std::string& line, const std::string& connect) {
    // For "CONNECT 9600" the search for a digit starts at index 7 and stops at 8, and the number
    // ends before 12, which gives 9600.
    const std::size_t at = line.find(connect);
    if (at == std::string::npos) return 0;
    std::size_t digits = at + connect.size();
    while (digits < line.size() && !std::isdigit(static_cast<unsigned char>(line[digits])))
        ++digits;
    std::size_t end = digits;
    // Nine digits at most keep the number within the range of int for atoi.
    while (end < line.size() && end - digits < 9 &&
           std::isdigit(static_cast<unsigned char>(line[end])))
        ++end;
    return end == digits ? 0 : std::atoi(line.substr(digits, end - digits).c_str());
}

}  // namespace

TFxModemDialer::TFxModemDialer(FaxDispatcher& port, TFxModem& modem) : port_(port), modem_(modem) {}

TFxModemDialer::~TFxModemDialer() {
    if (phase_ != Phase::kIdle) {
        port_.DisarmTimer(FaxTrigger::kMainTimer);
        port_.DisarmTimer(FaxTrigger::kStatusTimer);
        port_.CancelPause();
    }
    // The handler captured this in Dial and stays installed after a dial ends, so it is removed
    // even from an idle dialer.
    port_.SetHandler(nullptr);
}

void TFxModemDialer::Report(DialerEvent event, int value) {
    if (OnEvent) OnEvent(event, value);
}

// Sends the text up to the first "~", then calls itself with the rest after the pause.
// "+++~~~ATH0^M" sends "+++", makes two further calls with nothing to send, and sends "ATH0" and a
// carriage return 1.5 seconds later. Without a pause, after runs before this method returns.
void TFxModemDialer::PutCommand(std::string_view command, std::function<void()> after) {
    const std::size_t pause = command.find('~');
    const std::string_view part = command.substr(0, pause);
    std::string text;
    for (std::size_t at = 0; at < part.size(); ++at) {
        if (part[at] == '^' && at + 1 < part.size() && part[at + 1] == 'M') {
            text += '\r';
            ++at;
        } else {
            text += part[at];
        }
    }
    if (!text.empty()) port_.Put(text);
    if (pause == std::string_view::npos) {
        if (after) after();
        return;
    }
    // The rest is copied into a string, since the caller's view may be gone when the pause ends.
    port_.After(
        500ms, [this, alive = std::weak_ptr<int>(alive_),
                rest = std::string(command.substr(pause + 1)), after = std::move(after)]() mutable {
            if (!alive.expired()) PutCommand(rest, std::move(after));
        });
}

void TFxModemDialer::Dial() {
    if (phase_ != Phase::kIdle) return;
    attempt_ = 0;
    reader_.Clear();
    port_.SetHandler([this](FaxTrigger trigger) { OnTrigger(trigger); });
    phase_ = Phase::kInit;
    // The answer time starts once the whole command is out, so that pauses inside it do not count.
    PutCommand(modem_.InitCmd, [this] { port_.ArmTimer(FaxTrigger::kMainTimer, kAnswerTicks); });
}

void TFxModemDialer::StartAttempt() {
    ++attempt_;
    phase_ = Phase::kDialing;
    Report(DialerEvent::kDialStart);
    reader_.Clear();
    PutCommand(modem_.DialCmd + PhoneNumber + modem_.DialTerm, {});
    seconds_left_ = DialWaitSeconds;
    port_.ArmTimer(FaxTrigger::kStatusTimer, kSecondTicks);
}

void TFxModemDialer::OnTrigger(FaxTrigger trigger) {
    switch (trigger) {
        case FaxTrigger::kData:
            // The phase is tested before each character: a line can end the dial, and what follows
            // it then stays unread in the port.
            while (phase_ != Phase::kIdle && port_.CharReady()) {
                if (auto response = reader_.Feed(static_cast<std::uint8_t>(port_.GetChar()));
                    response && response->IsLine())
                    OnLine(response->text);
            }
            break;
        case FaxTrigger::kMainTimer:
            // The modem does not answer its init or configuration command.
            if (phase_ == Phase::kInit || phase_ == Phase::kConfig)
                Failed(DialerEvent::kError, true);
            break;
        case FaxTrigger::kStatusTimer:
            Tick();
            break;
        case FaxTrigger::kPortLost:
            // With the port gone there is nothing to retry on, so the dial ends without a retry
            // wait.
            if (phase_ != Phase::kIdle) {
                Report(DialerEvent::kError);
                Finish();
            }
            break;
        default:
            break;
    }
}

void TFxModemDialer::OnLine(const std::string& line) {
    switch (phase_) {
        case Phase::kInit:
        case Phase::kConfig:
            if (Holds(line, modem_.ErrorMsg)) {
                port_.DisarmTimer(FaxTrigger::kMainTimer);
                Failed(DialerEvent::kError, AbortOnError);
            } else if (Holds(line, modem_.OkMsg)) {
                port_.DisarmTimer(FaxTrigger::kMainTimer);
                // An OK answers whichever command the phase stands for, so the phase moves on
                // before the next command is sent.
                if (phase_ == Phase::kInit) {
                    phase_ = Phase::kConfig;
                    PutCommand(modem_.ConfigCmd,
                               [this] { port_.ArmTimer(FaxTrigger::kMainTimer, kAnswerTicks); });
                } else {
                    StartAttempt();
                }
            }
            break;
        case Phase::kDialing:
            // "NO DIAL" catches both "NO DIALTONE" and "NO DIAL TONE", whatever spelling
            // NoDialToneMsg holds.
            if (Holds(line, "NO DIAL") || Holds(line, modem_.NoDialToneMsg)) {
                Failed(DialerEvent::kNoDialTone, AbortOnNoDialTone);
            } else if (Holds(line, modem_.NoCarrierMsg)) {
                Failed(DialerEvent::kNoCarrier, false);
            } else if (Holds(line, modem_.BusyMsg)) {
                Failed(DialerEvent::kBusy, false);
            } else if (Holds(line, modem_.VoiceMsg)) {
                // Finish comes before the report, so a handler of the event already sees Dialing()
                // as false.
                Finish();
                Report(DialerEvent::kVoice);
            } else if (Holds(line, modem_.ErrorMsg)) {
                Failed(DialerEvent::kError, AbortOnError);
            } else if (Holds(line, modem_.ConnectMsg)) {
                Finish();
                Report(DialerEvent::kConnect);
                // A bare CONNECT gives speed 0, and then no speed event is sent.
                if (const int speed = LineSpeed(line, modem_.ConnectMsg); speed > 0)
                    Report(DialerEvent::kGotLineSpeed, speed);
                Report(DialerEvent::kConnectionEstablished);
            }
            break;
        default:
            break;
    }
}

// The reason is reported first, then the dial ends or the retry wait begins. With MaxAttempts 3,
// the third failed attempt finds attempt_ at 3 and ends in kTooManyTries. With give_up set, the
// reason is the only event sent.
void TFxModemDialer::Failed(DialerEvent event, bool give_up) {
    port_.DisarmTimer(FaxTrigger::kStatusTimer);
    Report(event);
    if (give_up) {
        Finish();
        return;
    }
    if (attempt_ >= MaxAttempts) {
        Finish();
        Report(DialerEvent::kTooManyTries);
        return;
    }
    phase_ = Phase::kRetryWait;
    Report(DialerEvent::kRetryStart);
    seconds_left_ = RetryWaitSeconds;
    port_.ArmTimer(FaxTrigger::kStatusTimer, kSecondTicks);
}

// The timer is armed again after each count. With a wait of 60, the first tick reports 60 and the
// sixtieth reports 1; the next one finds 0 and ends the wait, about 61 seconds after it began.
void TFxModemDialer::Tick() {
    if (phase_ == Phase::kDialing) {
        if (seconds_left_ <= 0) {
            // The dial wait is over: the attempt is cancelled and counts as failed.
            PutCommand(modem_.DialCancel, {});
            Failed(DialerEvent::kNoCarrier, false);
            return;
        }
        Report(DialerEvent::kDialCount, seconds_left_--);
        port_.ArmTimer(FaxTrigger::kStatusTimer, kSecondTicks);
    } else if (phase_ == Phase::kRetryWait) {
        if (seconds_left_ <= 0) {
            Report(DialerEvent::kRetryEnd);
            StartAttempt();
            return;
        }
        Report(DialerEvent::kRetryCount, seconds_left_--);
        port_.ArmTimer(FaxTrigger::kStatusTimer, kSecondTicks);
    }
}

// During an attempt the cancel string goes first and the hang-up follows half a second later;
// otherwise the hang-up starts at once. In kHangingUp, lines and timer ticks have no effect, and
// Finish runs once the whole hang-up command has been sent.
void TFxModemDialer::CancelDial() {
    if (phase_ == Phase::kIdle || phase_ == Phase::kHangingUp) return;
    port_.DisarmTimer(FaxTrigger::kStatusTimer);
    port_.DisarmTimer(FaxTrigger::kMainTimer);
    if (phase_ == Phase::kRetryWait) Report(DialerEvent::kCycleDial);
    // Noted now, as the next line overwrites the phase.
    const bool dialing = phase_ == Phase::kDialing;
    phase_ = Phase::kHangingUp;
    const auto hang_up = [this] { PutCommand(modem_.HangupCmd, [this] { Finish(); }); };
    if (dialing) {
        PutCommand(modem_.DialCancel, {});
        port_.After(500ms, [alive = std::weak_ptr<int>(alive_), hang_up] {
            if (!alive.expired()) hang_up();
        });
        return;
    }
    hang_up();
}

void TFxModemDialer::Finish() {
    port_.DisarmTimer(FaxTrigger::kMainTimer);
    port_.DisarmTimer(FaxTrigger::kStatusTimer);
    phase_ = Phase::kIdle;
    if (OnIdle) {
        // Told once the current event has returned, so that its own report comes first.
        port_.Post([this, alive = std::weak_ptr<int>(alive_)] {
            // A dial started before the posted call runs makes the phase busy again, and OnIdle is
            // then left out.
            if (!alive.expired() && phase_ == Phase::kIdle && OnIdle) OnIdle();
        });
    }
}

std::string DialerStatusText(DialerEvent event, const std::string& number, int value) {
    switch (event) {
        case DialerEvent::kDialStart:
            return "Starting a new dial attempt: " + number;
        case DialerEvent::kDialCount:
            // The mask keeps the low 16 bits, which hold any wait that comes from the 16-bit
            // settings.
            return "Dialing: " + number + "  " + std::to_string(value & 0xFFFF) + " seconds to go";
        case DialerEvent::kConnect:
            return "Modem connected!";
        case DialerEvent::kGotLineSpeed:
            return "Connected at " + std::to_string(value) + " baud";
        case DialerEvent::kConnectionEstablished:
            return "Connection established!";
        case DialerEvent::kBusy:
            return "Remote is busy";
        case DialerEvent::kVoice:
            return "Remote answered with voice";
        case DialerEvent::kNoCarrier:
            return "Modem returned NO CARRIER";
        case DialerEvent::kNoDialTone:
            return "Modem returned NO DIALTONE";
        case DialerEvent::kError:
            return "Modem returned ERROR result";
        case DialerEvent::kRetryStart:
            return "Dial failed.  Will wait before retrying...";
        case DialerEvent::kRetryCount:
            return std::to_string(value & 0xFFFF) + " seconds before new dial attempt";
        case DialerEvent::kRetryEnd:
            return "Retry finished.  Will attempt to dial again.";
        case DialerEvent::kCycleDial:
            return "Cancelling retry...";
        case DialerEvent::kTooManyTries:
            return "Too many failed dial attempts. Giving up.";
    }
    // Reached only by a value outside the enumeration, since each named event returns above.
    return {};
}

}  // namespace lks::fax
