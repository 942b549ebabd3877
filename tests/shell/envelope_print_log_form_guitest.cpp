// The envelope print log window: its orders, the pop-up of an entry, and saving and printing
// the log as two commands of their own.
#include "shell/envelopes/envelope_print_log_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/scripted_dialogs.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell {
namespace {

// Tests the log window over a log book in a scratch folder, with scripted dialogs and a fake
// printer that records its jobs. The constructor adds three two-line entries out of alphabetical
// order, so date order and name order give different rows. Services() hands the window these parts
// and two callbacks into the fixture: one gives the file name in saveAs, the other keeps the lines
// sent to the envelope in placed.
class EnvelopeLogFormTest : public ::testing::Test {
  protected:
    EnvelopeLogFormTest() {
        testing::EnsureQtApp();
        book.LoadLog(scratch.path());
        const labels::EnvelopeLogOptions on;
        for (const char* name : {"Zoe Ashcroft", "Ava Abernathy", "Leo Calloway"})
            book.AddLogEntry(std::vector<std::string>{name, "1 Main Street"}, on);
    }
    TEnvPrtLogForm::Services Services() {
        return {book,
                dialogs,
                printer,
                scratch.path().string() + "/",
                [this](const QString&) { return saveAs; },
                [this](const QStringList& lines) { placed = lines; }};
    }

    lks::testing::ScratchFolder scratch;
    double now = 46'369.5;
    // Each reading moves the clock on by 0.01 day, so the entries get distinct, rising times. The
    // third is stamped 46369.53, and 0.53 of a day is 12:43:12 PM.
    labels::EnvelopePrintLogBook book{[this] { return dataset::TDateTime{now += 0.01}; }};
    platform::ScriptedDialogs dialogs;
    platform::FakePrinterDevice printer;
    QString saveAs;
    QStringList placed;
};

TEST_F(EnvelopeLogFormTest, EntriesShowByDateOrByFirstLineWithTheLetterTabs) {
    TEnvPrtLogForm form(Services());
    EXPECT_EQ(form.DBGrid1->item(0, 0)->text(), "Zoe Ashcroft");
    EXPECT_TRUE(form.TabControl1->isHidden());
    form.SortBy(0);
    EXPECT_FALSE(form.TabControl1->isHidden());
    EXPECT_EQ(form.DBGrid1->item(0, 0)->text(), "Ava Abernathy");
    // The rows are now Ava, Leo, Zoe, so a lower-case l lands on row 1.
    form.GoToLetter('l');
    EXPECT_EQ(form.DBGrid1->currentRow(), 1);
}

TEST_F(EnvelopeLogFormTest, AnEntryShowsItsAddressAndGoesBackOnTheEnvelope) {
    TEnvPrtLogForm form(Services());
    form.ShowEntry(2);
    EXPECT_FALSE(form.pnlPopup->isHidden());
    EXPECT_EQ(form.Memo1->toPlainText(), "Leo Calloway\n1 Main Street");
    EXPECT_EQ(form.lblDateTime->text(), "Sunday, December 13, 2026  12:43:12 PM");
    form.ToEnvelopeCMDClick();
    EXPECT_EQ(placed, (QStringList{"Leo Calloway", "1 Main Street"}));
}

TEST_F(EnvelopeLogFormTest, SaveWritesTheTextFileAndPrintPrintsIt) {
    TEnvPrtLogForm form(Services());
    // The callback reads saveAs when it is called, so a name set after the window was built still
    // counts.
    saveAs = QString::fromStdString((scratch.path() / "env.LOG").string());
    form.SaveCMDClick();
    std::stringstream text;
    text << std::ifstream(saveAs.toStdString()).rdbuf();
    EXPECT_NE(text.str().find("Zoe Ashcroft\r\n1 Main Street\r\n\r\n"), std::string::npos);
    EXPECT_TRUE(printer.jobs.empty()) << "saving prints nothing";

    form.PrintCMDClick();
    ASSERT_EQ(printer.jobs.size(), 1U);
    // Twelve lines are four for each of the three entries; the name at index 1 shows that one line
    // comes before the address.
    EXPECT_EQ(printer.jobs[0].lines.size(), 12U);
    EXPECT_EQ(printer.jobs[0].lines[1], "Zoe Ashcroft");
}

}  // namespace
}  // namespace lks::shell
