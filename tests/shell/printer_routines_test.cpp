/*
 * Runs the shell's printer helpers against a fake printer and dialogs that answer from a script,
 * so neither hardware nor a user is needed. Each test sets the fake's fields, calls a helper and
 * reads the result back from the same two objects: the printer holds the chosen name, paper size,
 * jobs and abort count, the dialogs hold the messages shown. Scripted answers are used up in
 * order, so they must be listed in the order of the calls that ask.
 */
#include <gtest/gtest.h>

#include "platform/scripted_dialogs.h"
#include "qt_printers.h"
#include "shell/printer_routines.h"
#include "tests/doubles/platform/fake_printer_device.h"

namespace lks::shell {
namespace {

using platform::FakePrinterDevice;
using platform::ScriptedDialogs;

TEST(PrinterRoutinesTest, ConfirmPrinterIsTrueOnCancel) {
    FakePrinterDevice printer;
    printer.name = "Office Laser";
    ScriptedDialogs dialogs{"OK", "Cancel"};
    EXPECT_FALSE(ConfirmPrinter(dialogs, printer));  // OK: go on
    EXPECT_TRUE(ConfirmPrinter(dialogs, printer));   // Cancel: stop
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_EQ(dialogs.Messages()[0].text, "Use Office Laser?");
    EXPECT_EQ(dialogs.Messages()[0].buttons, platform::Buttons::OkCancel);
    EXPECT_EQ(dialogs.Messages()[0].kind, platform::MessageKind::Confirmation);
}

// A system with no printer set up: nothing asks about a printer without a name and nothing
// prints; the user is told there is none and how to add one.
TEST(PrinterRoutinesTest, NoPrinterIsSaidNotAskedAbout) {
    FakePrinterDevice printer;
    printer.name.clear();
    printer.installed.clear();
    // One answer for each notice: the first from ConfirmPrinter, the second from PrintTextLines.
    ScriptedDialogs dialogs{"OK", "OK"};
    EXPECT_TRUE(ConfirmPrinter(dialogs, printer));  // stop
    PrintTextLines(dialogs, printer, {"x"});
    EXPECT_TRUE(printer.jobs.empty());
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    for (const auto& message : dialogs.Messages()) {
        EXPECT_EQ(message.text, platform::kNoPrinterText);
        EXPECT_EQ(message.buttons, platform::Buttons::Ok);
        EXPECT_EQ(message.kind, platform::MessageKind::Error);
    }
}

TEST(PrinterRoutinesTest, PixelsToInchesAtThePrinterResolution) {
    FakePrinterDevice printer;
    printer.horizontalDpi = 300;
    printer.verticalDpi = 600;
    // The differing resolutions show which axis counts: 75 / 300 is 0.25, while the vertical 600
    // would give 0.125. The sign is kept below.
    EXPECT_DOUBLE_EQ(PrinterPixelsToInches(printer, 75), 0.25);
    EXPECT_DOUBLE_EQ(PrinterPixelsToInches(printer, -300), -1.0);
}

TEST(PrinterRoutinesTest, SelectEnvelopePrinterOnlyWhenInstalled) {
    FakePrinterDevice printer;
    printer.installed = {"Fake Printer", "Envelopes"};
    SelectEnvelopePrinter(printer, "Gone");
    EXPECT_EQ(printer.name, "Fake Printer");
    SelectEnvelopePrinter(printer, "");
    EXPECT_EQ(printer.name, "Fake Printer");
    SelectEnvelopePrinter(printer, "Envelopes");
    EXPECT_EQ(printer.name, "Envelopes");
}

// The return value is the size held before the call, so asking for envelope 20 while A4 (9) is
// held returns 9 and leaves 20. Zero and negative codes change nothing. Without settings the
// result is 1, the Letter code, and no size is stored. A running job is aborted once in either
// case.
TEST(PrinterRoutinesTest, SetPrinterPaperSize) {
    struct Case {
        std::optional<int> held;
        bool printing;
        int code;
        int returned;
        std::optional<int> after;
        int aborts;
    } cases[] = {
        {platform::paper::kLetter, false, platform::paper::kA4, 1, 9, 0},
        {platform::paper::kA4, true, platform::paper::kEnvelope10, 9, 20, 1},
        {platform::paper::kA4, false, 0, 9, 9, 0},  // 0 only asks
        {platform::paper::kA4, false, -3, 9, 9, 0},
        {std::nullopt, true, platform::paper::kA4, 1, std::nullopt, 1},  // no settings
    };
    for (const auto& c : cases) {
        FakePrinterDevice printer;
        printer.paperSize = c.held;
        printer.printing = c.printing;
        EXPECT_EQ(SetPrinterPaperSize(printer, c.code), c.returned);
        EXPECT_EQ(printer.paperSize, c.after);
        EXPECT_EQ(printer.aborts, c.aborts);
        EXPECT_FALSE(printer.printing);
    }
}

TEST(PrinterRoutinesTest, PrintTextLinesInCourierTenPoint) {
    FakePrinterDevice printer;
    ScriptedDialogs dialogs;
    PrintTextLines(dialogs, printer, {"Line one", "", "Zeile drei: äöü"});
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].lines, (std::vector<std::string>{"Line one", "", "Zeile drei: äöü"}));
    EXPECT_EQ(printer.jobs[0].font.family, "COURIER");
    EXPECT_EQ(printer.jobs[0].font.points, 10);

    // An empty list starts no job, so the count stays at the one from the call above.
    PrintTextLines(dialogs, printer, {});
    EXPECT_EQ(printer.jobs.size(), 1u);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST(PrinterRoutinesTest, PrintFailureShowsTheMessage) {
    FakePrinterDevice printer;
    // The user sees a fixed text; the device's own reason does not appear in it.
    printer.failWith = "disk full";
    ScriptedDialogs dialogs{"OK"};
    PrintTextLines(dialogs, printer, {"x"});
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text, "Error Printing text.");
    EXPECT_EQ(dialogs.Messages()[0].buttons, platform::Buttons::Ok);
}

}  // namespace
}  // namespace lks::shell
