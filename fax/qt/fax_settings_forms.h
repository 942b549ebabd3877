#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial_devices.h"

class QLineEdit;
class QListWidget;
class QSpinBox;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::fax {

// The fax user data the "Enter Fax Data" dialog edits (section "FAX DATA"); the modem is
// named by its device path.
struct FaxUserData {
    std::string device;  // "/dev/ttyUSB0"
    int dialAttempts = 3;
    int dialWait = 60;  // seconds between tries
    std::string senderName;
    std::string senderPhone;
    std::string senderTitle;
};

// "Get Com Port": the serial devices of the machine, each with whether the user may open it
// and, when not, why, and a box for a device path the list lacks; Accept tries the chosen one
// and says whether it is free.
class TGetComPortForm : public QDialog {
    Q_OBJECT

  public:
    TGetComPortForm(platform::Dialogs& dialogs, std::vector<platform::SerialDevice> devices,
                    QWidget* parent = nullptr);

    // The machine's serial devices: /dev/ttyS*, ttyUSB*, ttyACM*, /dev/serial/by-id/*.
    static std::vector<platform::SerialDevice> ListComPorts(
        const platform::SerialDevicePlaces& places = {});
    const std::string& ChosenPort() const { return chosen_; }
    void Button1Click();

  private:
    platform::Dialogs& dialogs_;
    std::vector<platform::SerialDevice> devices_;
    QListWidget* list_;
    QLineEdit* other_;
    std::string chosen_;
};

// "Enter Fax Data".
class TFaxDataForm : public QDialog {
    Q_OBJECT

  public:
    TFaxDataForm(platform::Dialogs& dialogs, FaxUserData data, QWidget* parent = nullptr,
                 platform::SerialDevicePlaces places = {});

    // Accepted data; written by the caller.
    const FaxUserData& Data() const { return data_; }
    void AcceptCMDClick();
    void SetCommCMDClick();
    // Shows the port chooser; tests replace it.
    std::function<std::optional<std::string>()> askComPort;

  private:
    platform::Dialogs& dialogs_;
    FaxUserData data_;
    QLineEdit* edCom_;
    QSpinBox* spDialAttempts_;
    QSpinBox* spRetryWait_;
    QLineEdit* edSenderName_;
    QLineEdit* edSenderPhone_;
    QLineEdit* edSenderTitle_;
};

// "Strip Local Area Code": up to three digits; no cancel button, closing keeps the old code.
class TStripAreaCodeForm : public QDialog {
    Q_OBJECT

  public:
    TStripAreaCodeForm(const std::string& localAreaCode, const std::string& senderPhone,
                       QWidget* parent = nullptr);
    std::string AreaCode() const;

  private:
    QLineEdit* edAreaCode_;
};

}  // namespace lks::fax
