/*
 * Lets the user pick the envelope printer, its paper tray and the driver settings kept for each of
 * four envelopes. The choices live in the shared Globals and are written out with WriteSetting(),
 * so a value has to be set there before it is written. ChooseEnvelopePrinter() runs its form
 * through a callback and applies the result itself, while the paper source form changes the
 * printer as soon as a tray is picked. The envelope settings form saves one file per envelope at
 * once, but switches the feed method only when accepted.
 */
#include "shell/envelopes/envelope_printer_forms.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "platform/qt/form_gradient.h"
#include "shell/core/envelope_objects.h"
#include "shell/core/globals.h"
#include "shell/core/settings_writers.h"
#include "shell/printer_routines.h"

namespace lks::shell {

namespace {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

// White text suits the blue gradient that the forms paint behind their labels. The object name is
// optional, for labels that need to be found later.
QLabel* WhiteLabel(QWidget* parent, const QString& text, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name != nullptr) label->setObjectName(name);
    label->setStyleSheet("color: white;");
    return label;
}

}  // namespace

// --- The envelope printer ---

TDefPrinterForm::TDefPrinterForm(const platform::PrinterDevice& printer, const std::string& chosen,
                                 QWidget* parent)
    : QDialog(parent),
      chosen_(chosen),
      list_(new QListWidget(this)),
      chosenLabel_(WhiteLabel(this, QString::fromStdString(chosen), "lblDefaultPrinterName")) {
    setObjectName("DefPrinterForm");
    setWindowTitle("Printer Drivers");
    list_->setObjectName("ListBox1");
    for (const std::string& name : printer.Printers()) list_->addItem(QString::fromStdString(name));
    // The row signal follows keyboard moves as well as clicks, so the chosen name keeps up with
    // the highlighted row.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { ListClick(row); });
    auto* layout = new QVBoxLayout(this);
    auto* current = new QHBoxLayout;
    current->addWidget(WhiteLabel(this, "Windows Default Printer: "));
    current->addWidget(
        WhiteLabel(this, QString::fromStdString(printer.Name()), "lblCurrentPrinter"), 1);
    layout->addLayout(current);
    auto* program = new QHBoxLayout;
    program->addWidget(WhiteLabel(this, "Larkspur Printer"));
    program->addWidget(chosenLabel_, 1);
    layout->addLayout(program);
    layout->addWidget(WhiteLabel(this, " Click on the driver you want Larkspur to use."));
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    auto* accept = new QPushButton("&Accept", this);
    auto* cancel = new QPushButton("&Cancel", this);
    auto* current_printer = new QPushButton("&No Selection... Use the Current Printer ", this);
    buttons->addWidget(current_printer);
    buttons->addStretch(1);
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(current_printer, &QPushButton::clicked, this,
            [this] { chosenLabel_->setText(QString::fromStdString(chosen_)); });
    resize(460, 340);
}

void TDefPrinterForm::ListClick(int row) {
    // The list reports row -1 when no item is current; the previous choice then stands.
    if (row < 0 || row >= list_->count()) return;
    chosen_ = list_->item(row)->text().toStdString();
    chosenLabel_->setText(QString::fromStdString(chosen_));
}

void TDefPrinterForm::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The gradient goes on the form's own surface; child widgets are drawn afterwards and appear
    // on top of it.
    platform::PaintBlueFormGradient(painter, size());
    QDialog::paintEvent(event);
}

// Asks first, then shows the form through `run`, which returns whether the choice was accepted.
// Answering anything but Yes, or a false result from `run`, leaves the globals, the settings and
// the printer untouched.
void ChooseEnvelopePrinter(Globals& globals, const SettingsFile& settings,
                           platform::Dialogs& dialogs, platform::PrinterDevice& printer,
                           const std::function<bool(TDefPrinterForm&)>& run, QWidget* parent) {
    const std::string question =
        globals.DefaultPrinterName.empty()
            ? "By default, Wrenfield uses the current Windows printer.\n\rThe current Windows "
              "printer is:  " +
                  printer.Name() +
                  "\n\r\n\rYou can select a different printer to use in Wrenfield regardless of "
                  "the current Windows printer.\n\r\n\rSelect a different printer to use?"
            : "The currently selected Wrenfield default printer is:\n\r" +
                  globals.DefaultPrinterName +
                  ".\n\r\n\rDo you want to select a different printer to use in Wrenfield?";
    if (dialogs.ShowMessage({MessageKind::Confirmation, Buttons::YesNo, question}) !=
        DialogResult::Yes)
        return;
    // The form starts without a chosen name rather than with the stored one.
    TDefPrinterForm form(printer, std::string{}, parent);
    if (!run(form)) return;
    globals.DefaultPrinterName = form.Chosen();
    // The new name must already be in the globals, because the setting is written from there. The
    // paper source is written along with it, though its value is not changed here.
    WriteSetting(settings, globals, &Globals::DefaultPrinterName);
    WriteSetting(settings, globals, &Globals::DefaultPaperSource);
    SelectEnvelopePrinter(printer, QString::fromStdString(globals.DefaultPrinterName));
}

// --- The paper source ---

TPaperSourceForm::TPaperSourceForm(Globals& globals, const SettingsFile& settings,
                                   platform::PrinterDevice& printer, QWidget* parent)
    : QDialog(parent),
      globals_(globals),
      settings_(settings),
      printer_(printer),
      bins_(new QComboBox(this)) {
    setObjectName("PaperSourceForm");
    setWindowTitle("Paper Source Selection Screen");
    bins_->setObjectName("cbBinSources");
    const std::vector<std::string> trays = printer_.PaperSources();
    for (const std::string& tray : trays) bins_->addItem(QString::fromStdString(tray));
    // A printer that reports no trays leaves an empty, disabled box, so BinChosen() cannot be
    // reached from it.
    bins_->setEnabled(!trays.empty());
    // When the printer's current tray is not in the list, findText() gives -1 and the box keeps
    // its initial item. That affects the display alone; the printer keeps its tray.
    const int current = bins_->findText(QString::fromStdString(printer_.PaperSource()));
    if (current >= 0) bins_->setCurrentIndex(current);
    // This signal comes from a choice by the user, not from setCurrentIndex(), so preselecting the
    // tray above does not count as choosing one.
    connect(bins_, &QComboBox::activated, this, [this](int index) { BinChosen(index); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WhiteLabel(
        this, "Paper Source for:  " + QString::fromStdString(printer_.Name()), "lblPaperSource"));
    layout->addWidget(bins_);
    auto* close = new QPushButton(" &Close ", this);
    close->setObjectName("CloseCMD");
    connect(close, &QPushButton::clicked, this, [this] { CloseCMDClick(); });
    layout->addWidget(close, 0, Qt::AlignRight);
}

// Takes effect at once, before the form is closed. The printer gets the tray by name, the globals
// get its position in the printer's list: picking the third tray stores 2. The stored number
// therefore has meaning only with that printer's tray order.
void TPaperSourceForm::BinChosen(int index) {
    if (index < 0 || index >= bins_->count()) return;
    printer_.SetPaperSource(bins_->itemText(index).toStdString());
    globals_.DefaultPaperSource = index;
}

// Writes what BinChosen() has so far changed only in memory and on the printer.
void TPaperSourceForm::CloseCMDClick() {
    WriteSetting(settings_, globals_, &Globals::DefaultPrinterName);
    WriteSetting(settings_, globals_, &Globals::DefaultPaperSource);
    accept();
}

void TPaperSourceForm::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
    QDialog::paintEvent(event);
}

// --- Printer envelope settings ---

TPaperSizeForm::TPaperSizeForm(EnvelopeFormContext context, PrinterStore& store,
                               std::function<bool()> setUpPrinter, QWidget* parent)
    : EnvelopeDialog(std::move(context), "Printer Envelope Settings", parent),
      store_(store),
      setUpPrinter_(std::move(setUpPrinter)),
      openingFeed_(context_.globals.EnvelopeFeedMethod) {
    setObjectName("PaperSizeForm");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WhiteLabel(this, "Change printer driver settings for the envelopes below"));
    QWidget* envelopes = EnvelopeButtons();
    // Adding the row to the layout makes it a child of this form, which the findChild() calls
    // below depend on.
    layout->addWidget(envelopes);
    // Both name tables are in envelope order, so envelope number n is at n - 1. These names must
    // match the buttons that EnvelopeButtons() builds.
    static constexpr const char* kEnvelopeButtons[] = {"BusinessCMD", "PersonalCMD", "CatalogCMD",
                                                       "CardCMD"};
    static constexpr const char* kWideButtons[] = {"BusinessBtn", "PersonalBtn", "CatalogBtn",
                                                   "CardBtn"};
    for (int number = 1; number <= 4; ++number) {
        auto* button = findChild<QAbstractButton*>(kEnvelopeButtons[number - 1]);
        // Removes the click handlers that lead to this form before adding a new one. Otherwise a
        // click would still run the earlier action as well as configuring the envelope.
        disconnect(button, &QAbstractButton::clicked, this, nullptr);
        connect(button, &QAbstractButton::clicked, this,
                [this, number] { ConfigureEnvelope(number); });
        // The wide button takes its wording from the envelope button and does the same job.
        auto* wide = new QPushButton(
            "Select Envelope Size Settings for " + button->text() + " Envelopes", this);
        wide->setObjectName(kWideButtons[number - 1]);
        connect(wide, &QPushButton::clicked, this, [this, number] { ConfigureEnvelope(number); });
        layout->addWidget(wide);
    }
    auto* buttons = new QHBoxLayout;
    auto* accept = new QPushButton(" &Accept ", this);
    accept->setObjectName("AcceptCMD");
    auto* cancel = new QPushButton(" Ca&ncel ", this);
    cancel->setObjectName("CancelCMD");
    buttons->addStretch(1);
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(accept, &QPushButton::clicked, this, [this] { AcceptCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelCMDClick(); });
}

// Envelope 2 gives "PrnDrv2.cfg" directly after ProgramDir. No separator is added, so ProgramDir
// has to end with one.
std::string TPaperSizeForm::SettingsFileOf(int number) const {
    return context_.globals.ProgramDir + "PrnDrv" + std::to_string(number) + ".cfg";
}

// Runs the printer setup first, because the store then records the printer as the setup left it.
// Without a setup function, or when it returns false, an existing file for that envelope is kept.
// The file is saved right away and does not wait for Accept.
void TPaperSizeForm::ConfigureEnvelope(int number) {
    if (!setUpPrinter_ || !setUpPrinter_()) return;
    try {
        store_.SaveToFile(SettingsFileOf(number));
    } catch (const std::exception& error) {
        // A failed save is reported and the form stays open, so the envelope can be configured
        // again.
        Say(error.what());
    }
}

// Switches to the printer's own envelope settings if at least one envelope has a file and the user
// confirms. Returns true only after the switch; on false the form stays open and the feed method
// is unchanged.
bool TPaperSizeForm::AcceptCMDClick() {
    static constexpr const char* kEnvelopeButtons[] = {"BusinessCMD", "PersonalCMD", "CatalogCMD",
                                                       "CardCMD"};
    std::string configured;
    std::error_code error;
    for (int number = 1; number <= 4; ++number) {
        // With an error code passed in, exists() does not throw; a path that cannot be checked
        // counts as not configured.
        if (!fs::exists(SettingsFileOf(number), error)) continue;
        auto* button = findChild<QAbstractButton*>(kEnvelopeButtons[number - 1]);
        // Each name starts on its own line of the question. With files for envelopes 1 and 3 the
        // text holds two such lines, in that order.
        configured += "\rThe " +
                      (button != nullptr ? button->text().toStdString() : std::string()) +
                      " envelope";
    }
    if (configured.empty()) {
        Say("You have elected to use your printer driver commands for feed and envelope size "
            "configuration, but you haven't Configured any of the envelope buttons.\r\rEither "
            "configure the envelopes you want to use,  or use the \"Envelope Feed Methods\" menu "
            "item to select  an Larkspur feed method");
        return false;
    }
    if (context_.dialogs.ShowMessage(
            {MessageKind::Confirmation, Buttons::YesNo,
             "You have elected to use your printer driver commands for feed and envelope size "
             "configuration.\r\n\r\nconfiguration files exist for: " +
                 configured + ".\r\n\r\nIs this what you want to do?"}) != DialogResult::Yes)
        return false;
    // Feed 11 stands for the printer's own envelope settings. It is set before the write, which
    // takes its value from the globals.
    context_.globals.EnvelopeFeedMethod = 11;
    WriteSetting(context_.settings, context_.globals, &Globals::EnvelopeFeedMethod);
    accept();
    return true;
}

// Puts back the feed method read when the form was built, in memory only, with no setting written.
// Files already saved by ConfigureEnvelope() remain.
void TPaperSizeForm::CancelCMDClick() {
    context_.globals.EnvelopeFeedMethod = openingFeed_;
    reject();
}

}  // namespace lks::shell
