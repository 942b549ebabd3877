/*
 * Sends faxes one after another through a modem, as a state machine that port triggers advance.
 * Prepare resets the run and sets up the modem; OnTrigger filters the triggers and hands the rest
 * to Loop; RunState does the work of the current state and names the next with Goto. Class 1
 * states exchange the training and page-end frames themselves, class 2 and 2.0 states read the
 * modem's reports, and both share the states that send covers and pages. While waiting_ is set a
 * modem procedure owns the run, and its callback clears the flag before the run goes on.
 */
#include "fax/fax_send_engine.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "fax/fax_error.h"
#include "fax/fax_frames.h"
#include "fax/fax_time.h"

namespace lks::fax {

namespace {

using namespace std::chrono_literals;
using S = SendState;

// Free output space, in bytes, that page data waits for: the port is armed with it, and SendCover
// and SendPage stop writing when less is left.
constexpr std::size_t kOutputFreeLevel = 4096;
// Running out of this time in tfWaitXon counts as the go-ahead, not as a failure.
constexpr std::int32_t kXonTicks = 18;
// When this wait for the answer to a page end runs out, the page-end command is sent again rather
// than the fax aborted.
constexpr std::int32_t kPostPageTicks = 54;
constexpr std::int32_t kHangupTicks = 26;
constexpr std::int32_t kFdtTicks = 546;
// tf1PrepEOP counts before it tests, so the page-end command goes out at most three times per page
// and the fourth entry aborts.
constexpr int kPostPageAttempts = 3;
constexpr std::size_t kCoverLineLength = 255;
constexpr char kXon = 0x11;

// While one machine asks its owner for the next fax, no machine of the process asks again.
bool serving_next_fax = false;

// Indexed by the numeric value of SendState, so the order here must follow the enum; a state added
// in one place and not at the same position in the other shifts the names in the log.
constexpr std::array<std::string_view, 49> kStateNames = {
    "tfNone",      "tfGetEntry",   "tfInit",       "tf1Init1",     "tf2Init1",     "tf2Init1A",
    "tf2Init1B",   "tf2Init2",     "tf2Init3",     "tfDial",       "tfRetryWait",  "tf1Connect",
    "tf1SendTSI",  "tf1TSIRespns", "tf1DCSRspns",  "tf1TrainStrt", "tf1TrainFnsh", "tf1WaitCFR",
    "tf1WaitPgCn", "tf2Connect",   "tf2GetParams", "tfWaitXon",    "tfWaitFrHead", "tfSndPgeHdr",
    "tfOpenCover", "tfSendCover",  "tfPrepPage",   "tfSendPage",   "tfDrainPage",  "tf1PageEnd",
    "tf1PrepEOP",  "tf1SendEOP",   "tf1WaitMPS",   "tf1WaitEOP",   "tf1WaitMCF",   "tf1SendDCN",
    "tf1Hangup",   "tf1WaitHngp",  "tf2SendEOP",   "tf2WaitFPTS",  "tf2WaitFET",   "tf2WaitPgOK",
    "tf2SndNwPrm", "tf2NextPage",  "tf20ChckPg",   "tfClose",      "tfCompleteOK", "tfAbort",
    "tfDone"};

// Compares the last tail.size() characters without regard to case: "COVER.FXF" ends with ".fxf". A
// tail longer than the text never matches, and that test must come first, as the iterator
// arithmetic would otherwise start before the text.
bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    if (tail.size() > text.size()) return false;
    return std::equal(tail.begin(), tail.end(), text.end() - static_cast<long>(tail.size()),
                      [](char a, char b) {
                          // toupper is undefined for negative values, which a plain char above 127
                          // can have, hence the casts.
                          return std::toupper(static_cast<unsigned char>(a)) ==
                                 std::toupper(static_cast<unsigned char>(b));
                      });
}

}  // namespace

// The index is not checked, so state must be one of the enumerators.
std::string_view SendStateName(SendState state) {
    return kStateNames[static_cast<std::size_t>(state)];
}

FaxSendEngine::FaxSendEngine(FaxDispatcher& port, std::string_view station_id, FaxOwner* owner)
    : FaxEngineBase(port, station_id, owner, true) {}

FaxSendEngine::~FaxSendEngine() = default;

// bytes_transferred counts what was handed to the port, so the bytes still waiting in its output
// are taken off: 5000 handed over with 1200 waiting gives 3800. The output can also hold header
// lines and fill that were not counted, which is why the result is held at 0 or above.
std::int64_t FaxSendEngine::BytesSent() const {
    std::int64_t waiting = port_.IsOpen() ? static_cast<std::int64_t>(port_.OutputUsed()) : 0;
    // A single waiting byte is counted as an empty output.
    if (waiting == 1) waiting = 0;
    return std::max<std::int64_t>(common_.bytes_transferred - waiting, 0);
}

void FaxSendEngine::Prepare(std::function<void()> done) {
    // A blank means that no page has gone before, so ResolutionChanges answers false until
    // DrainPage stores a real value.
    modem_data_.previous_resolution = ' ';
    // The Windows font needs both the setting and a painter factory; without either one the text
    // is drawn with the fax font. An existing converter is kept as long as its mode still fits.
    const bool enhanced = modem_data_.EnhTextEnabled() && painter_factory_ != nullptr;
    const auto mode = enhanced ? FaxConverter::Mode::WindowsFont : FaxConverter::Mode::FaxFont;
    if (!converter_ || converter_->GetMode() != mode)
        converter_ = enhanced ? FaxConverter::CreateWindowsFontConverter(painter_factory_())
                              : FaxConverter::CreateFaxFontConverter();

    // The state has to leave tfNone or tfDone here, because OnTrigger ignores triggers in those
    // two.
    Goto(S::tfGetEntry);
    common_.status = fax_status::kInitializing;
    common_.error = 0;
    user_abort_ = false;
    waiting_ = false;
    ReportFaxStatus(common_, true, false);

    common_.bytes_transferred = 0;
    common_.current_page = 1;
    common_.page_length = 0;
    common_.remote_station_id.clear();
    common_.cover_count = 0;
    common_.fax_file.clear();
    common_.cover_file.clear();
    common_.phone_number.clear();
    common_.dial_attempt = 0;

    // done is called after success and failure alike; the caller tells them apart by
    // common_.error. The callback holds this, so the engine must outlive the modem's preparation.
    modem_.PrepareModem(true, [this, done = std::move(done)](int error) {
        if (error != 0)
            RecordFaxError(common_, error);
        else
            common_.in_progress = true;
        done();
    });
}

std::string FaxSendEngine::LogText() const {
    return std::string(SendStateName(state_)) + " " +
           std::to_string(port_.IsOpen() ? port_.OutputUsed() : 0);
}

// The order of the tests matters: a lost port and a user abort are handled even during a pause,
// while other triggers must not reach a state whose next command has yet to be sent.
void FaxSendEngine::OnTrigger(FaxTrigger trigger) {
    if (state_ == S::tfDone || state_ == S::tfNone) return;
    if (trigger == FaxTrigger::kPortLost) {
        // AbortFax already has a hang-up under way, and its callback decides how the run goes on;
        // ending the run here as well would finish it twice.
        if (state_ == S::tfAbort && waiting_) return;
        waiting_ = false;
        // Drops a delayed step, so that it does not send its command after the run has ended.
        port_.CancelPause();
        CloseFile();
        RecordFaxError(common_, fax_code::kBadResponse);
        ReportFaxLog(common_, FaxLogCode::kTransmitFailed);
        ReportFaxStatus(common_, false, true);
        EndRun();
        return;
    }
    if (trigger == FaxTrigger::kAbort) {
        // The abort is already being carried out, so a repeated request changes nothing.
        if (state_ == S::tfAbort) return;
        TakeUserAbort();
        return;
    }
    if (state_ == S::tfAbort) return;
    if (waiting_) {
        if (trigger == FaxTrigger::kStatusTimer) {
            ReportStatusTick();
        }
        return;  // input stays queued until the pause has ended
    }
    // The owner may let events run while it is asked for the next fax. Without this test such a
    // trigger would enter GetEntry a second time from inside the first call.
    if (state_ == S::tfGetEntry && serving_next_fax) return;
    Loop(trigger, false);
}

// Tells the states that wait for a modem answer from those that work on their own. A state missing
// from the list counts as waiting, so a new one that acts by itself, or handles kMainTimer in
// RunState as tfWaitXon does, has to be added.
bool FaxSendEngine::IsResponseState() const {
    switch (state_) {
        case S::tfNone:
        case S::tfGetEntry:
        case S::tfInit:
        case S::tfDial:
        case S::tfRetryWait:
        case S::tfWaitXon:
        case S::tfWaitFrHead:
        case S::tfSndPgeHdr:
        case S::tfOpenCover:
        case S::tfSendCover:
        case S::tfPrepPage:
        case S::tfSendPage:
        case S::tfDrainPage:
        case S::tf1PrepEOP:
        case S::tf2SendEOP:
        case S::tf2SndNwPrm:
        case S::tf2NextPage:
        case S::tfClose:
        case S::tfCompleteOK:
        case S::tfAbort:
        case S::tfDone:
            return false;
        default:
            return true;
    }
}

// Decides what silence means in a state that waits for an answer. Before the connection it is no
// answer, after a page end it is worth another try, and after the final ATH it calls for a forced
// hang-up; elsewhere it ends the fax.
void FaxSendEngine::OnMainTimeoutInResponseState() {
    switch (state_) {
        case S::tf1Connect:
        case S::tf2Connect:
            Abort(fax_code::kNoAnswer);
            break;
        case S::tf1WaitMCF:
            // A character sent during AT+FRH makes a class 1 modem give up receiving, so that it
            // will take the next command. tf1PrepEOP limits how often this is repeated.
            port_.PutChar(' ');
            Goto(S::tf1PrepEOP);
            break;
        case S::tf1WaitHngp:
            // The last page is confirmed by now, so the fax goes on to tfClose as a success even
            // though the modem did not answer ATH.
            waiting_ = true;
            modem_.ForcedHangup([this] {
                waiting_ = false;
                Goto(S::tfClose);
                Resume();
            });
            break;
        default:
            Abort(fax_code::kFatalTimeOut);
            break;
    }
}

// Takes responses until there is a text line for RunState, left in line_, and returns false when
// none is ready. Frames are used up on the way. An abort also returns true, without a line for the
// old state, so that tfAbort gets its turn.
bool FaxSendEngine::ReadLine() {
    // The loop's condition checks the response; the optional-access check does not see it.
    // NOLINTBEGIN(bugprone-unchecked-optional-access)
    while (auto response = modem_.ReadResponse()) {
        if (!response->IsLine()) {
            HandleFrame(response->text);
            // Reading on after an abort would take further answers for a state that has been left.
            if (state_ == S::tfAbort) return true;
            continue;
        }
        line_ = std::move(response->text);
        // ERROR ends the fax except in these states. Of them, tf1WaitMCF sends the page-end
        // command again and tf20ChckPg asks for the page status.
        if (line_.find("ERROR") != std::string::npos && state_ != S::tf1SendEOP &&
            state_ != S::tf1WaitEOP && state_ != S::tf1WaitMCF && state_ != S::tf20ChckPg) {
            Abort(fax_code::kBadResponse);
            return true;
        }
        // A hang-up report in the middle of a call is a failure. The two excepted states can get
        // one as the normal end of the call, so they store the code and wait for the line that
        // follows.
        if (IsClass2Report(modem_data_, line_, Class2Entry::kHangupReport) &&
            state_ != S::tf2WaitFET && state_ != S::tf20ChckPg) {
            modem_data_.hangup_code = HangupCode(line_);
            Abort(fax_code::kBadResponse);
            return true;
        }
        return true;
    }
    // NOLINTEND(bugprone-unchecked-optional-access)
    return false;
}

// Acts on what the modem layer made of a received frame. Plain frames need nothing here, since
// their content is already in modem_data_ for the waiting state to test once OK arrives.
void FaxSendEngine::HandleFrame(std::string_view frame) {
    switch (modem_.HandleFrame(frame)) {
        case FrameResult::kIncompatible:
            // The remote can repeat its frame; the flag, cleared for the next fax in GetEntry,
            // lets the first one alone record the error.
            if (!incompatible_recorded_) {
                incompatible_recorded_ = true;
                Abort(fax_code::kIncompatible);
            }
            break;
        case FrameResult::kRetrain:
            // Every request for new training costs one speed step; when there is no slower speed
            // left, the fax fails.
            if (!StepDownSpeed(modem_data_)) {
                Abort(fax_code::kFailedToTrain);
                break;
            }
            // The X bit differs with the station that sent the frame, so it is masked off before
            // the comparison.
            if ((modem_data_.last_fcf & ~fcf::kXBit) == fcf::kRtn) {
                // The remote did not take the page: it goes again after the new training.
                if (++page_retries_ > kPageRetryLimit) {
                    Abort(fax_code::kMidSessionFailure);
                    break;
                }
                // DrainPage has already moved on to the next page by the time RTN arrives, so the
                // position must be set back before training starts.
                if (const int code = ReturnToSentPage(); code != 0) {
                    Abort(code);
                    break;
                }
            }
            // Training restarts with the DCS frame, which tf1TSIRespns sends on CONNECT; the
            // station ID is not sent again.
            modem_.SendCommand("AT+FTH=3");
            Goto(S::tf1TSIRespns);
            break;
        case FrameResult::kDisconnect:
            Abort(fax_code::kCancelRequested);
            break;
        case FrameResult::kNone:
            break;
    }
}

// Records the error and changes the state, but does no cleaning up: that happens when tfAbort
// runs. Callers must return without another Goto, which would lose the abort.
void FaxSendEngine::Abort(int code) {
    RecordFaxError(common_, code);
    Goto(S::tfAbort);
}

void FaxSendEngine::ReportStatus() {
    ReportFaxStatus(common_, false, false);
}

// Does one step of the current state. In a continuation the trigger is left over from an earlier
// step and is not a new event, so states that act on a certain trigger also test real; otherwise
// one timeout could be taken by two states.
void FaxSendEngine::RunState(FaxTrigger trigger, bool continuation) {
    const bool real = !continuation;
    const bool class20 = common_.fax_class == FaxClass::fcClass2_0;
    // Captures this alone, so it can also be handed to SendCommand and run after RunState has
    // returned.
    const auto page_timeout = [this] {
        port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kPageDataTimeout);
    };

    switch (state_) {
        case S::tfNone:
        case S::tfDone:
        case S::tf1WaitEOP:
            break;
        case S::tfGetEntry:
            GetEntry();
            break;
        case S::tfInit:
            InitFax();
            break;
        case S::tf1Init1:
            InitStep([this] { Goto(S::tfDial); });
            break;
        // The class 2 setup is a chain in which each answer releases the next command: local ID,
        // for class 2.0 the flow control and report settings, then the page parameters, then
        // dialling.
        case S::tf2Init1:
            InitStep([this, class20] {
                modem_.SendCommand(LocalIdCommand());
                Goto(class20 ? S::tf2Init1A : S::tf2Init2);
            });
            break;
        case S::tf2Init1A:
            InitStep([this] {
                modem_.SendCommand("AT+FLO=2");
                Goto(S::tf2Init1B);
            });
            break;
        case S::tf2Init1B:
            InitStep([this] {
                // Turns on the reports of capabilities, negotiated values and station ID that
                // tf2GetParams reads, and leaves those of non-standard frames off.
                modem_.SendCommand("AT+FNR=1,1,1,0");
                Goto(S::tf2Init2);
            });
            break;
        case S::tf2Init2:
            InitStep([this] {
                // These values come from the page header that InitFax has read, so the file must
                // be opened before the modem is set up.
                modem_.SendCommand(Class2Command(modem_data_, Class2Entry::kParameters,
                                                 "=" + Class2PageParameters(modem_data_)));
                Goto(S::tf2Init3);
            });
            break;
        case S::tf2Init3:
            InitStep([this] { Goto(S::tfDial); });
            break;
        case S::tfDial:
            Dial();
            break;
        case S::tfRetryWait:
            // A continuation straight after RedialRule must not dial, or the wait between the
            // attempts would be skipped.
            if (real) Goto(S::tfDial);
            break;

        case S::tf1Connect:
            // CONNECT here announces a frame from the remote; the frame itself goes through
            // HandleFrame, and the OK after it is what moves this state on.
            if (LineHolds("CONNECT")) break;
            // Parts of the results are matched to cover their variants: ANSWER finds NO ANSWER, NO
            // DIAL finds NO DIALTONE and NO DIAL TONE, and RRIER finds NO CARRIER. No answer is
            // treated like a busy line.
            if (LineHolds("BUSY") || LineHolds("ANSWER")) {
                RedialRule();
            } else if (LineHolds("VOICE") || LineHolds("VCON")) {
                Abort(fax_code::kVoiceAnswer);
            } else if (LineHolds("NO DIAL")) {
                Abort(fax_code::kNoDialTone);
            } else if (LineHolds("RRIER")) {
                Abort(fax_code::kNoConnect);
            } else if (LineOk()) {
                if (modem_data_.final_frame) {
                    // Cleared before the direction turns; a flag left set would make tf1WaitCFR
                    // take the old frame for the end of the next answer.
                    modem_data_.final_frame = false;
                    Goto(S::tf1SendTSI);
                    // The state is changed before the pause, so the CONNECT that answers the
                    // delayed command is met by tf1SendTSI.
                    PauseThen(200ms, [this] { modem_.SendCommand("AT+FTH=3"); });
                } else {
                    // The remote has more frames to send, so the receiver is started again.
                    modem_.SendCommand("AT+FRH=3");
                }
            }
            break;
        case S::tf1SendTSI:
            if (LineHolds("CONNECT")) {
                port_.Put(BuildTsiFrame(common_.station_id));
                Goto(S::tf1TSIRespns);
            }
            break;
        // Also the entry point for repeated training and for a page after RTP, where CONNECT
        // answers a fresh AT+FTH=3 and not the end of a TSI frame.
        case S::tf1TSIRespns:
            if (LineHolds("CONNECT")) {
                port_.Put(BuildDcsFrame(modem_data_));
                Goto(S::tf1DCSRspns);
            }
            break;
        case S::tf1DCSRspns:
            if (LineOk()) {
                modem_.SendCommand("AT+FTM=" + modem_data_.tcf_modulation);
                Goto(S::tf1TrainStrt);
            }
            break;
        case S::tf1TrainStrt:
            if (LineHolds("CONNECT")) {
                // Software flow control is on just for the bulk data; tf1TrainFnsh turns it off
                // before frames, whose bytes could be mistaken for XON or XOFF.
                if (common_.HasOption(fax_option::kSoftwareFlow))
                    port_.SetSoftwareFlowControl(true);
                port_.Put(BuildTcf(modem_data_.connect_bps) + "\x10\x03");
                Goto(S::tf1TrainFnsh);
            }
            break;
        case S::tf1TrainFnsh:
            if (LineOk()) {
                if (common_.HasOption(fax_option::kSoftwareFlow))
                    port_.SetSoftwareFlowControl(false);
                // A confirmation from an earlier training must not count for this one.
                modem_data_.cfr_received = false;
                Goto(S::tf1WaitCFR);
                PauseThen(200ms, [this] { modem_.SendCommand("AT+FRH=3"); });
            }
            break;
        // After the final frame there are two ways on: with CFR the page carrier is started, and
        // without it the training is repeated from the DCS frame. A retrain request has left this
        // state through HandleFrame already.
        case S::tf1WaitCFR:
            if (!LineOk()) break;
            if (!modem_data_.final_frame) {
                modem_.SendCommand("AT+FRH=3");
            } else if (modem_data_.cfr_received) {
                modem_data_.final_frame = false;
                Goto(S::tf1WaitPgCn);
                PauseThen(200ms, [this] {
                    modem_.SendCommand(std::string("AT+FTM=") +
                                       SpeedOf(modem_data_.speed_index).page_modulation);
                });
            } else {
                Goto(S::tf1TSIRespns);
                PauseThen(200ms, [this] { modem_.SendCommand("AT+FTH=3"); });
            }
            break;
        case S::tf1WaitPgCn:
            if (LineHolds("CONNECT")) {
                // Waits briefly for the modem's XON before any page data goes out.
                port_.ArmTimer(FaxTrigger::kMainTimer, kXonTicks);
                Goto(S::tfWaitXon);
            }
            break;

        case S::tf2Connect:
            if (IsClass2Report(modem_data_, line_, Class2Entry::kConnectReport)) {
                port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kResponseTimeout);
                Goto(S::tf2GetParams);
            } else if (LineHolds("BUSY") || LineHolds("ANSWER")) {
                RedialRule();
            } else if (LineHolds("VOICE") || LineHolds("VCON")) {
                Abort(fax_code::kVoiceAnswer);
            } else if (LineHolds("NO DIAL")) {
                Abort(fax_code::kNoDialTone);
            }
            break;
        case S::tf2GetParams:
            if (IsClass2Report(modem_data_, line_, Class2Entry::kRemoteCapsReport)) {
                // The capabilities decide whether the page can be sent at all; the negotiated
                // report below is read without that test.
                Class2Parameters(line_, true);
            } else if (IsClass2Report(modem_data_, line_, Class2Entry::kCalledIdReport)) {
                common_.remote_station_id = CleanStationId(line_);
                SetStatus(fax_status::kGotStationId);
            } else if (IsClass2Report(modem_data_, line_, Class2Entry::kNegotiatedReport)) {
                Class2Parameters(line_, false);
            } else if (LineHolds("CONNECT")) {
                if (class20) {
                    // Class 2.0 starts the page straight after CONNECT, while class 2 waits for an
                    // XON first.
                    port_.ArmOutputFree(kOutputFreeLevel);
                    page_timeout();
                    Goto(S::tfWaitFrHead);
                } else {
                    port_.ArmTimer(FaxTrigger::kMainTimer, kXonTicks);
                    Goto(S::tfWaitXon);
                }
            } else if (LineOk()) {
                // OK ends the reports and AT+FDT opens the page data phase, whose CONNECT comes
                // back to this same state. The timer is armed from the callback, so its time does
                // not run while the command is still waiting to go out.
                modem_.SendCommand("AT+FDT",
                                   [this] { port_.ArmTimer(FaxTrigger::kMainTimer, kFdtTicks); });
            }
            break;

        case S::tfWaitXon: {
            // Characters before the XON are thrown away, and a timeout serves as XON for modems
            // that send none.
            bool go = trigger == FaxTrigger::kMainTimer && real;
            while (!go && port_.CharReady()) go = port_.GetChar() == kXon;
            if (go) {
                port_.ArmOutputFree(kOutputFreeLevel);
                page_timeout();
                Goto(S::tfWaitFrHead);
            }
            break;
        }
        case S::tfWaitFrHead:
            // Page data starts when the port reports room in its output. Input that arrives
            // meanwhile is not an answer to anything here, so it is read and dropped.
            if (trigger == FaxTrigger::kOutputFree && real) {
                SetStatus(fax_status::kSendingPage, false);
                if (common_.HasOption(fax_option::kSoftwareFlow))
                    port_.SetSoftwareFlowControl(true);
                Goto(S::tfSndPgeHdr);
            } else if (trigger == FaxTrigger::kMainTimer && real) {
                Abort(fax_code::kFatalTimeOut);
            } else {
                while (port_.CharReady()) port_.GetChar();
            }
            break;
        case S::tfSndPgeHdr:
            SendPageHeader();
            break;
        case S::tfOpenCover:
            OpenCover();
            break;
        case S::tfSendCover:
            if (trigger == FaxTrigger::kOutputFree && real) {
                SendCover();
            } else if (trigger == FaxTrigger::kMainTimer && real) {
                Abort(fax_code::kFatalTimeOut);
            } else {
                while (port_.CharReady()) port_.GetChar();
            }
            break;
        case S::tfPrepPage:
            PrepPage();
            break;
        case S::tfSendPage:
            if (trigger == FaxTrigger::kOutputFree && real) {
                SendPage();
            } else if (trigger == FaxTrigger::kMainTimer && real) {
                Abort(fax_code::kFatalTimeOut);
            } else {
                while (port_.CharReady()) port_.GetChar();
            }
            break;
        case S::tfDrainPage:
            // The modem's answer to the page's end can come before the port reports its output
            // sent: it stays in the input for the page-end state to read.
            if (trigger == FaxTrigger::kOutputUsed && real) {
                DrainPage();
            } else if (trigger == FaxTrigger::kMainTimer && real) {
                Abort(fax_code::kFatalTimeOut);
            }
            break;

        case S::tf1PageEnd:
            if (LineOk()) {
                // The attempts are counted per page, so they start again here and not in
                // tf1PrepEOP, which is entered again for each repeat.
                post_page_attempts_ = 0;
                SetStatus(fax_status::kSendingEop, false);
                Goto(S::tf1PrepEOP);
            }
            break;
        case S::tf1PrepEOP:
            if (++post_page_attempts_ > kPostPageAttempts) {
                Abort(fax_code::kFatalTimeOut);
                break;
            }
            Goto(S::tf1SendEOP);
            PauseThen(500ms, [this] { modem_.SendCommand("AT+FTH=3"); });
            break;
        case S::tf1SendEOP:
            if (LineHolds("CONNECT")) {
                // DrainPage set more_pages when the page ended: MPS announces another page, EOP
                // the end of the fax.
                port_.Put(BuildSenderCommandFrame(modem_data_.more_pages ? fcf::kMps : fcf::kEop));
                Goto(S::tf1WaitMPS);
            }
            break;
        case S::tf1WaitMPS:
            if (LineOk()) {
                Goto(S::tf1WaitMCF);
                PauseThen(200ms, [this] {
                    // The wait for the confirmation starts once the receive command has gone out,
                    // so the pause does not shorten it.
                    modem_.SendCommand("AT+FRH=3", [this] {
                        port_.ArmTimer(FaxTrigger::kMainTimer, kPostPageTicks);
                    });
                });
            }
            break;
        case S::tf1WaitMCF:
            // As in tf1Connect, the frame is still to come and OK will follow it.
            if (LineHolds("CONNECT")) break;
            if (LineHolds("ERROR")) {
                Goto(S::tf1PrepEOP);
                break;
            }
            if (!LineOk()) break;
            if (!modem_data_.final_frame) {
                modem_.SendCommand("AT+FRH=3");
            } else if (modem_data_.last_fcf == fcf::kMcf && modem_data_.more_pages) {
                // The page was accepted and the training still holds, so the next page needs
                // nothing but its carrier.
                modem_.SendCommand("AT+FTM=" + modem_data_.tcf_modulation);
                Goto(S::tf1WaitPgCn);
            } else if (modem_data_.last_fcf == fcf::kRtp && modem_data_.more_pages) {
                // RTP accepts the page but asks for new training, so the next page begins with a
                // DCS frame.
                modem_.SendCommand("AT+FTH=3");
                Goto(S::tf1TSIRespns);
            } else if (modem_data_.last_fcf == fcf::kMcf || modem_data_.last_fcf == fcf::kRtp) {
                // No page is left to train for, so RTP counts as acceptance here and the call is
                // ended with DCN.
                modem_.SendCommand("AT+FTH=3");
                Goto(S::tf1SendDCN);
            }
            break;
        case S::tf1SendDCN:
            if (LineHolds("CONNECT")) {
                port_.Put(BuildSenderCommandFrame(fcf::kDcn));
                Goto(S::tf1Hangup);
            }
            break;
        case S::tf1Hangup:
            if (LineOk()) {
                // A missing answer to ATH is handled by OnMainTimeoutInResponseState, which forces
                // the hang-up.
                modem_.SendCommand(
                    "ATH", [this] { port_.ArmTimer(FaxTrigger::kMainTimer, kHangupTicks); });
                Goto(S::tf1WaitHngp);
            }
            break;
        case S::tf1WaitHngp:
            if (LineOk()) Goto(S::tfClose);
            break;

        case S::tf2SendEOP:
            // Drops a partly read answer from before the page, so that the next line is judged by
            // itself.
            modem_.ClearResponse();
            page_timeout();
            SetStatus(fax_status::kSendingEop);
            Goto(class20 ? S::tf20ChckPg : S::tf2WaitFPTS);
            break;
        case S::tf2WaitFPTS:
            // Class 2 confirms the page data with OK before it accepts the page-end command.
            if (!LineOk()) {
                Abort(fax_code::kMidSessionFailure);
                break;
            }
            // The digit tells the remote what follows: 2 for nothing, 1 for a page with another
            // resolution, 0 for a page like the last. A standard page followed by a fine one gives
            // AT+FET=1.
            modem_.SendCommand(std::string("AT+FET=") + (!modem_data_.more_pages ? '2'
                                                         : ResolutionChanges()   ? '1'
                                                                                 : '0'),
                               page_timeout);
            Goto(S::tf2WaitFET);
            break;
        case S::tf2WaitFET:
            if (IsClass2Report(modem_data_, line_, Class2Entry::kHangupReport)) {
                // ReadLine lets the hang-up report through to this state; the code is kept and the
                // state goes on waiting.
                modem_data_.hangup_code = HangupCode(line_);
            } else if (IsClass2Report(modem_data_, line_, Class2Entry::kPageStatusReport)) {
                // The digits follow the class 2 page status: 1 and 3 accept the page, 2 rejects
                // it, 4 and 5 are operator interrupts, which end the fax. After 1 or 3 the state
                // stays until OK arrives.
                switch (PageStatusDigit(line_)) {
                    case '1':
                    case '3':
                        SetStatus(fax_status::kPageAccepted);
                        break;
                    case '2':
                        SetStatus(fax_status::kPageError);
                        Goto(S::tf2WaitPgOK);
                        break;
                    case '4':
                    case '5':
                        Abort(fax_code::kCancelRequested);
                        break;
                    default:
                        Abort(fax_code::kPageEndFailure);
                        break;
                }
            } else if (LineOk()) {
                // After the last page either target will do, since both go to tfClose when
                // more_pages is false.
                Goto(ResolutionChanges() ? S::tf2SndNwPrm : S::tf2NextPage);
            } else {
                Abort(fax_code::kPageEndFailure);
            }
            break;
        case S::tf2WaitPgOK:
            // The answer to AT+FPS? brings the status report again; the OK behind it is the line
            // that counts.
            if (IsClass2Report(modem_data_, line_, Class2Entry::kPageStatusReport)) break;
            if (!LineOk()) {
                Abort(fax_code::kMidSessionFailure);
                break;
            }
            // GetEntry clears this count and a new page does not, so the limit covers the whole
            // fax, shared by its pages.
            if (++page_retries_ > kPageRetryLimit) {
                port_.Put("AT+FKS\r");
                Abort(fax_code::kMidSessionFailure);
                break;
            }
            modem_.SendCommand("AT+FDT");
            // Sets the page position back after AT+FDT is sent; tf2GetParams then meets the
            // CONNECT and the page goes out with its header again.
            if (const int code = ReturnToSentPage(); code != 0) {
                Abort(code);
                break;
            }
            Goto(S::tf2GetParams);
            break;
        case S::tf2SndNwPrm:
            if (!modem_data_.more_pages) {
                Goto(S::tfClose);
                break;
            }
            // DrainPage has read the next page's header, so resolution is that of the page to
            // come. Just this first parameter is sent; the others stay as they were. The OK is
            // then answered with AT+FDT in tf2GetParams.
            modem_.SendCommand(Class2Command(modem_data_, Class2Entry::kParameters,
                                             std::string("=") + modem_data_.resolution));
            Goto(S::tf2GetParams);
            break;
        case S::tf2NextPage:
            if (!modem_data_.more_pages) {
                Goto(S::tfClose);
                break;
            }
            // The state changes first, so the CONNECT after the pause is read by tf2GetParams.
            Goto(S::tf2GetParams);
            PauseThen(TicksToDuration(5), [this] { modem_.SendCommand("AT+FDT"); });
            break;
        // Class 2.0 has been told what follows by the mark at the end of the data, so there is no
        // page-end command here: OK accepts the page, and ERROR means that its status has to be
        // asked for.
        case S::tf20ChckPg:
            if (IsClass2Report(modem_data_, line_, Class2Entry::kHangupReport)) {
                modem_data_.hangup_code = HangupCode(line_);
            } else if (IsClass2Report(modem_data_, line_, Class2Entry::kPageStatusReport) &&
                       (PageStatusDigit(line_) == '1' || PageStatusDigit(line_) == '3')) {
                SetStatus(fax_status::kPageAccepted);
            } else if (LineHolds("ERROR")) {
                modem_.SendCommand("AT+FPS?");
                SetStatus(fax_status::kPageError);
                Goto(S::tf2WaitPgOK);
            } else if (LineOk()) {
                SetStatus(fax_status::kPageAccepted);
                Goto(ResolutionChanges() ? S::tf2SndNwPrm : S::tf2NextPage);
            } else {
                Abort(fax_code::kPageEndFailure);
            }
            break;

        case S::tfClose:
            CloseFax();
            break;
        case S::tfCompleteOK:
            CompleteOk();
            break;
        case S::tfAbort:
            AbortFax();
            break;
    }
}

// Makes the page that went out last the current one again, from the values SendPageHeader noted.
// If page 2 of 3 is rejected, current_page is already 3; it returns to 2 and that page's header is
// read anew. Returns 0 or an error code.
int FaxSendEngine::ReturnToSentPage() {
    if (sent_cover_) {
        // The cover is sent from its start by OpenCover, which needs the stream closed, as opening
        // an open stream fails.
        if (cover_text_active_) {
            cover_text_.close();
            cover_text_active_ = false;
        }
        if (modem_data_.cover_is_fxf) CloseFile();
        common_.sending_cover = true;
        return 0;
    }
    common_.sending_cover = false;
    common_.current_page = sent_page_;
    return ReadPageHeader(sent_page_);
}

// Asks the owner for the next fax and starts it with clean counters. A refusal is the normal end
// of the run, whereas an entry without a fax file and without a cover is an error.
void FaxSendEngine::GetEntry() {
    serving_next_fax = true;
    const bool entry = RequestNextFax(common_);
    serving_next_fax = false;
    // An abort or a lost port can change the state while the owner is being asked; that state must
    // not be overwritten.
    if (state_ != S::tfGetEntry) return;
    if (!entry) {
        Goto(S::tfCompleteOK);
        return;
    }
    ReportFaxLog(common_, FaxLogCode::kTransmitStart);
    common_.dial_attempt = 0;
    common_.sending_cover = false;
    modem_data_.cover_is_fxf = false;
    // Stays 0 for a fax that is a cover alone, which has no fax file to count pages in.
    common_.page_count = 0;
    common_.cover_count = 0;
    page_retries_ = 0;
    incompatible_recorded_ = false;
    modem_data_.hangup_code = 0;
    common_.bytes_transferred = 0;
    common_.current_page = 1;
    common_.page_length = 0;
    common_.remote_station_id.clear();
    if (!common_.fax_file.empty()) {
        if (const int code = OpenFxf(WithExtension(common_.fax_file)); code != 0) {
            Abort(code);
            return;
        }
        common_.page_count = file_.Header().pageCount;
    } else if (common_.cover_file.empty()) {
        Abort(fax_code::kNoFileName);
        return;
    }
    if (common_.HasOption(fax_option::kSoftwareFlow)) port_.SetSoftwareFlowControl(false);
    Goto(S::tfInit);
}

// Works out what goes first and in which resolution, then picks the command chain for the modem's
// class. The page parameters must be known before the class 2 chain reaches tf2Init2.
void FaxSendEngine::InitFax() {
    for (char& c : common_.station_id)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!common_.cover_file.empty()) {
        common_.cover_count = 1;
        common_.sending_cover = true;
        modem_data_.cover_is_fxf = CoverIsFxf();
    }
    if (!common_.fax_file.empty()) {
        // The resolution for the connection comes from the fax file's page, even when a cover goes
        // first.
        if (const int code = ReadPageHeader(common_.current_page); code != 0) {
            Abort(code);
            return;
        }
    } else {
        // A text cover by itself has no header to take a resolution from, so it is sent in
        // standard resolution.
        modem_data_.resolution = '0';
        modem_data_.fine = false;
        if (modem_data_.cover_is_fxf) {
            // Opened just to take over the resolution and width of its first page; OpenCover opens
            // it again for sending. ReadPageHeader must not be reached with the file closed, as it
            // would then try the empty fax_file.
            int code = OpenFxf(common_.cover_file);
            if (code == 0) code = ReadPageHeader(1);
            CloseFile();
            if (code != 0) {
                Abort(code);
                return;
            }
        }
    }
    SetStatus(fax_status::kInitializing);
    if (common_.fax_class == FaxClass::fcClass1) {
        modem_.SendCommand("AT+FCLASS=1");
        Goto(S::tf1Init1);
    } else {
        modem_.SendCommand(Class2Command(modem_data_, Class2Entry::kClass));
        Goto(S::tf2Init1);
    }
}

void FaxSendEngine::Dial() {
    // With tone dialling, prefix "9," and number "123" the command is ATDT9,123.
    const std::string command = std::string(modem_data_.ToneDial() ? "ATDT" : "ATDP") +
                                modem_data_.DialPrefix() + common_.phone_number;
    // DialWait covers the whole time until the remote answers, counted from when the command has
    // gone out.
    modem_.SendCommand(command,
                       [this] { port_.ArmTimer(FaxTrigger::kMainTimer, modem_data_.DialWait()); });
    SetStatus(fax_status::kDialing);
    Goto(common_.fax_class == FaxClass::fcClass1 ? S::tf1Connect : S::tf2Connect);
}

// Handles a busy or unanswered call: wait and dial again, or give this fax up once its attempts
// are used.
void FaxSendEngine::RedialRule() {
    ++common_.dial_attempt;
    // Zero attempts means no limit. With 3, the first two failures wait and redial, and the third
    // makes dial_attempt 3 and gives up.
    if (common_.dial_attempts != 0 && common_.dial_attempt >= common_.dial_attempts) {
        ReportStatus();
        if (common_.HasOption(fax_option::kAbortNoConnect)) {
            if (common_.fax_class != FaxClass::fcClass1) modem_data_.status_pending = true;
            Abort(fax_code::kBusy);
            return;
        }
        // Without the option the failed fax is logged and the next one is fetched, with no forced
        // hang-up in between.
        CloseFile();
        RecordFaxError(common_, fax_code::kBusy);
        ReportFaxLog(common_, FaxLogCode::kTransmitFailed);
        if (common_.fax_class == FaxClass::fcClass1) SetStatus(fax_status::kInitializing);
        Goto(S::tfGetEntry);
        return;
    }
    SetStatus(fax_status::kBusyWaiting);
    Goto(S::tfRetryWait);
    // tfRetryWait dials again when this timer fires.
    port_.ArmTimer(FaxTrigger::kMainTimer, common_.dial_retry_wait);
}

// Reads a parameter report into modem_data_ but keeps the page's own format, because the image in
// the file is already coded and cannot be changed to suit the remote.
void FaxSendEngine::Class2Parameters(std::string_view line, bool capabilities) {
    const char page_resolution = modem_data_.resolution;
    const bool page_wide = modem_data_.wide;
    ReadClass2Parameters(modem_data_, line);
    const bool remote_fine = modem_data_.remote_fine;
    const bool remote_wide = modem_data_.remote_wide;
    // The report tells what the remote takes; the page keeps its own resolution and width.
    modem_data_.resolution = page_resolution;
    modem_data_.fine = page_resolution == '1';
    modem_data_.wide = page_wide;
    modem_data_.UpdateMinBytesPerLine();
    // A fine page cannot go to a remote without fine resolution, nor a wide page to one without
    // that width. The reverse is no obstacle: a standard page suits a remote that can do more.
    if (capabilities && ((page_resolution == '1' && !remote_fine) || (page_wide && !remote_wide))) {
        Abort(fax_code::kIncompatible);
        return;
    }
    SetStatus(fax_status::kConnectionParams);
}

// Selects the font for the header line or the cover text, in the resolution of the page being
// sent, so that value must be set before. Returns 0 or an error code.
int FaxSendEngine::UseFont(bool header) {
    const bool fine = modem_data_.resolution == '1';
    if (converter_->GetMode() == FaxConverter::Mode::WindowsFont)
        return converter_->SetConverterFont(header ? enh_header_font : enh_font, fine);
    return converter_->LoadFaxFont(header ? 16 : 48, fine);
}

// Fills the output up to buffer_minimum, so that the modem does not run dry while the next data is
// being prepared. With a minimum of 1000 and 300 bytes waiting, 700 zeros are added. Zero bits are
// fill between coded lines in T.4, so they leave no trace on the page.
bool FaxSendEngine::TopUp() {
    // Buffered data has to go first, both to keep the order and to be counted in OutputUsed.
    if (!modem_.FlushPageData()) return false;
    const std::size_t used = port_.OutputUsed();
    if (used >= buffer_minimum) return true;
    const std::vector<std::uint8_t> zeros(
        std::min<std::size_t>(buffer_minimum - used, FaxDispatcher::kOutputBufferSize), 0);
    return modem_.PutPageData(zeros) && modem_.FlushPageData();
}

// Draws one line of text as RowCount raster rows, numbered from 1, and sends each as a coded fax
// line. A font must have been chosen with UseFont. Stops at the first line that is refused.
bool FaxSendEngine::PutTextLine(std::string_view text) {
    for (int row = 1; row <= converter_->RowCount(); ++row) {
        // A fresh zeroed raster per row keeps dots of the row before out of this one.
        std::array<std::uint8_t, kFaxRasterBytes> raster{};
        converter_->RenderTextRow(text, row, raster);
        if (!modem_.PutCodedLine(converter_->EncodeFaxLine(raster))) return false;
    }
    return true;
}

void FaxSendEngine::PutEndOfData() {
    // DLE ETX ends the data phase, so page bytes still held in the modem's buffer must go out
    // ahead of it.
    modem_.FlushPageData();
    port_.Put("\x10\x03");
}

void FaxSendEngine::SendPageHeader() {
    // DrainPage moves the page position on before the remote has judged the page; these copies let
    // ReturnToSentPage find it again.
    sent_page_ = common_.current_page;
    sent_cover_ = common_.sending_cover;
    if (const int code = UseFont(true); code != 0) {
        Abort(code);
        return;
    }
    modem_.PutBlankLeadIn();
    // The steps from here to the first page data take time, in which the fill keeps the line busy.
    TopUp();
    if (!header_line.empty()) {
        const std::string text = ExpandHeaderTags(
            common_, header_line, HeaderClock::At(std::chrono::system_clock::now()));
        PutTextLine(text);
        TopUp();
    }
    Goto(common_.sending_cover ? S::tfOpenCover : S::tfPrepPage);
}

// Starts the cover. One in the fax file format is sent through the page states like any other
// page; a text cover is drawn line by line in SendCover.
void FaxSendEngine::OpenCover() {
    common_.bytes_transferred = 0;
    if (modem_data_.cover_is_fxf) {
        CloseFile();
        int code = OpenFxf(common_.cover_file);
        if (code == 0) code = ReadPageHeader(1);
        if (code != 0) {
            Abort(code);
            return;
        }
        Goto(S::tfPrepPage);
        return;
    }
    // An earlier cover left the stream at its end, so its flags are cleared before it is used
    // again.
    cover_text_.clear();
    cover_text_.open(common_.cover_file, std::ios::binary);
    if (!cover_text_) {
        // The library need not set errno when opening fails; a missing file is then assumed.
        Abort(FaxCodeFromErrno(errno != 0 ? errno : ENOENT));
        return;
    }
    // Set before the font is loaded, so that an abort from there on closes the stream.
    cover_text_active_ = true;
    if (const int code = UseFont(false); code != 0) {
        Abort(code);
        return;
    }
    port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kPageDataTimeout);
    port_.ArmOutputFree(kOutputFreeLevel);
    SetStatus(fax_status::kSendingPage);
    Goto(S::tfSendCover);
}

// Writes as many text lines as the output has room for and returns; the next kOutputFree trigger
// carries on where the stream stands.
void FaxSendEngine::SendCover() {
    std::string line;
    bool ended = false;
    while (port_.OutputFree() > kOutputFreeLevel) {
        if (!std::getline(cover_text_, line)) {
            ended = true;
            break;
        }
        // A Ctrl-Z byte ends a DOS text file. The text before it is still sent, and the
        // end-of-file flag makes the next getline fail, which ends the cover.
        if (const std::size_t eof = line.find('\x1A'); eof != std::string::npos) {
            line.resize(eof);
            cover_text_.setstate(std::ios::eofbit);
        }
        // Files with CR LF line ends leave the CR behind, as getline removes just the LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The limit applies to the line as read; tags are replaced afterwards and can make it
        // longer.
        if (line.size() > kCoverLineLength) line.resize(kCoverLineLength);
        PutTextLine(
            ExpandHeaderTags(common_, line, HeaderClock::At(std::chrono::system_clock::now())));
        modem_.FlushPageData();
    }
    if (!ended) {
        // There is more text, so the port is armed again to call back; without this the cover
        // would stop here until the timeout.
        port_.ArmOutputFree(kOutputFreeLevel);
        port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kPageDataTimeout);
        return;
    }
    std::array<std::uint8_t, kFaxEndOfPageLength> end{};
    converter_->EncodeEndOfPage(end);
    modem_.PutCodedLine(end);
    modem_.FlushPageData();
    // Class 1 ends its data here. The other classes do so in DrainPage, where it is known whether
    // another page follows, as class 2.0 puts that into its end mark.
    if (common_.fax_class == FaxClass::fcClass1) PutEndOfData();
    // Asks for a trigger when the output is empty, since the page end may not be handled before
    // the data has left.
    port_.ArmOutputUsed(0);
    port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kPageDataTimeout);
    Goto(S::tfDrainPage);
}

void FaxSendEngine::PrepPage() {
    common_.bytes_transferred = 0;
    // Counts from the start of this page's image, to be compared with page_length in SendPage.
    taken_ = 0;
    common_.page_length = file_.PageHeader().imageLength;
    modem_data_.status_pending = true;
    port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kPageDataTimeout);
    port_.ArmOutputFree(kOutputFreeLevel);
    Goto(S::tfSendPage);
}

// Copies blocks from the file to the modem until the image is complete or enough is queued. Must
// be entered with the file open and set to the page by ReadPageHeader.
void FaxSendEngine::SendPage() {
    assert(file_open_);
    bool complete = false;
    // The bound keeps one trigger from holding the event loop for a whole page.
    for (int block = 0; block < max_send_count; ++block) {
        if (port_.OutputUsed() > buffer_minimum || port_.OutputFree() < kOutputFreeLevel) break;
        const long got = file_.ReadImage(block_);
        // ReadImage gives the number of bytes read, 0 at the end of the image, or a negative error
        // code.
        if (got < 0) {
            Abort(static_cast<int>(got));
            return;
        }
        if (got == 0) {
            complete = true;
            break;
        }
        const std::span<const std::uint8_t> bytes(block_.data(), static_cast<std::size_t>(got));
        if (modem_data_.lines_format) {
            modem_.PutCodedLine(bytes);
            // A line record counts two bytes more than its data towards page_length: a line of 30
            // bytes adds 32. Without them the page would never reach its length by this count.
            taken_ += got + 2;
        } else {
            modem_.PutPageData(bytes);
            taken_ += got;
        }
        modem_.FlushPageData();
        common_.bytes_transferred = taken_;
        // Stops at the image length from the page header without a further read to find the end.
        if (taken_ >= common_.page_length) {
            complete = true;
            break;
        }
    }
    common_.bytes_transferred = taken_;
    port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kPageDataTimeout);
    if (!complete) {
        port_.ArmOutputFree(kOutputFreeLevel);
        return;
    }
    if (common_.fax_class == FaxClass::fcClass1) PutEndOfData();
    port_.ArmOutputUsed(0);
    Goto(S::tfDrainPage);
}

// Runs when a page has left the output. It settles whether another page follows and reads that
// page's header before the end is announced, because the end mark can depend on the next
// resolution.
void FaxSendEngine::DrainPage() {
    if (common_.HasOption(fax_option::kSoftwareFlow)) port_.SetSoftwareFlowControl(false);
    const bool was_cover = common_.sending_cover;
    // Must be asked before the cover flag and the page number below are changed, as both enter
    // into the answer.
    const bool more = MorePagesFollow();
    modem_data_.more_pages = more;
    if (more) {
        // ReadPageHeader overwrites the resolution, so the old value is saved first. It becomes
        // previous_resolution once the header is read; '0' followed by '1' then makes
        // ResolutionChanges true.
        const char old = modem_data_.resolution;
        int code = 0;
        if (was_cover) {
            if (modem_data_.cover_is_fxf) {
                // A cover in the fax file format uses the same reader as the fax, so the fax file
                // has to take its place. current_page is not raised after a cover, so the first
                // page of the fax comes next.
                CloseFile();
                code = OpenFxf(WithExtension(common_.fax_file));
            } else {
                cover_text_.close();
                cover_text_active_ = false;
            }
            common_.sending_cover = false;
        } else {
            ++common_.current_page;
        }
        common_.bytes_transferred = 0;
        if (code == 0) code = ReadPageHeader(common_.current_page);
        if (code != 0) {
            Abort(code);
            return;
        }
        modem_data_.previous_resolution = old;
    }
    switch (common_.fax_class) {
        case FaxClass::fcClass1:
            Goto(S::tf1PageEnd);
            break;
        case FaxClass::fcClass2:
            port_.Put("\x10\x03");
            Goto(S::tf2SendEOP);
            break;
        default: {
            // In class 2.0 the character after DLE says what follows: a full stop for nothing, a
            // semicolon for a page with other parameters, a comma for a page with the same.
            const char end = !more ? '.' : ResolutionChanges() ? ';' : ',';
            port_.Put(std::string("\x10") + end);
            Goto(S::tf2SendEOP);
            break;
        }
    }
    SetStatus(fax_status::kSendingPage);
}

// Ends a fax that was sent: releases its files, logs the success and, once the modem has switched
// its speed, asks for the next fax.
void FaxSendEngine::CloseFax() {
    if (cover_text_active_) {
        cover_text_.close();
        cover_text_active_ = false;
    }
    CloseFile();
    page_retries_ = 0;
    common_.sending_cover = false;
    SetStatus(fax_status::kFinished);
    ReportFaxLog(common_, FaxLogCode::kTransmitOk);
    // Set before the call, so that triggers arriving during the switch stay out of tfClose, which
    // would log the fax a second time.
    waiting_ = true;
    modem_.SwitchBaud(false, [this] {
        waiting_ = false;
        Goto(S::tfGetEntry);
        Resume();
    });
}

// Reached when the owner has no further fax; the last status must go out before the run is
// finished and the port closed.
void FaxSendEngine::CompleteOk() {
    ReportFaxStatus(common_, false, true);
    EndRun();
}

void FaxSendEngine::EndRun() {
    // The state is set first, so that a trigger raised while the run is being taken down is
    // ignored by OnTrigger.
    Goto(S::tfDone);
    // The port is closed with the run, so the next run may not count on the modem's setup.
    modem_data_.modem_initialised = false;
    FinishFaxRun(port_, common_);
}

// Cleans up after Abort and gets the modem off the line. The run then ends, or goes on with the
// next fax when no option or user abort calls for an end.
void FaxSendEngine::AbortFax() {
    CloseFile();
    if (cover_text_active_) {
        cover_text_.close();
        cover_text_active_ = false;
    }
    ReportFaxLog(common_, FaxLogCode::kTransmitFailed);
    // Stays set through both modem steps, so OnTrigger cannot start a second hang-up between them.
    waiting_ = true;
    modem_.ForcedHangup([this] {
        modem_.SwitchBaud(false, [this] {
            waiting_ = false;
            if (common_.HasOption(fax_option::kExitOnError) ||
                common_.HasOption(fax_option::kAbortNoConnect) || user_abort_) {
                // This status is used for all three reasons; common_.error still holds the cause,
                // which FinishFaxRun passes to the owner.
                common_.status = fax_status::kUserAbort;
                ReportFaxStatus(common_, false, true);
                EndRun();
                return;
            }
            Goto(S::tfGetEntry);
            Resume();
        });
    });
}

// Adds the default extension when the file name has none. With "fxf", "out.d/page" becomes
// "out.d/page.fxf", since a dot before the last slash belongs to a directory, and "page.tif" stays
// as it is.
std::string FaxSendEngine::WithExtension(const std::string& name) const {
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return name;
    return name + "." + common_.fax_file_ext;
}

bool FaxSendEngine::CoverIsFxf() const {
    const std::size_t slash = common_.cover_file.find_last_of('/');
    const std::string_view base = slash == std::string::npos
                                      ? std::string_view(common_.cover_file)
                                      : std::string_view(common_.cover_file).substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    // The extension must match whatever its case, and the last dot must be the one that starts it.
    // With "fxf", "a.FXF" has 4 characters from the dot on, which equals 3 + 1.
    return dot != std::string_view::npos && EndsWithNoCase(base, "." + common_.fax_file_ext) &&
           base.size() - dot == common_.fax_file_ext.size() + 1;
}

// Replaces the file in use; the earlier one is closed even if the new one fails to open. Returns 0
// or the error code, and file_open_ is true after 0 alone.
int FaxSendEngine::OpenFxf(const std::string& name) {
    CloseFile();
    const int code = file_.Open(name);
    file_open_ = code == 0;
    return code;
}

// May be called with nothing open. Assigning a new reader drops the old one together with its file
// and page position.
void FaxSendEngine::CloseFile() {
    if (!file_open_) return;
    file_ = FxfReader();
    file_open_ = false;
}

// Moves to a page, counted from 1, and takes over its format. With no file open it opens the fax
// file; otherwise it reads whichever file is open, so callers that switch between cover and fax
// must open the right one first.
int FaxSendEngine::ReadPageHeader(int page) {
    if (!file_open_) {
        const int code = OpenFxf(WithExtension(common_.fax_file));
        if (code != 0) return code;
    }
    const int code = file_.SeekPage(page);
    if (code != 0) return code;
    TakePageHeader();
    return 0;
}

// Overwrites the resolution of the page before; a caller that still needs it has to save it first,
// as DrainPage does.
void FaxSendEngine::TakePageHeader() {
    const FxfPageHeader& header = file_.PageHeader();
    modem_data_.lines_format = header.LineRecords();
    modem_data_.resolution = header.Fine() ? '1' : '0';
    modem_data_.fine = header.Fine();
    modem_data_.wide = header.Wide();
    modem_data_.UpdateMinBytesPerLine();
}

// Compares the page read last with the one before it, and answers false while there has been none.
bool FaxSendEngine::ResolutionChanges() const {
    return modem_data_.previous_resolution != ' ' &&
           modem_data_.previous_resolution != modem_data_.resolution;
}

// For a cover and a fax of 2 pages this is true on the cover, true on page 1 and false on page 2.
// Without a fax file nothing follows the cover.
bool FaxSendEngine::MorePagesFollow() const {
    return !common_.fax_file.empty() &&
           (common_.sending_cover || common_.current_page < common_.page_count);
}

}  // namespace lks::fax
