/*
 * Builds a label window for a test in three stages: construction makes the scratch folders and
 * fills the globals, Open puts a PDF printer behind a new window, and Write then works on that
 * window's editor. The table, globals, settings and dialogs belong to the fixture and serve each
 * window it opens, so a change made to them lasts into the next Open. Form and Write need an Open
 * first, because the window pointer starts out empty.
 */
#include "tests/shell/util_label_form_support.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>

#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell::testing {

namespace {

// Runs inside the initialiser of `table`, so the folders exist and the globals are filled before
// the table is made. It relies on `scratch`, `globals` and `dialogs` being declared ahead of
// `table` in the class.
std::string Prepared(const lks::testing::ScratchFolder& scratch, const std::string& layouts,
                     Globals& globals) {
    EnsureQtApp();
    std::filesystem::create_directories(scratch / "Config");
    std::filesystem::create_directories(scratch / layouts);
    globals.ConfigDir = (scratch / "Config").string() + "/";
    globals.LayoutsDir = (scratch / layouts).string() + "/";
    globals.LogosDir = (scratch / "Logos").string() + "/";
    globals.ConfirmEnvelopePrint = false;
    return globals.ConfigDir;
}

}  // namespace

OfficeLabelFixture::OfficeLabelFixture(const std::string& layoutsFolder)
    : settings(scratch / "Larkspur.INI", [](std::string_view) {}),
      table(Prepared(scratch, layoutsFolder, globals), dialogs) {}

TUtilLabelForm& OfficeLabelFixture::Open(int kind, const QString& pdf, int dpiX, int dpiY) {
    // The old window was handed a reference to the old printer, so it must go before `printer_` is
    // replaced below.
    form_.reset();
    const QString file = pdf.isEmpty() ? Pdf("labels.pdf") : pdf;
    // Only dpiX is tested, so a caller that gives it must give dpiY as well.
    printer_ = dpiX > 0 ? std::make_unique<platform::QtPrinterDevice>(file, dpiX, dpiY)
                        : std::make_unique<platform::QtPrinterDevice>(file);
    printer_->SetPaperSize(platform::paper::kLetter);
    printer_->Printer().setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
    // The modal runner reads `modal` at each call, so a test may set it after Open; while it is
    // unset a dialog is not run and the answer is 0, QDialog::Rejected.
    form_ = std::make_unique<TUtilLabelForm>(
        UtilLabelFormParts{
            .lblUT = table,
            .globals = globals,
            .settings = settings,
            .dialogs = dialogs,
            .shellDialogs = dialogs,
            .printer = *printer_,
            .confirmPrint = {},
            .runMainCommand = {},
            .modalRunner = [this](QDialog& dialog) { return modal ? modal(dialog) : 0; },
        },
        kind);
    return *form_;
}

void OfficeLabelFixture::Write(const QString& text) {
    richtext::TRtCustomRtfEdit& editor = form_->Editor();
    editor.SelectText(0, static_cast<int32_t>(editor.GetPlainText().size()) + 1);
    editor.DeleteSelection();
    // replace() works in place, so the const argument is copied first; "a\nb" goes in as "a\rb".
    QString typed = text;
    editor.InputString(typed.replace('\n', '\r').toStdU16String());
    editor.Reformat();
}

QString OfficeLabelFixture::Pdf(const QString& name) const {
    return QString::fromStdString((scratch / name.toStdString()).string());
}

}  // namespace lks::shell::testing
