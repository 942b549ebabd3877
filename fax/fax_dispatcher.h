#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/serial_port.h"

namespace lks::fax {

// What woke a fax machine.
enum class FaxTrigger : std::uint8_t {
    kData,  // characters arrived (one or more are ready)
    kMainTimer,
    kStatusTimer,
    kOutputFree,  // the output buffer has at least the armed number of bytes free
    kOutputUsed,  // the output buffer holds at most the armed number of bytes
    kPortLost,    // the device went away; the port is closed
    kAbort        // the owner asks the run to stop
};

// The serial port of a fax run and its triggers: arriving characters, two timers counted in
// 55-ms ticks, output-buffer levels and one-shot pauses, all delivered by the event loop to
// one handler. Nothing here waits: a pause is a timer that calls on when it runs out.
class FaxDispatcher final : private platform::SerialPortEvents {
  public:
    using Handler = std::function<void(FaxTrigger)>;

    static constexpr std::size_t kOutputBufferSize = 8192;

    explicit FaxDispatcher(platform::SerialPorts& ports);
    ~FaxDispatcher() override;
    FaxDispatcher(const FaxDispatcher&) = delete;
    FaxDispatcher& operator=(const FaxDispatcher&) = delete;

    bool Open(const std::string& device, std::int32_t baud_rate, std::string& error);
    // Closes the port and stops every trigger; the handler stays.
    void Close();
    bool IsOpen() const;

    // Output; false when the port is closed or refuses the bytes.
    bool Put(std::string_view bytes);
    bool PutChar(char c) { return Put(std::string_view(&c, 1)); }
    std::size_t OutputUsed() const;
    std::size_t OutputFree() const;
    void FlushOutput();

    // Input received and not yet taken.
    bool CharReady() const { return !input_.empty(); }
    // The next character (0 to 255), or -1 when none is ready.
    int GetChar();
    void FlushInput();

    bool SetBaudRate(std::int32_t baud_rate);
    std::int32_t BaudRate() const;
    void SetDtrRts(bool on);
    bool CarrierDetected() const;
    // The flow control of the port outside the stretches where software flow is on (RTS/CTS
    // unless set otherwise); applies at once and at every opening.
    void SetFlowControl(platform::FlowControl flow);
    platform::FlowControl BaseFlowControl() const { return base_flow_; }
    // XON/XOFF on for a stretch of page data; off returns to the base flow control.
    void SetSoftwareFlowControl(bool on);

    // The main and status timers, armed for a number of ticks; arming again restarts.
    void ArmTimer(FaxTrigger timer, std::int32_t ticks);
    void DisarmTimer(FaxTrigger timer);
    bool TimerArmed(FaxTrigger timer) const;
    // Output-buffer levels: free at least, or used at most, a number of bytes.
    void ArmOutputFree(std::size_t level);
    void ArmOutputUsed(std::size_t level);
    void DisarmOutputTriggers();

    // The one handler that hears every trigger.
    void SetHandler(Handler handler) { handler_ = std::move(handler); }
    const Handler& CurrentHandler() const { return handler_; }
    // Calls the handler at once, as a trigger would.
    void Dispatch(FaxTrigger trigger);

    // Runs work after a pause, from the event loop. One pause at a time: a new one replaces
    // the one pending. CancelPause drops it.
    void After(std::chrono::milliseconds pause, std::function<void()> work);
    void CancelPause();
    bool PausePending() const { return pause_work_ != nullptr; }
    // Runs work once the current event has returned.
    void Post(std::function<void()> work);

    // The dispatch log: when set, the machines add one entry per state they pass and a run
    // adds its result.
    void SetLog(std::function<void(std::string_view kind, std::string_view text)> log) {
        log_ = std::move(log);
    }
    void Log(std::string_view kind, std::string_view text) const {
        if (log_) log_(kind, text);
    }
    // The port trace: when set, every byte written (sent true) and received goes to it.
    void SetTrace(std::function<void(bool sent, std::string_view bytes)> trace) {
        trace_ = std::move(trace);
    }

  private:
    // SerialPortEvents
    void OnReceived(std::string_view bytes) override;
    void OnWritten() override;
    void OnLost(std::string_view text) override;

    void TimerFired(FaxTrigger timer);
    void CheckOutputLevels();
    void PauseEnded();

    platform::SerialPorts& ports_;
    std::unique_ptr<platform::SerialPort> port_;
    std::unique_ptr<platform::Timer> main_timer_;
    std::unique_ptr<platform::Timer> status_timer_;
    std::unique_ptr<platform::Timer> level_timer_;
    std::unique_ptr<platform::Timer> pause_timer_;
    std::function<void()> pause_work_;
    platform::FlowControl base_flow_ = platform::FlowControl::kHardware;
    std::deque<std::uint8_t> input_;
    Handler handler_;
    std::size_t free_level_ = 0;
    bool free_armed_ = false;
    std::size_t used_level_ = 0;
    bool used_armed_ = false;
    std::function<void(std::string_view, std::string_view)> log_;
    std::function<void(bool, std::string_view)> trace_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lks::fax
