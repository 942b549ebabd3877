// The address data's and the engine's headers come before Qt's, whose keywords they would meet
// otherwise.
#include "mail/email_server.h"
#include "mail/error_report.h"
#include "mail/exception_log.h"
#include "tabledb/session.h"

#include "shell/program_window.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "letters/device_letter_printer.h"
#include "letters/editor_frame.h"
#include "letters/memo_form.h"
#include "mail/forms/error_report_form.h"
#include "platform/application_exception.h"
#include "platform/clock.h"
#include "platform/crash_signal_log.h"
#include "platform/dialogs.h"
#include "platform/qt/help_request.h"
#include "platform/qt/password_dialog.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_key_state.h"
#include "platform/qt/qt_network.h"
#include "platform/qt/qt_printer_device.h"
#include "shell/address_book/book_exchange_commands.h"
#include "shell/address_objects.h"
#include "shell/address_table_data_module.h"
#include "shell/address_view_objects.h"
#include "shell/bitmap_resources.h"
#include "shell/core/fax_object.h"
#include "shell/core/globals.h"
#include "shell/core/maker_info.h"
#include "shell/core/settings_file.h"
#include "shell/current_record_tasks.h"
#include "shell/database/preferences_commands.h"
#include "shell/database/report_commands.h"
#include "shell/database/table_commands.h"
#include "shell/database/transfer_forms.h"
#include "shell/desktop_help_viewer.h"
#include "shell/dialer_commands.h"
#include "shell/documents/document_tab_commands.h"
#include "shell/documents/document_tool_commands.h"
#include "shell/documents/fax_printer_commands.h"
#include "shell/documents/send_fax_command.h"
#include "shell/email_commands.h"
#include "shell/envelopes/envelope_page.h"
#include "shell/envelopes/envelope_print_commands.h"
#include "shell/envelopes/return_address_forms.h"
#include "shell/form_placement.h"
#include "shell/form_shell_dialogs.h"
#include "shell/global_dialog_settings.h"
#include "shell/help_commands.h"
#include "shell/help_router.h"
#include "shell/help_window.h"
#include "shell/labels/label_objects.h"
#include "shell/labels/label_tab_commands.h"
#include "shell/labels/office_label_commands.h"
#include "shell/letter_program_settings.h"
#include "shell/macro_commands.h"
#include "shell/mailto_link.h"
#include "shell/main_form.h"
#include "shell/modem_phone_dialer.h"
#include "shell/pdf_job_printer.h"
#include "shell/preferences_form.h"
#include "shell/printer_setup_dialog.h"
#include "shell/program_icon.h"
#include "shell/question_routines.h"
#include "shell/shortcuts.h"
#include "shell/system_info.h"
#include "shell/tool_commands.h"
#include "shell/uninstall_wizard.h"
#include "shell/update_commands.h"
#include "shell/warn_backup_form.h"
#include "shell/window_ownership.h"

namespace lks::shell {

namespace {

// Encrypted tables ask for their password while the program runs.
class PasswordDialogInstalled {
  public:
    // The hook is set for the table engine, not for one session, so it is in force exactly while
    // this object lives; the destructor puts an empty function back.
    PasswordDialogInstalled() {
        tabledb::SetPasswordDialog(
            [](tabledb::TLksSession& session) { return platform::ShowPasswordDialog(session); });
    }
    ~PasswordDialogInstalled() { tabledb::SetPasswordDialog({}); }
    PasswordDialogInstalled(const PasswordDialogInstalled&) = delete;
    PasswordDialogInstalled& operator=(const PasswordDialogInstalled&) = delete;
};

// The error report's mail, sent straight to the support address's mail exchanger.
class ReportMail {
  public:
    // server_ is built on network_, so network_ has to stay declared first: it is then constructed
    // before the server and destroyed after it.
    ReportMail() : server_(network_, platform::TheSystemClock()) {}
    void Send(const std::string& recipient, const std::string& subject,
              const std::vector<std::string>& body,
              std::function<void(bool sent, std::string error)> done) {
        mail::SendReport(server_, recipient, subject, body, std::move(done));
    }
    void Abort() { server_.Abort(); }

  private:
    platform::QtNetwork network_;
    mail::TEmailServer server_;
};

// A link of one of the program's own documents: the return-address form, a message to the
// support address (after the user agreed), or another tab.
void RunDocumentLink(TMainForm& form, platform::Dialogs& dialogs, letters::LinkCommand command) {
    using enum letters::LinkCommand;
    switch (command) {
        case ReturnAddress:
            form.RunCommand("ReturnCMDClick");
            return;
        case MailSupport: {
            const std::string address = kSupportEmail;
            if (dialogs.ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                                     "Do you want to write an e-mail to " + address + "?"}) !=
                platform::DialogResult::Yes)
                return;
            const std::optional<QUrl> url = MailtoUrl({}, QString::fromStdString(address));
            if (!url || !OpenLink(*url))
                dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                                     "No e-mail program could be started for " + address + "."});
            return;
        }
        case EnvelopesTab:
            form.SelectTab(MainTab::Envelopes);
            return;
        case LabelsTab:
            form.SelectTab(MainTab::Labels);
            return;
        case AddressTab:
            form.SelectTab(MainTab::Database);
            return;
        case None:
            return;
    }
}

// Tool buttons take their pictures from the desktop's icon theme. Without a desktop that
// names one (no theme, or the bare "hicolor"), the system's icon folders are searched and the
// freedesktop theme installed there is used.
void UseDesktopIconTheme() {
    // Starts from the folders Qt already knows and appends the system's, so Qt's own keep their
    // precedence and no folder is added twice.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& folder : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory))
        if (!paths.contains(folder)) paths << folder;
    // Set before the theme is looked at, and also when the desktop's theme is kept, so that theme
    // can be found in the added folders too.
    QIcon::setThemeSearchPaths(paths);
    const QString theme = QIcon::themeName();
    if (!theme.isEmpty() && theme != "hicolor") return;
    for (const QString& folder : paths)
        if (QFileInfo::exists(folder + "/Adwaita/index.theme")) {
            QIcon::setThemeName("Adwaita");
            return;
        }
}

// Chooses the printer in a fixed order: the maker in places, then PDF files when the environment
// variable is set and not empty, then the system's printer. A maker given by the caller therefore
// wins even when the variable is set.
std::unique_ptr<platform::PrinterDevice> MakePrinter(const ProgramPlaces& places) {
    if (places.makePrinter) return places.makePrinter();
    const QString pdf = qEnvironmentVariable("LARKSPUR_PRINT_TO_PDF");
    if (!pdf.isEmpty()) return std::make_unique<PdfJobPrinter>(pdf);
    return std::make_unique<platform::QtPrinterDevice>();
}

// A printer that is missing or fails is said as such, never offered as a program fault to log
// and report; any other exception goes on to the handler beneath.
class PrinterErrorsSaid {
  public:
    // The lambda gets the error as an exception_ptr, which has no type to ask for, so it rethrows
    // it and lets the catch clauses sort it. Both references are kept inside the layer, so dialogs
    // and printer must outlive this object.
    PrinterErrorsSaid(platform::Dialogs& dialogs, platform::PrinterDevice& printer)
        : layer_([&dialogs, &printer](const std::exception_ptr& error,
                                      const platform::ApplicationExceptionHandler& below) {
              try {
                  std::rethrow_exception(error);
              } catch (const platform::PrinterIoError& failure) {
                  // An open print job is ended before the message box appears, so no half-printed
                  // job waits while the user reads.
                  if (printer.Printing()) printer.Abort();
                  dialogs.ShowMessage(
                      {platform::MessageKind::Error, platform::Buttons::Ok, failure.what()});
              } catch (...) {
                  if (below) below(error);
              }
          }) {}

  private:
    platform::ApplicationExceptionLayer layer_;
};

}  // namespace

// What the program window is made of, in an order that matters: members are constructed from top
// to bottom and destroyed in reverse. dialogSettings needs globals and settings, shellDialogs
// needs dialogSettings, and printerErrors needs the printer. Parts lives behind a unique_ptr and
// stays at one address, so the lambdas that hold a reference to it stay valid while it exists.
struct ProgramWindow::Parts {
    // dataDir must end in "/", as the file name is simply appended: "/opt/lark/" gives
    // "/opt/lark/Larkspur.INI". The window pointers start empty and are filled by ProgramWindow's
    // constructor.
    Parts(const ProgramPlaces& places, platform::Dialogs& shown)
        : dialogs(shown),
          settings(places.dataDir + "Larkspur.INI"),
          dialogSettings(globals, settings),
          shellDialogs(dialogSettings),
          letterSettings(globals, settings),
          printerDevice(MakePrinter(places)),
          envelopesAndLabels(globals, shown),
          exceptionLog(places.stateDir),
          printerErrors(shown, printer) {}

    platform::Dialogs& dialogs;
    Globals globals;
    const SettingsFile settings;
    GlobalDialogSettings dialogSettings;
    FormShellDialogs shellDialogs;
    LetterProgramSettings letterSettings;
    const platform::QtKeyState keys;
    // The system's printer, or PDF files when LARKSPUR_PRINT_TO_PDF names the first one.
    std::unique_ptr<platform::PrinterDevice> printerDevice;
    // Bound when Parts is constructed, so printerDevice must stay declared before it and must not
    // be replaced later: other parts hold this same reference.
    platform::PrinterDevice& printer = *printerDevice;
    const QtResourceBitmaps bitmaps;
    LabelKindServices envelopesAndLabels;
    ApplicationModules modules;
    PasswordDialogInstalled passwordDialog;
    mail::TmyExceptionLog exceptionLog;
    PrinterErrorsSaid printerErrors;
    std::unique_ptr<ReportMail> reportMail;
    // Borrowed: the module itself goes to whoever called the addressTable maker. Stays null when
    // that maker was not called, and much of the wiring depends on this.
    AddressTableDataModule* addressTable = nullptr;
    std::unique_ptr<TransferForms> transferForms;
    std::unique_ptr<TMainForm> mainWindow;
    std::unique_ptr<letters::TMemoForm> documentWindow;
    std::unique_ptr<DocumentTabCommands> documentTab;
    std::unique_ptr<EmailCommands> email;
    std::unique_ptr<DesktopHelpViewer> help;
    // The help window, made when a page is first asked for, and what routes every window's
    // help requests to it.
    std::unique_ptr<HelpWindow> helpWindow;
    std::unique_ptr<HelpRouter> helpRouter;
    // What the uninstall wizard chose; carried out once the main window has closed.
    std::optional<ChosenUninstall> uninstall;

    void SetUpExceptionLog();
    void ShowErrorReport(const mail::ErrorReport& report);
};

// The log as the main window carries it: every exception that reaches the application is
// written to "errorlog.log" and offered as a report to program support.
void ProgramWindow::Parts::SetUpExceptionLog() {
    exceptionLog.Active = true;
    exceptionLog.SetLogFile("errorlog.log");
    exceptionLog.SendToEMail = kSupportEmail;
    exceptionLog.SendToEMailSubject = "LKS: ";
    exceptionLog.ShowSourceLine = true;
    // Both labels are padded to 21 characters, 13 + 8 and 17 + 4, so the values line up.
    exceptionLog.DataLines[2] = "MS User Name:        " + GetWindowsUserName().toStdString();
    exceptionLog.DataLines[3] = "Operating System:    " + GetWindowsVersionName().toStdString();
    exceptionLog.ShowMessage = [this](std::string_view text) {
        dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, std::string(text)});
    };
    // Yes sends; No stands for Ignore.
    exceptionLog.AskToSend = [this](std::string_view question) {
        return dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::YesNo,
                                    std::string(question)}) == platform::DialogResult::Yes;
    };
    exceptionLog.ShowReport = [this](const mail::ErrorReport& report) { ShowErrorReport(report); };
    // Asks the log for its file, so this has to follow SetLogFile.
    platform::InstallCrashSignalLog(exceptionLog.LogFile());
}

// Shows the report form and returns once it is closed. Since the log is set up before the main
// window exists, mainWindow may still be null here, and the form then simply has no parent.
void ProgramWindow::Parts::ShowErrorReport(const mail::ErrorReport& report) {
    // Made for the first report and reused afterwards. As a member it outlives the form below,
    // whose callbacks refer to it.
    if (!reportMail) reportMail = std::make_unique<ReportMail>();
    ReportMail& mail = *reportMail;
    mail::TMyLogErrorForm form(
        report,
        [&mail](const std::string& recipient, const std::string& subject,
                const std::vector<std::string>& body, std::function<void(bool, std::string)> done) {
            mail.Send(recipient, subject, body, std::move(done));
        },
        [](const std::string& url) {
            return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
        },
        mainWindow.get());
    form.AbortSend = [&mail] { mail.Abort(); };
    form.ShowHelp = [](int context) { platform::RequestHelp(context); };
    form.ShowMessage = [this](const QString& text) {
        dialogs.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, text.toStdString()});
    };
    form.exec();
}

// Builds the program in steps that rely on one another: log and icon theme, main window, the
// commands that can do without the document window, that window, then the commands that use it. A
// feature whose support is absent, such as the address table or a command object found by name, is
// left out while the rest is wired.
ProgramWindow::ProgramWindow(const ProgramPlaces& places, platform::Dialogs& dialogs)
    : parts_(std::make_unique<Parts>(places, dialogs)) {
    // The lambdas below capture p and dialogs by reference. That binds them to the Parts object
    // and to the caller's dialogs, not to the local names, so they remain usable after the
    // constructor returns. places has no such guarantee, so the lambdas copy what they need from
    // it.
    Parts& p = *parts_;
    // Comes first so that an exception thrown while the windows are built already meets the
    // configured log.
    p.SetUpExceptionLog();
    UseDesktopIconTheme();
    MainFormEnvironment environment{
        .globals = p.globals,
        .settings = p.settings,
        .dialogs = dialogs,
        .shellDialogs = p.shellDialogs,
        .keys = p.keys,
        .printer = p.printer,
        .bitmaps = p.bitmaps,
        .envelopeLabels = p.envelopesAndLabels,
        .modules = p.modules,
        .makers = {},
        .programDir = places.dataDir,
        .windowsDir = places.configDir,
        .searchPath = places.searchPath,
        .arguments = places.arguments,
        .programFile = places.programFile,
    };
    // The makers are only stored here; the main form decides when to call them. Values read
    // through p, such as ConfigDir below, are therefore those of the moment of the call.
    environment.makers.envelopeLayouts = [] { return std::make_unique<EnvelopeLayouts>(); };
    environment.makers.fax = [] { return std::make_unique<FaxSettingsObject>(); };
    environment.makers.officeLabels = [&p, &dialogs] {
        return std::make_unique<OfficeLabelObjects>(p.globals.ConfigDir, dialogs);
    };
    environment.makers.envelopePrintLog = [&p] {
        return std::make_unique<EnvelopeLogObject>(p.globals);
    };
    environment.makers.printerStore = [&p] {
        return std::make_unique<EnvelopePrinterStore>(p.printer);
    };
    environment.makers.backupWarning = [&p] {
        return std::make_unique<WarnBackupDialog>(p.dialogSettings);
    };
    // data_dir is a copy because the maker may run after places is gone.
    environment.makers.returnAddresses = [data_dir = places.dataDir, &p, &dialogs] {
        return std::make_unique<ReturnAddressObjects>(data_dir, p.globals, p.settings, dialogs);
    };
    environment.makers.fieldNames = [&dialogs] {
        return std::make_unique<FieldNamesObject>(dialogs);
    };
    environment.makers.addressFormats = [&dialogs] {
        return std::make_unique<AddressFormatsObject>(dialogs, kSupportEmail);
    };
    environment.makers.addressTable = [&p, &dialogs] {
        auto made = std::make_unique<AddressTableDataModule>(p.globals, p.settings, dialogs);
        // Keeps a plain pointer before ownership passes to the caller; this is how the rest of the
        // constructor learns that an address table exists.
        p.addressTable = made.get();
        return made;
    };
    // Works on the makers, so it has to run before the environment is moved into the main form.
    UseAddressViewObjects(environment.makers, p.modules, p.globals, dialogs);
    // The form's create handler runs in here and may call the makers, so p.addressTable is tested
    // only after this line. environment has then been moved from and must not be used again.
    p.mainWindow = std::make_unique<TMainForm>(std::move(environment));
    if (p.addressTable != nullptr) {
        // One TransferForms object serves both import and export and the exchange forms. The
        // commands get it as a bare pointer; the destructor does not reset it by hand, so it is
        // released only after the main window.
        auto commands = std::make_shared<TableCommands>(*p.mainWindow, *p.addressTable, p.globals,
                                                        dialogs, p.shellDialogs);
        p.transferForms =
            std::make_unique<TransferForms>(*p.mainWindow, *p.addressTable, p.globals, dialogs);
        commands->SetImportExport(p.transferForms.get());
        commands->SetExchangeForms(p.transferForms.get());
        if (auto* book = p.mainWindow->findChild<BookExchangeCommands*>("BookExchangeCommands"))
            book->SetForms(p.transferForms.get());
        RegisterTableCommands(*p.mainWindow, commands);
    }
    // Without an address table no e-mail object is made, which is why the wiring below tests
    // p.email first.
    if (p.addressTable != nullptr)
        p.email = std::make_unique<EmailCommands>(*p.mainWindow, *p.addressTable, p.globals,
                                                  p.settings, dialogs, p.printer);
    // Runs with a null table too. The returned reference is captured by the e-mail command, so the
    // tasks object must live as long as that command.
    CurrentRecordTasks& tasks = RegisterCurrentRecordTasks(*p.mainWindow, p.addressTable);
    // The program's own e-mail form for the current address, once it is known to have one.
    if (p.email)
        p.mainWindow->SetCommand("EmailCurrentRecord1Click", [&p, &tasks](QAction*) {
            if (tasks.CheckEmailAddress()) p.email->EmailCurrentRecord1Click();
        });
    RegisterToolCommands(*p.mainWindow);
    RegisterDocumentToolCommands(*p.mainWindow);
    RegisterMacroCommands(*p.mainWindow);
    RegisterUpdateCommands(*p.mainWindow).SetErrorLog([&p](const std::string& line) {
        try {
            p.exceptionLog.AppendText(
                QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss ").toStdString() + line +
                "\r\n");
        } catch (const std::exception&) {
            // A log that cannot be written loses the line, nothing more.
        }
    });
    // When the main window has no such object, help, helpWindow and helpRouter all stay empty.
    if (auto* help = p.mainWindow->findChild<HelpCommands*>("HelpCommands")) {
        const QString folder = QString::fromStdString(places.dataDir) + "help";
        p.help = std::make_unique<DesktopHelpViewer>(folder, dialogs);
        p.help->SetOpener([&p, folder](const QUrl& url) {
            // Later pages reuse the same window. folder is a copy, since this can run after the
            // constructor has returned.
            if (!p.helpWindow) p.helpWindow = std::make_unique<HelpWindow>(folder);
            return p.helpWindow->ShowPage(url);
        });
        // A bare pointer, so the destructor resets help only after the main window, whose child
        // the command object is.
        help->SetViewer(p.help.get());
        p.helpRouter = std::make_unique<HelpRouter>(*p.mainWindow, *help);
    }
    RegisterLabelTabCommands(*p.mainWindow, p.envelopesAndLabels, p.addressTable, p.settings,
                             dialogs, p.printer);
    RegisterOfficeLabelCommands(*p.mainWindow, p.globals, p.settings, dialogs, p.shellDialogs,
                                p.printer);
    RegisterReportCommands({.form = *p.mainWindow,
                            .addressTable = p.addressTable,
                            .globals = p.globals,
                            .settings = p.settings,
                            .dialogs = dialogs,
                            .shellDialogs = p.shellDialogs,
                            .printer = p.printer});
    p.mainWindow->SetCommand("ReturnCMDClick", [&p, &dialogs](QAction*) {
        // Looked up at each click, because the module may be absent or of another type; the click
        // then does nothing.
        auto* store = dynamic_cast<ReturnAddressObjects*>(p.modules.returnAddresses.get());
        if (store == nullptr) return;
        TSelectReturnForm editor(
            {store->Operations(), p.globals, p.settings, dialogs, p.shellDialogs},
            p.mainWindow.get());
        // Without an envelope page the editor still opens, with its own title and no page to tell
        // of the choice. With a page captioned "Large" the title reads "Select Return Address for:
        // Large Envelope".
        EnvelopePage* page = FindEnvelopePage(*p.mainWindow);
        if (page != nullptr)
            editor.setWindowTitle("Select Return Address for: " + page->EnvelopeCaption() +
                                  " Envelope");
        if (editor.exec() == QDialog::Accepted && page != nullptr) page->ReturnAddressChosen();
    });
    if (auto* preferences = p.mainWindow->findChild<PreferencesCommands*>("PreferencesCommands")) {
        p.mainWindow->SetCommand("Preferences1Click",
                                 [preferences](QAction*) { preferences->ShowPreferences(); });
        // documentWindow is made further down, so it is read through p when the dialog is wanted,
        // not now. The maker returns null when the address formats or the field names are missing,
        // since TPrefForm takes both by reference.
        preferences->SetDialogMaker([&p]() -> std::unique_ptr<PreferencesDialog> {
            TMainForm& form = *p.mainWindow;
            addresses::TAddrFrmtObj* formats =
                form.AddrFrmtObj() != nullptr ? form.AddrFrmtObj()->Formats() : nullptr;
            addresses::TFldObj* names = form.FldObj() != nullptr ? form.FldObj()->Names() : nullptr;
            if (formats == nullptr || names == nullptr) return nullptr;
            return std::make_unique<TPrefForm>(form, *formats, *names, p.documentWindow.get());
        });
    }
    // Only the Qt dialogs have a parent window to set here; other implementations are left alone.
    // The destructor takes the parent back before the window goes.
    if (auto* shown = dynamic_cast<platform::QtDialogs*>(&dialogs))
        shown->SetParent(p.mainWindow.get());
    new WindowOwnership(*p.mainWindow);  // owned by the main window
    // The document window is made after the main window, which docks it when first activated.
    p.documentWindow = std::make_unique<letters::TMemoForm>(letters::MemoFormServices{
        .settings = p.letterSettings,
        .dialogs = dialogs,
        .shellDialogs = p.shellDialogs,
        .askSaveFirst = [&p](
                            const QString& name,
                            bool modified) { return AskSaveFirst(p.shellDialogs, name, modified); },
        .menuAction = [&p](const QString& name) { return p.mainWindow->MenuAction(name); },
        .printer = &p.printer,
        .printerSetup = [](platform::PrinterDevice& printer,
                           QWidget* parent) { return RunPrinterSetup(printer, parent); },
        .showHelp =
            [&p](int context) {
                if (auto* help = p.mainWindow->findChild<HelpCommands*>("HelpCommands"))
                    help->ShowTopic(context);
            },
        .runLinkCommand =
            [&p, &dialogs](letters::LinkCommand command) {
                RunDocumentLink(*p.mainWindow, dialogs, command);
            },
        .restorePlacement =
            [&p](QWidget& form) { RestoreFormPlacement(p.globals.PlacementFile, form); },
        .savePlacement =
            [&p](const QWidget& form) { SaveFormPlacement(p.globals.PlacementFile, form); },
        .faxDocument = [&p] { FaxCMDClick(*p.mainWindow, p.globals, p.settings); },
    });
    p.mainWindow->AttachDocumentWindow(*p.documentWindow);
    for (const char* const* handler = letters::TMemoForm::kEditorMenuHandlers; *handler != nullptr;
         ++handler)
        p.mainWindow->SetCommand(*handler, [&p, name = std::string(*handler)](QAction*) {
            // name is this command's own copy, so each menu item runs the handler it was
            // registered for.
            p.documentWindow->RunMenuItem(name);
        });
    if (p.email) {
        // The e-mail object was made before the document window, so it gets its text source only
        // now. The text is read when asked for, not at this point.
        p.email->SetDocumentText([&p] { return p.documentWindow->EmailText().toStdString(); });
        p.mainWindow->SetCommand("EMail1Click", [&p](QAction*) { p.email->EmailDocument(); });
    }
    // Takes both windows by reference, hence its place after them; the destructor releases it
    // before either.
    p.documentTab = std::make_unique<DocumentTabCommands>(*p.mainWindow, *p.documentWindow,
                                                          p.addressTable, p.globals, p.settings,
                                                          dialogs, p.shellDialogs, p.printer);
    p.documentTab->SetLetterPrinter(
        [&p] { return std::make_unique<letters::DeviceLetterPrinter>(p.printer); });
    // The callbacks ask for the address table, the document window and documentTab at the time of
    // use, so the fax command sees their current state. documentTab has to exist before the
    // command can run, as chooseLetterhead dereferences it.
    RegisterSendFaxCommand(
        {.form = *p.mainWindow,
         .globals = p.globals,
         .settings = p.settings,
         .dialogs = dialogs,
         .shellDialogs = p.shellDialogs,
         .programDir = places.dataDir,
         .runtimeDir = places.runtimeDir,
         .serialDevices = places.serialDevices,
         .programFile = places.programFile,
         .searchPath = places.searchPath,
         .addressTable = [&p] { return p.addressTable; },
         .documentText = [&p] { return p.documentWindow->RichText(); },
         .printDocument =
             [&p](platform::PrinterDevice& printer) {
                 return p.documentWindow->PrintDocumentOn(printer);
             },
         .printer = &p.printer,
         .chooseLetterhead = [&p] { return p.documentTab->ChooseLetterheadFile(); },
         .spellCheck =
             [&p](richtext::TRtCustomRtfEdit& editor) {
                 return p.documentWindow->SpellCheck(editor);
             },
         .thesaurus =
             [&p](richtext::TRtCustomRtfEdit& editor) {
                 return p.documentWindow->RunThesaurus(editor);
             },
         .pictureFolder = [&p] { return p.documentWindow->Frame().PictureFolder(); },
         .setPictureFolder =
             [&p](const std::string& folder) {
                 p.documentWindow->Frame().SetPictureFolder(folder);
             }});
    // places is captured by copy, as the click can come after the constructor's argument is gone.
    p.mainWindow->SetCommand("UninstallLarkspur1Click", [&p, &dialogs, places](QAction*) {
        // A path such as "/usr/bin/larkspur" stops below with advice; "/usr/local/bin/larkspur" or
        // "/opt/larkspur" goes on to the wizard.
        const QString program = QString::fromStdString(places.programFile);
        // A copy installed by the package manager is removed by it.
        if (program.startsWith("/usr/") && !program.startsWith("/usr/local/")) {
            dialogs.ShowMessage(
                {platform::MessageKind::Information, platform::Buttons::Ok,
                 "Larkspur was installed with the system's package manager. Remove it with your "
                 "software manager, or with the command:\r\n\r\n    sudo apt remove "
                 "larkspur\r\n\r\nYour address tables, books and settings are kept."});
            return;
        }
        updates::UninstallPlaces where;
        where.programFile = places.programFile;
        where.entryName = QFileInfo(program).completeBaseName().toStdString();
        // A folder that comes back with an empty path is skipped.
        for (const int folder : {kDesktopFolder, kStartMenuFolder, kStartupFolder})
            if (const QString path = GetShellFolder(folder); !path.isEmpty())
                where.entryFolders.push_back(path.toStdString());
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (!data.isEmpty())
            where.iconFile =
                (data + "/icons/hicolor/64x64/apps/" + kProgramIconName + ".png").toStdString();
        where.dataFolders = {places.dataDir, places.configDir, places.stateDir};
        where.helpPages = DesktopHelpViewer::OwnFileNames();
        where.home = QDir::homePath().toStdString();
        TUninstWizForm wizard(where, dialogs, std::make_unique<UninstallFeedbackMail>(),
                              p.mainWindow.get());
        if (wizard.exec() != QDialog::Accepted) return;
        // Only records the choice. The program still has its files open, so the removal waits for
        // the destructor.
        p.uninstall = ChosenUninstall{where, wizard.Plan(), wizard.RemoveAll(), where.programFile};
        // Has to be set before close(), which runs the close handling at once.
        p.mainWindow->SetSkipClosePrompts(true);
        p.mainWindow->close();
    });
    if (auto* dialer = p.mainWindow->findChild<DialerCommands*>("DialerCommands"))
        dialer->SetDialerMaker([&p, &dialogs]() -> std::unique_ptr<PhoneDialer> {
            // The setting is read whenever a dialer is asked for, not once at start-up; null
            // stands for no modem dialer.
            if (!UseModemDialer(p.globals)) return nullptr;
            return MakeModemPhoneDialer(*p.mainWindow, p.globals, p.settings, dialogs);
        });
}

// Takes the program apart by hand instead of leaving it to member order: first what refers to the
// main window, then the window, then what the window's commands still pointed to. An accepted
// uninstall is carried out last.
ProgramWindow::~ProgramWindow() {
    Parts& p = *parts_;
    // dialogs outlives this object, so it must not keep a pointer to the window about to be
    // deleted.
    if (auto* shown = dynamic_cast<platform::QtDialogs*>(&p.dialogs)) shown->SetParent(nullptr);
    // This and the next two were built with a reference to the main window, so they go before it.
    p.email.reset();
    p.documentTab.reset();
    p.helpRouter.reset();
    p.mainWindow.reset();
    // Released after the main window, whose commands lead to this object and the next two.
    p.helpWindow.reset();
    p.help.reset();
    p.documentWindow.reset();
    // Once the program has let go of its files, the uninstall chosen removes what it listed.
    if (p.uninstall) {
        // Planned anew from the same places and choice: the wizard's plan dates from before the
        // windows closed, and this one replaces it.
        p.uninstall->plan = updates::PlanUninstall(p.uninstall->places, p.uninstall->removeAll);
        const std::vector<std::string> failures = updates::CarryOut(p.uninstall->plan);
        for (const std::string& failure : failures) p.settings.Log("Not removed: " + failure);
        // A destructor is noexcept, so an exception leaving it would end the program at once; a
        // message that cannot be shown is logged instead.
        try {
            p.dialogs.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                                   UninstallDoneMessage(*p.uninstall, failures)});
        } catch (const std::exception& e) {
            p.settings.Log(std::string("Uninstall done; not said: ") + e.what());
        }
    }
}

TMainForm& ProgramWindow::MainWindow() {
    return *parts_->mainWindow;
}

DocumentTabCommands& ProgramWindow::DocumentTab() {
    return *parts_->documentTab;
}

EmailCommands* ProgramWindow::Email() {
    return parts_->email.get();
}

// May be called only when the main window made its address table; a non-null Email() shows that it
// did.
AddressTableDataModule& ProgramWindow::AddressTable() {
    return *parts_->addressTable;
}

}  // namespace lks::shell
