#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lks::platform {

// A serial device a modem may hang on, and whether this user may open it.
struct SerialDevice {
    std::string path;    // "/dev/ttyUSB0", "/dev/serial/by-id/usb-..."
    std::string target;  // the device a /dev/serial/by-id link leads to; empty otherwise
    bool usable = false;
    std::string reason;  // why it cannot be used, when it cannot
};

// Where serial devices are looked for: the device folder, and the kernel's tty class folder
// that tells which ttyS ports have a UART behind them.
struct SerialDevicePlaces {
    std::filesystem::path devices = "/dev";
    std::filesystem::path ttyClass = "/sys/class/tty";
};

// The serial devices present: ttyS* ports with a UART, ttyUSB*, ttyACM*, and the links of
// serial/by-id, each with whether the user may open it for reading and writing. Ports in
// number order (ttyS2 before ttyS10).
std::vector<SerialDevice> ListSerialDevices(const SerialDevicePlaces& places = {});

// Whether the user may open the device for reading and writing; when not, why: that it is
// missing, or which group's membership it takes (most modems: "dialout").
SerialDevice CheckSerialDevice(const std::string& path);

}  // namespace lks::platform
