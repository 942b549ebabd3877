/*
 * Receives faxes as a state machine over modem answers, timers and raw data. OnTrigger filters the
 * port's triggers and passes them to Loop, and RunState does the work of one state, mostly
 * matching line_ and calling Goto. Class 1 states exchange the protocol frames themselves, while
 * Class 2 and 2.0 states follow the modem's reports; both meet in StartPage and PageData, which
 * store the image through the file methods. Complete and AbortCall settle the modem and then go
 * back to rfInit for the next call, or end the run. File errors travel as integer codes, with 0
 * for success.
 */
#include "fax/fax_receive_engine.h"

#include <array>
#include <cassert>

#include "fax/fax_error.h"
#include "fax/fax_frames.h"
#include "fax/fax_time.h"

namespace lks::fax {

namespace {

using namespace std::chrono_literals;
using S = ReceiveState;

// About 3 seconds at 18.2 ticks a second.
constexpr std::int32_t kFrameTicks = 54;
constexpr int kFrameRetryLimit = 3;
constexpr std::uint8_t kDc2 = 0x12;

// Indexed by the value of ReceiveState, so the order must match the enumeration.
constexpr std::array<std::string_view, 38> kStateNames = {
    "rfNone",      "rfInit",       "rf1Init1",     "rf2Init1",     "rf2Init1A",   "rf2Init1B",
    "rf2Init2",    "rf2Init3",     "rfWaiting",    "rfAnswer",     "rf1SendCSI",  "rf1SendDIS",
    "rf1CollFrms", "rf1CollRtry1", "rf1CollRtry2", "rf1StrtTrn",   "rf1CollTrn",  "rf1Timeout",
    "rf1Retrain",  "rf1FinTrn",    "rf1SendCFR",   "rf1WtPgCnnct", "rf2ValCnnct", "rf2GtSndID",
    "rf2GtCnnct",  "rfStartPage",  "rfGtPgDta",    "rf1FinPage",   "rf1WaitEOP",  "rf1WritePage",
    "rf1SendMCF",  "rf1WaitDCN",   "rf1WtHngp",    "rf2GtPgRslt",  "rf2GetFHNG",  "rfComplete",
    "rfAbort",     "rfDone"};

// Mirrors the bit order: 0x13 becomes 0xC8.
std::uint8_t Reversed(std::uint8_t byte) {
    std::uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit)
        if ((byte & (1u << bit)) != 0) out |= static_cast<std::uint8_t>(0x80u >> bit);
    return out;
}

// The remote station ID as a file header keeps it: padded with blanks to 20 characters.
std::string PaddedStationId(std::string id) {
    if (id.size() > kStationIdLength) id.resize(kStationIdLength);
    id.resize(kStationIdLength, ' ');
    return id;
}

}  // namespace

std::string_view ReceiveStateName(ReceiveState state) {
    return kStateNames[static_cast<std::size_t>(state)];
}

FaxReceiveEngine::FaxReceiveEngine(FaxDispatcher& port, std::string_view station_id,
                                   FaxOwner* owner)
    : FaxEngineBase(port, station_id, owner, false) {
    common_.current_page = 1;
}

FaxReceiveEngine::~FaxReceiveEngine() = default;

// Works in steps through callbacks and calls done at the end of each path, with or without an
// error. in_progress is set only when a fax class was found.
void FaxReceiveEngine::Prepare(std::function<void()> done) {
    Goto(S::rfInit);
    common_.error = 0;
    common_.status = 0;
    user_abort_ = false;
    waiting_ = false;
    status_shown_ = false;
    modem_.PrepareModem(false, [this, done = std::move(done)](int error) mutable {
        if (common_.fax_class == FaxClass::fcDetect || common_.fax_class == FaxClass::fcUnknown) {
            // No fax class found: the run does not start.
            RecordFaxError(common_, error != 0 ? error : fax_code::kBadResponse);
            done();
            return;
        }
        // A refused init string ends the preparation, but the run starts all the same.
        modem_data_.commands = BuildClass2CommandTable(common_.fax_class);
        const auto finish = [this, done = std::move(done)] {
            if (common_.fax_class == FaxClass::fcClass1) {
                // The highest speed both the modem and the setting allow.
                while (modem_data_.speed_index > kLowestSpeed &&
                       SpeedOf(modem_data_.speed_index).bits_per_second > modem_data_.DesiredBPS())
                    --modem_data_.speed_index;
                // The index then drops past speeds the modem lacks, but stops at kLowestSpeed
                // without testing that one.
                while (modem_data_.speed_index > kLowestSpeed &&
                       !modem_data_.local_speeds[static_cast<std::size_t>(modem_data_.speed_index)])
                    --modem_data_.speed_index;
            }
            common_.in_progress = true;
            // Leftover answers from the preparation must not be read as part of a call.
            port_.FlushInput();
            done();
        };
        if (error != 0 || common_.fax_class == FaxClass::fcClass1) {
            finish();
            return;
        }
        PrepareClass2(finish);
    });
}

// Sends the commands one after another, each from the callback of the one before. A refused
// command skips the remaining ones but still reaches done.
void FaxReceiveEngine::PrepareClass2(std::function<void()> done) {
    auto commands = std::make_shared<std::vector<std::string>>(std::vector<std::string>{
        Class2Command(modem_data_, Class2Entry::kClass), "AT+FCR=1", LocalIdCommand(),
        std::string("AT+FAA=") + modem_data_.FaxAndData()});
    auto step = std::make_shared<std::function<void(std::size_t)>>();
    *step = [this, commands, step, done = std::move(done)](std::size_t index) {
        if (index >= commands->size()) {
            done();
            *step = nullptr;
            return;
        }
        modem_.Exchange((*commands)[index], [this, step, index, done](bool ok, const std::string&) {
            if (!ok) {
                done();
                *step = nullptr;
                return;
            }
            // The class command comes first, and the port's speed is switched right after it,
            // before the other commands go out.
            if (index == 0)
                modem_.SwitchBaud(true, [step, index] { (*step)(index + 1); });
            else
                (*step)(index + 1);
        });
    };
    (*step)(0);
}

// The order of the tests matters: a lost port and a user abort must get through even while
// waiting_ is set, when the only other trigger served is the status timer.
void FaxReceiveEngine::OnTrigger(FaxTrigger trigger) {
    if (state_ == S::rfDone || state_ == S::rfNone) return;
    if (trigger == FaxTrigger::kPortLost) {
        // The hang-up of AbortCall is already under way, and its callback decides how the run goes
        // on.
        if (state_ == S::rfAbort && waiting_) return;
        waiting_ = false;
        port_.CancelPause();
        // What has arrived of the fax is kept: the page is ended and the file closed before the
        // failure is logged.
        if (FileOpen()) {
            FinishFilePage();
            CloseFile();
            ReportFaxLog(common_, FaxLogCode::kReceiveFailed);
        }
        RecordFaxError(common_, fax_code::kBadResponse);
        ShowLast();
        EndRun();
        return;
    }
    if (trigger == FaxTrigger::kAbort) {
        if (state_ == S::rfAbort) return;
        TakeUserAbort();
        return;
    }
    if (state_ == S::rfAbort) return;
    if (waiting_) {
        if (trigger == FaxTrigger::kStatusTimer) {
            ReportStatusTick();
        }
        return;
    }
    Loop(trigger, false);
}

// False for states that act without a modem answer, read raw bytes themselves, or have ended. A
// new state that waits for a line needs no entry here, because the default is true.
bool FaxReceiveEngine::IsResponseState() const {
    switch (state_) {
        case S::rfNone:
        case S::rfInit:
        case S::rfAnswer:
        case S::rf1CollRtry1:
        case S::rf1CollTrn:
        case S::rf1Timeout:
        case S::rf2Init2:
        case S::rfStartPage:
        case S::rfGtPgDta:
        case S::rf1WritePage:
        case S::rfComplete:
        case S::rfAbort:
        case S::rfDone:
            return false;
        default:
            return true;
    }
}

void FaxReceiveEngine::OnMainTimeoutInResponseState() {
    switch (state_) {
        case S::rf1SendCSI:
            // Before any retry, silence ends the call; once a retry has begun, it leads to the
            // next one.
            if (frame_retries_ != 0)
                Goto(S::rf1CollRtry1);
            else
                Abort(fax_code::kFatalTimeOut);
            break;
        case S::rf1CollFrms:
            Goto(S::rf1CollRtry1);
            break;
        case S::rf1WaitDCN:
            // The last page is already confirmed by then, so a missing disconnect still counts as
            // a normal end.
            Goto(S::rfComplete);
            break;
        default:
            Abort(fax_code::kFatalTimeOut);
            break;
    }
}

// Takes responses until one gives the state something to act on. A frame goes to HandleFrame; if
// that changes the state, line_ is emptied and true returned, so the new state does not act on an
// old line. True is returned after Abort as well, so that rfAbort gets its turn. False means that
// no complete response is left.
bool FaxReceiveEngine::ReadLine() {
    // The loop's condition checks the response; the optional-access check does not see it.
    // NOLINTBEGIN(bugprone-unchecked-optional-access)
    while (auto response = modem_.ReadResponse()) {
        if (!response->IsLine()) {
            const ReceiveState before = state_;
            HandleFrame(response->text);
            if (state_ != before) {
                line_.clear();
                return true;
            }
            continue;
        }
        line_ = std::move(response->text);
        // rf2GtPgRslt treats ERROR as a lost page rather than a failed call, so it gets the line
        // itself.
        if (line_.find("ERROR") != std::string::npos && state_ != S::rf2GtPgRslt) {
            Abort(fax_code::kBadResponse);
            return true;
        }
        // A hang-up report is expected only in rf2GetFHNG; in any other state the call broke off
        // early.
        if (IsClass2Report(modem_data_, line_, Class2Entry::kHangupReport) &&
            state_ != S::rf2GetFHNG) {
            modem_data_.hangup_code = HangupCode(line_);
            Abort(fax_code::kMidSessionFailure);
            return true;
        }
        return true;
    }
    // NOLINTEND(bugprone-unchecked-optional-access)
    return false;
}

void FaxReceiveEngine::HandleFrame(std::string_view frame) {
    switch (modem_.HandleFrame(frame)) {
        case FrameResult::kDisconnect:
            // After the last page the disconnect is the expected end, and rf1WaitDCN deals with it
            // on the OK that follows.
            if (state_ != S::rf1WaitDCN) Abort(fax_code::kCancelRequested);
            break;
        case FrameResult::kRetrain:
            Goto(S::rf1CollFrms);
            PauseThen(200ms, [this] { modem_.SendCommand("AT+FRH=3"); });
            break;
        case FrameResult::kIncompatible:
        case FrameResult::kNone:
            break;
    }
}

// Only marks the call as failed; the file is closed and the modem hung up when AbortCall runs for
// rfAbort.
void FaxReceiveEngine::Abort(int code) {
    RecordFaxError(common_, code);
    Goto(S::rfAbort);
}

// status_shown_ pairs the first and last reports: a repeated first, or a last without a first, is
// left out.
void FaxReceiveEngine::ShowFirst() {
    if (status_shown_) return;
    status_shown_ = true;
    ReportFaxStatus(common_, true, false);
}

void FaxReceiveEngine::ShowLast() {
    if (!status_shown_) return;
    status_shown_ = false;
    ReportFaxStatus(common_, false, true);
}

// Runs one step of the current state. On a continuation the trigger is not a fresh event, so
// rfGtPgDta and rf1CollTrn take kMainTimer as a timeout only when real is true.
void FaxReceiveEngine::RunState(FaxTrigger trigger, bool continuation) {
    const bool real = !continuation;
    const auto waiting_for_call = [this] {
        // A call may come at any time, so the main timeout must not run while waiting for one.
        port_.DisarmTimer(FaxTrigger::kMainTimer);
        SetStatus(fax_status::kWaitingForCall);
        Goto(S::rfWaiting);
    };

    switch (state_) {
        case S::rfNone:
        case S::rfDone:
        case S::rf2Init2:
        case S::rf1Timeout:
            break;
        case S::rfInit:
            InitCall();
            break;
        case S::rf1Init1:
            InitStep([&] {
                modem_.SwitchBaud(true, [] {});
                waiting_for_call();
            });
            break;
        case S::rf2Init1:
            InitStep([&] {
                // With a speed digit of 5 and an ECM digit of 0 this builds "=1,5,0,2,0,0,0,0".
                std::string capabilities = "=1,";
                capabilities += Class2SpeedDigit(modem_data_.DesiredBPS());
                capabilities += ",0,2,0,";
                capabilities += modem_data_.DesiredECM();
                capabilities += ",0,0";
                modem_.SendCommand(
                    Class2Command(modem_data_, Class2Entry::kCapabilities, capabilities));
                // Class 2.0 has two more commands to send before it can wait for calls; otherwise
                // the next OK is the last one needed.
                Goto(common_.fax_class == FaxClass::fcClass2_0 ? S::rf2Init1A : S::rf2Init3);
            });
            break;
        case S::rf2Init1A:
            InitStep([this] {
                modem_.SendCommand("AT+FLO=2");
                Goto(S::rf2Init1B);
            });
            break;
        case S::rf2Init1B:
            InitStep([this] {
                modem_.SendCommand("AT+FNR=1,1,1,0");
                Goto(S::rf2Init3);
            });
            break;
        case S::rf2Init3:
            InitStep(waiting_for_call);
            break;
        case S::rfWaiting:
            Waiting();
            break;
        case S::rfAnswer:
            Answer();
            break;

        case S::rf1SendCSI:
            // DIS follows the CSI without another AT+FTH=3: the modem gives a second CONNECT for
            // it, which rf1SendDIS waits for.
            if (LineHolds("CONNECT")) {
                port_.Put(BuildCsiFrame(common_.station_id));
                Goto(S::rf1SendDIS);
            }
            break;
        case S::rf1SendDIS:
            if (LineHolds("CONNECT")) {
                port_.Put(BuildDisFrame(modem_data_.speed_index));
            } else if (LineOk()) {
                // The state changes before the pause, and the timer starts only once the command
                // is out, so the 400 ms are not taken from the time allowed for the sender's
                // frames.
                Goto(S::rf1CollFrms);
                PauseThen(400ms, [this] {
                    modem_.SendCommand("AT+FRH=3", [this] {
                        port_.ArmTimer(FaxTrigger::kMainTimer, kFrameTicks);
                    });
                });
            }
            break;
        case S::rf1CollFrms:
            // ReadLine has already given the frames to HandleFrame, so only the OK after each one
            // counts here. final_frame tells that the sender's turn is over; until then the next
            // frame is asked for.
            if (!LineOk()) break;
            if (modem_data_.final_frame) {
                modem_data_.final_frame = false;
                if (common_.HasOption(fax_option::kSoftwareFlow))
                    port_.SetSoftwareFlowControl(true);
                modem_.SendCommand("AT+FRM=" + modem_data_.tcf_modulation);
                Goto(S::rf1StrtTrn);
            } else {
                modem_.SendCommand("AT+FRH=3");
            }
            break;
        case S::rf1CollRtry1:
            // The count is reset in InitCall and so grows over the whole call: three retries are
            // made, and the fourth entry here aborts.
            if (++frame_retries_ > kFrameRetryLimit) {
                Abort(fax_code::kFatalTimeOut);
                break;
            }
            modem_.SendCommand("AT\r");
            Goto(S::rf1CollRtry2);
            break;
        case S::rf1CollRtry2:
            // Whatever line arrives will do here; the CSI and DIS are then sent again.
            modem_.SendCommand("AT+FTH=3");
            Goto(S::rf1SendCSI);
            break;
        case S::rf1StrtTrn:
            if (LineHolds("CONNECT")) {
                training_bytes_ = 0;
                training_non_zero_ = 0;
                // 255 stands for no pending DLE.
                last_char_ = 255;
                // The line feed that ends the CONNECT line may still be unread, and it must not
                // count as training data.
                skip_line_feed_ = true;
                modem_.ClearResponse();
                port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kResponseTimeout);
                Goto(S::rf1CollTrn);
            }
            break;
        case S::rf1CollTrn:
            TrainingData(trigger, real);
            break;
        case S::rf1Retrain:
            if (LineHolds("CONNECT")) {
                port_.Put(BuildResponseFrame(fcf::kFtt, true));
                // At the lowest speed there is no training left: the call ends once the
                // modem has sent FTT.
                training_failed_ = modem_data_.tcf_modulation == "24";
            } else if (LineOk() && training_failed_) {
                training_failed_ = false;
                Abort(fax_code::kFailedToTrain);
            } else if (LineOk()) {
                // With FTT sent, the sender is expected to start its frames and training again, so
                // the engine goes back to listening.
                modem_.SendCommand("AT+FRH=3");
                Goto(S::rf1CollFrms);
            }
            break;
        case S::rf1FinTrn:
            // Matching only the end of "NO CARRIER" still recognises the answer when its first
            // characters are lost.
            if (LineHolds("RRIER")) {
                if (common_.HasOption(fax_option::kSoftwareFlow))
                    port_.SetSoftwareFlowControl(false);
                Goto(S::rf1SendCFR);
                PauseThen(20ms, [this] { modem_.SendCommand("AT+FTH=3"); });
            }
            break;
        case S::rf1SendCFR:
            if (LineHolds("CONNECT")) {
                if (common_.HasOption(fax_option::kSoftwareFlow))
                    port_.SetSoftwareFlowControl(true);
                port_.Put(BuildResponseFrame(fcf::kCfr, true));
            } else if (LineOk()) {
                modem_.SendCommand("AT+FRM=" + modem_data_.page_modulation);
                // Goto comes before AcceptCall, because a refusal or a file error moves on to
                // rfAbort, which a later Goto would undo.
                Goto(S::rf1WtPgCnnct);
                AcceptCall(true);
            }
            break;
        case S::rf1WtPgCnnct:
            if (LineHolds("CONNECT")) {
                SetStatus(fax_status::kConnectionParams);
                Goto(S::rfStartPage);
            }
            break;

        case S::rf2ValCnnct:
            if (IsClass2Report(modem_data_, line_, Class2Entry::kConnectReport)) {
                // This report and the ID report restart the timeout, so time spent on the
                // connection is not taken from the later steps.
                port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kResponseTimeout);
                SetStatus(fax_status::kCallIsFax, false);
                Goto(S::rf2GtSndID);
            }
            break;
        case S::rf2GtSndID:
            // AcceptCall depends on the ID report; when none comes, the file is created by
            // StartPage instead.
            if (IsClass2Report(modem_data_, line_, Class2Entry::kTransmitIdReport)) {
                port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kResponseTimeout);
                common_.remote_station_id = CleanStationId(line_);
                AcceptCall(false);
            } else if (IsClass2Report(modem_data_, line_, Class2Entry::kNegotiatedReport)) {
                ReadClass2Parameters(modem_data_, line_);
                SetStatus(fax_status::kConnectionParams);
            } else if (LineOk()) {
                modem_.SendCommand("AT+FDR");
                modem_data_.status_pending = true;
                Goto(S::rf2GtCnnct);
            }
            break;
        case S::rf2GtCnnct:
            if (IsClass2Report(modem_data_, line_, Class2Entry::kNegotiatedReport)) {
                ReadClass2Parameters(modem_data_, line_);
                SetStatus(fax_status::kConnectionParams);
            } else if (LineHolds("CONNECT")) {
                if (common_.HasOption(fax_option::kSoftwareFlow))
                    port_.SetSoftwareFlowControl(true);
                Goto(S::rfStartPage);
            }
            break;

        case S::rfStartPage:
            StartPage();
            break;
        case S::rfGtPgDta:
            // PageData reads the port directly and never sees the trigger, so the timeout has to
            // be caught here.
            if (trigger == FaxTrigger::kMainTimer && real) {
                Abort(fax_code::kFatalTimeOut);
                break;
            }
            PageData();
            break;

        case S::rf1FinPage:
            if (LineHolds("RRIER")) {
                modem_.SendCommand("AT+FRH=3");
                Goto(S::rf1WaitEOP);
            }
            break;
        case S::rf1WaitEOP:
            if (!LineOk()) break;
            if (modem_data_.final_frame) {
                modem_data_.final_frame = false;
                // With the X bit masked off, the comparisons work whether it was set or not.
                const std::uint8_t kind = modem_data_.last_fcf & ~fcf::kXBit;
                // MPS announces another page under the same settings and EOM another page after a
                // new negotiation; anything else, such as EOP, ends the fax.
                modem_data_.more_pages = kind == fcf::kMps || kind == fcf::kEom;
                eom_ = kind == fcf::kEom;
                SetStatus(fax_status::kGettingEop);
                Goto(S::rf1WritePage);
            } else {
                modem_.SendCommand("AT+FRH=3");
            }
            break;
        case S::rf1WritePage:
            // The page is written before the confirmation is sent: a write error aborts the call,
            // and the sender is not told that the page arrived.
            if (const int code = FinishFilePage(); code != 0) {
                Abort(code);
                break;
            }
            modem_.SendCommand("AT+FTH=3");
            SetStatus(fax_status::kGettingDocStatus);
            Goto(S::rf1SendMCF);
            break;
        case S::rf1SendMCF:
            if (LineHolds("CONNECT")) {
                // After EOM the second argument is false, as more frames follow: the state goes
                // back to rf1SendCSI and the negotiation starts again.
                const bool again = eom_ && modem_data_.more_pages;
                port_.Put(BuildResponseFrame(fcf::kMcf, !again));
                if (again) {
                    eom_ = false;
                    Goto(S::rf1SendCSI);
                }
            } else if (LineOk()) {
                if (modem_data_.more_pages && eom_) {
                    eom_ = false;
                    Goto(S::rf1SendCSI);
                    PauseThen(200ms, [this] { modem_.SendCommand("AT+FTH=3"); });
                } else if (modem_data_.more_pages) {
                    // The next page follows at once: its CONNECT comes before the data.
                    modem_.SendCommand("AT+FRM=" + modem_data_.tcf_modulation);
                    phase_ = DocumentPhase::kPageFileOpen;
                    Goto(S::rf1WtPgCnnct);
                } else {
                    Goto(S::rf1WaitDCN);
                    PauseThen(200ms, [this] {
                        // Listening for the disconnect starts before the file is closed, so a slow
                        // close does not hold it up.
                        modem_.SendCommand("AT+FRH=3");
                        if (const int code = CloseFile(); code != 0) {
                            Abort(code);
                            return;
                        }
                        ReportFaxLog(common_, FaxLogCode::kReceiveOk);
                        // The name is cleared after the report, since the owner's log may still
                        // need it.
                        common_.fax_file.clear();
                        SetStatus(fax_status::kGettingHangup);
                    });
                }
            }
            break;
        case S::rf1WaitDCN:
            if (!LineOk()) break;
            // Other frames may come before the last one, so frames are asked for until final_frame
            // is set.
            if (modem_data_.final_frame) {
                modem_data_.final_frame = false;
                common_.error = 0;
                modem_.SendCommand("ATH");
                Goto(S::rf1WtHngp);
            } else {
                modem_.SendCommand("AT+FRH=3");
            }
            break;
        case S::rf1WtHngp:
            if (LineOk()) {
                SetStatus(fax_status::kGotHangupCode);
                Goto(S::rfComplete);
            }
            break;

        case S::rf2GtPgRslt:
            Class2PageResult();
            break;
        case S::rf2GetFHNG:
            if (IsClass2Report(modem_data_, line_, Class2Entry::kHangupReport)) {
                modem_data_.hangup_code = HangupCode(line_);
                SetStatus(fax_status::kGotHangupCode);
            } else if (line_.find("+FET") != std::string::npos) {
                SetStatus(fax_status::kGettingHangup);
            } else if (LineOk()) {
                Goto(S::rfComplete);
            }
            break;

        case S::rfComplete:
            Complete();
            break;
        case S::rfAbort:
            AbortCall();
            break;
    }
}

// Resets what belongs to one call, as a run comes back here for the next one. call_bytes_ and
// call_pages_ are compared with max_bytes and max_pages, so the limits apply to a call and not to
// a run or a single file.
void FaxReceiveEngine::InitCall() {
    page_buffer_used_ = 0;
    last_char_ = 255;
    line_.clear();
    modem_.ClearResponse();
    rings_ = 0;
    frame_retries_ = 0;
    training_bytes_ = 0;
    training_non_zero_ = 0;
    call_bytes_ = 0;
    call_pages_ = 0;
    common_.remote_station_id.clear();
    common_.fax_file.clear();
    common_.current_page = 0;
    common_.bytes_transferred = 0;
    common_.page_count = 0;
    modem_data_.hangup_code = 0;
    eom_ = false;
    phase_ = DocumentPhase::kNewFileNeeded;
    if (constant_status) ShowFirst();
    if (common_.HasOption(fax_option::kSoftwareFlow)) port_.SetSoftwareFlowControl(false);
    port_.SetDtrRts(true);
    SetStatus(fax_status::kWaitingForCall, false);
    if (common_.fax_class == FaxClass::fcClass1) {
        modem_.SendCommand("AT+FCLASS=1");
        Goto(S::rf1Init1);
    } else {
        modem_.SendCommand(Class2Command(modem_data_, Class2Entry::kClass));
        Goto(S::rf2Init1);
    }
}

void FaxReceiveEngine::Waiting() {
    if (LineHolds("RING")) {
        // With AnswerOnRing 3 the first two rings return here and the third answers; 0 is treated
        // as 1.
        if (++rings_ < std::max(modem_data_.AnswerOnRing(), 1)) return;
        phase_ = DocumentPhase::kNewFileNeeded;
        ShowFirst();
        port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kResponseTimeout);
        Goto(S::rfAnswer);
    } else if (LineHolds("NO C")) {
        SetStatus(fax_status::kNoConnect);
    } else if (LineHolds("CONNECT")) {
        ShowFirst();
        Abort(fax_code::kIncomingDataCall);
    } else if (LineHolds("VOICE") || LineHolds("VCON")) {
        ShowFirst();
        Abort(fax_code::kVoiceAnswer);
    }
}

void FaxReceiveEngine::Answer() {
    ShowFirst();
    // The wait for the caller's side starts once ATA is out.
    modem_.SendCommand("ATA",
                       [this] { port_.ArmTimer(FaxTrigger::kMainTimer, modem_data_.DialWait()); });
    SetStatus(fax_status::kAnswering);
    Goto(common_.fax_class == FaxClass::fcClass1 ? S::rf1SendCSI : S::rf2ValCnnct);
}

// Asks the owner whether to take the fax and creates its file if a new one is needed. A refusal is
// logged as skipped and goes to rfAbort; in the Class 2 path AT+FKS first tells the modem to end
// the session.
void FaxReceiveEngine::AcceptCall(bool class1) {
    if (!RequestAccept(common_)) {
        if (!class1) port_.Put("AT+FKS\r");
        RecordFaxError(common_, fax_code::kFileRejected);
        ReportFaxLog(common_, FaxLogCode::kReceiveSkipped);
        Goto(S::rfAbort);
        return;
    }
    if (!class1) SetStatus(fax_status::kGotStationId);
    // After EOM the Class 1 negotiation runs again with the file still open, and the new pages go
    // on in that file.
    if (phase_ != DocumentPhase::kNewFileNeeded) return;
    if (const int code = CreateFile(); code != 0) {
        Abort(code);
        return;
    }
    ReportFaxLog(common_, FaxLogCode::kReceiveStart);
    phase_ = DocumentPhase::kPageFileOpen;
    // StartPage adds one, so the first page becomes 1.
    common_.current_page = 0;
}

void FaxReceiveEngine::StartPage() {
    ++common_.current_page;
    // With max_pages 200, the 201st page of the call aborts it.
    if (++call_pages_ > max_pages) {
        Abort(fax_code::kReceiveLimit);
        return;
    }
    int code = 0;
    // A new document closes the previous file first, and its pages count from 1 again.
    if (phase_ == DocumentPhase::kNewFileNeeded) {
        if (FileOpen()) code = CloseFile();
        if (code == 0 && FileOpen() == false) {
            code = CreateFile();
            if (code == 0) ReportFaxLog(common_, FaxLogCode::kReceiveStart);
            common_.current_page = 1;
        }
        phase_ = DocumentPhase::kPageFileOpen;
    } else if (!FileOpen()) {
        code = CreateFile();
        if (code == 0) ReportFaxLog(common_, FaxLogCode::kReceiveStart);
    }
    if (code == 0) code = StartFilePage();
    if (code != 0) {
        Abort(code);
        return;
    }
    page_buffer_used_ = 0;
    last_char_ = 255;
    skip_line_feed_ = true;
    modem_.ClearResponse();
    // Counted per page, unlike call_bytes_, which runs on through the call.
    common_.bytes_transferred = 0;
    port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kResponseTimeout);
    // The DC2 tells a Class 2 modem that the page data may now be sent.
    if (common_.fax_class != FaxClass::fcClass1) port_.PutChar(static_cast<char>(kDc2));
    SetStatus(fax_status::kGettingPage);
    Goto(S::rfGtPgDta);
}

// Undoes the DLE stuffing: DLE ETX ends the page, and DLE DLE stands for one data byte 0x10.
// last_char_ and skip_line_feed_ are members, so a pair split between two calls is still
// recognised. At most kMaxDataPerCall bytes are taken at a time, so that a steady stream does not
// keep other events waiting.
void FaxReceiveEngine::PageData() {
    bool ended = false;
    int taken = 0;
    while (taken < kMaxDataPerCall && port_.CharReady()) {
        const int c = port_.GetChar();
        ++taken;
        if (skip_line_feed_) {
            skip_line_feed_ = false;
            if (c == '\n') continue;
        }
        int code = 0;
        if (last_char_ == kDle) {
            last_char_ = 255;
            if (c == kEtx) {
                ended = true;
                break;
            }
            if (c == kDle) code = StoreByte(kDle);
            // A DLE before any other character is dropped.
        } else if (c == kDle) {
            last_char_ = kDle;
        } else {
            code = StoreByte(static_cast<std::uint8_t>(c));
        }
        if (code != 0) {
            Abort(code);
            return;
        }
    }
    if (!ended) {
        // Each batch restarts the timeout, which therefore limits the silence and not the length
        // of a page. Characters still in the port are left to a queued data trigger.
        port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kResponseTimeout);
        if (port_.CharReady()) Later(FaxTrigger::kData);
        return;
    }
    // Writes out the tail of the page now, so that a write error shows before the end-of-page
    // exchange.
    if (const int code = FlushPageBuffer(); code != 0) {
        Abort(code);
        return;
    }
    modem_.ClearResponse();
    SetStatus(fax_status::kGettingPage);
    if (common_.HasOption(fax_option::kSoftwareFlow)) port_.SetSoftwareFlowControl(false);
    port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kResponseTimeout);
    Goto(common_.fax_class == FaxClass::fcClass1 ? S::rf1FinPage : S::rf2GtPgRslt);
}

// Judges the training signal, which should be all zero bytes. The timeout set in rf1StrtTrn is not
// restarted here, so it covers the whole training.
void FaxReceiveEngine::TrainingData(FaxTrigger trigger, bool real) {
    if (trigger == FaxTrigger::kMainTimer && real) {
        Abort(fax_code::kFatalTimeOut);
        return;
    }
    bool ended = false;
    while (port_.CharReady()) {
        const int c = port_.GetChar();
        if (skip_line_feed_) {
            skip_line_feed_ = false;
            if (c == '\n') continue;
        }
        if (last_char_ == kDle) {
            last_char_ = 255;
            if (c == kEtx) {
                ended = true;
                break;
            }
        } else if (c == kDle) {
            last_char_ = kDle;
            continue;
        }
        ++training_bytes_;
        if (c != 0) ++training_non_zero_;
    }
    if (!ended) return;
    modem_.ClearResponse();
    // Fewer than one byte in ten may be non-zero: of 1000 bytes, 99 bad ones pass and 100 fail.
    // Training without any data fails too, since 0 < 0 is false.
    const bool good = training_non_zero_ * 10 < training_bytes_;
    if (good) {
        Goto(S::rf1FinTrn);
        return;
    }
    modem_.SendCommand("AT+FTH=3");
    Goto(S::rf1Retrain);
}

// Handles the lines that follow a page: the page status decides whether the page is kept, +FET
// sets phase_ for what comes next, and OK moves on according to phase_.
void FaxReceiveEngine::Class2PageResult() {
    if (IsClass2Report(modem_data_, line_, Class2Entry::kPageStatusReport)) {
        SetStatus(fax_status::kGettingEop);
        const char digit = PageStatusDigit(line_);
        // Status 1, 3 and 5 keep the page; with any other digit it is dropped from the file.
        const int code =
            digit == '1' || digit == '3' || digit == '5' ? FinishFilePage() : DropFilePage();
        if (code != 0) Abort(code);
    } else if (line_.find("+FET") != std::string::npos) {
        SetStatus(fax_status::kGettingDocStatus);
        switch (PageStatusDigit(line_)) {
            case '0':
                phase_ = DocumentPhase::kPageFileOpen;
                break;
            case '1':
                phase_ = DocumentPhase::kNewFileNeeded;
                break;
            case '2':
                phase_ = DocumentPhase::kEndOfDocument;
                break;
            case '3':
                phase_ = DocumentPhase::kClass2Other;
                break;
            default:
                phase_ = DocumentPhase::kOther;
                break;
        }
    } else if (line_.find("ERROR") != std::string::npos) {
        // The page counts as lost, but the call goes on with the next AT+FDR.
        if (const int code = DropFilePage(); code != 0) {
            Abort(code);
            return;
        }
        modem_.SendCommand("AT+FDR");
        Goto(S::rf2GtCnnct);
    } else if (LineOk()) {
        // Sent after the last page as well; the modem's hang-up report is then awaited in
        // rf2GetFHNG.
        modem_.SendCommand("AT+FDR");
        if (phase_ == DocumentPhase::kEndOfDocument) {
            if (const int code = CloseFile(); code != 0) {
                Abort(code);
                return;
            }
            ReportFaxLog(common_, FaxLogCode::kReceiveOk);
            common_.fax_file.clear();
            SetStatus(fax_status::kGettingHangup);
            Goto(S::rf2GetFHNG);
        } else {
            Goto(S::rf2GtCnnct);
        }
    }
}

void FaxReceiveEngine::Complete() {
    // SwitchBaud finishes through a callback; until then OnTrigger lets only status ticks, an
    // abort and a lost port through.
    waiting_ = true;
    modem_.SwitchBaud(false, [this] {
        waiting_ = false;
        if (one_fax) {
            modem_data_.modem_initialised = false;
            if (!constant_status || user_abort_) ShowLast();
            EndRun();
            return;
        }
        if (!constant_status) ShowLast();
        Goto(S::rfInit);
        // Sets the machine going again, as this runs from a callback and not from within RunState.
        Resume();
    });
}

// Closes a partly received file first, so that its pages are kept and logged as a failed fax, and
// then hangs up. The run goes on with the next call unless the user aborted or kExitOnError is
// set.
void FaxReceiveEngine::AbortCall() {
    if (FileOpen()) {
        FinishFilePage();
        CloseFile();
        ReportFaxLog(common_, FaxLogCode::kReceiveFailed);
    }
    waiting_ = true;
    modem_.ReceiverHangup([this] {
        waiting_ = false;
        if (!constant_status || user_abort_) ShowLast();
        if (common_.HasOption(fax_option::kExitOnError) || user_abort_) {
            EndRun();
            return;
        }
        Goto(S::rfInit);
        Resume();
    });
}

void FaxReceiveEngine::EndRun() {
    // rfDone is set first, so that triggers arriving while the run is closed down are ignored.
    Goto(S::rfDone);
    modem_data_.modem_initialised = false;
    FinishFaxRun(port_, common_);
}

// The owner is asked to fill in common_.fax_file, and an empty name is an error. An EFaxError from
// the writer becomes its code, so the callers only test for 0.
int FaxReceiveEngine::CreateFile() {
    RequestFileName(common_);
    if (common_.fax_file.empty()) return fax_code::kNoFileName;
    try {
        writer_ = std::make_unique<FxfWriter>(
            common_.fax_file, PaddedStationId(common_.remote_station_id), DosDateTimeNow());
    } catch (const EFaxError& error) {
        writer_.reset();
        return error.Code();
    }
    common_.page_count = 0;
    page_started_ = false;
    return 0;
}

int FaxReceiveEngine::StartFilePage() {
    if (!FileOpen()) return fax_code::kNoFile;
    std::uint16_t flags = 0;
    if (modem_data_.fine) flags |= kFxfFine;
    if (modem_data_.wide) flags |= kFxfWide;
    try {
        writer_->BeginPage(flags);
    } catch (const EFaxError& error) {
        return error.Code();
    }
    page_started_ = true;
    page_buffer_used_ = 0;
    return 0;
}

int FaxReceiveEngine::StoreByte(std::uint8_t byte) {
    // Tested before the byte is stored, so a call can bring exactly max_bytes bytes and fails on
    // the next one.
    if (call_bytes_ >= max_bytes) return fax_code::kReceiveLimit;
    // Only Class 2 bytes are mirrored; those of Class 1 and 2.0 are stored as they come.
    if (common_.fax_class == FaxClass::fcClass2) byte = Reversed(byte);
    page_buffer_[page_buffer_used_++] = byte;
    ++call_bytes_;
    ++common_.bytes_transferred;
    // Flushing as soon as the buffer is full leaves room for the next byte, as FlushPageBuffer
    // empties it on success and failure alike.
    if (page_buffer_used_ == page_buffer_.size()) return FlushPageBuffer();
    return 0;
}

int FaxReceiveEngine::FlushPageBuffer() {
    // Bytes that have no open page to go to are thrown away.
    if (page_buffer_used_ == 0 || !FileOpen() || !page_started_) {
        page_buffer_used_ = 0;
        return 0;
    }
    try {
        writer_->WriteImage(std::span(page_buffer_.data(), page_buffer_used_));
    } catch (const EFaxError& error) {
        page_buffer_used_ = 0;
        return error.Code();
    }
    page_buffer_used_ = 0;
    return 0;
}

// Does nothing when no page is open, so AbortCall can call it just before CloseFile, which calls
// it again. The page is ended even if the flush failed, and the first error is the one returned.
int FaxReceiveEngine::FinishFilePage() {
    if (!FileOpen() || !page_started_) return 0;
    int code = FlushPageBuffer();
    try {
        writer_->EndPage();
    } catch (const EFaxError& error) {
        if (code == 0) code = error.Code();
    }
    page_started_ = false;
    common_.page_count = writer_->PageCount();
    return code;
}

int FaxReceiveEngine::DropFilePage() {
    if (!FileOpen() || !page_started_) return 0;
    // Buffered bytes are discarded before they reach the writer; DropPage deals with those already
    // written.
    page_buffer_used_ = 0;
    page_started_ = false;
    try {
        writer_->DropPage();
    } catch (const EFaxError& error) {
        return error.Code();
    }
    return 0;
}

int FaxReceiveEngine::CloseFile() {
    if (!FileOpen()) return 0;
    int code = FinishFilePage();
    try {
        // The station ID is given again here, because it may have arrived after the file was
        // created.
        writer_->Finish(PaddedStationId(common_.remote_station_id), DosDateTimeNow());
    } catch (const EFaxError& error) {
        if (code == 0) code = error.Code();
    }
    // Released after an error too, so that the same file is not finished twice.
    writer_.reset();
    return code;
}

}  // namespace lks::fax
