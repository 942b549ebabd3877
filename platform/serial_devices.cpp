/*
 * Finds serial devices by name in a device directory and tells for each whether this user may read
 * and write it, or why not. ListSerialDevices() gathers the names, sorts them and passes each path
 * to CheckSerialDevice(), then does the same for the links under serial/by-id. Devices that cannot
 * be used stay in the list with their reason.
 */
#include "platform/serial_devices.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace lks::platform {

namespace fs = std::filesystem;

namespace {

// Names compared with their trailing numbers as numbers: ttyS2 before ttyS10.
bool NaturalLess(const std::string& a, const std::string& b) {
    // "ttyS10" splits into "ttyS" and 10, and the pairs compare text first, then number. A name
    // without a number gets -1 and so sorts before number 0.
    const auto split = [](const std::string& name) {
        std::size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])) != 0)
            --digits;
        const std::string number = name.substr(digits);
        return std::pair{name.substr(0, digits), number.empty() ? -1L : std::stol(number)};
    };
    return split(a) < split(b);
}

// A ttyS port whose UART type the kernel gives as 0 has no hardware behind it.
bool HasUart(const SerialDevicePlaces& places, const std::string& name) {
    std::ifstream type(places.ttyClass / name / "type");
    int value = -1;
    if (!(type >> value)) return true;  // nothing to tell: listed
    return value != 0;
}

// A group without an entry is shown by its number.
std::string GroupName(gid_t gid) {
    if (const struct group* entry = ::getgrgid(gid)) return entry->gr_name;
    return std::to_string(gid);
}

}  // namespace

SerialDevice CheckSerialDevice(const std::string& path) {
    SerialDevice device{path, {}, false, {}};
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        device.reason = "the device is not present";
        return device;
    }
    // AT_EACCESS checks the effective user and group, the ones that opening the device would go
    // by.
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0) {
        device.usable = true;
        return device;
    }
    if (errno != EACCES) {
        device.reason = std::strerror(errno);
        return device;
    }
    // The group is named only if it may both read and write: mode 0660 names it, 0600 does not.
    if ((info.st_mode & S_IRGRP) != 0 && (info.st_mode & S_IWGRP) != 0)
        device.reason = "permission denied: only members of the group \"" + GroupName(info.st_gid) +
                        "\" may use it (add the user to that group, then log in again)";
    else
        device.reason = "permission denied: the device is not open to this user";
    return device;
}

// A device that also has a by-id link appears twice, once under each path, with the links after
// the plain names.
std::vector<SerialDevice> ListSerialDevices(const SerialDevicePlaces& places) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(places.devices, ec)) {
        const std::string name = entry.path().filename().string();
        const bool serial = name.starts_with("ttyUSB") || name.starts_with("ttyACM") ||
                            (name.starts_with("ttyS") && HasUart(places, name));
        if (serial) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    std::vector<SerialDevice> devices;
    devices.reserve(names.size());
    for (const std::string& name : names)
        devices.push_back(CheckSerialDevice((places.devices / name).string()));

    std::vector<fs::path> links;
    // Without a by-id directory `ec` is set and the loop has nothing to visit.
    for (const auto& entry : fs::directory_iterator(places.devices / "serial" / "by-id", ec))
        links.push_back(entry.path());
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
        SerialDevice device = CheckSerialDevice(link.string());
        // Resolves the link to the full path of its device. A dangling link keeps an empty target
        // and is listed as not present.
        const fs::path target = fs::canonical(link, ec);
        if (!ec) device.target = target.string();
        devices.push_back(std::move(device));
    }
    return devices;
}

}  // namespace lks::platform
