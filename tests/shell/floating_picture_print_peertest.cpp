// A letter with a picture floated beside its text, printed through the letter window's Print
// command as the program ships it (LARKSPUR_PRINT_TO_PDF stands for the printer): poppler reads
// the printed page back, pdftoppm showing where the picture landed and pdftotext where the
// words did. No word lies on the picture, and the lines beside it keep inside the text width.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "letters/memo_form.h"
#include "richtext/editor/qt/print_dialog.h"
#include "richtext/editor/qt/rich_text.h"
#include "shell/main_form.h"
#include "tests/richtext_editor_qt/letter_printing.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

// Pixels per inch of the rendering. Dividing a pixel position by it gives inches, so a picture one
// inch wide covers 144 pixels.
constexpr int kRenderDpi = 144;

// The box of the red pixels of the page's rendering, in inches from its top-left corner.
QRectF RedBoxOnPage(const QString& pdf, const QString& folder) {
    QProcess render;
    // Renders page 1 alone; -singlefile keeps the page number out of the name, so the result is
    // page.png.
    render.start("pdftoppm", {"-r", QString::number(kRenderDpi), "-png", "-f", "1", "-l", "1",
                              "-singlefile", pdf, folder + "/page"});
    EXPECT_TRUE(render.waitForFinished(60000));
    QImage page(folder + "/page.png");
    EXPECT_FALSE(page.isNull()) << "pdftoppm gave no page";
    // The box starts inside out, so the first red pixel sets all four sides. If none is found,
    // right stays -1.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Takes the test picture's fill (220, 20, 20) and shades near it. Black text fails on
            // red, and white paper fails on green and blue.
            if (c.red() < 150 || c.green() > 100 || c.blue() > 100) continue;
            left = std::min(left, x);
            // The right and bottom edges lie one past the last red pixel: columns 144 to 287 give
            // 1.0 to 2.0 inches, a width of exactly 1.
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    if (right < 0) return {};
    return QRectF(QPointF(double(left) / kRenderDpi, double(top) / kRenderDpi),
                  QPointF(double(right) / kRenderDpi, double(bottom) / kRenderDpi));
}

class FloatingPicturePrint : public testing::ProgramTest {
  protected:
    // Written in the constructor, so the setting is on disk before a test body calls Start.
    FloatingPicturePrint() { std::ofstream(Ini()) << "[OPTIONS]\nConfirm Saved File=0\n"; }
    letters::TMemoForm& Memo() {
        return *dynamic_cast<letters::TMemoForm*>(program->MainWindow().MemoForm());
    }
    richtext::TRtRichText& Editor() { return Memo().RichEditor(); }
    // A right click on the letter's picture, and the pop-up's item floats it.
    void FloatThePicture(const char* item) {
        // The painted objects are read below, so the layout and the painting have to be up to date
        // first.
        Editor().Reformat();
        Editor().repaint();
        QApplication::processEvents();
        richtext::TRtRTFTextInput& t = Editor().RtfText();
        QRect shown;
        // A painted entry serves only for its Id. The record is looked up again in the text, and
        // an entry without a record, an object or a screen rectangle is skipped.
        for (const auto& painted : t.PaintedObjects()) {
            richtext::TTextObj* record =
                painted.Record != nullptr ? t.FindTextObject(painted.Record->Id) : nullptr;
            if (record == nullptr || !record->Object) continue;
            record->Object->SetTextObj(record);
            if (!t.GetObjectScreenRect(*record->Object)) continue;
            const auto& r = record->Object->ControlRect();
            // The control's right and bottom are exclusive, while a QRect built from two points
            // includes both. Without the -1, edges at 10 and 106 would give a width of 97 instead
            // of 96.
            shown = QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
        }
        ASSERT_FALSE(shown.isEmpty()) << "the picture is not on the screen";
        QTest::mouseClick(&Editor(), Qt::RightButton, {}, shown.center());
        Memo().GraphicPopup().hide();
        QAction* action = nullptr;
        for (QAction* a : Memo().GraphicPopup().actions())
            if (a->objectName() == item) action = a;
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        ASSERT_EQ(t.TextObjects().front().ObjMode, richtext::omParagraph);
    }
    // Prints, then ends the program and unsets the variable that names the PDF. A test sets that
    // variable before Start, and must take what it needs from the editor before this call, because
    // Memo() and Editor() go through program.
    void PrintToPdf() {
        // The handler is set up first because the print dialog is modal: it has to be accepted
        // while trigger() is still running.
        testing::OnModal<richtext::TRtPrintDialog>(
            [](richtext::TRtPrintDialog& dialog) { dialog.accept(); });
        program->MainWindow().MenuAction("Print1")->trigger();
        EXPECT_TRUE(dialogs.Messages().empty());
        program.reset();
        qunsetenv("LARKSPUR_PRINT_TO_PDF");
    }
    QTemporaryDir out;
};

TEST_F(FloatingPicturePrint, NoWordLiesOnAFloatingPictureOnPaper) {
    const QString pdf = out.path() + "/floating.pdf";
    qputenv("LARKSPUR_PRINT_TO_PDF", pdf.toUtf8());
    Start();
    const std::filesystem::path file = scratch.path() / "logo.bmp";
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(QColor(220, 20, 20));
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
    Editor().InputString(u"Logo: ");
    // The file name is queued before the command that asks for it.
    dialogs.Answer(file.string());
    program->MainWindow().MenuAction("Picture1")->trigger();
    ASSERT_EQ(Editor().RtfText().TextObjects().size(), 1u);
    std::u16string words;
    // 20 sentences of 45 characters make 900, enough to fill the lines beside the picture and go
    // on below it.
    for (int i = 0; i < 20; ++i) words += u"Words that flow around the picture on paper. ";
    Editor().InputString(words);

    FloatThePicture("MovableGraphicAutoWrap1");
    richtext::TRtRTFTextInput& t = Editor().RtfText();
    const richtext::TTextHeader& header = t.Header();
    // Twips to inches, at 1440 to the inch: a page of 12240 with margins of 1440 on both sides
    // leaves 9360, or 6.5 inches.
    const double textWidth =
        (header.PageWidth() - header.LeftMargin() - header.RightMargin()) / 1440.0;

    PrintToPdf();

    const QRectF picture = RedBoxOnPage(pdf, out.path());
    ASSERT_FALSE(picture.isEmpty()) << "no picture on the printed page";
    // 96 pixels at 96 to the inch should print one inch wide.
    EXPECT_NEAR(picture.width(), 96.0 / 96, 0.1);
    const auto lines = richtext::testing::ReadPdfLines(pdf);
    // Starts beyond the paper's width, so the first line on the page replaces it. The smallest
    // xMin then stands for the left margin, from which the right limit is measured.
    double leftEdge = 100;
    for (const auto& line : lines)
        if (line.page == 0) leftEdge = std::min(leftEdge, line.xMin);
    constexpr double kSlack = 0.03;  // inches: rounding of the page's pixels and points
    int beside = 0, below = 0;
    for (const auto& line : lines) {
        if (line.page != 0) continue;
        SCOPED_TRACE(line.text.toStdString());
        EXPECT_LE(line.xMax, leftEdge + textWidth + kSlack);
        // Two spans overlap when each starts before the other ends. With the picture from 1.0 to
        // 2.0, a line from 1.9 to 2.1 is beside it, and one from 2.0 to 2.2 is below.
        const bool overlapsVertically = line.yMin < picture.bottom() && line.yMax > picture.top();
        if (overlapsVertically) {
            ++beside;
            EXPECT_GE(line.xMin, picture.right() - kSlack) << "a line runs over the picture";
        } else if (line.yMin >= picture.bottom()) {
            ++below;
            EXPECT_LT(line.xMin, picture.left()) << "below the picture the line uses the width";
        }
    }
    // Without these counts the loop would also pass on a page where no line stood beside or below
    // the picture.
    EXPECT_GE(beside, 3);
    EXPECT_GE(below, 3);
}

// The header stands above the body: a picture floated at the top of the body leaves the
// header's lines where they are.
TEST_F(FloatingPicturePrint, TheHeaderKeepsItsPlaceBesideAFloatingPicture) {
    // Longer than the picture is wide but shorter than the text width, so it fits on one line
    // unless the picture pushes it aside.
    constexpr const char* kHeader =
        "Larkspur Mailings, 12 Garden Row, Springfield, telephone 555 0100, fax 555 0101";
    const QString pdf = out.path() + "/header.pdf";
    qputenv("LARKSPUR_PRINT_TO_PDF", pdf.toUtf8());
    Start();
    // The margins of 1440 twips are one inch and the header stands at 720, half an inch down. \fs
    // counts half points, so the header is 9 point and the body 12.
    std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440"
        "\\headery720{\\header\\pard\\f0\\fs18 " +
        std::string(kHeader) + "\\par}\\pard\\f0\\fs24 " + richtext::testing::PictureRtf();
    for (int i = 0; i < 12; ++i) rtf += " Words that flow beside the picture below the header.";
    Editor().SetText(rtf + "\\par}");
    FloatThePicture("MovableGraphicAutoWrap1");
    // The picture has to start at the left margin, or the two inches added to bodyLeft below would
    // not reach its right edge.
    ASSERT_EQ(Editor().RtfText().TextObjects().front().XOffset, 0);
    PrintToPdf();

    // The picture is two inches wide and one high, at the body's top left (one inch from the
    // paper's top).
    double headerLeft = -1, bodyLeft = 100, besideLeft = 100;
    // The picture spans 1.0 to 2.0 inches down the page. Lines starting below 2.05 are under it
    // and lines ending above 1.9 are beside it; those in between are left out, as they could
    // belong to either.
    for (const auto& line : richtext::testing::ReadPdfLines(pdf)) {
        if (line.page != 0) continue;
        // Tested first, because the header also ends above 1.9 and would otherwise be taken for a
        // line beside the picture.
        if (line.text.startsWith("Larkspur Mailings")) {
            headerLeft = line.xMin;
            EXPECT_EQ(line.text.toStdString(), kHeader) << "the header is broken beside nothing";
        } else if (line.yMin > 2.05)
            bodyLeft = std::min(bodyLeft, line.xMin);
        else if (line.yMax < 1.9)
            besideLeft = std::min(besideLeft, line.xMin);
    }
    ASSERT_GE(headerLeft, 0) << "no header printed";
    EXPECT_NEAR(headerLeft, bodyLeft, 0.03);
    // With the body at 1.0 inch, text beside the picture has to start past 3.0.
    EXPECT_GT(besideLeft, bodyLeft + 2.0) << "the body's top lines stand beside the picture";
}

}  // namespace
}  // namespace lks::shell
