/*
 * Drives a Linux SCSI tape through its device file: Open picks a drive from the kernel's device
 * list, the movement calls share one ioctl helper, and Read fetches fixed-size blocks. The
 * descriptor that Open sets is the only state. Until it is open, movement calls report success
 * without doing anything, while Read fails.
 */
#include "exchange/tape_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mtio.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/posix_io.h"

namespace lks::exchange {

namespace fs = std::filesystem;

ScsiTape::~ScsiTape() {
    // The device does not rewind on close, so the tape is wound back here.
    if (fd_.IsOpen()) Rewind(false);
}

int ScsiTape::Open() {
    const fs::path tapes = "/sys/class/scsi_tape";
    std::error_code error;
    if (!fs::is_directory(tapes, error)) return -1;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tapes, error)) {
        const std::string name = entry.path().filename().string();
        // "nst0" is the non-rewinding device without a mode suffix.
        if (name.starts_with("nst") && name.find_first_not_of("0123456789", 3) == std::string::npos)
            names.push_back(name);
    }
    if (names.empty()) return -3;
    // Directory order is unspecified, so sorting makes the choice repeatable. The order is by
    // text: nst10 comes before nst2.
    std::sort(names.begin(), names.end());
    fd_ = platform::OpenFile("/dev/" + names.front(), O_RDONLY | O_CLOEXEC);
    return fd_.IsOpen() ? 0 : -4;
}

int ScsiTape::Operation(short op, int count) {
    if (!fd_.IsOpen()) return 0;
    mtop request{};
    request.mt_op = op;
    request.mt_count = count;
    return ::ioctl(fd_.Get(), MTIOCTOP, &request) == 0 ? 0 : 9;
}

int ScsiTape::Rewind(bool) {
    return Operation(MTREW, 1);
}
int ScsiTape::SetBlockSize(std::size_t bytes) {
    return Operation(MTSETBLK, static_cast<int>(bytes));
}
int ScsiTape::Space(int count) {
    return Operation(MTFSF, count);
}
int ScsiTape::Unload() {
    return Operation(MTOFFL, 1);
}

int ScsiTape::Read(std::span<std::uint8_t> block) {
    if (!fd_.IsOpen()) return 9;
    // A file mark reads as 0 bytes: go on past it, as the drive's answer 128 did; two in a
    // row end the recorded data.
    int file_marks = 0;
    for (;;) {
        const ssize_t got = ::read(fd_.Get(), block.data(), block.size());
        if (got == static_cast<ssize_t>(block.size())) return 0;
        // The first zero-byte read makes the count 1 and reads again; the second makes it 2 and
        // ends in 9, as a short block does.
        if (got == 0 && ++file_marks < 2) continue;
        if (got < 0 && errno == EINTR) continue;
        return 9;
    }
}

}  // namespace lks::exchange
