// The office-label editor as the program ships it: a label's text typed and formatted with the
// window's format panel (bold, font, size, colour, centred), a table pasted from the letter
// window and a picture inserted, saved as a layout of its kind, opened again the same with the
// kind, and printed to PDF (read back with poppler: the text, its font, its colour and place).
#include "tabledb/session.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPageLayout>
#include <QPrinter>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "letters/memo_form.h"
#include "platform/qt/qt_printer_device.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/tool_panel.h"
#include "shell/input_dlg.h"
#include "shell/labels/office_label_commands.h"
#include "shell/main_form.h"
#include "shell/popup_form.h"
#include "shell/printer_setup_dialog.h"
#include "tests/pdf_text_lines.h"
#include "tests/platform_qt/offscreen_app.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::FoundLine;
using testing::OnModal;

constexpr int kBusinessCards = 10;  // 3.5" x 2", two columns of five
constexpr int kBusinessCardsItem = 11;

class OfficeLabelEditorProgramTest : public testing::ProgramTest {
  protected:
    OfficeLabelEditorProgramTest() {
        places.makePrinter = [this] {
            auto printer = std::make_unique<platform::QtPrinterDevice>(Pdf());
            printer->SetPaperSize(platform::paper::kLetter);
            printer->Printer().setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
            return printer;
        };
        std::ofstream(Ini()) << "[PREFERENCES]\nConfirm Envelope Print=0\n";
        Start();
    }
    ~OfficeLabelEditorProgramTest() override { program.reset(); }

    QString Pdf() const { return QString::fromStdString((scratch.path() / "labels.pdf").string()); }

    TUtilLabelForm& Open() {
        Form().SelectTab(MainTab::Labels);
        auto* list = Form().findChild<QComboBox*>("cbMisc");
        auto* commands = Form().findChild<OfficeLabelCommands*>("OfficeLabelCommands");
        EXPECT_TRUE(list != nullptr && commands != nullptr);
        list->setCurrentIndex(kBusinessCardsItem);
        emit list->activated(kBusinessCardsItem);
        EXPECT_NE(commands->Window(), nullptr);
        EXPECT_EQ(commands->Window()->Kind(), kBusinessCards);
        return *commands->Window();
    }
    static void Click(TUtilLabelForm& form, const char* button) {
        auto* tool = form.findChild<QToolButton*>(button);
        ASSERT_NE(tool, nullptr) << button;
        tool->click();
    }
    static void Choose(TUtilLabelForm& form, const char* combo, int index) {
        auto* box = form.FormatToolPanel().findChild<QComboBox*>(combo);
        ASSERT_NE(box, nullptr) << combo;
        ASSERT_GE(index, 0) << combo;
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    letters::TMemoForm& Memo() { return *dynamic_cast<letters::TMemoForm*>(Form().MemoForm()); }
    static std::string Rtf(richtext::TRtCustomRtfEdit& editor) {
        std::string& format = editor.RtfText().Options().TextSaveFormat;
        const std::string saved = format;
        format = "RTF";
        std::ostringstream out;
        editor.SaveToStream(out);
        format = saved;
        return out.str();
    }
    std::string PictureFile() {
        const fs::path file = scratch.path() / "Pictures" / "mark.bmp";
        fs::create_directories(file.parent_path());
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(QColor(20, 120, 20));
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
        return file.string();
    }

    // A two-cell table written in the letter window and copied.
    void CopyTableFromTheLetterWindow() {
        richtext::TRtRichText& letter = Memo().RichEditor();
        letter.InsertTable(2, 1, true);
        QTest::keyClicks(&letter, "North");
        QTest::keyClick(&letter, Qt::Key_Tab);
        QTest::keyClicks(&letter, "South");
        letter.SelectText(0, static_cast<int32_t>(letter.GetPlainText().size()) + 1);
        letter.CopyToClipboard();
    }

    // The label written as a user writes it.
    void WriteTheLabel(TUtilLabelForm& form) {
        richtext::TRtRichText& editor = form.RichEditor();
        editor.setFocus();
        QTest::keyClicks(&editor, "Larkspur Office");
        Click(form, "RTI_SelAll");
        Click(form, "RTI_BOLD");
        auto* fonts = form.FormatToolPanel().findChild<QComboBox*>("cmboFontName");
        ASSERT_NE(fonts, nullptr);
        Choose(form, "cmboFontName", fonts->findText("DejaVu Serif"));
        auto* sizes = form.FormatToolPanel().findChild<QComboBox*>("cmboFontSize");
        ASSERT_NE(sizes, nullptr);
        Choose(form, "cmboFontSize", sizes->findText(" 14"));
        Choose(form, "cmboFontColor", 1);  // red
        Click(form, "RTI_CENTER");
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&editor, Qt::Key_Return);
        CopyTableFromTheLetterWindow();
        // Back in the label, the caret at the end: the paste button knows of the copy.
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
        Click(form, "RTI_PASTE");
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        dialogs.Answer(PictureFile());
        form.findChild<QAction*>("Picture1")->trigger();
    }
};

// "Stop showing this" on the first use's hint is written at once and keeps the hint away the
// next time, though no layout has been saved yet.
TEST_F(OfficeLabelEditorProgramTest, StopShowingThisKeepsTheHintAway) {
    Open();
    ASSERT_FALSE(PopupForm.isNull());
    auto* box = PopupForm->findChild<QCheckBox*>("cbShowDatabasePopup");
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    std::ifstream ini(Ini());
    const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Show Database Sample Popup =0"), std::string::npos) << text;
    PopupForm->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return PopupForm.isNull(); }));
    Open().close();
    Open();
    EXPECT_TRUE(PopupForm.isNull());
}

// Printer Setup on the window's File menu is the main window's: its dialog comes up over the
// main window, which a window manager leaves in front when the dialog closes (the dialog's
// handler does so here). The user is back in the office label window.
TEST_F(OfficeLabelEditorProgramTest, ThePrinterSetupLeavesTheUserInTheLabelWindow) {
    TUtilLabelForm& form = Open();
    if (PopupForm) PopupForm->close();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
    bool shown = false;
    OnModal<PrinterSetupDialog>([&](PrinterSetupDialog& dialog) {
        shown = true;
        dialog.reject();
        Form().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &Form(); }));
    });
    QAction* setup = form.findChild<QAction*>("PrinterSetup1");
    ASSERT_NE(setup, nullptr);
    setup->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
}

TEST_F(OfficeLabelEditorProgramTest, ALabelIsFormattedSavedReopenedAndPrinted) {
    TUtilLabelForm& form = Open();
    WriteTheLabel(form);
    richtext::TRtRichText& editor = form.RichEditor();
    const std::string written = Rtf(editor);
    EXPECT_NE(written.find("\\b"), std::string::npos) << written;
    EXPECT_NE(written.find("\\fs28"), std::string::npos);
    EXPECT_NE(written.find("\\red255\\green0\\blue0"), std::string::npos);
    EXPECT_NE(written.find("\\qc"), std::string::npos);
    EXPECT_NE(written.find("\\cell"), std::string::npos);
    EXPECT_NE(written.find("\\pict"), std::string::npos);
    EXPECT_EQ(editor.RtfText().TextObjects().size(), 1u);
    editor.SetCaretPos(1);
    EXPECT_EQ(editor.GetFontName(editor.GetAttrAtCaret().FontNr), "DejaVu Serif");

    // Saved as a layout of the kind, in the layouts folder.
    OnModal<TInputDlgForm>([](TInputDlgForm& input) {
        input.Edit1->setText("Cards");
        input.accept();
    });
    Click(form, "SaveLayoutCMD");
    const fs::path layout = fs::path(Form().Environment().globals.LayoutsDir) / "Cards~10.lut";
    ASSERT_TRUE(fs::exists(layout)) << layout;
    EXPECT_FALSE(editor.Modified());

    // Choosing the kind again opens a new window with the kind's last layout, the same.
    TUtilLabelForm& again = Open();
    ASSERT_NE(&again.RichEditor(), nullptr);
    EXPECT_EQ(Rtf(again.RichEditor()), written);
    EXPECT_FALSE(again.RichEditor().Modified());
    // The caret at the start: the panel shows the text's attributes, and typing takes them.
    QApplication::processEvents();
    EXPECT_EQ(again.RichEditor().GetCurrentAttr().Size, 14);
    EXPECT_EQ(again.FormatToolPanel().findChild<QComboBox*>("cmboFontName")->currentText(),
              "DejaVu Serif");
    EXPECT_EQ(again.FormatToolPanel().findChild<QComboBox*>("cmboFontSize")->currentText(), " 14");

    // Printed on the first card.
    auto* first = again.findChild<QWidget*>("pnl100");
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first, Qt::LeftButton);
    Click(again, "PrintCMD");
    std::map<QString, FoundLine> lines;
    for (const FoundLine& line : lks::testing::ReadPdfLines(Pdf(), 1))
        lines[line.text.simplified()] = line;
    ASSERT_EQ(lines.count("Larkspur Office"), 1u) << lines.size();
    const labels::OfficeLabelPosition& card = again.Sheet().Position(0);
    const FoundLine& title = lines.at("Larkspur Office");
    EXPECT_EQ(title.page, 1);
    // Centred on the card, its top at the card's top.
    EXPECT_NEAR((title.xMin + title.xMax) / 2, card.x + card.width / 2, 0.15);
    EXPECT_NEAR(title.yMin, card.y, 0.08);
    // 14 points high, give or take the font's ascent and descent.
    EXPECT_NEAR(title.yMax - title.yMin, 14.0 / 72, 0.06);
    // The table's cells below it, on the card.
    bool north = false, south = false;
    for (const auto& [text, line] : lines) {
        north = north || text.contains("North");
        south = south || text.contains("South");
        if (text.contains("North") || text.contains("South")) {
            EXPECT_GT(line.yMin, title.yMax) << text.toStdString();
            EXPECT_LT(line.yMax, card.y + card.height) << text.toStdString();
        }
    }
    EXPECT_TRUE(north && south);
    const QString fonts = platform::testing::RunPeer("pdffonts", {Pdf()});
    EXPECT_TRUE(fonts.contains("DejaVuSerif-Bold")) << fonts.toStdString();

    // The title is red: the printed page rendered, the title's box (above the table's border
    // line, which touches its bottom) holds red and no other ink.
    const fs::path png = scratch.path() / "page";
    platform::testing::RunPeer(
        "pdftoppm", {"-r", "72", "-png", "-singlefile", Pdf(), QString::fromStdString(png)});
    const QImage page(QString::fromStdString(png.string() + ".png"));
    ASSERT_FALSE(page.isNull());
    int red = 0, dark = 0;
    const double above = title.yMin + (title.yMax - title.yMin) * 0.7;
    for (int y = int(title.yMin * 72); y <= int(above * 72); ++y)
        for (int x = int(title.xMin * 72); x <= int(title.xMax * 72); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100) ++red;
            if (c.red() < 100 && c.green() < 100 && c.blue() < 100) ++dark;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(dark, 0);
}

}  // namespace
}  // namespace lks::shell
