#pragma once

// The printer dialogs of the envelope menus: the program's own envelope printer ("Printer
// Drivers") and the per-envelope printer settings of feed 11 ("Printer Envelope Settings").

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "shell/envelopes/envelope_setup_forms.h"

class QComboBox;
class QLabel;
class QListWidget;

namespace lks::platform {
class PrinterDevice;
}  // namespace lks::platform

namespace lks::shell {

class PrinterStore;

// "Printer Drivers": the printers to choose the envelope printer from.
class TDefPrinterForm final : public QDialog {
  public:
    TDefPrinterForm(const platform::PrinterDevice& printer, const std::string& chosen,
                    QWidget* parent = nullptr);
    // The printer clicked; empty when none was.
    const std::string& Chosen() const { return chosen_; }
    QListWidget& List() { return *list_; }
    void ListClick(int row);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string chosen_;
    QListWidget* list_;
    QLabel* chosenLabel_;
};

// "&Envelope Default Printer": asks, shows the printer list and stores the choice.
// `run` shows the form: true when it closed with OK.
void ChooseEnvelopePrinter(Globals& globals, const SettingsFile& settings,
                           platform::Dialogs& dialogs, platform::PrinterDevice& printer,
                           const std::function<bool(TDefPrinterForm&)>& run,
                           QWidget* parent = nullptr);

// "Paper Source Selection Screen": the tray the printer feeds from.
class TPaperSourceForm final : public QDialog {
  public:
    TPaperSourceForm(Globals& globals, const SettingsFile& settings,
                     platform::PrinterDevice& printer, QWidget* parent = nullptr);
    QComboBox& Bins() { return *bins_; }
    void BinChosen(int index);
    // " &Close ": the PRINTER settings written.
    void CloseCMDClick();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Globals& globals_;
    const SettingsFile& settings_;
    platform::PrinterDevice& printer_;
    QComboBox* bins_;
};

// "Printer Envelope Settings": the printer and its envelope paper recorded per envelope, and
// feed 11 chosen on Accept.
class TPaperSizeForm final : public EnvelopeDialog {
  public:
    // `setUpPrinter` runs the printer set-up dialog: true on OK.
    TPaperSizeForm(EnvelopeFormContext context, PrinterStore& store,
                   std::function<bool()> setUpPrinter, QWidget* parent = nullptr);
    // An envelope's button: the printer set-up, then the printer saved for that envelope.
    void ConfigureEnvelope(int number);
    // " &Accept ": false when the form stays open.
    bool AcceptCMDClick();
    // " Ca&ncel ": the feed in force when the form opened comes back.
    void CancelCMDClick();
    // The settings file of envelope 1 to 4.
    std::string SettingsFileOf(int number) const;

  private:
    PrinterStore& store_;
    std::function<bool()> setUpPrinter_;
    std::uint8_t openingFeed_;
};

}  // namespace lks::shell
