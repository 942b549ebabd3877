/*
 * Helpers for print jobs on a printer owned by the caller: unit conversion, the question before
 * printing, choice of printer and paper, and plain text output. They keep no state of their own;
 * what they change stays in the printer.
 */
#include "shell/printer_routines.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/printer_device.h"

namespace lks::shell {

// The cast keeps the fraction: 450 pixels at 300 dpi give 1.5, where integer division would give
// 1.
double PrinterPixelsToInches(const platform::PrinterDevice& printer, int pixels) {
    return static_cast<double>(pixels) / printer.HorizontalDpi();
}

bool ConfirmPrinter(platform::Dialogs& dialogs, const platform::PrinterDevice& printer) {
    // No printer is never asked about: saying so stops the job.
    if (!platform::PrinterReady(dialogs, printer)) return true;
    const auto answer =
        dialogs.ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::OkCancel,
                             "Use " + printer.Name() + "?"});
    // Just Cancel stops the job; any other answer lets it go on.
    return answer == platform::DialogResult::Cancel;
}

void SelectEnvelopePrinter(platform::PrinterDevice& printer, const QString& defaultPrinter) {
    if (defaultPrinter.isEmpty()) return;
    printer.SelectPrinter(defaultPrinter.toStdString());
}

int SetPrinterPaperSize(platform::PrinterDevice& printer, int code) {
    if (printer.Printing()) printer.Abort();
    // Read before the new code is set, so that the caller can put the old size back later. With 9
    // held and code 5, the printer changes to 5 and 9 is returned; a code of 0 or less just reads.
    const std::optional<int> previous = printer.PaperSize();
    if (!previous) return 1;
    if (code > 0) printer.SetPaperSize(code);
    return *previous;
}

void PrintTextLines(platform::Dialogs& dialogs, platform::PrinterDevice& printer,
                    const QStringList& lines) {
    if (lines.isEmpty()) return;
    std::vector<std::string> text;
    text.reserve(lines.size());
    for (const QString& line : lines) text.push_back(line.toStdString());
    if (!platform::PrinterReady(dialogs, printer)) return;
    try {
        printer.PrintTextLines(text, {"COURIER", 10});
    } catch (const platform::PrinterIoError&) {
        dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, "Error Printing text."});
    }
}

}  // namespace lks::shell
