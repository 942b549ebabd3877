// The Envelopes tab of the program as shipped, printing to PDF files read back with poppler:
// what prints is what the tab shows (a loaded layout, the logo, the address of the current
// record), on a sheet the feed calls for, with every line on the envelope.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "labels/envelope_layout.h"
#include "labels/envelope_types.h"
#include "platform/scripted_dialogs.h"
#include "shell/core/globals.h"
#include "shell/envelopes/envelope_layout_form.h"
#include "shell/envelopes/envelope_page.h"
#include "shell/envelopes/envelope_setup_forms.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/pdf_text_lines.h"
#include "tests/platform/scratch_folder.h"
#include "tests/postnet_reader.h"
#include "tests/shell/address_table_form_support.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::FoundLine;

QString RunPeer(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The page size of the first page in inches, as pdfinfo gives it.
std::pair<double, double> PageSizeInches(const QString& pdf) {
    for (const QString& line : RunPeer("pdfinfo", {pdf}).split('\n')) {
        if (!line.startsWith("Page size:")) continue;
        const QStringList words = line.simplified().split(' ');
        return {words.value(2).toDouble() / 72, words.value(4).toDouble() / 72};
    }
    return {0, 0};
}

std::optional<FoundLine> LineWith(const QString& pdf, const QString& text) {
    for (const FoundLine& line : lks::testing::ReadPdfLines(pdf))
        if (line.text.contains(text)) return line;
    return std::nullopt;
}

class EnvelopeRoadTest : public ::testing::Test {
  protected:
    // Starts the program and shows the Envelopes tab after the Database tab; with
    // showEnvelopes false it stays on the Database tab.
    void Start(int feed, const std::string& address2 = "10 Elm Street", bool showEnvelopes = true) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        testing::EnsureQtApp();
        const fs::path data = scratch.path() / "Larkspur";
        places = testing::ScratchProgramPlaces(scratch.path());
        const fs::path table = data / "Data" / "Clients.dat";
        testing::MakeAddressTableFile(table, {{{"LAST", "Smith"},
                                               {"FIRST", "Ann"},
                                               {"ADDRESS1", address2},
                                               {"CITY", "Springfield"},
                                               {"STATE", "IL"},
                                               {"ZIP", "62701-1234"}}});
        std::ofstream(data / "Larkspur.INI")
            << "[ADDRESS FILE]\nAddress File Name=" << table.string()
            << "\n[ENVELOPE FEED]\nEnvelopeFeed=" << feed
            << "\n[PREFERENCES]\nConfirm Envelope Print=0\nWarn for Text Overflow=0\n";
        qputenv("LARKSPUR_PRINT_TO_PDF", Pdf(1).toUtf8());
        program = testing::StartProgram(places, dialogs);
        Form().SelectTab(MainTab::Database);
        if (showEnvelopes) Form().SelectTab(MainTab::Envelopes);
        page = FindEnvelopePage(Form());
        ASSERT_NE(page, nullptr);
    }
    ~EnvelopeRoadTest() override {
        program.reset();
        qunsetenv("LARKSPUR_PRINT_TO_PDF");
    }

    TMainForm& Form() { return program->MainWindow(); }
    QTextEdit& Address() { return testing::Child<QTextEdit>(Form(), "AddressMemo"); }
    // The file of the n-th print job.
    QString Pdf(int n) const {
        return out.path() + (n == 1 ? "/envelope.pdf" : "/envelope-" + QString::number(n) + ".pdf");
    }
    void PrintCurrent() { Form().RunCommand("PrintCMDClick"); }

    lks::testing::ScratchFolder scratch;
    QTemporaryDir out;
    ProgramPlaces places;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<ProgramWindow> program;
    EnvelopePage* page = nullptr;
};

TEST_F(EnvelopeRoadTest, TheTabOpensOnTheCurrentRecordAndALoadedLayoutPrintsAsShown) {
    Start(6);
    // The current record's address, though nothing was clicked yet.
    EXPECT_TRUE(Address().toPlainText().contains("10 Elm Street"))
        << Address().toPlainText().toStdString();

    // A layout with the address further left and up, saved earlier.
    labels::EnvelopeTypeRecord moved = page->Current();
    moved.addressBlock.x -= 1.5F;
    moved.addressBlock.y -= 0.75F;
    const Globals& g = Form().Environment().globals;
    fs::create_directories(g.LayoutsDir);
    labels::SaveEnvelopeLayout(labels::EnvelopeLayoutFileName(g.LayoutsDir, "Left", false, 1),
                               moved);

    Form().RunCommand("RestoreDefaultPositions1Click");
    const labels::EnvelopeTypeRecord standard = page->Current();
    PrintCurrent();

    testing::OnModal<TLayoutListForm>([](TLayoutListForm& list) {
        list.List().setCurrentRow(0);
        QTest::mouseClick(&testing::Child<QPushButton>(list, "LoadCMD"), Qt::LeftButton);
    });
    Form().RunCommand("LoadLayoutforthisEnvelope1Click");
    // The preview shows the loaded places...
    EXPECT_FLOAT_EQ(page->Current().addressBlock.x, moved.addressBlock.x);
    EXPECT_FLOAT_EQ(page->Current().addressBlock.y, moved.addressBlock.y);
    PrintCurrent();

    // ...and the envelope prints there: the address moved as far as the layout moved it.
    const auto before = LineWith(Pdf(1), "10 Elm Street");
    const auto after = LineWith(Pdf(2), "10 Elm Street");
    ASSERT_TRUE(before && after);
    EXPECT_NEAR(after->xMin - before->xMin, moved.addressBlock.x - standard.addressBlock.x, 0.03);
    EXPECT_NEAR(after->yMin - before->yMin, moved.addressBlock.y - standard.addressBlock.y, 0.03);
}

TEST_F(EnvelopeRoadTest, TheFeedChoosesTheSheetAndTheFeedFormShowsWhereTheEnvelopeGoes) {
    Start(6);
    struct Case {
        const char* button;
        int feed;
        double width, height;  // the sheet in inches
    };
    const Case cases[] = {
        {"BJEnvWay1CMD", 9, 9.5, 4.125},  // the envelope's own size
        {"DJFrontWay1CMD", 6, 11, 8.5},   // a letter sheet turned sideways
        {"MyWay1CMD", 1, 11, 8.5},
    };
    int job = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        testing::OnModal<TEnvFeedForm>([&](TEnvFeedForm& feeds) {
            // Every feed shows a picture and says in words where the envelope goes.
            for (QToolButton* button : feeds.findChildren<QToolButton*>()) {
                if (!button->objectName().endsWith("CMD")) continue;  // not a feed
                EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
                EXPECT_TRUE(button->toolTip().contains(": ")) << button->toolTip().toStdString();
            }
            QTest::mouseClick(&testing::Child<QToolButton>(feeds, c.button), Qt::LeftButton);
            EXPECT_TRUE(feeds.FeedModeText().contains(
                QString::fromUtf8(labels::FeedMethodPlacement(c.feed).data())));
            QTest::mouseClick(&testing::Child<QPushButton>(feeds, "CloseCMD"), Qt::LeftButton);
        });
        Form().RunCommand("EnvelopeFeedMethodsClick");
        PrintCurrent();
        const QString pdf = Pdf(++job);
        const auto [width, height] = PageSizeInches(pdf);
        EXPECT_NEAR(width, c.width, 0.02);
        EXPECT_NEAR(height, c.height, 0.02);
        const auto street = LineWith(pdf, "10 Elm Street");
        ASSERT_TRUE(street);
        EXPECT_LT(street->xMax, width);
        EXPECT_LT(street->yMax, height);
    }
}

TEST_F(EnvelopeRoadTest, TheLogoTheTabShowsIsPrinted) {
    Start(9);
    auto& useLogo = testing::Child<QCheckBox>(Form(), "cbUsingLogo");
    ASSERT_TRUE(useLogo.isChecked());
    EXPECT_FALSE(testing::Child<QLabel>(Form(), "pnlLogo").pixmap().isNull());
    PrintCurrent();
    const QStringList images =
        RunPeer("pdfimages", {"-list", Pdf(1)}).split('\n', Qt::SkipEmptyParts);
    EXPECT_GE(images.size(), 3) << images.join('\n').toStdString();  // two heading lines, the image

    useLogo.click();
    PrintCurrent();
    EXPECT_EQ(RunPeer("pdfimages", {"-list", Pdf(2)}).split('\n', Qt::SkipEmptyParts).size(), 2);
}

// An envelope printed from another tab, the Envelopes tab never shown, has the default logo
// the tab shows later.
TEST_F(EnvelopeRoadTest, TheDefaultLogoPrintsBeforeTheTabIsEverShown) {
    Start(9, "10 Elm Street", false);
    ASSERT_EQ(Form().ActiveTab(), MainTab::Database);
    PrintCurrent();
    const QStringList before =
        RunPeer("pdfimages", {"-list", Pdf(1)}).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(before.size(), 3) << before.join('\n').toStdString();

    Form().SelectTab(MainTab::Envelopes);
    QApplication::processEvents();
    PrintCurrent();
    const QStringList after =
        RunPeer("pdfimages", {"-list", Pdf(2)}).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(after.size(), before.size()) << after.join('\n').toStdString();
    // The same picture at the same size: page, number, type, width and height.
    EXPECT_EQ(after[2].simplified().section(' ', 0, 4), before[2].simplified().section(' ', 0, 4));
}

TEST_F(EnvelopeRoadTest, ASeventhLineIsRefusedWithAReasonAndLongLinesStayOnTheEnvelope) {
    const std::string longLine =
        "Department of Very Long Names and Even Longer Descriptions, Building 12345";
    Start(9, longLine);
    QTextEdit& address = Address();
    address.setPlainText("Ann Smith\nLine 2\nLine 3\nLine 4\nLine 5\n" +
                         QString::fromStdString(longLine));
    address.moveCursor(QTextCursor::End);
    // The box shows the starts of the lines, as they print.
    EXPECT_EQ(address.horizontalScrollBar()->value(), 0);
    // Said beside the caret without a box to take the keys typed next.
    const std::size_t messages = dialogs.Messages().size();
    QTest::keyClick(&address, Qt::Key_Return);
    EXPECT_EQ(dialogs.Messages().size(), messages);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains("has at most 6 lines")) << QToolTip::text().toStdString();
    EXPECT_EQ(address.toPlainText().split('\n').size(), 6);
    QTest::keyClicks(&address, " more");
    EXPECT_EQ(address.horizontalScrollBar()->value(), 0);

    PrintCurrent();
    const auto [width, height] = PageSizeInches(Pdf(1));
    ASSERT_NEAR(width, 9.5, 0.02);
    const auto line = LineWith(Pdf(1), "Building");
    ASSERT_TRUE(line);
    EXPECT_LE(line->xMax, width);
    EXPECT_TRUE(line->text.contains("more")) << line->text.toStdString();
}

}  // namespace
}  // namespace lks::shell
