// The printer-setup dialog and the printable-area report, over a fake printer.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "shell/printable_area_form.h"
#include "shell/printer_setup_dialog.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell {
namespace {

using platform::FakePrinterDevice;
namespace paper = platform::paper;

// Paper sizes are width and height in tenths of a millimetre: Letter's 2159 by 2794 is 215.9 by
// 279.4 mm.
FakePrinterDevice TwoPrinters() {
    FakePrinterDevice printer;
    printer.name = "Office";
    printer.installed = {"Office", "Envelopes"};
    printer.papers = {{paper::kLetter, "Letter", 2159, 2794},
                      {paper::kEnvelope10, "Env10", 1048, 2413},
                      {paper::kUser, "Invitation", 1400, 1900}};
    return printer;
}

TEST(PrinterSetupDialog, OkMakesTheChoicesCurrentAndCancelKeepsThePrinter) {
    // Qt needs an application object before any widget is constructed.
    testing::EnsureQtApp();
    FakePrinterDevice printer = TwoPrinters();
    {
        // Each dialog lives in its own block, so it is destroyed before the next one opens on the
        // same printer. Calling accept() or reject() directly avoids a modal loop that would wait
        // for input.
        PrinterSetupDialog dialog(printer);
        dialog.findChild<QComboBox*>("cbPrinter")->setCurrentText("Envelopes");
        dialog.findChild<QComboBox*>("cbPaper")->setCurrentText("Env10");
        dialog.findChild<QRadioButton*>("rbLandscape")->setChecked(true);
        dialog.accept();
    }
    EXPECT_EQ(printer.name, "Envelopes");
    EXPECT_EQ(printer.paperSize, paper::kEnvelope10);
    EXPECT_EQ(printer.orientation, platform::PageOrientation::Landscape);
    {
        PrinterSetupDialog dialog(printer);
        dialog.findChild<QComboBox*>("cbPaper")->setCurrentText("Invitation");
        dialog.accept();
    }
    // A user-defined paper hands its dimensions to the device as well, here the 1400 by 1900 from
    // the paper list.
    EXPECT_EQ(printer.customPaper, (std::pair{1400, 1900}));
    {
        PrinterSetupDialog dialog(printer);
        dialog.findChild<QComboBox*>("cbPrinter")->setCurrentText("Office");
        dialog.findChild<QRadioButton*>("rbPortrait")->setChecked(true);
        dialog.reject();
    }
    // Still the values from the first dialog: the second, which touched only the paper, kept them,
    // and the rejected third wrote nothing.
    EXPECT_EQ(printer.name, "Envelopes");
    EXPECT_EQ(printer.orientation, platform::PageOrientation::Landscape);
}

TEST(PrtAreaForm, ShowsThePrintersMarginsInInchesOrMillimetres) {
    testing::EnsureQtApp();
    FakePrinterDevice printer = TwoPrinters();
    printer.marginX = 150;  // 0.25 inch at 600 dpi
    printer.marginY = 90;   // 0.15 inch
    // The second argument picks the unit: false for inches, true for millimetres. The vertical
    // margin goes to lblTop and the horizontal one to lblSide. Clicking the button and calling
    // Calculate() both fill the labels.
    TPrtAreaForm inches(printer, false, {});
    inches.findChild<QPushButton*>("CalculateCMD")->click();
    EXPECT_EQ(inches.findChild<QLabel*>("lblPrinter")->text(), " Office");
    EXPECT_EQ(inches.findChild<QLabel*>("lblTop")->text(), "0.15 inches");
    EXPECT_EQ(inches.findChild<QLabel*>("lblSide")->text(), "0.25 inches");
    TPrtAreaForm metric(printer, true, {});
    metric.Calculate();
    // 90 / 600 inch times 25.4 is 3.81 mm, and 150 / 600 times 25.4 is 6.35 mm.
    EXPECT_EQ(metric.findChild<QLabel*>("lblTop")->text(), "3.81 mm");
    EXPECT_EQ(metric.findChild<QLabel*>("lblSide")->text(), "6.35 mm");
}

}  // namespace
}  // namespace lks::shell
