/*
 * Collects facts about the machine and the logged-on user from Qt, the C library and the Linux
 * sysinfo call, and joins some of them into the text of a message box. No state is kept between
 * calls.
 */
#include "shell/system_info.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <QSysInfo>
#include <vector>

#include "platform/dialogs.h"

namespace lks::shell {

QString SystemInformationText() {
    QString text = " \rSystem Information:";
    text += "\rOperating system: " + GetWindowsVersionName();
    text += "\rKernel: " + QSysInfo::kernelType() + " " + QSysInfo::kernelVersion();
    text += "\rProcessor: " + QSysInfo::currentCpuArchitecture();
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        // Memory is counted in blocks of mem_unit bytes, and a unit of 0 is taken as 1. With a
        // unit of 1, a total of 8589934592 gives 8192, fractions being dropped.
        const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
        const auto mib = [unit](unsigned long long n) { return n * unit / (1024 * 1024); };
        text += "\rMemory: " + QString::number(mib(info.totalram)) + " MB, " +
                QString::number(mib(info.freeram)) + " MB free";
    }
    return text;
}

void ShowSystemInformation(platform::Dialogs& dialogs) {
    dialogs.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                         SystemInformationText().toStdString()});
}

QString GetWindowsUserName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A user without an entry is reported as success with a null result, so both are tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    // The name points into buffer, so it is converted before buffer goes.
    return QString::fromLocal8Bit(found->pw_name);
}

QString GetWindowsVersionName() {
    return QSysInfo::prettyProductName();
}

bool IsTapiAvailable() {
    return false;
}

bool IsKeyDown(const platform::KeyState& keys, platform::ModifierKey key) {
    return keys.IsHeld(key);
}

}  // namespace lks::shell
