#pragma once

// The program's phone dialer: the telephony library the voice dialer would use does not
// exist here, so the choice between the two dialers always falls to the modem dialer.

#include <functional>
#include <memory>

#include "shell/phone_dialer.h"

namespace lks::platform {
class Dialogs;
class SerialPorts;
}  // namespace lks::platform

namespace lks::shell {

struct Globals;
class SettingsFile;
class TMainForm;

// Whether a telephony library that places voice calls is present: never on this system.
bool TelephonyAvailable();
// Which dialer the main window opens: the modem dialer when "Use Built In Phone Dialer" is on
// or no telephony library is present.
bool UseModemDialer(const Globals& globals);

// Makes the modem phone dialer window over the main window, at the dialer window position
// (left 100, top 100 at start).
std::unique_ptr<PhoneDialer> MakeModemPhoneDialer(TMainForm& form, Globals& globals,
                                                  const SettingsFile& settings,
                                                  platform::Dialogs& dialogs);

}  // namespace lks::shell
