#pragma once

#include <QMainWindow>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fax/dialing_rules.h"
#include "fax/fax_components.h"
#include "fax/fax_modem_dialer.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lks::platform {
class Dialogs;
class SerialPorts;
}  // namespace lks::platform

namespace lks::fax {

// What the modem phone dialer needs of the program.
struct NonTapiSetup {
    NonTapiSetup(platform::SerialPorts& serialPorts, platform::Dialogs& shown)
        : ports(serialPorts), dialogs(shown) {}

    platform::SerialPorts& ports;
    platform::Dialogs& dialogs;
    std::string device;  // the fax modem's device
    DialingRules rules;
    std::string prepend;  // OPTIONS "Built In Phone Dialer pre-pend"
    // The display names of the fields PHONE1 and PHONE2.
    QString phone1Name = "Phone";
    QString phone2Name = "Phone 2";
    // Writes PHONE NUMBERS after a dialing-rule command.
    std::function<void(const DialingRules&)> writePhoneNumbers;
    // Writes OPTIONS "Built In Phone Dialer pre-pend".
    std::function<void(const std::string&)> writePrepend;
    // The "Strip Local Area Code" dialog: the new code, or nothing when closed.
    std::function<std::optional<std::string>(const std::string& current)> askLocalAreaCode;
    // The input box "Prepend String": the text typed, or nothing when cancelled.
    std::function<std::optional<std::string>(const std::string& current)> askPrepend;
    // Where the port trace "FAXPORT.TRC" and the dialer's log "FAXPORT.LOG" go when they are
    // kept (the program folder), whether they are, and where that choice is written.
    std::filesystem::path traceDir;
    bool traceFiles = false;
    std::function<void(bool)> writeTraceFiles;
    // The window closed: the port number goes back to the settings.
    std::function<void()> closed;
    std::function<void(int context)> showHelp;
};

// "Phone Dialer ": dials a contact's voice number through the fax modem, for the user to
// pick up the handset, and shows the dialer's progress.
class TNonTapiForm : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr int kHelpContext = 321;

    explicit TNonTapiForm(NonTapiSetup setup, QWidget* parent = nullptr);
    ~TNonTapiForm() override;

    // The contact shown: its name and two phone numbers (FormActivate).
    void SetContact(const QString& name, const QString& phone1, const QString& phone2);

    void DialCMDClick();
    void HangupCMDClick();
    void rgPhonesClick(int index);
    void Exit1Click();
    void Dial1BeforeTenDigitNumbers1Click();
    void RemoveLocalAreaCode1Click();
    void EditLocalAreaCode1Click();
    void CreateUserInputPrependString1Click();
    void Help1Click();
    // "Keep Port &Trace Files": each dial writes FAXPORT.TRC and FAXPORT.LOG afresh.
    void TraceFiles1Click();

    TFxModemDialer& Dialer() { return dialer_; }
    const DialingRules& Rules() const { return setup_.rules; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void ShowPhone(const QString& phone);
    void UpdateDialEnabled();
    void ShowStatus(const std::string& text);
    void UpdateRuleMenu();
    // Starts the trace files of a dial when they are kept.
    void StartTrace();

    NonTapiSetup setup_;
    TFxComPort port_;
    TFxModem modem_;
    TFxModemDialer dialer_;
    QString phone1_;
    QString phone2_;
    QLabel* lblRecordName_;
    QRadioButton* phone1Button_;
    QRadioButton* phone2Button_;
    QLineEdit* edPhone_;
    QPushButton* DialCMD_;
    QPushButton* HangupCMD_;
    QPushButton* CancelCMD_;
    QLabel* pnlStatus_;
    QAction* dialOneItem_;
    QAction* removeAreaCodeItem_;
    QAction* editAreaCodeItem_;
    QAction* traceFilesItem_;
    std::ofstream trace_;
    std::ofstream log_;
};

}  // namespace lks::fax
