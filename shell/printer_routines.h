#pragma once

#include <QString>
#include <QStringList>

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform

namespace lks::shell {

// Printer pixels in inches at the printer's horizontal resolution.
double PrinterPixelsToInches(const platform::PrinterDevice& printer, int pixels);

// Asks "Use <printer>?" with OK and Cancel. True when the answer was Cancel (stop), false on
// OK (go on). With no printer set up it says so instead and gives true.
bool ConfirmPrinter(platform::Dialogs& dialogs, const platform::PrinterDevice& printer);

// Makes the printer named by "Default Printer" current when it is installed.
void SelectEnvelopePrinter(platform::PrinterDevice& printer, const QString& defaultPrinter);

// Ends a print job under way, then returns the paper size code the printer's settings held and,
// when code is above 0, sets it. A printer with no settings keeps them and gives 1.
int SetPrinterPaperSize(platform::PrinterDevice& printer, int code);

// Prints every line on the current printer as plain text in "COURIER" 10 points; with no
// printer it says so, an input/output failure shows "Error Printing text.", any other error
// goes on to the caller.
void PrintTextLines(platform::Dialogs& dialogs, platform::PrinterDevice& printer,
                    const QStringList& lines);

}  // namespace lks::shell
