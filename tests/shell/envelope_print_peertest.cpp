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
#include "tests/shell/address_table_form_support.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

QString RunPeer(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The digits of the POSTNET symbol on the page: the rendered page is scanned for the row that
// crosses the most evenly spaced thin bars, and each bar is read as tall or short upwards from
// there. Empty when no symbol is found.
std::string ReadPostnet(const QString& pdf, const QString& scratch) {
    constexpr int kDpi = 300;
    RunPeer("pdftoppm",
            {"-r", QString::number(kDpi), "-gray", "-png", "-singlefile", pdf, scratch + "/page"});
    const QImage page(scratch + "/page.png");
    if (page.isNull()) return {};
    const auto dark = [&](int x, int y) {
        return page.valid(x, y) && qGray(page.pixel(x, y)) < 128;
    };
    struct Bar {
        int x;
        int width;
    };
    std::vector<Bar> best;
    int bestY = -1;
    for (int y = 0; y < page.height(); ++y) {
        std::vector<Bar> bars;
        for (int x = 0; x < page.width(); ++x) {
            if (!dark(x, y)) continue;
            int end = x;
            while (dark(end, y)) ++end;
            if (end - x <= 10) bars.push_back({x, end - x});
            x = end;
        }
        // The longest stretch of bars 9 to 18 pixels apart.
        std::vector<Bar> run, longest;
        for (const Bar& bar : bars) {
            if (!run.empty() && (bar.x - run.back().x < 9 || bar.x - run.back().x > 18))
                run.clear();
            run.push_back(bar);
            if (run.size() > longest.size()) longest = run;
        }
        if (longest.size() >= 32 && longest.size() >= best.size()) {
            best = longest;
            bestY = y;  // the lowest row that crosses every bar
        }
    }
    if (best.empty()) return {};
    std::vector<bool> tall;
    for (const Bar& bar : best) {
        int top = bestY;
        while (dark(bar.x + bar.width / 2, top - 1)) --top;
        tall.push_back(bestY - top + 1 > 0.09 * kDpi);
    }
    if (!tall.front() || !tall.back() || (tall.size() - 2) % 5 != 0) return {};
    static constexpr int kWeights[5] = {7, 4, 2, 1, 0};
    std::string digits;
    for (std::size_t i = 1; i + 1 < tall.size(); i += 5) {
        int value = 0;
        for (int j = 0; j < 5; ++j)
            if (tall[i + static_cast<std::size_t>(j)]) value += kWeights[j];
        digits += static_cast<char>('0' + (value == 11 ? 0 : value));
    }
    return digits;
}

TEST(EnvelopePrintPeer, TheTaggedAddressesPrintToPdfWithTheirPostnetCodes) {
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
    std::ofstream(data / "Larkspur.INI")
        << "[ADDRESS FILE]\nAddress File Name=" << table.string()
        << "\n[ENVELOPE FEED]\nEnvelopeFeed=6\n[PREFERENCES]\nConfirm Envelope Print=0\n"
           "Update Reference Date=2\n";
    QTemporaryDir out;
    qputenv("LARKSPUR_PRINT_TO_PDF", (out.path() + "/envelope.pdf").toUtf8());

    platform::ScriptedDialogs dialogs;
    {
        auto program = testing::StartProgram(places, dialogs);
        TMainForm& form = program->MainWindow();
        form.SelectTab(MainTab::Database);
        form.SelectTab(MainTab::Envelopes);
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
        int sum = 0;
        for (char c : digits) sum += c - '0';
        EXPECT_EQ(sum % 10, 0) << digits;
    }
    // The log holds both envelopes.
    EXPECT_TRUE(fs::exists(data / "EnvPrt.Log"));
}

}  // namespace
}  // namespace lks::shell
