/*
 * Turns a choice in the main window's office-label list into an open office-label window. The list
 * handler passes the kind to OpenOfficeLabel, which takes the shared kind table from the form,
 * settles the mini-sheet feed, replaces the previous window and shows the new one. The commands
 * object owns that window and lends it callbacks for confirming a print and for running
 * main-window commands, so those callbacks depend on the commands object staying alive.
 */
#include "shell/labels/office_label_commands.h"

#include <QComboBox>
#include <QPrintDialog>

#include "platform/dialogs.h"
#include "platform/qt/qt_printer_device.h"
#include "shell/core/globals.h"
#include "shell/global_dialog_settings.h"
#include "shell/labels/label_tab_commands.h"
#include "shell/main_form.h"
#include "shell/popup_form.h"

namespace lks::shell {

// A definition's position in the result is its kind number, so no kind may be skipped or reordered
// here.
std::vector<OfficeLabelTable::Definition> OfficeLabelObjects::Definitions() const {
    std::vector<Definition> definitions;
    definitions.reserve(labels::kOfficeLabelKinds);
    for (int kind = 0; kind < labels::kOfficeLabelKinds; ++kind) {
        const labels::OfficeLabelRecord& record = table_.Record(kind);
        definitions.push_back({record.metric, record.description});
    }
    return definitions;
}

OfficeLabelCommands::OfficeLabelCommands(TMainForm& form, Globals& globals,
                                         const SettingsFile& settings, platform::Dialogs& dialogs,
                                         ShellDialogs& shellDialogs,
                                         platform::PrinterDevice& printer)
    : QObject(&form),
      form_(form),
      globals_(globals),
      settings_(settings),
      dialogs_(dialogs),
      shellDialogs_(shellDialogs),
      printer_(printer) {
    setObjectName("OfficeLabelCommands");
}

OfficeLabelCommands::~OfficeLabelCommands() = default;

// A bad kind or a missing table returns null before anything changes, so a window already open
// stays open and the current kind is kept.
TUtilLabelForm* OfficeLabelCommands::OpenOfficeLabel(int kind) {
    // The form hands out the kinds through a more general type; the cast reaches Table(), which
    // the window needs.
    auto* objects = dynamic_cast<OfficeLabelObjects*>(form_.lblUT());
    if (objects == nullptr || kind < 0 || kind >= labels::kOfficeLabelKinds) return nullptr;
    // A feed value of 3 means no choice was made. Cancelling the question does not stop the label
    // from opening, and the question comes again next time.
    if (globals_.MiniLabelFeed == 3 && OfficeLabelUsesMiniSheet(kind))
        AskMiniLabelFeed(globals_, settings_, &form_);
    if (window_) window_->close();
    // Freed before the new window is built; assigning over it would keep the old one alive until
    // the new one was complete.
    window_.reset();
    // Stays set even when the window turns out to be unusable and null is returned.
    currentKind_ = kind;
    // Read before the window is made, so that it tells whether the file existed beforehand.
    const bool firstUse = !objects->Table().FileExists();
    window_ = std::make_unique<TUtilLabelForm>(
        UtilLabelFormParts{
            .lblUT = objects->Table(),
            .globals = globals_,
            .settings = settings_,
            .dialogs = dialogs_,
            .shellDialogs = shellDialogs_,
            .printer = printer_,
            .confirmPrint =
                [this] {
                    // Only a Qt printer device can feed the print dialog; with another device
                    // printing goes ahead unasked.
                    auto* device = dynamic_cast<platform::QtPrinterDevice*>(&printer_);
                    if (device == nullptr) return true;
                    QPrintDialog dialog(&device->Printer(), window_.get());
                    return dialog.exec() == QDialog::Accepted;
                },
            .runMainCommand =
                [this](const QString& handler, const QString& caption) {
                    form_.RunButtonCommand(handler.toStdString(), caption);
                },
            .modalRunner = modalRunner_,
        },
        kind);
    if (!window_->Usable()) {
        window_.reset();
        return nullptr;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    // The hint shares the sample table's "Stop showing this" setting.
    if (globals_.ShowDatabaseSamplePopup)
        ShowOfficeLabelHint(
            !firstUse,
            [this](bool show) {
                // A failure to store the setting ends here as a message, and the label window
                // stays open.
                try {
                    GlobalDialogSettings(globals_, settings_).SetShowDatabaseSamplePopup(show);
                } catch (const std::exception& e) {
                    dialogs_.ShowMessage(
                        {platform::MessageKind::Error, platform::Buttons::Ok, e.what()});
                }
            },
            window_.get());
    return window_.get();
}

OfficeLabelCommands& RegisterOfficeLabelCommands(TMainForm& form, Globals& globals,
                                                 const SettingsFile& settings,
                                                 platform::Dialogs& dialogs,
                                                 ShellDialogs& shellDialogs,
                                                 platform::PrinterDevice& printer) {
    // The form becomes the QObject parent and deletes the commands, so callers must not delete the
    // returned reference.
    auto* commands =
        new OfficeLabelCommands(form, globals, settings, dialogs, shellDialogs, printer);
    // The activated signal comes from a user's pick, even of the entry already shown, and not from
    // setting the index in code. Without the list the commands still work through the returned
    // reference.
    if (auto* list = form.findChild<QComboBox*>("cbMisc"))
        QObject::connect(list, &QComboBox::activated, commands, [commands, list](int index) {
            // Entries carry their kind as item data, and a negative number marks one that opens
            // nothing. An entry without data would read as 0 and open kind 0.
            const int kind = list->itemData(index).toInt();
            if (kind >= 0) commands->OpenOfficeLabel(kind);
        });
    return *commands;
}

}  // namespace lks::shell
