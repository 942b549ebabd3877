// A direct print run lays the text out at the printer's resolution: its pages break where the
// twips layout breaks them, whatever the printer's resolution.
#include <gtest/gtest.h>

#include <string>

#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/qt_test_application.h"
#include "tests/richtext_editor_qt/letter_printing.h"

namespace lks::richtext {
namespace {

TEST(DirectPrintRun, PrintsAsManySheetsAsTheLetterHasPagesAtEveryResolution) {
    lks::testing::TestApplication();
    for (const TRtScreenResMode mode : {TRtScreenResMode::rmNormal, TRtScreenResMode::rm1440}) {
        TRtCustomRtfEdit edit;
        edit.resize(600, 400);
        edit.SetScreenResMode(mode);
        edit.SetText(testing::LetterRtf(100));
        const int pages = edit.PrinterEngine().PrintedPageCount();
        ASSERT_GE(pages, 3);
        const int32_t resolution = edit.RtfText().Header().ResolutionY();
        for (const int dpi : {300, 600, 1200}) {
            SCOPED_TRACE(std::to_string(dpi) + (mode == TRtScreenResMode::rm1440 ? " twips" : ""));
            platform::FakePrinterDevice printer;
            printer.horizontalDpi = dpi;
            printer.verticalDpi = dpi;
            EXPECT_EQ(edit.PrinterEngine().PrintPagesDirect(printer, 1, 1000), pages);
            // The editor's own layout comes back.
            EXPECT_EQ(edit.ScreenResMode(), mode);
            EXPECT_EQ(edit.RtfText().Header().ResolutionY(), resolution);
        }
    }
}

}  // namespace
}  // namespace lks::richtext
