// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/table_walk_scope.h"

#include "shell/documents/send_fax_command.h"

#include <QAction>

#include "fax/qt/cover_page_form.h"
#include "fax/qt/fax_settings_forms.h"
#include "fax/qt/send_fax_form.h"
#include "platform/ini_file.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/scope_guard.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/core/settings_file.h"
#include "shell/core/settings_writers.h"
#include "shell/documents/fax_printer_commands.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/printer_routines.h"
#include "shell/printer_setup_dialog.h"
#include "shell/shell_dialogs.h"

namespace lks::shell {

namespace {

// Builds a recipient from the record the address table stands on. The name parts are joined by
// single spaces and empty ones are skipped: "Ann", "" and "Lee" give "Ann Lee". No module, or an
// exception while the fields are read, gives no recipient.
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

// The address table's records with a fax number, in the order of its FAX index.
std::optional<fax::FaxAddressSource> AddressTableFaxes(AddressTableDataModule* module,
                                                       const Globals& globals) {
    if (module == nullptr || !module->Module().tblAddress().Active()) return std::nullopt;
    auto& table = module->Module().tblAddress();
    addresses::tAddDbi& dbi = module->Module().AddDbi();
    fax::FaxAddressSource source{globals.AddressFileName, {}};
    // Read before the FAX index is selected below, so that the guard can put the former order
    // back. Locals are destroyed in reverse, so the guard has to be declared after the walk scope
    // to run ahead of it.
    const std::string index = dbi.GetIndexName();
    const addresses::TableWalkScope walk(module->Module());
    // The order goes back before the walk's end returns to the record.
    const auto order = platform::ReleaseOnExit<std::exception>(
        [&dbi, &index] { dbi.SelectIndexIfPresent(index); });
    dbi.SelectIndexIfPresent("FAX");
    for (dbi.FirstAddress(); !table.Eof(); dbi.NextAddress()) {
        std::string number = dbi.GetFieldText("FAX");
        if (number.empty()) continue;
        source.entries.push_back({dbi.GetFieldText("LAST"), dbi.GetFieldText("FIRST"),
                                  std::move(number), dbi.GetFieldText("ORG"), false});
    }
    return source;
}

// The open address book's entries: the description as the last name, the FAX extra field.
std::optional<fax::FaxAddressSource> AddressBookFaxes(const addresses::TBookList* book) {
    // No open book gives nullopt, while an open book without entries gives a source with an empty
    // list.
    if (book == nullptr) return std::nullopt;
    fax::FaxAddressSource source{book->FileName(), {}};
    for (int i = 0; i < book->Count(); ++i)
        source.entries.push_back(
            {book->GetDescription(i), {}, book->GetFieldValue("FAX", i), {}, false});
    return source;
}

// A dialog closed without an answer gives nullopt, which callers can tell from an empty name.
std::optional<std::string> AskBookName(ShellDialogs& dialogs, const std::string& what) {
    TInputDlg input;
    input.SetValidInput(TValidInput::inAlphaNumber);
    input.LabelCaption = QString::fromStdString("Enter a name for the " + what);
    if (!dialogs.ExecuteInput(input)) return std::nullopt;
    return input.InputString.toStdString();
}

// Runs the cover page editor and returns when it is closed; both the menu command and the send
// form come through here. An empty path opens the editor without loading a page. The callbacks may
// refer to parts because the editor is gone before this function returns.
void ShowCoverPageEditor(const SendFaxCommandParts& parts, const std::filesystem::path& file) {
    fax::CoverPageFormServices services{parts.dialogs, parts.globals.FaxBooksDir, {}, {}};
    services.printer = parts.printer;
    services.flatButtons = parts.globals.ToolBarAppearance;
    services.chooseLetterhead = parts.chooseLetterhead;
    services.spellCheck = parts.spellCheck;
    services.thesaurus = parts.thesaurus;
    services.pictureFolder = parts.pictureFolder;
    services.setPictureFolder = parts.setPictureFolder;
    services.printerSetup = [](platform::PrinterDevice& printer, QWidget* parent) {
        return RunPrinterSetup(printer, parent);
    };
    services.askName = [&shellDialogs = parts.shellDialogs](
                           const std::string& preset) -> std::optional<std::string> {
        TInputDlg input;
        input.SetValidInput(TValidInput::inAll);
        input.LabelCaption = "Save Cover Page As";
        input.InputString = QString::fromStdString(preset);
        if (!shellDialogs.ExecuteInput(input)) return std::nullopt;
        return input.InputString.toStdString();
    };
    fax::TCoverPgForm editor(std::move(services), &parts.form);
    if (!file.empty()) {
        // LoadCoverPage takes no path, so the file name has to be set first.
        editor.SetFileName(file);
        editor.LoadCoverPage();
    }
    editor.exec();
}

void RegisterFaxDataCommand(const SendFaxCommandParts& parts) {
    // The handler keeps its own copy of parts, since it runs long after this function has
    // returned.
    parts.form.SetCommand("EnterDataforIntegralFaxing1Click", [parts](QAction*) {
        const FaxDataRecord data =
            parts.form.FaxObj() != nullptr ? parts.form.FaxObj()->Data() : FaxDataRecord{};
        fax::FaxUserData user;
        // The device name lives under its own key, apart from the FaxDataRecord, so it is read
        // here and written below separately from SetIniFaxData.
        user.device = parts.settings.Open().ReadString("FAX DATA", "Fax Device", "");
        user.dialAttempts = data.DialAttempts;
        user.dialWait = data.DialWait;
        user.senderName = data.SenderName;
        user.senderPhone = data.SenderPhone;
        user.senderTitle = data.SenderTitle;
        fax::TFaxDataForm form(parts.dialogs, user, &parts.form, parts.serialDevices);
        if (form.exec() != QDialog::Accepted) return;
        // Starts from the record read above, so the fields this form does not carry, such as
        // FaxComPort and UseCoverPage, are written back unchanged.
        FaxDataRecord stored = data;
        stored.DialAttempts = form.Data().dialAttempts;
        stored.DialWait = form.Data().dialWait;
        stored.SenderName = form.Data().senderName;
        stored.SenderPhone = form.Data().senderPhone;
        stored.SenderTitle = form.Data().senderTitle;
        SetIniFaxData(parts.settings, stored);
        parts.settings.Update("SetIniFaxData", [&](platform::IniFile& ini) {
            ini.WriteString("FAX DATA", "Fax Device", form.Data().device);
        });
        // Comes after both writes, so the fax object is given settings that already hold the new
        // values.
        if (parts.form.FaxObj() != nullptr) parts.form.FaxObj()->ResetSettings(parts.settings);
    });
    // A new page, or the page the item's data names (the preferences' " Preview ").
    parts.form.SetCommand("IntegratedFaxCoverSheetEditor1Click", [parts](QAction* item) {
        const QString file = item != nullptr ? item->data().toString() : QString();
        ShowCoverPageEditor(parts, file.toStdString());
    });
}

}  // namespace

// A stored device name wins. Without one, a port number counted from 1 becomes a serial device:
// port 1 gives "/dev/ttyS0" and port 3 "/dev/ttyS2". With no name and a port of 0 or less the
// result is empty.
std::string FaxDeviceName(const SettingsFile& settings, int port) {
    std::string device = settings.Open().ReadString("FAX DATA", "Fax Device", "");
    if (!device.empty() || port <= 0) return device;
    return "/dev/ttyS" + std::to_string(port - 1);
}

// Registers the fax data, external fax and integrated fax commands. The integrated one fills a new
// SendFaxSetup from the globals, the settings and the fax object on each click, so a change made
// between two faxes is picked up without registering again.
void RegisterSendFaxCommand(SendFaxCommandParts parts) {
    RegisterFaxDataCommand(parts);
    RegisterExternalFaxCommands(parts);
    // The reference is taken before parts is moved into the handler below; parts must not be read
    // after that move, which is also why the other two registrations come first.
    TMainForm& form = parts.form;
    form.SetCommand("PrinttoIntegralFaxDriver1Click", [parts = std::move(parts)](QAction*) {
        // Declared ahead of the setup and the form, so the ports are destroyed after both.
        platform::QtSerialPorts ports;
        fax::SendFaxSetup setup(ports, parts.dialogs);
        Globals& g = parts.globals;
        const FaxDataRecord data =
            parts.form.FaxObj() != nullptr ? parts.form.FaxObj()->Data() : FaxDataRecord{};
        setup.device = FaxDeviceName(parts.settings, data.FaxComPort);
        // This and the callbacks below refer to the handler's own parts or to the objects it
        // names. They hold for as long as sendFax runs, which is inside this handler; a form that
        // outlived the call would need copies.
        setup.chooseDevice = [&parts](QWidget* parent) -> std::optional<std::string> {
            fax::TGetComPortForm chooser(parts.dialogs,
                                         fax::TGetComPortForm::ListComPorts(parts.serialDevices),
                                         parent != nullptr ? parent : &parts.form);
            if (chooser.exec() != QDialog::Accepted) return std::nullopt;
            return chooser.ChosenPort();
        };
        // Writes the key that FaxDeviceName reads first, so from the next fax on the chosen device
        // takes precedence over the numbered port.
        setup.saveDevice = [&settings = parts.settings](const std::string& device) {
            settings.Update("SetIniFaxData", [&](platform::IniFile& ini) {
                ini.WriteString("FAX DATA", "Fax Device", device);
            });
        };
        setup.programDir = parts.programDir;
        setup.runtimeDir = parts.runtimeDir;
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
        // Just 0 to 4 are cast to the enumeration; another number in the settings, such as 7 or
        // -1, becomes fcUnknown. A missing entry reads as 0.
        setup.faxClass = faxClass >= 0 && faxClass <= 4 ? static_cast<fax::FaxClass>(faxClass)
                                                        : fax::FaxClass::fcUnknown;
        setup.logFaxPrintJobs = g.LogFaxPrintJobs;
        setup.maxFaxLogLines = g.MaxFaxLogLines;
        setup.whenShowFaxLog = g.WhenShowFaxLog;
        setup.documentText = parts.documentText;
        // Without a printer printLines stays unset, so code that uses it has to test it first.
        if (parts.printer != nullptr)
            setup.printLines = [&parts](const std::vector<std::string>& lines) {
                QStringList text;
                for (const std::string& line : lines) text << QString::fromStdString(line);
                PrintTextLines(parts.dialogs, *parts.printer, text);
            };
        // Each option goes to the settings, but these two are also held in the globals, from which
        // the next click fills the setup; without the update here the next fax would start with
        // the old value. The casts narrow to 16 and 8 bits, so a value must fit in 65535 or 255.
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
        // The table is asked for when the address is wanted, not now, because the module may have
        // changed or gone by then; CurrentAddress accepts a null one.
        setup.currentAddress = [table = parts.addressTable] { return CurrentAddress(table()); };

        setup.faxBooksDir = g.FaxBooksDir;
        setup.faxBookName = g.FaxBookName;
        setup.bookServices.dialogs = &parts.dialogs;
        setup.bookServices.askName = [&shellDialogs = parts.shellDialogs](const std::string& what) {
            return AskBookName(shellDialogs, what);
        };
        setup.bookServices.addressTable = [table = parts.addressTable, &g] {
            return AddressTableFaxes(table(), g);
        };
        // Booklist() is likewise read at the time of the call, so the entries come from the book
        // that is open then.
        setup.bookServices.addressBook = [&form = parts.form] {
            return AddressBookFaxes(form.Booklist());
        };
        setup.bookServices.bookNameChanged = [&g,
                                              &settings = parts.settings](const std::string& name) {
            // The global has to change first: SetIniFaxBook is handed g, not the name. The cover
            // sheet and dialing rule callbacks below keep the same order.
            g.FaxBookName = name;
            SetIniFaxBook(settings, g);
        };
        setup.coverSheetFileName = g.CoverSheetFileName;
        setup.saveCoverSheetFileName = [&g, &settings = parts.settings](const std::string& file) {
            g.CoverSheetFileName = file;
            SetIniCoverSheetFileName(settings, g);
        };
        setup.editCoverPage = [&parts](const std::filesystem::path& file) {
            ShowCoverPageEditor(parts, file);
        };
        // Filled by position, so the three values must stay in the order of the fields of
        // DialingRules.
        setup.dialingRules = {g.DialOne, g.StripLocalAreaCode, g.LocalAreaCode};
        setup.saveDialingRules = [&g, &settings = parts.settings](const fax::DialingRules& rules) {
            g.DialOne = rules.dialOne;
            g.StripLocalAreaCode = rules.stripLocalAreaCode;
            g.LocalAreaCode = rules.localAreaCode;
            SetIniPhoneNumbers(settings, g);
        };
        // Holds data by value, the record as it was when the command started. Just the two flags
        // are replaced and the rest is written back as read; the fax object is then reset from the
        // settings, so the next fax sees the new flags.
        setup.saveFaxData = [&parts, data](bool useCoverPage, bool useEditorDocument) {
            FaxDataRecord stored = data;
            stored.UseCoverPage = useCoverPage;
            stored.UseEditorDocument = useEditorDocument;
            SetIniFaxData(parts.settings, stored);
            if (parts.form.FaxObj() != nullptr) parts.form.FaxObj()->ResetSettings(parts.settings);
        };
        // The setup is moved into the form and must not be used afterwards. exec() returns when
        // the form is closed, and the form is destroyed before the ports it was given.
        fax::TSendFaxForm sendFax(std::move(setup), &parts.form);
        sendFax.exec();
    });
}

}  // namespace lks::shell
