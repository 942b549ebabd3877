// A label run shows its progress with Cancel, keeps the window that started it disabled, and a
// cancelled run leaves no print job behind.
#include "shell/labels/label_print_progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "labels/barcode.h"
#include "labels/label_kinds.h"
#include "labels/label_print_jobs.h"
#include "labels/label_sheet_printer.h"
#include "platform/qt/qt_printer_device.h"
#include "platform/scripted_dialogs.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell {
namespace {

// Answers the questions of a print job without a user: sort by LAST, go ahead, leave the reference
// dates alone. ShowPrinting and EndPrinting do nothing, as the test watches progress through the
// LabelPrintProgress it passes to the run.
class Host final : public labels::LabelJobHost {
  public:
    std::optional<std::string> AskSortField() override { return "LAST"; }
    bool ConfirmLabelPrint() override { return true; }
    bool ConfirmUpdateReferenceDates() override { return false; }
    void ShowPrinting(const std::string&) override {}
    void EndPrinting() override {}
};

// A made-up table of 300 addresses that holds nothing but the position at_. BeginWalk sets it back
// to 0, so one object can serve both runs of the test.
class Addresses final : public labels::LabelAddressSource {
  public:
    // Has to agree with the bound in AtEnd, as the finished run is expected to leave the progress
    // value at 300.
    int Count() override { return 300; }
    int CountTagged() override { return 0; }
    std::string FileName() override { return "People.dat"; }
    bool IsAddressTable() override { return false; }
    void SelectSortField(const std::string&) override {}
    void BeginWalk() override { at_ = 0; }
    bool AtEnd() override { return at_ >= 300; }
    bool CurrentTagged() override { return false; }
    std::vector<std::string> CurrentLines() override {
        return {"Person " + std::to_string(at_), "Springfield IL 62701"};
    }
    void StampReferenceDate() override {}
    void Next() override { ++at_; }
    void EndWalk() override {}

  private:
    int at_ = 0;
};

// Presses Cancel when the run reaches a label, and notes whether the origin took input.
class PressCancelAt final : public labels::LabelPrintProgress {
  public:
    PressCancelAt(LabelPrintProgressDialog& shown, QWidget& origin, int at)
        : shown_(shown), origin_(origin), at_(at) {}
    bool originEnabled = false;
    bool LabelDone(int done, int total) override {
        // Once true it stays true, so a single label during which the origin took input is
        // remembered until the run is over.
        originEnabled = originEnabled || origin_.isEnabled();
        // Cancel is pressed before the call is passed on, so the dialog already knows of it when
        // it answers for this same label, and that answer is what the run gets back.
        if (done == at_) shown_.Dialog().cancel();
        return shown_.LabelDone(done, total);
    }

  private:
    LabelPrintProgressDialog& shown_;
    QWidget& origin_;
    int at_;
};

TEST(LabelPrintProgress, CancelAbortsTheJobAndGivesTheWindowBack) {
    // Qt needs its application object before the first widget is constructed.
    testing::EnsureQtApp();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("labels.pdf");
    platform::QtPrinterDevice printer(pdf);
    platform::ScriptedDialogs dialogs{"Yes", "Yes"};
    labels::LabelKindTable kinds(dialogs);
    kinds.EnsureLabelKindsLoaded();
    labels::LabelSheet sheet;
    ASSERT_TRUE(sheet.BuildSheetCells(kinds.Kind(1), 1));
    labels::TSSBarcode barcode;
    labels::LabelSheetPrinter sheetPrinter(printer, barcode);
    Host host;
    labels::LabelPrintJobs jobs(sheetPrinter, dialogs, host);
    Addresses addresses;
    QWidget origin;
    origin.show();
    {
        // The block bounds the life of the dialog object: the origin is disabled once it exists
        // and has to be enabled again after the closing brace.
        LabelPrintProgressDialog shown(origin);
        EXPECT_FALSE(origin.isEnabled());
        EXPECT_TRUE(shown.Dialog().isVisible());
        // Label 75 of 300 is a quarter of the way in, so the cancel meets a job that is already
        // under way.
        PressCancelAt progress(shown, origin, 75);
        EXPECT_EQ(jobs.PrintEveryAddress(addresses, sheet, {}, &progress),
                  labels::LabelJobResult::Cancelled);
        EXPECT_FALSE(progress.originEnabled);
        EXPECT_TRUE(shown.Dialog().wasCanceled());
    }
    EXPECT_TRUE(origin.isEnabled());
    // The cancelled run has to close its printer job, because the next run starts on the same
    // printer.
    EXPECT_FALSE(printer.Printing());
    // A run that is not cancelled goes to its end.
    {
        LabelPrintProgressDialog shown(origin);
        EXPECT_EQ(jobs.PrintEveryAddress(addresses, sheet, {}, &shown),
                  labels::LabelJobResult::Printed);
        // QProgressDialog by default resets its value on reaching the maximum, so reading 300 here
        // also depends on that automatic reset being off.
        EXPECT_EQ(shown.Dialog().value(), 300);
    }
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

}  // namespace
}  // namespace lks::shell
