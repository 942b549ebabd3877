/*
 * Builds the messages shown when printing fails and checks, before a print command goes on, that a
 * printer exists and is free. The three text builders only put a name into fixed wording; showing
 * or throwing the result is up to the caller. The check shows its own message, so a caller that
 * gets false has just to stop.
 */
#include "platform/printer_device.h"

#include "platform/dialogs.h"

namespace lks::platform {

std::string PrinterStartFailedText(std::string_view printer) {
    return "The printer \"" + std::string(printer) +
           "\" could not start the document.\r\n\r\nCheck in the system's printer settings "
           "that it is switched on and accepts jobs, then print again.";
}

std::string PrinterFailedText(std::string_view printer) {
    return "The printer \"" + std::string(printer) +
           "\" failed while printing.\r\n\r\nCheck the printer and its queue in the system's "
           "printer settings, then print again.";
}

std::string PdfNotWrittenText(std::string_view file) {
    return "The PDF file \"" + std::string(file) +
           "\" could not be written whole.\r\n\r\nCheck that its disk has room and that the "
           "file may be written, then print again.";
}

bool PrinterReady(Dialogs& dialogs, const PrinterDevice& printer) {
    // Asked first, so that with no printer the user learns how to add one. A device that writes to
    // a file can count as present without a printer name, hence HasPrinter rather than a test of
    // Name.
    if (!printer.HasPrinter()) {
        dialogs.ShowMessage({MessageKind::Error, Buttons::Ok, std::string(kNoPrinterText)});
        return false;
    }
    // Another window's job (the letters printing to the addresses): its paper and settings
    // stay as they are until it ends.
    if (printer.Printing()) {
        dialogs.ShowMessage({MessageKind::Warning, Buttons::Ok, std::string(kPrinterBusyText)});
        return false;
    }
    return true;
}

}  // namespace lks::platform
