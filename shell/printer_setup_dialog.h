#pragma once

// The main window's printer-setup dialog: which printer, its paper and the orientation. The
// choices take effect on OK; Cancel leaves the printer as it was.

#include <QDialog>
#include <string>

class QComboBox;
class QRadioButton;

namespace lks::platform {
class PrinterDevice;
}  // namespace lks::platform

namespace lks::shell {

class PrinterSetupDialog final : public QDialog {
  public:
    explicit PrinterSetupDialog(platform::PrinterDevice& printer, QWidget* parent = nullptr);

    // Makes the chosen printer, paper and orientation current.
    void Apply();

  private:
    void FillPapers();

    platform::PrinterDevice& printer_;
    std::string original_;
    QComboBox* cbPrinter_ = nullptr;
    QComboBox* cbPaper_ = nullptr;
    QRadioButton* rbPortrait_ = nullptr;
    QRadioButton* rbLandscape_ = nullptr;
};

// Shows the dialog; true when closed with OK.
bool RunPrinterSetup(platform::PrinterDevice& printer, QWidget* parent);

}  // namespace lks::shell
