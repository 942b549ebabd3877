// The external fax printer choice and the fax printer's names and installation messages.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

#include "fax/qt/fax_printer_form.h"
#include "fax/qt/fax_printer_setup.h"
#include "tests/qt_test_application.h"

namespace lks::fax {
namespace {

// Drives the dialog with a hand-filled FaxPrinterFormServices, then reads the outcome back through
// its child widgets, found by object name, and through ChosenFaxPrinter. The names ListBox1,
// lblCurrent and CloseCMD are therefore part of what the tests rely on. The setup tests need no
// window: they check result codes against messages, a missing source file, and name recognition
// over plain lists.
QStringList Entries(const TFaxPrinterForm& form) {
    QStringList entries;
    const auto* list = form.findChild<QListWidget*>("ListBox1");
    for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
    return entries;
}

TEST(FaxPrinterFormTest, TheOwnFaxPrinterIsLeftOutUnderAnyNameAndCase) {
    // Comes before the form is built, since Qt widgets need a QApplication.
    lks::testing::TestApplication();
    FaxPrinterFormServices services;
    // The second to fourth names are dropped whatever their case, with blanks or underscores. "FXF
    // Fax Printer 2" stays, so a name that merely begins like the own printer's is not a match.
    services.printers = {"Office_Laser",    "fxf fax printer", "PRINT TO FAX ON PRINTFAX:",
                         "FXF_Fax_Printer", "WinFax",          "FXF Fax Printer 2"};
    services.currentName = "WinFax";
    TFaxPrinterForm form(services);
    EXPECT_EQ(Entries(form), (QStringList{"Office_Laser", "WinFax", "FXF Fax Printer 2"}));
    EXPECT_EQ(form.findChild<QLabel*>("lblCurrent")->text(), "WinFax");
    EXPECT_EQ(form.windowTitle(), "Printer Drivers");
}

TEST(FaxPrinterFormTest, AConfirmedEntryIsChosenAndCancelKeepsTheDialogOpen) {
    lks::testing::TestApplication();
    std::vector<QString> asked;
    // The callback captures this by reference, so one form is tried first with a refusal and then
    // with a yes.
    bool answer = false;
    FaxPrinterFormServices services;
    services.printers = {"Office_Laser", "WinFax"};
    services.ask = [&](const QString& question, const QString& yes, const QString& cancel) {
        asked.push_back(question + "|" + yes + "|" + cancel);
        return answer;
    };
    TFaxPrinterForm form(services);
    form.show();
    auto* list = form.findChild<QListWidget*>("ListBox1");
    // Neither name is filtered out here, so item 1 is WinFax.
    form.ListBox1Click(list->item(1));
    EXPECT_EQ(asked, std::vector<QString>{"Send faxes to:  WinFax?| &Yes |&Cancel "});
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.ChosenFaxPrinter().empty());
    answer = true;
    form.ListBox1Click(list->item(1));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.ChosenFaxPrinter(), "WinFax");
}

TEST(FaxPrinterFormTest, WithOnlyTheOwnFaxPrinterOnlyCloseEnds) {
    lks::testing::TestApplication();
    FaxPrinterFormServices services;
    services.printers = {"FXF_Fax_Printer"};
    TFaxPrinterForm form(services);
    EXPECT_TRUE(Entries(form).isEmpty());
    // Queued before exec(), which blocks: the click runs once the dialog's own event loop turns.
    // Without it exec() would not return.
    QTimer::singleShot(0, &form, [&] { form.findChild<QPushButton*>("CloseCMD")->click(); });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    EXPECT_TRUE(form.ChosenFaxPrinter().empty());
}

TEST(FaxPrinterSetupTest, TheInstallationResultsHaveTheirMessages) {
    struct Case {
        FaxInstallOutcome outcome;
        std::string text;
    };
    // The -8090 row shows the file name going into the text, and -5, a code without its own
    // message, shows the fallback that quotes the number.
    const Case cases[] = {
        {{0, {}, {}}, "FXF Fax Printer Driver Installed OK"},
        {{-8080, {}, {}}, ""},
        {{-8087, {}, {}}, "Unable to copy printer driver to Windows system directory"},
        {{-8088, {}, {}}, "Could not install FXFGEN.DRV as a Windows printer"},
        {{-8090, "/opt/larkspur-fax", {}},
         "A required printer driver file /opt/larkspur-fax was not found"},
        {{-5, {}, {}}, "Unknown installation error : -5"},
    };
    for (const Case& c : cases) EXPECT_EQ(FaxDriverInstallMessage(c.outcome), c.text);
}

TEST(FaxPrinterSetupTest, AMissingBackEndIsReportedByName) {
    FaxPrinterInstallation installation;
    installation.backendSource = "/nonexistent/larkspur-fax";
    const FaxInstallOutcome outcome = InstallFaxPrinter(installation);
    EXPECT_EQ(outcome.code, kFaxInstallFileMissing);
    EXPECT_EQ(outcome.missingFile, "/nonexistent/larkspur-fax");
}

TEST(FaxPrinterSetupTest, ThePrinterListShowsWhetherTheFaxPrinterIsInstalled) {
    EXPECT_TRUE(IsFaxPrinterInstalled(std::vector<std::string>{"Laser", "FXF_Fax_Printer"}));
    EXPECT_TRUE(IsFaxPrinterInstalled(std::vector<std::string>{"print to fax on printfax:"}));
    // "FXF Fax" is only the beginning of the printer's name and does not count.
    EXPECT_FALSE(IsFaxPrinterInstalled(std::vector<std::string>{"Laser", "FXF Fax"}));
}

}  // namespace
}  // namespace lks::fax
