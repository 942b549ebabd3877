/*
 * Finds the help page number for a widget. FormHelpContext tries the context set on the widget
 * first and falls back on its window's object name, which WindowHelpContext looks up in a fixed
 * table. Both use 0 for no page, and the caller decides what that means: HelpRouter opens the
 * contents for a help request but leaves an F1 key press unhandled.
 */
#include "shell/help_contexts.h"

#include <array>
#include <utility>

#include <QWidget>

#include "platform/qt/help_request.h"

namespace lks::shell {

namespace {

// The size is written out and must grow with the table: one line too many does not compile, while
// a size too large leaves pairs with an empty name and context 0. Several windows may share a
// page, as the three layout lists share 96.
constexpr std::array<std::pair<std::string_view, int>, 73> kWindows{{
    // Documents
    {"MemoForm", 101},
    {"SelectTemplateForm", 166},
    {"SelectLetterHeadForm", 185},
    {"WPletterheadForm", 16},
    {"PrtPreviewForm", 17},
    {"MergeFieldsForm", 242},
    {"GotoForm", 236},
    {"SearchDiaForm", 129},
    {"FontDialog", 34},
    {"FontPreview", 330},
    {"PrintDialog", kPrintDialogHelp},
    {"RecordForm", 288},
    {"PlayForm", 289},
    {"SpellCheckForm", 400},
    {"PrefForm", 187},
    // Database and address book
    {"RecVuForm", 55},
    {"GetFilterForm", 47},
    {"GetFilterDataForm", 47},
    {"LoadFilterForm", 351},
    {"QuickFilterForm", 45},
    {"QuickSearchForm", kQuickSearchHelp},
    {"UserDefineForm", 229},
    {"ZipLookupForm", 239},
    {"AutoZipForm", 56},
    {"WebZipForm", 4},
    {"ConfGridForm", kGridColumnsHelp},
    {"DuplicateForm", kDuplicatesHelp},
    {"FieldsForm", kFieldNamesHelp},
    {"NewBkAddressForm", 304},
    {"BookSrchForm", 340},
    {"dBaseToBookForm", 342},
    {"ConvertAddBkForm", 308},
    // Envelopes and labels
    {"EnvFeedForm", 94},
    {"CorrectionForm", 95},
    {"MarginForm", 78},
    {"DefineCustomForm", 92},
    {"ChangeCaptionForm", 11},
    {"AdjFontForm", 90},
    {"LayoutListForm", 96},
    {"LabelLayoutListForm", 96},
    {"UTLayoutListForm", 96},
    {"DefPrinterForm", 74},
    {"PaperSourceForm", 73},
    {"PaperSizeForm", 29},
    {"PrtAreaForm", 13},
    {"EnvPrtLogForm", 279},
    // Fax
    {"SendFaxForm", kSendFaxHelp},
    {"FaxDataForm", 348},
    {"FaxLogVuForm", 347},
    {"CoverPgForm", 326},
    {"NonTapiForm", 321},
    {"WhichFaxForm", 246},
    {"FaxPrinterForm", kFaxPrinterDriversHelp},
    {"FaxVuForm", kFaxViewerHelp},
    {"EditFaxNumberForm", kFaxNumberHelp},
    // E-mail
    {"Email2form", kEmailFormHelp},
    {"EmailListForm", kEmailListHelp},
    {"EmailLogVuForm", kEmailLogHelp},
    {"ConnectionWizForm", kConnectionWizardHelp},
    // Import, export, reports, backup, updates
    {"GetImportFieldsForm", 251},
    {"ImportMemForm", 251},
    {"SelFieldsForm", 309},
    {"OutlookForm", kContactImportHelp},
    {"ReportForm", 62},
    {"ReptFieldsForm", 376},
    {"ReportListForm", 362},
    {"UserReptForm", 361},
    {"BookReportForm", 307},
    {"TBkUpRestoreForm", 310},
    {"SMIWizardDlg1", kImportWizardHelp},
    {"SMEWizardDlg1", kExportWizardHelp},
    {"DnLoadForm", 325},
    {"UninstWizForm", 341},
}};

}  // namespace

int WindowHelpContext(std::string_view objectName) {
    // A plain scan in table order that takes the first exact match, case included: "GotoForm"
    // gives 236, "gotoform" gives 0. A name entered twice would never reach its second line.
    for (const auto& [name, context] : kWindows)
        if (name == objectName) return context;
    return 0;
}

int FormHelpContext(const QWidget* widget) {
    if (widget == nullptr) return 0;
    // A context of its own wins over the table, so a window can override its line there.
    if (const int own = platform::HelpContextOf(widget); own != 0) return own;
    // window() climbs from a button or field to its top-level window, so a child needs no entry.
    // The temporary string lives until the call returns, long enough for the string_view.
    return WindowHelpContext(widget->window()->objectName().toStdString());
}

}  // namespace lks::shell
