/*
 * Drives a serial line through QSerialPort and tells a SerialPortEvents what has arrived, that
 * output went out, and that the device was lost. The port's signals carry this traffic, so it
 * needs a running event loop; writing, settings and line states are direct calls. The connections
 * and the delayed close use guard_ as their context, which lets the destructor cut them together.
 * QtSerialPorts makes the ports and timers and queues posted work on its own context_.
 */
#include "platform/qt/qt_serial_port.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <QSerialPort>
#include <QTimer>

#include "platform/qt/qt_timer.h"

namespace lks::platform {

namespace {

// The flow control chosen here outlasts Close(), while device and baud rate are given anew to each
// Open().
class QtSerialPort final : public SerialPort {
  public:
    explicit QtSerialPort(SerialPortEvents& events) : events_(events) {
        QObject::connect(&port_, &QSerialPort::readyRead, &guard_, [this] {
            const QByteArray bytes = port_.readAll();
            if (!bytes.isEmpty())
                events_.OnReceived(
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        });
        QObject::connect(&port_, &QSerialPort::bytesWritten, &guard_,
                         [this] { events_.OnWritten(); });
        QObject::connect(
            &port_, &QSerialPort::errorOccurred, &guard_,
            [this](QSerialPort::SerialPortError error) {
                // Only a device that went away ends the port; a control line a
                // pseudo-terminal lacks is no loss.
                if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError) return;
                // A failed Open() also signals an error, but it reports through its return value
                // and is no loss.
                if (!port_.isOpen()) return;
                // Copied now, because the port's error text may have changed by the time the
                // queued call runs.
                const std::string text = port_.errorString().toStdString();
                // Closed after the signal has returned: Qt still works on the port.
                QTimer::singleShot(0, &guard_, [this, text] {
                    // Close(), or an earlier queued call for the same loss, may have come first;
                    // then nothing is left to report.
                    if (!port_.isOpen()) return;
                    // Closed before the report, so that OnLost() already finds IsOpen() false.
                    port_.close();
                    events_.OnLost(text);
                });
            });
    }

    ~QtSerialPort() override {
        // Disconnected first, so that nothing port_ signals while closing reaches events_.
        QObject::disconnect(&port_, nullptr, &guard_, nullptr);
        if (port_.isOpen()) port_.close();
    }

    // Opens at 8 data bits, no parity and one stop bit, with the flow control last set. A port
    // already open is closed first; `error` is written only on failure.
    bool Open(const std::string& device, std::int32_t baud_rate, std::string& error) override {
        if (port_.isOpen()) port_.close();
        port_.setPortName(QString::fromStdString(device));
        port_.setBaudRate(baud_rate);
        port_.setDataBits(QSerialPort::Data8);
        port_.setParity(QSerialPort::NoParity);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QtFlowControl(flow_));
        if (!port_.open(QIODevice::ReadWrite)) {
            error = port_.errorString().toStdString();
            if (port_.error() == QSerialPort::PermissionError)
                error += " (is the user in the \"dialout\" group?)";
            // Cleared only after both the text and the code have been read, since clearing resets
            // them.
            port_.clearError();
            return false;
        }
        return true;
    }
    void Close() override {
        if (port_.isOpen()) port_.close();
    }
    bool IsOpen() const override { return port_.isOpen(); }
    // True means that all the bytes were taken into the port's buffer, not that they have been
    // sent.
    bool Write(std::string_view bytes) override {
        if (!port_.isOpen()) return false;
        return port_.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
    }
    // Adds what Qt still buffers to what the driver holds: 100 bytes in Qt and 24 in the driver
    // give 124. If the driver cannot be asked, Qt's count stands alone.
    std::size_t BytesToWrite() const override {
        if (!port_.isOpen()) return 0;
        std::size_t queued = static_cast<std::size_t>(port_.bytesToWrite());
        int in_driver = 0;
        if (::ioctl(port_.handle(), TIOCOUTQ, &in_driver) == 0 && in_driver > 0)
            queued += static_cast<std::size_t>(in_driver);
        return queued;
    }
    void FlushInput() override {
        if (port_.isOpen()) port_.clear(QSerialPort::Input);
    }
    // Discards output not yet sent; it does not wait for it to go out.
    void FlushOutput() override {
        if (port_.isOpen()) port_.clear(QSerialPort::Output);
    }
    // On a closed port the rate is only remembered, and the next Open() replaces it with its own.
    bool SetBaudRate(std::int32_t baud_rate) override { return port_.setBaudRate(baud_rate); }
    std::int32_t BaudRate() const override { return port_.baudRate(); }
    void SetDataTerminalReady(bool on) override {
        if (!port_.isOpen()) return;
        port_.setDataTerminalReady(on);
        port_.clearError();
    }
    void SetRequestToSend(bool on) override {
        if (!port_.isOpen()) return;
        port_.setRequestToSend(on);
        port_.clearError();
    }
    bool CarrierDetected() const override {
        if (!port_.isOpen()) return false;
        int lines = 0;
        // Asked directly: a device without modem lines answers "no carrier" quietly.
        return ::ioctl(port_.handle(), TIOCMGET, &lines) == 0 && (lines & TIOCM_CAR) != 0;
    }
    // Kept in flow_ as well, so a choice made before Open() is applied there.
    void SetFlowControl(FlowControl flow) override {
        flow_ = flow;
        port_.setFlowControl(QtFlowControl(flow));
        port_.clearError();
    }
    FlowControl CurrentFlowControl() const override { return flow_; }

  private:
    static QSerialPort::FlowControl QtFlowControl(FlowControl flow) {
        switch (flow) {
            case FlowControl::kHardware:
                return QSerialPort::HardwareControl;
            case FlowControl::kSoftware:
                return QSerialPort::SoftwareControl;
            case FlowControl::kNone:
                break;
        }
        return QSerialPort::NoFlowControl;
    }

    FlowControl flow_ = FlowControl::kNone;
    SerialPortEvents& events_;
    // Declared before port_, so it is destroyed after it.
    QObject guard_;
    QSerialPort port_;
};

}  // namespace

QtSerialPorts::QtSerialPorts() = default;

QtSerialPorts::~QtSerialPorts() = default;

std::unique_ptr<SerialPort> QtSerialPorts::NewSerialPort(SerialPortEvents& events) {
    return std::make_unique<QtSerialPort>(events);
}

std::unique_ptr<Timer> QtSerialPorts::NewTimer(std::function<void()> on_tick) {
    return std::make_unique<QtTimer>(std::move(on_tick));
}

// Queued even when called on context_'s own thread: the work runs from the event loop, never
// inside this call.
void QtSerialPorts::Post(std::function<void()> work) {
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

}  // namespace lks::platform
