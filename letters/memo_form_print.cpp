#include "letters/memo_form.h"
#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "platform/scope_guard.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/print_dialog.h"

namespace lks::letters {

bool TMemoForm::PrintCMDClick() {
    platform::PrinterDevice& printer = *services_.printer;
    if (!platform::PrinterReady(services_.dialogs, printer)) return false;
    editor_->Reformat();
    richtext::TRtPrintDialog dialog(printer, editor_->GetPageCount(), this);
    if (dialog.exec() != QDialog::Accepted) return false;
    const richtext::PrintChoices choices = dialog.Choices();
    if (choices.printer != printer.Name()) printer.SelectPrinter(choices.printer);
    richtext::TRtPrinterEngine& engine = editor_->PrinterEngine();
    richtext::ApplyPrintChoices(choices, engine);
    // The page list of one print does not carry over to the next.
    platform::Finally reset([&engine] { richtext::ApplyPrintChoices({}, engine); });
    return PrintWithPageNumbers(printer);
}

bool TMemoForm::PrintDocumentOn(platform::PrinterDevice& printer) {
    editor_->Reformat();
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
