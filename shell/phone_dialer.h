#pragma once

// The modem phone dialer window of the fax and telephony part of the program (there is no
// telephony library here, so it is always the dialer). That part provides it through this
// interface; until it does, dialling says it is not available.

#include <QString>

namespace lks::shell {

class PhoneDialer {
  public:
    virtual ~PhoneDialer() = default;
    // Takes the name and the two numbers and shows the window without waiting; it stays open
    // beside the main window, where it was last placed.
    virtual void ShowNumbers(const QString& name, const QString& phone1, const QString& phone2) = 0;
};

}  // namespace lks::shell
