#include "tests/doubles/shell/named_printer_store.h"

#include <fstream>

#include "platform/atomic_file.h"
#include "platform/printer_device.h"

namespace lks::shell {

namespace {

constexpr size_t kNameRoom = 33;
constexpr size_t kHeadSize = 104;

// The name cut to fit its room with its terminating zero, on a character boundary.
std::string FitName(const std::string& name) {
    if (name.size() < kNameRoom) return name;
    size_t end = kNameRoom - 1;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

}  // namespace

void NamedPrinterStore::SaveToFile(const std::string& file) {
    std::string head(kHeadSize, '\0');
    const std::string device = FitName(printer_.Name());
    head.replace(0, device.size(), device);
    // Bytes 100 to 103: the device settings' length, little-endian; none are stored yet.
    platform::WriteFileAtomicallyOwnerOnly(file, head);
}

void NamedPrinterStore::RestoreFromFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    std::string head(kHeadSize, '\0');
    if (!in.read(head.data(), kHeadSize)) return;
    const std::string device(head.c_str());
    if (!device.empty()) printer_.SelectPrinter(device);
}

}  // namespace lks::shell
