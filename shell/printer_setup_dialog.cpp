/*
 * Lets the user pick a printer, a paper and an orientation. Choosing a printer selects it on the
 * device at once, because the paper list is read from the current printer; paper and orientation
 * wait in the controls until OK runs Apply. Cancel therefore has just the printer selection to
 * undo, using the name saved at construction.
 */
#include "shell/printer_setup_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>

#include "platform/printer_device.h"

namespace lks::shell {

PrinterSetupDialog::PrinterSetupDialog(platform::PrinterDevice& printer, QWidget* parent)
    : QDialog(parent), printer_(printer), original_(printer.Name()) {
    setObjectName("PrinterSetupDialog");
    setWindowTitle("Print Setup");
    auto* form = new QFormLayout(this);
    cbPrinter_ = new QComboBox(this);
    cbPrinter_->setObjectName("cbPrinter");
    for (const std::string& name : printer_.Printers())
        cbPrinter_->addItem(QString::fromStdString(name));
    // findText gives -1 when the current printer is not in the list; the box then stays on its
    // first entry.
    const int current = cbPrinter_->findText(QString::fromStdString(original_));
    if (current >= 0) cbPrinter_->setCurrentIndex(current);
    cbPaper_ = new QComboBox(this);
    cbPaper_->setObjectName("cbPaper");
    rbPortrait_ = new QRadioButton("&Portrait", this);
    rbPortrait_->setObjectName("rbPortrait");
    rbLandscape_ = new QRadioButton("&Landscape", this);
    rbLandscape_->setObjectName("rbLandscape");
    (printer_.Orientation() == platform::PageOrientation::Landscape ? rbLandscape_ : rbPortrait_)
        ->setChecked(true);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(rbPortrait_);
    orientation->addWidget(rbLandscape_);
    form->addRow("&Printer:", cbPrinter_);
    form->addRow("Pape&r:", cbPaper_);
    form->addRow("Orientation:", orientation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // The boxes are filled before the change handler below is connected, so setting them up does
    // not select a printer on the device.
    FillPapers();
    connect(cbPrinter_, &QComboBox::currentTextChanged, this, [this] {
        // The papers are those of the printer chosen; Cancel puts the first one back.
        printer_.SelectPrinter(cbPrinter_->currentText().toStdString());
        FillPapers();
    });
    // Tied to the signal, so Escape and closing the window restore the printer just as the Cancel
    // button does.
    connect(this, &QDialog::rejected, this, [this] {
        if (printer_.Name() != original_) printer_.SelectPrinter(original_);
    });
    connect(this, &QDialog::accepted, this, &PrinterSetupDialog::Apply);
}

// Each entry carries two values for Apply: the paper code under the default role and the paper's
// size under Qt::UserRole + 1. The list is cleared first because this runs again at each change of
// printer.
void PrinterSetupDialog::FillPapers() {
    cbPaper_->clear();
    const std::optional<int> code = printer_.PaperSize();
    for (const platform::PaperInfo& paper : printer_.Papers()) {
        cbPaper_->addItem(QString::fromStdString(paper.name), paper.code);
        cbPaper_->setItemData(cbPaper_->count() - 1, QSize(paper.width, paper.height),
                              Qt::UserRole + 1);
        // The user-defined code names no particular paper, so it is not used to preselect an
        // entry.
        if (code && paper.code == *code && paper.code != platform::paper::kUser)
            cbPaper_->setCurrentIndex(cbPaper_->count() - 1);
    }
}

void PrinterSetupDialog::Apply() {
    const std::string chosen = cbPrinter_->currentText().toStdString();
    // The printer comes first, since the paper and orientation set below go to whichever printer
    // is current. The change handler has usually selected it already, and then the names match and
    // nothing is done.
    if (!chosen.empty() && printer_.Name() != chosen) printer_.SelectPrinter(chosen);
    // The index is -1 when the printer lists no papers; its paper is then left alone.
    if (cbPaper_->currentIndex() >= 0) {
        const int code = cbPaper_->currentData().toInt();
        const QSize size = cbPaper_->currentData(Qt::UserRole + 1).toSize();
        // An ordinary paper is set by its code, a user-defined one by its width and height. A
        // user-defined entry without a positive size changes nothing.
        if (code != platform::paper::kUser)
            printer_.SetPaperSize(code);
        else if (size.width() > 0 && size.height() > 0)
            printer_.SetCustomPaperSize(size.width(), size.height());
    }
    printer_.SetOrientation(rbLandscape_->isChecked() ? platform::PageOrientation::Landscape
                                                      : platform::PageOrientation::Portrait);
}

bool RunPrinterSetup(platform::PrinterDevice& printer, QWidget* parent) {
    PrinterSetupDialog dialog(printer, parent);
    // Apply runs on the accepted signal, before exec returns, so on true the printer already has
    // the new settings.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace lks::shell
