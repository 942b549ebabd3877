#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/timer.h"

namespace lks::platform {

// How a serial port paces its output to the device.
enum class FlowControl : std::uint8_t {
    kNone,
    kHardware,  // RTS/CTS: the device drops CTS to pause the output
    kSoftware   // XON (0x11) / XOFF (0x13) from the device pause and resume the output
};

// What a serial port tells its owner. Calls arrive from the event loop, never from inside a
// call the owner made on the port.
class SerialPortEvents {
  public:
    virtual ~SerialPortEvents() = default;
    virtual void OnReceived(std::string_view bytes) = 0;
    // Some queued bytes have gone out to the device.
    virtual void OnWritten() = 0;
    // The device went away (a modem hung up its line, a USB adapter was pulled); the port
    // is closed and says nothing more.
    virtual void OnLost(std::string_view text) = 0;
};

// One serial device (a modem on /dev/ttyS0, /dev/ttyUSB0, a pseudo-terminal), 8 data bits,
// no parity, one stop bit, with the flow control last set (none until one is set).
class SerialPort {
  public:
    virtual ~SerialPort() = default;
    // Opens the device; on failure error holds why (for instance that the user may not use
    // the device: not a member of the "dialout" group).
    virtual bool Open(const std::string& device, std::int32_t baud_rate, std::string& error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Queues the bytes; false when the port is not open or refuses them.
    virtual bool Write(std::string_view bytes) = 0;
    // Bytes queued and not yet taken by the device, the driver's queue included.
    virtual std::size_t BytesToWrite() const = 0;
    // Drops input not yet read, and output not yet sent.
    virtual void FlushInput() = 0;
    virtual void FlushOutput() = 0;
    virtual bool SetBaudRate(std::int32_t baud_rate) = 0;
    virtual std::int32_t BaudRate() const = 0;
    // Control lines; a device without them (a pseudo-terminal) ignores the calls.
    virtual void SetDataTerminalReady(bool on) = 0;
    virtual void SetRequestToSend(bool on) = 0;
    // Data carrier detect; false when the device cannot tell.
    virtual bool CarrierDetected() const = 0;
    // The flow control of the port; set before Open it applies from the opening on.
    virtual void SetFlowControl(FlowControl flow) = 0;
    virtual FlowControl CurrentFlowControl() const = 0;
};

// The event loop side of serial ports: ports, timers, and work run after the current event.
class SerialPorts {
  public:
    virtual ~SerialPorts() = default;
    virtual std::unique_ptr<SerialPort> NewSerialPort(SerialPortEvents& events) = 0;
    virtual std::unique_ptr<Timer> NewTimer(std::function<void()> on_tick) = 0;
    // Runs work once the current event has returned.
    virtual void Post(std::function<void()> work) = 0;
};

}  // namespace lks::platform
