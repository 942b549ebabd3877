// The program as shipped prints the tagged addresses of its address table as envelopes to PDF
// files (one print job, one file each); poppler reads the texts back and the POSTNET bars are
// decoded from the rendered page.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/scripted_dialogs.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/platform/scratch_folder.h"
#include "tests/postnet_reader.h"
#include "tests/shell/address_table_form_support.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

// Runs the program on a scratch address table and follows two tagged records to paper: the table
// and settings are written first, the print command then makes one PDF for each tagged record, and
// separate tools read the files back once the program has closed. RunPeer starts such a tool and
// returns its output; a failed start, a run beyond 30 seconds or a non-zero exit code fails the
// test without stopping it. ReadPostnet gives the digits of the bar code.
QString RunPeer(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::string ReadPostnet(const QString& pdf, const QString& scratch) {
    return lks::testing::ReadPostnetSymbol(pdf, scratch).digits;
}

TEST(EnvelopePrintPeer, TheTaggedAddressesPrintToPdfWithTheirPostnetCodes) {
    // Qt picks its platform plugin when the application object is made, so the variable must be
    // set before EnsureQtApp. A value given from outside wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::EnsureQtApp();
    lks::testing::ScratchFolder scratch;
    const fs::path data = scratch.path() / "Larkspur";
    const ProgramPlaces places = testing::ScratchProgramPlaces(scratch.path());
    std::vector<testing::AddressRow> rows;
    for (int i = 0; i < 4; ++i)
        rows.push_back({{"LAST", "Last00" + std::to_string(i)},
                        {"FIRST", "Ann"},
                        {"ADDRESS1", std::to_string(10 + i) + " Elm Street"},
                        {"CITY", "Springfield"},
                        {"STATE", "IL"},
                        {"ZIP", "62701-123" + std::to_string(i)},
                        {"TAG", i == 1 || i == 3 ? "T" : ""}});
    const fs::path table = data / "Data" / "Clients.dat";
    testing::MakeAddressTableFile(table, rows);
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before the program starts.
    std::ofstream(data / "Larkspur.INI")
        << "[ADDRESS FILE]\nAddress File Name=" << table.string()
        << "\n[ENVELOPE FEED]\nEnvelopeFeed=6\n[PREFERENCES]\nConfirm Envelope Print=0\n"
           "Update Reference Date=2\n";
    QTemporaryDir out;
    qputenv("LARKSPUR_PRINT_TO_PDF", (out.path() + "/envelope.pdf").toUtf8());

    platform::ScriptedDialogs dialogs;
    {
        // The program lives only inside this block, so it has shut down before the PDF files are
        // checked.
        auto program = testing::StartProgram(places, dialogs);
        TMainForm& form = program->MainWindow();
        form.SelectTab(MainTab::Database);
        form.SelectTab(MainTab::Envelopes);
        // The answer is queued first because the command asks its question while it runs.
        dialogs.Answer("Yes");
        form.RunCommand("PrintTagsCMDClick");
        ASSERT_FALSE(dialogs.Messages().empty());
        EXPECT_EQ(dialogs.Messages()[0].text,
                  "Print all 2 tagged addresses from Clients.dat?\n\r\n\rLoad 2 Envelopes.");
    }
    qunsetenv("LARKSPUR_PRINT_TO_PDF");

    const QString first = out.path() + "/envelope.pdf";
    const QString second = out.path() + "/envelope-2.pdf";
    ASSERT_TRUE(QFile::exists(first));
    ASSERT_TRUE(QFile::exists(second));
    EXPECT_FALSE(QFile::exists(out.path() + "/envelope-3.pdf"));
    // With -bbox-layout each word stands in an element of its own, so >Last001< matches only the
    // whole word. The dash sends the result to standard output.
    const QString one = RunPeer("pdftotext", {"-bbox-layout", first, "-"});
    const QString two = RunPeer("pdftotext", {"-bbox-layout", second, "-"});
    EXPECT_TRUE(one.contains(">Last001<")) << one.toStdString();
    EXPECT_TRUE(one.contains(">62701-1231<"));
    EXPECT_FALSE(one.contains(">Last003<"));
    EXPECT_TRUE(two.contains(">Last003<"));

    for (const auto& [pdf, zip] : {std::pair{first, std::string("627011231")},
                                   std::pair{second, std::string("627011233")}}) {
        const std::string digits = ReadPostnet(pdf, out.path());
        ASSERT_GE(digits.size(), 10U) << pdf.toStdString();
        EXPECT_EQ(digits.substr(0, 9), zip);
        // POSTNET adds a check digit that brings the sum to a multiple of ten: 627011231 adds up
        // to 23, so the tenth digit is 7 and the total 30.
        int sum = 0;
        for (char c : digits) sum += c - '0';
        EXPECT_EQ(sum % 10, 0) << digits;
    }
    // The log holds both envelopes.
    EXPECT_TRUE(fs::exists(data / "EnvPrt.Log"));
}

}  // namespace
}  // namespace lks::shell
