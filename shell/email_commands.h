#pragma once

// The main window's e-mail command: the e-mail form, one at a time, over the address table
// and a direct-delivery relay of its own.

#include <functional>
#include <memory>
#include <string>

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform
namespace lks::mail {
class TEmail2form;
class TSmtpRelayServer;
}  // namespace lks::mail

namespace lks::shell {

class AddressTableDataModule;
class SettingsFile;
class TMainForm;
struct Globals;

class EmailCommands {
  public:
    EmailCommands(TMainForm& form, AddressTableDataModule& table, Globals& globals,
                  const SettingsFile& settings, platform::Dialogs& dialogs,
                  platform::PrinterDevice& printer);
    ~EmailCommands();
    EmailCommands(const EmailCommands&) = delete;
    EmailCommands& operator=(const EmailCommands&) = delete;

    // Frees any e-mail form, makes a new one with the current record as its quick recipient
    // and shows it.
    void EmailCurrentRecord1Click();
    // The document window's "&Email": the e-mail form (the open one, or a new one) takes the
    // letter's text, merge fields as their placeholders, when it is next activated.
    void EmailDocument();
    // The letter's text as the e-mail form takes it.
    void SetDocumentText(std::function<std::string()> text) { documentText_ = std::move(text); }
    mail::TEmail2form* Form() const { return form_.get(); }
    mail::TSmtpRelayServer& Relay();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::unique_ptr<mail::TEmail2form> form_;
    std::function<std::string()> documentText_;
};

}  // namespace lks::shell
