// The letterhead editor as the program ships it (Tools "Create Letterhead"): text typed, made
// bold, given a font, size and colour with the format panel and centred, a table and a
// picture inserted, saved as a letterhead, opened again the same, and printed to PDF
// (LARKSPUR_PRINT_TO_PDF stands for the printer), read back with poppler.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "letters/dialogs/table_select.h"
#include "letters/wp_letterhead_form.h"
#include "richtext/document/picture_object.h"
#include "richtext/editor/qt/rich_text.h"
#include "shell/documents/document_tab_commands.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "tests/pdf_text_lines.h"
#include "tests/platform_qt/offscreen_app.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFamily = "Liberation Serif";

// What a user sees of the letterhead: per paragraph its alignment, whether it is a table
// cell, and its characters in runs of the same look (font, size, bold, colour); the pictures'
// sizes.
std::string Look(richtext::TRtCustomRtfEdit& editor) {
    richtext::TRtRTFTextInput& text = editor.RtfText();
    const auto& fonts = text.Header().Fonts().FontNames();
    const auto& colours = text.Header().ColorTable().Entries();
    const bool mode256 = text.Options().ColorMode256;
    std::ostringstream out;
    for (const richtext::TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        out << "[align " << static_cast<int>(p->Alignment()) << (p->IsTableCell() ? " cell" : "")
            << "]";
        std::string last;
        for (const richtext::TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            for (int32_t i = 0; l->HasAttrs() && i < l->Length(); ++i) {
                const richtext::TAttr& a = l->Attrs()[i];
                const auto& c = colours[static_cast<std::size_t>(TextColorIndex(a, mode256))];
                std::ostringstream look;
                look << "{" << fonts[a.FontNr] << " " << int(a.Size)
                     << (a.Style.Contains(richtext::TOneWrtStyle::afsBold) ? " bold" : "") << " #"
                     << int(c.Red) << "," << int(c.Green) << "," << int(c.Blue) << "}";
                if (look.str() != last) out << look.str();
                last = look.str();
                const char16_t ch = l->Chars()[i];
                out << (ch >= 32 && ch < 127 ? static_cast<char>(ch) : '~');
            }
        out << "\n";
    }
    for (const auto& record : text.TextObjects())
        if (dynamic_cast<const richtext::TRtOImage*>(record.Object.get()) != nullptr)
            out << "picture " << record.Width << "x" << record.Height << "\n";
    return out.str();
}

void Pick(QWidget& form, const char* box, int index) {
    auto& combo = testing::Child<QComboBox>(form, box);
    ASSERT_TRUE(combo.isVisible()) << box;
    combo.setCurrentIndex(index);
    emit combo.activated(index);
}

class LetterheadEditorPeer : public testing::ProgramTest {
  protected:
    // Runs Tools "Create Letterhead" with the letterhead editor shown, doing work in it.
    void WithEditor(const std::function<void(letters::TWPletterheadForm&)>& work) {
        bool shown = false;
        program->DocumentTab().SetModalRunner([&](QDialog& dialog) {
            auto& editor = dynamic_cast<letters::TWPletterheadForm&>(dialog);
            shown = true;
            editor.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
            editor.activateWindow();
            editor.Editor().setFocus();
            QApplication::processEvents();
            work(editor);
            editor.hide();
            return static_cast<int>(QDialog::Rejected);
        });
        Form().MenuAction("CreateLetterhead1")->trigger();
        EXPECT_TRUE(shown);
    }
    QTemporaryDir out;
};

TEST_F(LetterheadEditorPeer, ALetterheadIsFormattedSavedReopenedAndPrinted) {
    const QString pdf = out.path() + "/letterhead.pdf";
    qputenv("LARKSPUR_PRINT_TO_PDF", pdf.toUtf8());
    Start();
    const fs::path logo = scratch.path() / "logo.png";
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(QString::fromStdString(logo.string())));

    std::string made;
    WithEditor([&](letters::TWPletterheadForm& editor) {
        richtext::TRtCustomRtfEdit& wp = editor.Editor();
        EXPECT_EQ(wp.objectName(), "WP1");
        // The format panel's boxes: font, size and the colour red; Ctrl+B makes it bold.
        auto& fontBox = testing::Child<QComboBox>(editor, "cmboFontName");
        const int family = fontBox.findText(kFamily);
        ASSERT_GE(family, 0);
        Pick(editor, "cmboFontName", family);
        Pick(editor, "cmboFontSize",
             testing::Child<QComboBox>(editor, "cmboFontSize").findText(" 20"));
        Pick(editor, "cmboFontColor", 1);
        QTest::keyClick(&wp, Qt::Key_B, Qt::ControlModifier);
        // Typed left-aligned first (Ctrl+L), then centred with the panel's button.
        QTest::keyClick(&wp, Qt::Key_L, Qt::ControlModifier);
        testing::TypeText(wp, "Acme Mailings");
        EXPECT_EQ(wp.RtfText().Cursor().Par->Alignment(), richtext::TParAlign::paralLeft);
        testing::Child<QToolButton>(editor, "RTI_CENTER").click();
        EXPECT_EQ(wp.RtfText().Cursor().Par->Alignment(), richtext::TParAlign::paralCenter);
        QTest::keyClick(&wp, Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(&wp, Qt::Key_Return);

        // A table of 2 by 1 from the table button's grid.
        testing::OnModal<letters::TRtTableSelect>([](letters::TRtTableSelect& picker) {
            const int cell = picker.CellSize();
            picker.TrackTo(QPoint(2 * cell - cell / 2, cell - cell / 2));
            picker.accept();
        });
        testing::Child<QToolButton>(editor, "RTI_TABLE").click();
        auto& rich = dynamic_cast<richtext::TRtRichText&>(wp);
        ASSERT_TRUE(rich.InTable());
        EXPECT_EQ(rich.GetColumnCount(), 2);
        testing::TypeText(wp, "Phone");

        // The picture, half an inch wide, after the table.
        wp.SetCaretPos(std::numeric_limits<int32_t>::max());
        dialogs.Answer(logo.string());
        testing::Child<QPushButton>(editor, "btnPicture").click();

        made = Look(wp);
        EXPECT_NE(made.find("{" + std::string(kFamily) + " 20 bold #255,0,0}Acme Mailings"),
                  std::string::npos)
            << made;
        EXPECT_NE(made.find("cell]"), std::string::npos) << made;
        EXPECT_NE(made.find("picture 720x360"), std::string::npos) << made;

        testing::OnModal<TInputDlgForm>([](TInputDlgForm& prompt) {
            prompt.Edit1->setText("Acme");
            prompt.BitBtn1->click();
        });
        dialogs.Answer("Ok");
        testing::Child<QPushButton>(editor, "btnSave").click();
        EXPECT_EQ(dialogs.Messages().back().text, "Saved: Acme");

        testing::Child<QPushButton>(editor, "btnPrint").click();
    });
    qunsetenv("LARKSPUR_PRINT_TO_PDF");

    const fs::path file = Data() / "TEMPLATE" / "Acme.LHD";
    ASSERT_TRUE(fs::exists(file));
    WithEditor([&](letters::TWPletterheadForm& editor) {
        dialogs.Answer(file.string());
        testing::Child<QPushButton>(editor, "btnLoad").click();
        EXPECT_EQ(Look(editor.Editor()), made);
    });

    // The printed page: the name centred on the page (8.5 inches wide, equal side margins) in
    // the chosen font, the table's text below it.
    const std::vector<lks::testing::FoundLine> lines = lks::testing::ReadPdfLines(pdf);
    const lks::testing::FoundLine* name = nullptr;
    const lks::testing::FoundLine* cell = nullptr;
    for (const auto& line : lines) {
        if (line.text == "Acme Mailings") name = &line;
        if (line.text == "Phone") cell = &line;
    }
    ASSERT_NE(name, nullptr) << lines.size();
    ASSERT_NE(cell, nullptr);
    EXPECT_NEAR((name->xMin + name->xMax) / 2, 4.25, 0.1);
    EXPECT_NEAR(name->yMin, 1.0, 0.25);
    // 20 points high, give or take the font's own room.
    EXPECT_NEAR(name->yMax - name->yMin, 20.0 / 72, 0.12);
    EXPECT_GT(cell->yMin, name->yMax);
    EXPECT_TRUE(platform::testing::RunPeer("pdffonts", {pdf}).contains("LiberationSerif-Bold"))
        << platform::testing::RunPeer("pdffonts", {pdf}).toStdString();
}

}  // namespace
}  // namespace lks::shell
