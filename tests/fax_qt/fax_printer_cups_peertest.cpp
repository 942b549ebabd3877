// The fax printer as a real CUPS queue: installed with the program's own installer next to
// the cups-pdf queue, a letter printed to it comes back as the FXF file the link names, with
// the job's start and end; the external choice lists the other queue but not this one. The
// fixture starts cupsd when none runs; a machine that cannot run it skips with the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QListWidget>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fax/fxf_file.h"
#include "fax/qt/fax_driver_interface.h"
#include "fax/qt/fax_printer_form.h"
#include "fax/qt/fax_printer_setup.h"
#include "platform/qt/qt_printer_device.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/cups_pdf_queue.h"
#include "tests/fax_qt/fax_printer_support.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"

namespace lks::fax {
namespace {

namespace fs = std::filesystem;

class FaxPrinterCupsTest : public lks::testing::CupsPdfQueueTest {
  protected:
    void SetUp() override {
        CupsPdfQueueTest::SetUp();
        if (IsSkipped()) return;
        lks::testing::TestApplication();
        if (::geteuid() != 0) GTEST_SKIP() << "installing a CUPS back end needs root";
        installation_.backendSource = fs::path(LKS_TEST_BINARY_DIR) / "shell" / "larkspur-fax";
        installation_.deviceUri = "larkspur-fax:" + runtime_.path().string();
        const FaxInstallOutcome outcome = InstallFaxPrinter(installation_);
        ASSERT_EQ(outcome.code, kFaxInstallOk)
            << FaxDriverInstallMessage(outcome) << ": " << outcome.detail;
    }
    void TearDown() override {
        if (!IsSkipped()) {
            EXPECT_EQ(RemoveFaxPrinter(installation_).code, kFaxInstallOk);
        }
    }

    lks::testing::ScratchFolder runtime_;
    FaxPrinterInstallation installation_;
};

TEST_F(FaxPrinterCupsTest, ALetterPrintedToTheQueueComesBackAsTheNamedFxf) {
    // A second installation meets the queue and the back end in place and still succeeds.
    EXPECT_EQ(InstallFaxPrinter(installation_).code, kFaxInstallOk);
    EXPECT_TRUE(IsFaxPrinterInstalled(InstalledPrinters()));

    TFxFaxDriverInterface link(runtime_.path());
    link.Listen();
    std::vector<std::string> events;
    link.OnDocStart = [&](TFxFaxDriverInterface& l) { events.push_back("start " + l.DocName()); };
    link.OnDocEnd = [&](TFxFaxDriverInterface&) { events.push_back("end"); };
    const fs::path file = link.SpoolFolder() / "Current.fxf";
    link.SetFileName(file.string());

    richtext::TRtCustomRtfEdit edit;
    edit.SetText(testing::FaxLetterRtf());
    const std::string title = "lks-fax-" + std::to_string(::getpid());
    edit.PrinterEngine().SetPrintTitle(title);
    platform::QtPrinterDevice printer;
    ASSERT_TRUE(printer.SelectPrinter(std::string(kFaxQueueName)));
    ASSERT_EQ(edit.PrintPages(printer, 1, 1000), 1);
    testing::RunEventsUntil([&] { return events.size() >= 2; });
    EXPECT_EQ(events, (std::vector<std::string>{"start " + title, "end"}));

    FxfReader reader;
    ASSERT_EQ(reader.Open(file.string()), 0);
    EXPECT_EQ(reader.Header().pageCount, 1);
    ASSERT_EQ(reader.SeekPage(1), 0);
    EXPECT_TRUE(reader.PageHeader().Fine());
    const auto difference =
        testing::CompareWithTolerance(testing::ReadFaxPage(file, 1, FaxResolution::Fine),
                                      testing::GoldenLetterPage(FaxResolution::Fine), 2);
    EXPECT_GT(difference.black, 2000);
    EXPECT_LT(difference.unmatched, difference.black / 20) << difference.unmatched;
}

TEST_F(FaxPrinterCupsTest, TheExternalChoiceListsTheOtherQueuesWithoutOurs) {
    const std::vector<std::string> printers = InstalledPrinters();
    ASSERT_NE(std::find(printers.begin(), printers.end(), kQueue), printers.end());
    ASSERT_NE(std::find(printers.begin(), printers.end(), kFaxQueueName), printers.end());
    FaxPrinterFormServices services;
    services.printers = printers;
    TFaxPrinterForm form(services);
    QStringList entries;
    const auto* list = form.findChild<QListWidget*>("ListBox1");
    for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
    EXPECT_TRUE(entries.contains(kQueue));
    EXPECT_FALSE(entries.contains(QString::fromUtf8(kFaxQueueName), Qt::CaseInsensitive));
    EXPECT_EQ(entries.size(), static_cast<qsizetype>(printers.size()) - 1);
}

}  // namespace
}  // namespace lks::fax
