#pragma once

// Dialling from the Database and Address Book tabs: the one phone dialer window, made on first
// use and kept for the run, takes a name and two numbers and shows beside the main window.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace lks::shell {

class AddressBookTab;
class PhoneDialer;
class TMainForm;

class DialerCommands : public QObject {
  public:
    using DialerMaker = std::function<std::unique_ptr<PhoneDialer>()>;

    // The longest name or number handed to the dialer.
    static constexpr int kMaxText = 255;

    // Also dials for the Database tab's record commands.
    DialerCommands(TMainForm& form, AddressBookTab& bookTab);
    ~DialerCommands() override;

    // Makes the dialer window on first use; without one dialling says it is not available.
    void SetDialerMaker(DialerMaker maker) { maker_ = std::move(maker); }

    // TMainForm.ShowDialer.
    void ShowDialer(const QString& name, const QString& phone1, const QString& phone2);
    // " Dial Phone " and "&Dial Current Record" on the Address Book tab: the selected row's
    // description and its entry's PHONE and PHONE2.
    void VoicePhone2CMDClick();

  private:
    TMainForm& form_;
    AddressBookTab& bookTab_;
    DialerMaker maker_;
    std::unique_ptr<PhoneDialer> dialer_;
};

// Adds the commands to the main window, which owns them (find them as "DialerCommands").
void RegisterDialerCommands(TMainForm& form);

}  // namespace lks::shell
