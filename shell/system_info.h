#pragma once

#include <QString>

#include "platform/key_state.h"

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

// The text of the system information box: " \rSystem Information:" and, line by line, the
// operating system, kernel, processor architecture and memory.
QString SystemInformationText();

// Shows the system information box.
void ShowSystemInformation(platform::Dialogs& dialogs);

// The logged-on user's login name; empty when it cannot be found.
QString GetWindowsUserName();

// The name and version of the operating system ("Debian GNU/Linux 12 (bookworm)").
QString GetWindowsVersionName();

// There is no telephony service of that kind here: always false, so dialling uses the modem.
bool IsTapiAvailable();

// Whether the key is held down at this moment.
bool IsKeyDown(const platform::KeyState& keys, platform::ModifierKey key);

}  // namespace lks::shell
