// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"

#include "shell/documents/send_fax_command.h"

#include "fax/qt/send_fax_form.h"
#include "platform/ini_file.h"
#include "platform/qt/qt_serial_port.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/core/settings_file.h"
#include "shell/main_form.h"

namespace lks::shell {

namespace {

std::optional<fax::FaxRecipient> CurrentAddress(AddressTableDataModule* table) {
    if (table == nullptr) return std::nullopt;
    try {
        addresses::tAddDbi& dbi = table->Module().AddDbi();
        fax::FaxRecipient recipient;
        for (const char* field : {"FIRST", "INIT", "LAST"}) {
            const std::string part = dbi.GetFieldText(field);
            if (part.empty()) continue;
            if (!recipient.name.empty()) recipient.name += ' ';
            recipient.name += part;
        }
        recipient.company = dbi.GetFieldText("ORG");
        recipient.fax = dbi.GetFieldText("FAX");
        return recipient;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::string FaxDeviceName(const SettingsFile& settings, int port) {
    const std::string device = settings.Open().ReadString("FAX DATA", "Fax Device", "");
    if (!device.empty()) return device;
    return "/dev/ttyS" + std::to_string(port > 0 ? port - 1 : 0);
}

void RegisterSendFaxCommand(SendFaxCommandParts parts) {
    TMainForm& form = parts.form;
    form.SetCommand("PrinttoIntegralFaxDriver1Click", [parts = std::move(parts)](QAction*) {
        platform::QtSerialPorts ports;
        fax::SendFaxSetup setup(ports, parts.dialogs);
        const Globals& g = parts.globals;
        const FaxDataRecord data =
            parts.form.FaxObj() != nullptr ? parts.form.FaxObj()->Data() : FaxDataRecord{};
        setup.device = FaxDeviceName(parts.settings, data.FaxComPort);
        setup.programDir = parts.programDir;
        setup.archiveDir = g.FaxArchiveDir;
        setup.dialAttempts = data.DialAttempts;
        setup.dialWait = data.DialWait;
        setup.senderName = data.SenderName;
        setup.senderPhone = data.SenderPhone;
        setup.senderTitle = data.SenderTitle;
        setup.useCoverPage = data.UseCoverPage;
        setup.useEditorDocument = data.UseEditorDocument;
        setup.desiredBps = g.DesiredFaxBaud;
        const int faxClass = parts.settings.Open().ReadInteger("OPTIONS", "Fax Class", 0);
        setup.faxClass = faxClass >= 0 && faxClass <= 4 ? static_cast<fax::FaxClass>(faxClass)
                                                        : fax::FaxClass::fcUnknown;
        setup.logFaxPrintJobs = g.LogFaxPrintJobs;
        setup.maxFaxLogLines = g.MaxFaxLogLines;
        setup.whenShowFaxLog = g.WhenShowFaxLog;
        setup.documentText = parts.documentText;
        setup.writeOption = [&settings = parts.settings, &globals = parts.globals](
                                const std::string& key, int value) {
            if (key == "Desired Fax Baud")
                globals.DesiredFaxBaud = static_cast<std::uint16_t>(value);
            if (key == "When to Show Fax Log")
                globals.WhenShowFaxLog = static_cast<std::uint8_t>(value);
            settings.Update("SetIniFaxOptions", [&](platform::IniFile& ini) {
                ini.WriteInteger("OPTIONS", key, value);
            });
        };
        setup.currentAddress = [table = parts.addressTable] { return CurrentAddress(table()); };
        fax::TSendFaxForm sendFax(std::move(setup), &parts.form);
        sendFax.exec();
    });
}

}  // namespace lks::shell
