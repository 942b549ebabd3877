/*
 * Shows how far in from the paper's edges the current printer starts to print.
 * MeasureUnprintableMargins takes the printable rectangle and the two resolutions from the
 * printer, and Length turns each pixel offset into text in the unit asked for. The dialog keeps a
 * reference to the printer, which must therefore outlive it, and its result labels stay blank
 * until Calculate runs.
 */
#include "shell/printable_area_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/printer_device.h"
#include "platform/qt/help_request.h"

namespace lks::shell {

namespace {

std::string Length(int pixels, int dpi, bool metric) {
    const double inches = dpi > 0 ? static_cast<double>(pixels) / dpi : 0.0;
    char text[32];
    if (metric)
        std::snprintf(text, sizeof text, "%.2f mm", inches * 25.4000508001016);
    else
        std::snprintf(text, sizeof text, "%.2f inches", inches);
    return text;
}

}  // namespace

UnprintableMargins MeasureUnprintableMargins(const platform::PrinterDevice& printer, bool metric) {
    // Just the top and left offsets are read; the dialog's captions apply them to the opposite
    // edges too. Each offset is divided by the resolution of its own direction, as the two may
    // differ.
    const platform::PixelRect printable = printer.PrintableArea();
    return {Length(printable.top, printer.VerticalDpi(), metric),
            Length(printable.left, printer.HorizontalDpi(), metric)};
}

TPrtAreaForm::TPrtAreaForm(platform::PrinterDevice& printer, bool metric,
                           std::function<void()> printerSetup, QWidget* parent)
    : QDialog(parent), printer_(printer), metric_(metric) {
    setObjectName("PrtAreaForm");
    setWindowTitle("Printable Area");
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QAction* setup = menu->addAction("&Printer Setup");
    setup->setObjectName("PrinterSetup1");
    // The lambda takes over the callback, so it lives as long as the connection; an empty one
    // makes the menu item do nothing.
    connect(setup, &QAction::triggered, this, [printerSetup = std::move(printerSetup)] {
        if (printerSetup) printerSetup();
    });
    QAction* help = menu->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(menu);
    for (const char* text :
         {"   All printers have areas around the edge of the paper on which they can't print. ",
          "   These uprintable areas differ in size with each printer.",
          "   Use this form to calculate those areas.",
          "   You should avoid putting text or graphics into these areas."})
        layout->addWidget(new QLabel(text, this));
    auto* grid = new QGridLayout;
    lblPrinter_ = new QLabel(this);
    lblPrinter_->setObjectName("lblPrinter");
    lblTop_ = new QLabel(this);
    lblTop_->setObjectName("lblTop");
    lblSide_ = new QLabel(this);
    lblSide_->setObjectName("lblSide");
    grid->addWidget(lblPrinter_, 0, 0, 1, 2);
    grid->addWidget(new QLabel("Top and Bottom:", this), 1, 0);
    grid->addWidget(lblTop_, 1, 1);
    grid->addWidget(new QLabel("Left and Right:", this), 2, 0);
    grid->addWidget(lblSide_, 2, 1);
    layout->addLayout(grid);
    auto* calculate = new QPushButton(" Calculate &Unprintable Area ", this);
    calculate->setObjectName("CalculateCMD");
    connect(calculate, &QPushButton::clicked, this, &TPrtAreaForm::Calculate);
    auto* close = new QPushButton(" &Close ", this);
    close->setObjectName("CloseCMD");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(calculate);
    layout->addWidget(close);
}

// Reads the printer afresh on each press. Nothing calls this after the printer setup, so the old
// figures stay on show until the button is pressed again.
void TPrtAreaForm::Calculate() {
    lblPrinter_->setText(QString::fromStdString(" " + printer_.Name()));
    const UnprintableMargins margins = MeasureUnprintableMargins(printer_, metric_);
    lblTop_->setText(QString::fromStdString(margins.top));
    lblSide_->setText(QString::fromStdString(margins.side));
}

}  // namespace lks::shell
