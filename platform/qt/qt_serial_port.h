#pragma once

#include <QObject>

#include "platform/serial_port.h"

namespace lks::platform {

// Serial ports over QSerialPort, with timers and posted work, on the thread that creates it.
class QtSerialPorts final : public SerialPorts {
  public:
    QtSerialPorts();
    ~QtSerialPorts() override;

    std::unique_ptr<SerialPort> NewSerialPort(SerialPortEvents& events) override;
    std::unique_ptr<Timer> NewTimer(std::function<void()> on_tick) override;
    void Post(std::function<void()> work) override;

  private:
    QObject context_;
};

}  // namespace lks::platform
