// The document window's page-number dialog and print preview.
#include "letters/goto_form.h"
#include "letters/memo_form.h"
#include "letters/print_preview_form.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

bool TMemoForm::Goto1Click() {
    TGotoForm form(editor_->GetPageCount(), this);
    if (RunModal(form) != QDialog::Accepted) return false;
    editor_->GotoPage(form.ChosenPage() - 1);
    editor_->setFocus();
    return true;
}

void TMemoForm::PrintPreview1Click() {
    // The preview shows the page numbers the printed pages will carry.
    InitPageNumberInfo();
    TPrtPreviewForm form(
        *editor_,
        {services_.settings, services_.dialogs, services_.printer, services_.printerSetup,
         services_.restorePlacement, services_.savePlacement},
        this);
    RunModal(form);
}

}  // namespace lks::letters
