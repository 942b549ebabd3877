// Page numbers from the settings printed by the letter window's Print command, read back from
// the PDF with poppler: on which pages, in which band, their text and their colour.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "letters/memo_form.h"
#include "letters/print_preview_form.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/print_dialog.h"
#include "richtext/editor/qt/rt_preview.h"
#include "shell/main_form.h"
#include "tests/richtext_editor_qt/letter_printing.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

// 120 numbered paragraphs without a header or footer of the document's own: three pages.
std::string PlainLetter() {
    std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440 ";
    for (int i = 1; i <= 120; ++i)
        rtf += "\\pard\\f0\\fs24 Paragraph " + std::to_string(i) + " of the letter.\\par\r\n";
    return rtf + "}";
}

// Whether a page of the PDF, drawn at 50 dpi, has clearly red pixels in its bottom or top
// inch.
bool RedInBand(const QString& pdf, int page, bool bottom) {
    QTemporaryDir dir;
    QProcess process;
    const QString prefix = dir.path() + "/p";
    process.start("pdftoppm", {"-r", "50", "-png", "-f", QString::number(page), "-l",
                               QString::number(page), "-singlefile", pdf, prefix});
    EXPECT_TRUE(process.waitForFinished(60000));
    const QImage image(prefix + ".png");
    EXPECT_FALSE(image.isNull());
    const int from = bottom ? image.height() - 50 : 0;
    for (int y = from; y < from + 50; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100) return true;
        }
    return false;
}

using PageNumbersTest = testing::ProgramTest;

TEST_F(PageNumbersTest, ThePrintedLetterCarriesTheNumbersTheSettingsAskFor) {
    QTemporaryDir out;
    // Red numbers at the bottom from page 2 on, "page" and the number one blank apart.
    std::ofstream(Ini()) << "[PAGE NUMBERS]\nPrint Page Numbers=1\n"
                            "Font Color=1\nText After pg#=of the letter\n";
    const QString pdf = out.path() + "/letter.pdf";
    qputenv("LARKSPUR_PRINT_TO_PDF", pdf.toUtf8());
    {
        const auto program = testing::StartProgram(places, dialogs);
        TMainForm& form = program->MainWindow();
        auto* memo = dynamic_cast<letters::TMemoForm*>(form.MemoForm());
        ASSERT_NE(memo, nullptr);
        memo->Editor().SetText(PlainLetter());
        testing::OnModal<richtext::TRtPrintDialog>(
            [](richtext::TRtPrintDialog& dialog) { dialog.accept(); });
        form.MenuAction("Print1")->trigger();
        EXPECT_TRUE(dialogs.Messages().empty());
        EXPECT_EQ(memo->PageNumbers().FontColor, 1);
    }
    qunsetenv("LARKSPUR_PRINT_TO_PDF");

    const int pages = richtext::testing::PdfPageCount(pdf);
    ASSERT_GE(pages, 3);
    std::vector<QString> numbers(static_cast<std::size_t>(pages));
    double pageNumberY = 0;
    for (const richtext::testing::FoundLine& line : richtext::testing::ReadPdfLines(pdf)) {
        if (!line.text.startsWith("page")) continue;
        numbers[static_cast<std::size_t>(line.page)] = line.text;
        pageNumberY = line.yMin;
        // Centred on the text area between the one-inch margins (inches across the paper).
        EXPECT_NEAR((line.xMin + line.xMax) / 2, 4.25, 0.05) << line.text.toStdString();
    }
    EXPECT_EQ(numbers[0], "");
    for (int page = 2; page <= pages; ++page)
        EXPECT_EQ(numbers[static_cast<std::size_t>(page - 1)],
                  QString("page %1 of the letter").arg(page));
    // In the bottom margin, below the text area that ends an inch above the paper's edge.
    EXPECT_GT(pageNumberY, 10.0);
    // Drawn in the chosen colour, with the line, on numbered pages only.
    EXPECT_FALSE(RedInBand(pdf, 1, true));
    EXPECT_TRUE(RedInBand(pdf, 2, true));
    EXPECT_FALSE(RedInBand(pdf, 2, false));
}

// The page numbers' text on each page of a printed PDF ("" where a page has none).
std::vector<QString> NumbersOnPages(const QString& pdf) {
    const int pages = richtext::testing::PdfPageCount(pdf);
    std::vector<QString> numbers(static_cast<std::size_t>(std::max(pages, 0)));
    for (const richtext::testing::FoundLine& line : richtext::testing::ReadPdfLines(pdf))
        if (line.text.startsWith("page") && line.page < pages)
            numbers[static_cast<std::size_t>(line.page)] = line.text;
    return numbers;
}

// "Print to External Fax Driver" prints on the fax printer with the numbers File > Print
// gives, and the program's printer is its own again afterwards.
TEST_F(PageNumbersTest, TheExternalFaxPrintCarriesThem) {
    QTemporaryDir out;
    std::ofstream(Ini()) << "[PAGE NUMBERS]\nPrint Page Numbers=1\nFont Color=1\n"
                            "Text After pg#=of the letter\n"
                            "[FAX DRIVER]\nFax Driver Name=FXF Fax Printer\n";
    const QString pdf = out.path() + "/fax.pdf";
    qputenv("LARKSPUR_PRINT_TO_PDF", pdf.toUtf8());
    {
        const auto program = testing::StartProgram(places, dialogs);
        TMainForm& form = program->MainWindow();
        auto* memo = dynamic_cast<letters::TMemoForm*>(form.MemoForm());
        ASSERT_NE(memo, nullptr);
        memo->Editor().SetText(PlainLetter());
        form.MenuAction("PrinttoFax1")->trigger();
        EXPECT_TRUE(dialogs.Messages().empty());
    }
    qunsetenv("LARKSPUR_PRINT_TO_PDF");
    const std::vector<QString> numbers = NumbersOnPages(pdf);
    ASSERT_GE(numbers.size(), 3u);
    EXPECT_EQ(numbers[0], "");
    for (std::size_t page = 2; page <= numbers.size(); ++page)
        EXPECT_EQ(numbers[page - 1], QString("page %1 of the letter").arg(page));
    EXPECT_TRUE(RedInBand(pdf, 2, true));
}

// Whether the preview's picture of the shown page has clearly red pixels in its lower sixth,
// inside the frame the preview draws around the page it shows.
bool RedInPreviewFoot(richtext::TRtPreview& preview) {
    const QImage image = preview.grab().toImage();
    for (int y = image.height() * 5 / 6; y < image.height() - 8; ++y)
        for (int x = image.width() / 10; x < image.width() * 9 / 10; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100) return true;
        }
    return false;
}

// The print preview draws the numbers the printed pages carry: none on page 1, red ones on
// page 2.
TEST_F(PageNumbersTest, ThePreviewShowsThem) {
    std::ofstream(Ini()) << "[PAGE NUMBERS]\nPrint Page Numbers=1\nFont Color=1\n";
    const auto program = testing::StartProgram(places, dialogs);
    TMainForm& form = program->MainWindow();
    auto* memo = dynamic_cast<letters::TMemoForm*>(form.MemoForm());
    ASSERT_NE(memo, nullptr);
    memo->Editor().SetText(PlainLetter());
    bool first = true, second = false;
    memo->SetModalRunner([&](QDialog& dialog) {
        auto* preview = dynamic_cast<letters::TPrtPreviewForm*>(&dialog);
        if (preview == nullptr) return int(QDialog::Rejected);
        dialog.resize(700, 900);
        dialog.show();
        richtext::TRtPreview& pages = preview->RtPreview1();
        pages.SetShowPagenumber(false);
        pages.SetColumns(1);
        pages.SetRows(1);
        pages.SetPageNumber(0);
        first = RedInPreviewFoot(pages);
        pages.SetPageNumber(1);
        second = RedInPreviewFoot(pages);
        return int(QDialog::Rejected);
    });
    form.MenuAction("PrintPreview1")->trigger();
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
}

}  // namespace
}  // namespace lks::shell
