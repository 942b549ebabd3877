/*
 * Asks the user for a printer and print settings and carries the answer to the printer device and
 * the print engine. PrintThroughDialog runs the whole path: it lays the text out, shows the
 * dialog, selects the printer, sets the engine through ApplyPrintChoices, prints and then resets
 * the engine. ChoosePrinterThroughDialog shows the same dialog cut down to its printer row. The
 * dialog itself changes neither printer nor engine; its answer is read with Choices after it was
 * accepted.
 */
#include "richtext/editor/qt/print_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/qt/help_request.h"
#include "platform/scope_guard.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::richtext {

bool PrintThroughDialog(platform::Dialogs& dialogs, platform::PrinterDevice& printer,
                        TRtCustomRtfEdit& editor, QWidget* parent,
                        const std::function<bool(platform::PrinterDevice&)>& print) {
    if (!platform::PrinterReady(dialogs, printer)) return false;
    // The page count shown in the dialog, and used there to check the page list, comes from this
    // layout, so it has to run first.
    editor.Reformat();
    TRtPrintDialog dialog(printer, editor.GetPageCount(), parent);
    // Cancelling leaves here before the printer or the engine is touched.
    if (dialog.exec() != QDialog::Accepted) return false;
    const PrintChoices choices = dialog.Choices();
    if (choices.printer != printer.Name()) printer.SelectPrinter(choices.printer);
    TRtPrinterEngine& engine = editor.PrinterEngine();
    ApplyPrintChoices(choices, engine);
    // The page list of one print does not carry over to the next.
    platform::Finally reset([&engine] { ApplyPrintChoices({}, engine); });
    return print(printer);
}

bool ChoosePrinterThroughDialog(platform::PrinterDevice& printer, QWidget* parent) {
    // The page count of 1 is never seen, as OfferPrinterOnly hides the page rows.
    TRtPrintDialog dialog(printer, 1, parent);
    dialog.OfferPrinterOnly();
    if (dialog.exec() != QDialog::Accepted) return false;
    const std::string chosen = dialog.Choices().printer;
    if (chosen != printer.Name()) printer.SelectPrinter(chosen);
    return true;
}

void ApplyPrintChoices(const PrintChoices& choices, TRtPrinterEngine& engine) {
    engine.SetPageRange(choices.allPages ? TRtPageRange::rtrAllPages : TRtPageRange::rtrPageList);
    // A list typed before the user went back to all pages is still in the choices, so it is
    // dropped here.
    engine.SetPageList(choices.allPages ? std::string() : choices.pageList);
    engine.SetPageSides(choices.sides);
    engine.SetNumberOfCopies(std::max(choices.copies, 1));
    engine.SetCollate(choices.collate);
}

// The count is raised to at least 1, so page 1 exists for every check of the list. Widgets are
// made without a parent and become the dialog's children once the layouts are installed at the
// end.
TRtPrintDialog::TRtPrintDialog(const platform::PrinterDevice& printer, int pageCount,
                               QWidget* parent)
    : QDialog(parent), pageCount_(std::max(pageCount, 1)), form_(new QFormLayout) {
    setObjectName("PrintDialog");
    setWindowTitle("Print");
    QFormLayout* form = form_;
    printers_ = new QComboBox;
    printers_->setObjectName("PrinterCombo");
    // The current printer goes in first and so is preselected; the loop skips it to avoid a second
    // entry. With B current among A, B and C the box lists B, A, C.
    const std::string current = printer.Name();
    printers_->addItem(QString::fromStdString(current));
    for (const std::string& name : printer.Printers())
        if (name != current) printers_->addItem(QString::fromStdString(name));
    form->addRow("&Printer:", printers_);

    allPages_ = new QRadioButton(pageCount_ == 1 ? QString("&All (1 page)")
                                                 : QString("&All (%1 pages)").arg(pageCount_));
    allPages_->setObjectName("AllPagesRadio");
    allPages_->setChecked(true);
    somePages_ = new QRadioButton("Pa&ges:");
    somePages_->setObjectName("PagesRadio");
    pageList_ = new QLineEdit;
    pageList_->setObjectName("PageListEdit");
    pageList_->setPlaceholderText("1,3-4");
    // This limits only which characters can be typed; whether the list fits the document is
    // decided by ListNamesAPage.
    pageList_->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9, -]*"), pageList_));
    // textEdited fires only for the user's own typing, so setting the text from code does not
    // switch the choice to the page list.
    connect(pageList_, &QLineEdit::textEdited, somePages_,
            [this] { somePages_->setChecked(true); });
    form->addRow(allPages_);
    form->addRow(somePages_, pageList_);

    sides_ = new QComboBox;
    sides_->setObjectName("SidesCombo");
    sides_->addItem("All pages in the range", static_cast<int>(TRtPageSides::rtsAll));
    sides_->addItem("Odd pages", static_cast<int>(TRtPageSides::rtsOdd));
    sides_->addItem("Even pages", static_cast<int>(TRtPageSides::rtsEven));
    form->addRow("P&rint:", sides_);

    copies_ = new QSpinBox;
    copies_->setObjectName("CopiesSpin");
    copies_->setRange(1, 999);
    form->addRow("&Copies:", copies_);
    collate_ = new QCheckBox("Colla&te");
    collate_->setObjectName("CollateCheck");
    // Collating needs more than one copy.
    collate_->setEnabled(false);
    connect(copies_, &QSpinBox::valueChanged, collate_,
            [this](int copies) { collate_->setEnabled(copies > 1); });
    form->addRow(collate_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help);
    buttons->button(QDialogButtonBox::Help)->setObjectName("HelpButton");
    // The program knows the dialog's page by its name, as F1 finds it.
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { platform::RequestWindowHelp(*this); });
    // OK stays off while the page list names no page of the document.
    const auto check = [this, buttons] {
        buttons->button(QDialogButtonBox::Ok)
            ->setEnabled(!somePages_->isChecked() || ListNamesAPage());
    };
    // Both signals are needed: the text can change while the page list is already chosen, and the
    // choice can change while the text stays the same.
    connect(pageList_, &QLineEdit::textChanged, this, check);
    connect(somePages_, &QRadioButton::toggled, this, check);
    connect(buttons, &QDialogButtonBox::accepted, this, &TRtPrintDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TRtPrintDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

PrintChoices TRtPrintDialog::Choices() const {
    PrintChoices choices;
    choices.printer = printers_->currentText().toStdString();
    choices.allPages = !somePages_->isChecked();
    choices.pageList = pageList_->text().toStdString();
    // The value stored with each entry is cast back, so the entries' order and wording can change
    // freely.
    choices.sides = static_cast<TRtPageSides>(sides_->currentData().toInt());
    choices.copies = copies_->value();
    // A disabled box keeps its check mark: ticked at 3 copies and then set back to 1, it still
    // reads as checked, hence the test of the copies.
    choices.collate = choices.copies > 1 && collate_->isChecked();
    return choices;
}

void TRtPrintDialog::OfferPrinterOnly() {
    // With all pages chosen, the hidden page list can neither switch OK off nor make accept
    // refuse.
    allPages_->setChecked(true);
    for (QWidget* row :
         std::initializer_list<QWidget*>{allPages_, somePages_, sides_, copies_, collate_})
        form_->setRowVisible(row, false);
    adjustSize();
}

// True when at least one pair overlaps pages 1 to pageCount_; the other pairs may lie outside.
bool TRtPrintDialog::ListNamesAPage() const {
    for (const TRtPageRangePair& pair :
         ParsePageList(pageList_->text().toStdString(), kPageRangePairs)) {
        // A To of 0 makes the pair the single page From, and a pair may run backwards. With 5
        // pages, 7-4 gives first 4 and last 7 and counts, while 6-9 starts past the end and does
        // not.
        const int32_t last = pair.To != 0 ? std::max(pair.From, pair.To) : pair.From;
        const int32_t first = pair.To != 0 ? std::min(pair.From, pair.To) : pair.From;
        if (first >= 1 && first <= pageCount_) return true;
        // A range that starts below 1 but reaches it, such as 0 to 3, contains page 1.
        if (first < 1 && last >= 1) return true;
    }
    return false;
}

void TRtPrintDialog::accept() {
    // A page list must name at least one page of the document.
    if (somePages_->isChecked() && !ListNamesAPage()) return;
    QDialog::accept();
}

}  // namespace lks::richtext
