#pragma once

// The printable-area report: the margins the current printer cannot print on, from its
// queue's settings, in inches or millimetres.

#include <QDialog>
#include <functional>
#include <string>

class QLabel;

namespace lks::platform {
class PrinterDevice;
}  // namespace lks::platform

namespace lks::shell {

// The unprintable margins of the printer's current paper: top (and bottom) and left (and
// right) as "0.00 inches" or, in metric mode, "0.00 mm".
struct UnprintableMargins {
    std::string top;
    std::string side;
};
UnprintableMargins MeasureUnprintableMargins(const platform::PrinterDevice& printer, bool metric);

class TPrtAreaForm final : public QDialog {
  public:
    // `printerSetup` runs the main window's printer-setup dialog.
    TPrtAreaForm(platform::PrinterDevice& printer, bool metric, std::function<void()> printerSetup,
                 QWidget* parent = nullptr);

    void Calculate();

  private:
    platform::PrinterDevice& printer_;
    bool metric_;
    QLabel* lblPrinter_ = nullptr;
    QLabel* lblTop_ = nullptr;
    QLabel* lblSide_ = nullptr;
};

}  // namespace lks::shell
