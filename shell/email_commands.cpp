// The address data's and the engine's headers come before Qt's.
#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/field_names.h"
#include "mail/smtp_relay_server.h"
#include "tabledb/table.h"

#include "shell/email_commands.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QTableView>
#include <QUrl>
#include <string>
#include <string_view>

#include "mail/forms/email_merge_form.h"
#include "platform/clock.h"
#include "platform/qt/qt_network.h"
#include "shell/address_filter_criteria.h"
#include "shell/address_form_services.h"
#include "shell/address_grid_columns.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/core/settings_writers.h"
#include "shell/database/grid_column_commands.h"
#include "shell/email_address_source.h"
#include "shell/main_form.h"
#include "shell/main_menus.h"
#include "shell/printer_routines.h"

namespace lks::shell {

namespace {

// Makes a display name fit for a merge placeholder, where it stands between << and >>: "Zip Code"
// becomes "Zip_Code". Only blanks are replaced; tabs and punctuation stay.
std::string SpacesToUnderscores(std::string text) {
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}

// Cuts blanks and tabs from both ends; line breaks stay. A text of nothing else returns empty
// early, because substr from npos would throw. For "  Ann " first is 2 and the last kept position
// is 4, so substr(2, 3) gives "Ann".
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

}  // namespace

// Holds what outlives a single e-mail form. The form works with the relay and the address source
// in here by reference, so this object must not go before form_ does.
struct EmailCommands::Parts {
    Parts(TMainForm& form, AddressTableDataModule& table, Globals& globals,
          const SettingsFile& settings, platform::Dialogs& dialogs,
          platform::PrinterDevice& printer)
        : form(form),
          table(table),
          globals(globals),
          settings(settings),
          dialogs(dialogs),
          printer(printer),
          relay(network, platform::TheSystemClock()),
          source(
              table.Module(), dialogs, [&form] { return form.Booklist(); },
              [&globals] { return globals.DatabaseMode; },
              [&form]() -> addresses::TFilterObj* {
                  // A filter object of another kind, or none at all, gives null, which
                  // EmailAddressTable takes as having no criteria.
                  auto* criteria = dynamic_cast<AddressFilterCriteria*>(form.FilterObj());
                  return criteria != nullptr ? &criteria->Filter() : nullptr;
              }) {}

    TMainForm& form;
    AddressTableDataModule& table;
    Globals& globals;
    const SettingsFile& settings;
    platform::Dialogs& dialogs;
    platform::PrinterDevice& printer;
    // Declared before relay, which is built on it: members are built in this order and destroyed
    // in reverse, so the relay never outlives its network.
    platform::QtNetwork network{{}, platform::ProxyRoute::Direct};
    mail::TSmtpRelayServer relay;
    EmailAddressTable source;
    // For the e-mail grid's column menu: made with the first one.
    std::unique_ptr<AddressFormServices> formServices;
};

EmailCommands::EmailCommands(TMainForm& form, AddressTableDataModule& table, Globals& globals,
                             const SettingsFile& settings, platform::Dialogs& dialogs,
                             platform::PrinterDevice& printer)
    : parts_(std::make_unique<Parts>(form, table, globals, settings, dialogs, printer)) {
    // The command holds this object's address, so it must not be run once this object is gone.
    form.SetCommand("EmailCurrentRecord1Click", [this](QAction*) { EmailCurrentRecord1Click(); });
}

// The form uses the relay and the address source in parts_, so it is freed before they are.
EmailCommands::~EmailCommands() {
    form_.reset();
}

// Gets hold of a form, then hands it the letter. A form that is hidden but still running is not
// replaced: EmailCurrentRecord1Click finds Running() true and only brings it forward again.
void EmailCommands::EmailDocument() {
    // The open form keeps its recipients and subject; only its message is replaced. A
    // closed one is done with: a new one is made.
    if (form_ && form_->isVisible()) {
        form_->show();
        form_->raise();
        form_->activateWindow();
    } else {
        EmailCurrentRecord1Click();
    }
    if (!form_) return;
    // Asked for ahead of Activate below, since the text is taken when the form is next activated.
    form_->CopyDocumentAtActivation();
    if (form_->isMinimized()) form_->showNormal();
    form_->Activate();
}

mail::TSmtpRelayServer& EmailCommands::Relay() {
    return parts_->relay;
}

// Gathers the merge fields, grid columns, options and callbacks into one services object, reads
// the current record, then makes and shows the form. A running form is only brought forward, so
// its work is not cut off and it does not take over the record that is current now.
void EmailCommands::EmailCurrentRecord1Click() {
    Parts& p = *parts_;
    if (form_ && form_->Running()) {
        form_->show();
        form_->raise();
        form_->activateWindow();
        return;
    }
    // The old form goes before the new one is made, so two forms never share the relay and the
    // address source.
    form_.reset();
    std::vector<mail::MergeField> fields;
    // Without a names object the built-in entries are used, in displayName and in the loop below
    // alike.
    const addresses::TFldObj* names =
        p.form.FldObj() != nullptr ? p.form.FldObj()->Names() : nullptr;
    auto displayName = [names](int i) {
        return names != nullptr ? names->Entry(i).DisplayName
                                : addresses::TFldObj::DefaultEntry(i).DisplayName;
    };
    for (int i = 0; i < addresses::TFldObj::kEntryCount; ++i) {
        const addresses::FieldNameEntry& entry =
            names != nullptr ? names->Entry(i) : addresses::TFldObj::DefaultEntry(i);
        // An entry shown as "Last Name" gets the placeholder "<<Last_Name>>", paired with the
        // table's own field name.
        fields.push_back({"<<" + SpacesToUnderscores(entry.DisplayName) + ">>", entry.FieldName});
    }
    // The e-mail form's grid: the field, its title when not the field's own caption, width.
    std::vector<mail::EmailGridColumn> columns;
    for (const auto& [field, title, width] :
         std::initializer_list<std::tuple<const char*, const char*, int>>{{"TAG", "T", 16},
                                                                          {"EMAIL", "", 100},
                                                                          {"ORG", "", 80},
                                                                          {"LAST", "", 80},
                                                                          {"FIRST", "", 60},
                                                                          {"ADDRESS1", "", 80},
                                                                          {"ADDRESS2", "", 80},
                                                                          {"CITY", "", 80},
                                                                          {"STATE", "ST", 40},
                                                                          {"ZIP", "PCode", 40},
                                                                          {"COUNTRY", "", 80}}) {
        std::string caption = title;
        if (caption.empty()) {
            // An empty title takes the field's display name. With no names object, or a field it
            // does not know, index is -1 and the bare field name becomes the caption. STATE is
            // headed "ST" either way, while CITY follows the display names.
            const int index = names != nullptr ? names->IndexOfFieldName(field) : -1;
            caption = index >= 0 ? displayName(index) : std::string(field);
        }
        columns.push_back({field, caption, width});
    }
    mail::EmailFormOptions options;
    options.connections = p.globals.EmailConnections;
    options.timeOut = p.globals.EmailTimeOut;
    options.whenShowLog = p.globals.WhenShowEmailLog;
    options.maxLogLines = p.globals.MaxEmailLogLines;
    options.logJobs = p.globals.LogEmailPrintJobs;
    mail::EmailFormServices services{
        .dialogs = p.dialogs,
        .relay = p.relay,
        .addresses = p.source,
        .records = p.source,
        .mergeFields = std::move(fields),
        .programDir = p.globals.ProgramDir,
        .configDir = p.globals.ConfigDir,
        .options = options,
        .saveOptions =
            [&p](const mail::EmailFormOptions& chosen) {
                // Compared before the globals are overwritten, or no change would be seen. The
                // settings are then written only for the group that changed: a new time-out alone
                // runs SetIniEmailConnections and not SetIniWhenShowEmailLog.
                const bool connectionsChanged = chosen.connections != p.globals.EmailConnections ||
                                                chosen.timeOut != p.globals.EmailTimeOut;
                const bool showChanged = chosen.whenShowLog != p.globals.WhenShowEmailLog;
                p.globals.EmailConnections = chosen.connections;
                p.globals.EmailTimeOut = chosen.timeOut;
                p.globals.WhenShowEmailLog = static_cast<std::uint8_t>(chosen.whenShowLog);
                if (connectionsChanged) SetIniEmailConnections(p.settings, p.globals);
                if (showChanged) SetIniWhenShowEmailLog(p.settings, p.globals);
            },
        .documentText = documentText_,
        .openUrl =
            [](const std::string& url) {
                // The text is parsed as already percent-encoded, so its % signs are not encoded a
                // second time.
                return QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url)));
            },
        .gridColumns = columns,
        // The grid gets the address grid's column menu, acting on columns of its own: these at
        // first and whenever the user restores the defaults.
        .columnMenu =
            [&p, columns](QTableView& grid) {
                // The columns are captured by value because the local vector ends with this
                // method, while the callback may run later. Without field names the grid gets no
                // column menu.
                addresses::TFldObj* names = p.table.Module().FieldNames();
                if (names == nullptr) return;
                auto own =
                    std::make_unique<AddressGridColumns>(*names, p.dialogs, p.globals.ConfigDir);
                own->Init();
                addresses::TGridColumns defaults;
                for (const mail::EmailGridColumn& column : columns)
                    defaults.push_back({column.field, column.width, column.title, false});
                own->UseOwnDefaults(std::move(defaults));
                // Made for the first grid and kept in p, so later forms use the same object.
                if (!p.formServices) p.formServices = std::make_unique<AddressFormServices>(p.form);
                // A child of the grid: it goes with the form.
                new GridColumnCommands(p.form, *p.formServices, grid, std::move(own));
            },
        .chooseAddressSource =
            [&p](bool database) {
                // The tab is switched only when the chosen source differs from the current mode;
                // the source's open command runs either way.
                if (database != p.globals.DatabaseMode)
                    p.form.SelectTab(database ? MainTab::Database : MainTab::AddressBook);
                p.form.RunCommand(database ? "OpenAddressList1Click" : "OpenBookCMDClick");
            },
        .printLines =
            [&p](const std::vector<std::string>& lines) {
                QStringList text;
                for (const std::string& line : lines) text << QString::fromStdString(line);
                PrintTextLines(p.dialogs, p.printer, text);
            },
    };
    // The current record (or address-book entry) is the quick recipient; taken before the
    // form orders the table its own way.
    std::string name;
    std::string address;
    if (p.globals.DatabaseMode) {
        // A closed or empty table has no current record to read, so name and address stay empty.
        if (p.table.Module().tblAddress().Active() && !p.table.Module().tblAddress().IsEmpty()) {
            addresses::tAddDbi& dbi = p.table.Module().AddDbi();
            // Trimming the joined text covers a missing half: an empty FIRST with LAST "Smith"
            // gives " Smith", kept as "Smith".
            name = Trimmed(dbi.GetFieldText("FIRST") + " " + dbi.GetFieldText("LAST"));
            address = Trimmed(dbi.GetFieldText("EMAIL"));
        }
    } else {
        // In address-book mode the entry is read from the main window's edit boxes, so it is the
        // text as it stands there. A box that is not found leaves its value empty.
        if (auto* mail = p.form.findChild<QLineEdit*>("edMisc2"))
            address = Trimmed(mail->text().toStdString());
        if (auto* description = p.form.findChild<QLineEdit*>("edDescription"))
            name = Trimmed(description->text().toStdString());
    }
    form_ = std::make_unique<mail::TEmail2form>(std::move(services));
    form_->show();
    form_->raise();
    form_->activateWindow();
    form_->SetQuickRecipient(name, address);
    form_->Grids().LocateRecipient(name, address);
    form_->edSubject()->setFocus();
}

}  // namespace lks::shell
