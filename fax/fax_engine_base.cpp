/*
 * Drives a fax state machine from port triggers: Loop reports status, reads modem answers and runs
 * state steps until the state settles, a pause begins or the run ends. Derived classes supply the
 * states. Pauses and deferred triggers come back through the dispatcher's event loop, and two
 * flags keep them from overlapping a running step.
 */
#include "fax/fax_engine_base.h"

#include <cassert>

#include "fax/fax_time.h"

namespace lks::fax {

namespace {

constexpr std::size_t kLocalIdCommandLength = 35;

}  // namespace

FaxEngineBase::FaxEngineBase(FaxDispatcher& port, std::string_view station_id, FaxOwner* owner,
                             bool sending)
    : port_(port),
      common_(MakeFaxCommonData(station_id, owner)),
      modem_(port, modem_data_, common_) {
    common_.sending = sending;
    // A command can fail in the middle of a step, and Loop ignores calls made while it runs, so
    // the failure is posted for later.
    modem_.OnCommandFailed = [this] { Later(FaxTrigger::kPortLost); };
}

FaxEngineBase::~FaxEngineBase() = default;

void FaxEngineBase::Loop(FaxTrigger trigger, bool continuation) {
    assert(StateNumber() != 0);
    if (in_loop_) return;
    in_loop_ = true;
    for (;;) {
        port_.Log("Fax", LogText());
        if (trigger == FaxTrigger::kStatusTimer || modem_data_.status_pending) {
            ReportStatusTick();
            if (trigger == FaxTrigger::kStatusTimer) break;
        }
        const int before = StateNumber();
        const bool reading = IsResponseState();
        if (reading) {
            if (trigger == FaxTrigger::kMainTimer && !continuation) {
                OnMainTimeoutInResponseState();
            } else if (trigger == FaxTrigger::kData) {
                if (!ReadLine()) break;
            } else {
                break;
            }
        }
        if (waiting_) break;
        // When an answer has changed the state, the new state normally waits for the next pass,
        // where it can first read a line of its own if it needs one.
        if (!reading || StateNumber() == before || RunsStateAnAnswerEntered())
            RunState(trigger, continuation);
        if (waiting_ || IsDone()) break;
        if (StateNumber() != before || (reading && port_.CharReady())) {
            // The timer or level that started this call was meant for the old state, so the next
            // pass must not react to it again.
            trigger = FaxTrigger::kData;
            continuation = true;
            continue;
        }
        break;
    }
    in_loop_ = false;
}

void FaxEngineBase::Resume() {
    if (IsDone()) return;
    Loop(FaxTrigger::kData, true);
}

void FaxEngineBase::TakeUserAbort() {
    if (in_loop_) {
        Later(FaxTrigger::kAbort);
        return;
    }
    port_.CancelPause();
    // Loop would stop before the abort state while this is set, and the cancelled pause can no
    // longer clear it.
    waiting_ = false;
    user_abort_ = true;
    common_.status = fax_status::kUserAbort;
    Abort(fax_code::kCancelRequested);
    ReportFaxStatus(common_, false, false);
    Loop(FaxTrigger::kData, true);
}

void FaxEngineBase::Later(FaxTrigger trigger) {
    port_.Post([this, alive = std::weak_ptr<int>(alive_), trigger] {
        if (!alive.expired()) OnTrigger(trigger);
    });
}

void FaxEngineBase::PauseThen(std::chrono::milliseconds pause, std::function<void()> then) {
    waiting_ = true;
    port_.After(pause, [this, then = std::move(then)] {
        // Cleared before `then` runs, so a new pause begun there leaves it set and Resume is left
        // to that pause.
        waiting_ = false;
        if (then) then();
        if (!waiting_) Resume();
    });
}

void FaxEngineBase::SetStatus(int status, bool pending) {
    common_.status = status;
    if (pending) modem_data_.status_pending = true;
}

void FaxEngineBase::ReportStatusTick() {
    modem_data_.status_pending = false;
    ReportFaxStatus(common_, false, false);
    port_.ArmTimer(FaxTrigger::kStatusTimer, SecondsToTicks(common_.status_interval));
}

std::string FaxEngineBase::LocalIdCommand() const {
    std::string command =
        Class2Command(modem_data_, Class2Entry::kLocalId, "=\"" + common_.station_id);
    // A command of 40 characters loses its last 5; the closing quote is added after the cut, so
    // the result has at most 36 and keeps its quote.
    if (command.size() > kLocalIdCommandLength) command.resize(kLocalIdCommandLength);
    return command + "\"";
}

}  // namespace lks::fax
