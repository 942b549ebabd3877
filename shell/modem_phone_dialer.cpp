// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/field_names.h"

#include "shell/modem_phone_dialer.h"

#include <QInputDialog>

#include "fax/qt/non_tapi_form.h"
#include "platform/ini_file.h"
#include "platform/qt/help_request.h"
#include "platform/qt/qt_serial_port.h"
#include "shell/core/globals.h"
#include "shell/core/settings_file.h"
#include "shell/core/settings_writers.h"
#include "shell/documents/send_fax_command.h"
#include "shell/main_form.h"

namespace lks::shell {

namespace {

constexpr int kDialerLeft = 100;
constexpr int kDialerTop = 100;

// Shows the numbers of a contact in a dialer window that is made at the first request and then
// reused. It keeps references to the form, globals, settings and dialogs, so these must outlive
// it.
class ModemPhoneDialer final : public PhoneDialer {
  public:
    ModemPhoneDialer(TMainForm& form, Globals& globals, const SettingsFile& settings,
                     platform::Dialogs& dialogs)
        : form_(form), globals_(globals), settings_(settings), dialogs_(dialogs) {}

    void ShowNumbers(const QString& name, const QString& phone1, const QString& phone2) override {
        // Stored settings are read only when the window is made; later calls just give it a new
        // contact and bring it to the front.
        if (window_ == nullptr) window_ = MakeWindow();
        window_->SetContact(name, phone1, phone2);
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

  private:
    // Gathers the start values and the callbacks through which the window saves changes or asks
    // for input. The callbacks capture `this`, so they are valid only as long as this dialer. A
    // missing port entry reads as 0.
    std::unique_ptr<fax::TNonTapiForm> MakeWindow() {
        // FormCreate: the port number of FAX DATA names the fax modem's device.
        const int port = settings_.Open().ReadInteger("FAX DATA", "Fax Com Port", 0);
        fax::NonTapiSetup setup(ports_, dialogs_);
        setup.device = FaxDeviceName(settings_, port);
        // Filled by position: dial one, strip the local area code, then the code itself.
        setup.rules = {globals_.DialOne, globals_.StripLocalAreaCode, globals_.LocalAreaCode};
        setup.prepend = globals_.DialerPrepend;
        setup.traceDir = globals_.ProgramDir;
        setup.showHelp = [](int context) { platform::RequestHelp(context); };
        setup.traceFiles = settings_.Open().ReadBool("OPTIONS", "Phone Dialer Trace Files", false);
        setup.writeTraceFiles = [this](bool on) {
            settings_.Update("SetIniDialerTraceFiles", [on](platform::IniFile& ini) {
                ini.WriteBool("OPTIONS", "Phone Dialer Trace Files", on);
            });
        };
        // Both the address object and its name table may be absent; the two phone names then keep
        // whatever the setup started with.
        if (addresses::TFldObj* names =
                form_.FldObj() != nullptr ? form_.FldObj()->Names() : nullptr) {
            setup.phone1Name = QString::fromStdString(names->GetDisplayName("PHONE1"));
            setup.phone2Name = QString::fromStdString(names->GetDisplayName("PHONE2"));
        }
        // The globals must change first, because SetIniPhoneNumbers is handed the globals and not
        // the new rules.
        setup.writePhoneNumbers = [this](const fax::DialingRules& rules) {
            globals_.DialOne = rules.dialOne;
            globals_.StripLocalAreaCode = rules.stripLocalAreaCode;
            globals_.LocalAreaCode = rules.localAreaCode;
            SetIniPhoneNumbers(settings_, globals_);
        };
        setup.writePrepend = [this](const std::string& prepend) {
            globals_.DialerPrepend = prepend;
            SetIniDialerPrepend(settings_, globals_);
        };
        // window_ is still null when this callback is made; it is read when the question is asked,
        // and by then holds the window. Cancelling gives no value, which differs from an accepted
        // empty text.
        setup.askLocalAreaCode = [this](const std::string& current) -> std::optional<std::string> {
            bool ok = false;
            const QString code =
                QInputDialog::getText(window_.get(), "Strip Local Area Code", "Local Area Code",
                                      QLineEdit::Normal, QString::fromStdString(current), &ok);
            if (!ok) return std::nullopt;
            std::string digits;
            // Keeps the first three digits and drops everything else: "(312) 555" gives "312", and
            // "31" stays "31".
            for (const QChar c : code)
                if (c.isDigit() && digits.size() < 3) digits += static_cast<char>(c.unicode());
            return digits;
        };
        // Unlike the area code, the accepted text is returned as typed, even when empty.
        setup.askPrepend = [this](const std::string& current) -> std::optional<std::string> {
            bool ok = false;
            const QString text = QInputDialog::getText(
                window_.get(), "Prepend String", "Type a string to pre-pend to each number",
                QLineEdit::Normal, QString::fromStdString(current), &ok);
            if (!ok) return std::nullopt;
            return text.toStdString();
        };
        // FormClose: the port number goes back to FAX DATA.
        setup.closed = [this, port] {
            settings_.Update("NonTapiFormClose", [port](platform::IniFile& ini) {
                ini.WriteInteger("FAX DATA", "Fax Com Port", port);
            });
        };
        auto window = std::make_unique<fax::TNonTapiForm>(std::move(setup), &form_);
        window->move(kDialerLeft, kDialerTop);
        return window;
    }

    TMainForm& form_;
    Globals& globals_;
    const SettingsFile& settings_;
    platform::Dialogs& dialogs_;
    // Declared before window_ so that it is destroyed after it: the window's setup was built on
    // these ports.
    platform::QtSerialPorts ports_;
    std::unique_ptr<fax::TNonTapiForm> window_;
};

}  // namespace

bool TelephonyAvailable() {
    return false;
}

// As TelephonyAvailable returns false, the second half is true and the result is true whatever the
// user's setting says.
bool UseModemDialer(const Globals& globals) {
    return globals.UseBuiltInPhoneDialer || !TelephonyAvailable();
}

// The caller owns the dialer and must keep all four arguments alive while it exists.
std::unique_ptr<PhoneDialer> MakeModemPhoneDialer(TMainForm& form, Globals& globals,
                                                  const SettingsFile& settings,
                                                  platform::Dialogs& dialogs) {
    return std::make_unique<ModemPhoneDialer>(form, globals, settings, dialogs);
}

}  // namespace lks::shell
