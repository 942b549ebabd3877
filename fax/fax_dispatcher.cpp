/*
 * Turns the callbacks of a serial port and its timers into triggers for one handler, and queues
 * received bytes until they are taken. Arriving bytes, expired timers, buffer levels and a lost
 * port reach the handler through Dispatch, while a pause runs its own work instead. Output goes
 * straight to the port; its fill level is checked after writes and on a timer that runs while a
 * level is armed. Timers and levels are disarmed before they are dispatched, so the handler may
 * arm them again from inside the call.
 */
#include "fax/fax_dispatcher.h"

#include <algorithm>
#include <cassert>

#include "fax/fax_time.h"

namespace lks::fax {

FaxDispatcher::FaxDispatcher(platform::SerialPorts& ports)
    : ports_(ports),
      port_(ports.NewSerialPort(*this)),
      main_timer_(ports.NewTimer([this] { TimerFired(FaxTrigger::kMainTimer); })),
      status_timer_(ports.NewTimer([this] { TimerFired(FaxTrigger::kStatusTimer); })),
      level_timer_(ports.NewTimer([this] { CheckOutputLevels(); })),
      pause_timer_(ports.NewTimer([this] { PauseEnded(); })) {
    port_->SetFlowControl(base_flow_);
}

FaxDispatcher::~FaxDispatcher() = default;

bool FaxDispatcher::Open(const std::string& device, std::int32_t baud_rate, std::string& error) {
    // Characters left from an earlier connection must not be read as answers on this one, and the
    // base flow control is set again in case software flow was still on.
    input_.clear();
    port_->SetFlowControl(base_flow_);
    return port_->Open(device, baud_rate, error);
}

void FaxDispatcher::Close() {
    main_timer_->Stop();
    status_timer_->Stop();
    DisarmOutputTriggers();
    CancelPause();
    port_->Close();
    input_.clear();
}

bool FaxDispatcher::IsOpen() const {
    return port_->IsOpen();
}

bool FaxDispatcher::Put(std::string_view bytes) {
    const bool put = port_->Write(bytes);
    if (put && trace_) trace_(true, bytes);
    return put;
}

std::size_t FaxDispatcher::OutputUsed() const {
    return port_->BytesToWrite();
}

std::size_t FaxDispatcher::OutputFree() const {
    const std::size_t used = OutputUsed();
    // If the port reports more than 8192 bytes waiting, the unsigned subtraction would wrap; 9000
    // used gives 0 free.
    return used >= kOutputBufferSize ? 0 : kOutputBufferSize - used;
}

void FaxDispatcher::FlushOutput() {
    port_->FlushOutput();
}

int FaxDispatcher::GetChar() {
    if (input_.empty()) return -1;
    const int c = input_.front();
    input_.pop_front();
    return c;
}

void FaxDispatcher::FlushInput() {
    input_.clear();
    port_->FlushInput();
}

bool FaxDispatcher::SetBaudRate(std::int32_t baud_rate) {
    return port_->SetBaudRate(baud_rate);
}

std::int32_t FaxDispatcher::BaudRate() const {
    return port_->BaudRate();
}

void FaxDispatcher::SetDtrRts(bool on) {
    port_->SetDataTerminalReady(on);
    port_->SetRequestToSend(on);
}

bool FaxDispatcher::CarrierDetected() const {
    return port_->CarrierDetected();
}

void FaxDispatcher::SetFlowControl(platform::FlowControl flow) {
    base_flow_ = flow;
    port_->SetFlowControl(flow);
}

void FaxDispatcher::SetSoftwareFlowControl(bool on) {
    port_->SetFlowControl(on ? platform::FlowControl::kSoftware : base_flow_);
}

void FaxDispatcher::ArmTimer(FaxTrigger timer, std::int32_t ticks) {
    assert(timer == FaxTrigger::kMainTimer || timer == FaxTrigger::kStatusTimer);
    auto& which = timer == FaxTrigger::kMainTimer ? main_timer_ : status_timer_;
    // A count of 0 or less becomes one tick, so the trigger still comes from the event loop and
    // not inside this call.
    which->Start(TicksToDuration(ticks < 1 ? 1 : ticks));
}

void FaxDispatcher::DisarmTimer(FaxTrigger timer) {
    assert(timer == FaxTrigger::kMainTimer || timer == FaxTrigger::kStatusTimer);
    (timer == FaxTrigger::kMainTimer ? main_timer_ : status_timer_)->Stop();
}

bool FaxDispatcher::TimerArmed(FaxTrigger timer) const {
    return (timer == FaxTrigger::kMainTimer ? main_timer_ : status_timer_)->IsActive();
}

void FaxDispatcher::ArmOutputFree(std::size_t level) {
    free_level_ = level;
    free_armed_ = true;
    level_timer_->Start(kTick);
    // The posted check reports a level that already holds without waiting for a tick, yet outside
    // the caller's own step.
    Post([this] { CheckOutputLevels(); });
}

void FaxDispatcher::ArmOutputUsed(std::size_t level) {
    used_level_ = level;
    used_armed_ = true;
    level_timer_->Start(kTick);
    Post([this] { CheckOutputLevels(); });
}

void FaxDispatcher::DisarmOutputTriggers() {
    free_armed_ = used_armed_ = false;
    level_timer_->Stop();
}

void FaxDispatcher::Dispatch(FaxTrigger trigger) {
    if (handler_) {
        // The handler may replace itself; the copy keeps the running one alive.
        const Handler handler = handler_;
        handler(trigger);
    }
}

void FaxDispatcher::After(std::chrono::milliseconds pause, std::function<void()> work) {
    pause_work_ = std::move(work);
    pause_timer_->Start(pause);
}

void FaxDispatcher::CancelPause() {
    pause_timer_->Stop();
    pause_work_ = nullptr;
}

void FaxDispatcher::Post(std::function<void()> work) {
    // The weak pointer expires with the dispatcher, so work still queued then is dropped and does
    // not run on a destroyed object.
    ports_.Post([alive = std::weak_ptr<int>(alive_), work = std::move(work)] {
        if (!alive.expired()) work();
    });
}

void FaxDispatcher::OnReceived(std::string_view bytes) {
    if (trace_) trace_(false, bytes);
    // The cast keeps byte 0xFF as 255, apart from the -1 that GetChar returns for an empty queue.
    // A whole batch raises one trigger, so a handler should read on while characters are ready.
    for (const char c : bytes) input_.push_back(static_cast<std::uint8_t>(c));
    if (!input_.empty()) Dispatch(FaxTrigger::kData);
}

void FaxDispatcher::OnWritten() {
    CheckOutputLevels();
}

void FaxDispatcher::OnLost(std::string_view text) {
    Log("Fax", std::string("Port lost: ") + std::string(text));
    main_timer_->Stop();
    status_timer_->Stop();
    DisarmOutputTriggers();
    Dispatch(FaxTrigger::kPortLost);
}

void FaxDispatcher::TimerFired(FaxTrigger timer) {
    DisarmTimer(timer);  // one-shot
    Dispatch(timer);
}

void FaxDispatcher::CheckOutputLevels() {
    if (!port_->IsOpen()) return;
    const std::size_t used = OutputUsed();
    // With 6000 bytes waiting, 2192 are free, so an armed level of 2000 fires and one of 2500
    // stays armed. A free level goes first and ends the check, because the handler may have
    // written more and `used` would be out of date for the other level.
    if (free_armed_ && kOutputBufferSize - std::min(used, kOutputBufferSize) >= free_level_) {
        free_armed_ = false;
        if (!used_armed_) level_timer_->Stop();
        Dispatch(FaxTrigger::kOutputFree);
        return;
    }
    if (used_armed_ && used <= used_level_) {
        used_armed_ = false;
        if (!free_armed_) level_timer_->Stop();
        Dispatch(FaxTrigger::kOutputUsed);
    }
}

void FaxDispatcher::PauseEnded() {
    pause_timer_->Stop();
    // The work is moved out first because it may start a new pause, which would otherwise
    // overwrite the function while it runs.
    std::function<void()> work = std::move(pause_work_);
    pause_work_ = nullptr;
    if (work) work();
}

}  // namespace lks::fax
