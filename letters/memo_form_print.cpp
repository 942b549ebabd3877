/*
 * Prints the document, either through the print dialog or straight on a printer the caller
 * supplies. Both ways end in PrintWithPageNumbers, which reloads the page-number settings first
 * because they are read while pages are drawn. A printer I/O error becomes a message and a false
 * result.
 */
#include "letters/memo_form.h"
#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/print_dialog.h"

namespace lks::letters {

bool TMemoForm::PrintCMDClick() {
    return richtext::PrintThroughDialog(
        services_.dialogs, *services_.printer, *editor_, this,
        [this](platform::PrinterDevice& printer) { return PrintWithPageNumbers(printer); });
}

bool TMemoForm::ChoosePrinter() {
    if (services_.printer == nullptr) return false;
    return richtext::ChoosePrinterThroughDialog(*services_.printer, this);
}

bool TMemoForm::PrintDocumentOn(platform::PrinterDevice& printer) {
    editor_->Reformat();
    // Default choices stand in for the dialog that this path does not show.
    richtext::ApplyPrintChoices({}, editor_->PrinterEngine());
    return PrintWithPageNumbers(printer);
}

bool TMemoForm::PrintWithPageNumbers(platform::PrinterDevice& printer) {
    InitPageNumberInfo();
    try {
        editor_->Print(printer);
    } catch (const platform::PrinterIoError& e) {
        ShowError(std::string("The letter could not be printed: ") + e.what());
        return false;
    }
    return true;
}

}  // namespace lks::letters
