// WYSIWYG: the lines of a twenty-page letter on screen break where the printed PDF breaks
// them, line by line (the PDF read back with poppler); without it the screen's own widths
// break some lines elsewhere.
#include <gtest/gtest.h>

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/qt_printer_device.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/qt_test_application.h"
#include "tests/richtext_editor_qt/letter_printing.h"

namespace lks::richtext {
namespace {

// Paragraphs of varied words, so that lines end at many different widths.
std::string LongLetterRtf(int paragraphs) {
    // Narrow words ("a"), wide ones ("WWW", "mm") and ones with punctuation are mixed, so that
    // small differences in character widths add up differently from line to line.
    static const char* const words[] = {
        "order",    "delivery", "thank",   "you",        "for",    "the",        "goods",
        "we",       "confirm",  "invoice", "payment",    "within", "days",       "Mailings",
        "Larkspur", "kindly",   "regards", "address",    "label",  "envelope",   "sincerely,",
        "a",        "an",       "is",      "will",       "be",     "sent",       "quickly.",
        "WWW",      "illicit",  "mm",      "(enclosed)", "office", "stationery", "99"};
    const int count = static_cast<int>(std::size(words));
    std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
        "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440 ";
    // A fixed seed gives the same letter on every run, so a line that differs can be looked up
    // again.
    uint32_t seed = 12345;
    for (int p = 0; p < paragraphs; ++p) {
        rtf += p % 3 == 2 ? "\\pard\\f1\\fs24 " : "\\pard\\f0\\fs22 ";
        // Between 30 and 79 words: the first paragraph gets 30 + 12345 % 50 = 75, later ones
        // depend on where the sequence stands.
        const int length = 30 + static_cast<int>(seed % 50);
        for (int w = 0; w < length; ++w) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short periods, so the word is picked
            // from the upper sixteen.
            rtf += words[(seed >> 16) % static_cast<uint32_t>(count)];
            rtf += ' ';
        }
        rtf += "\\par\r\n";
    }
    return rtf + "}";
}

// The screen layout's lines, blanks at their ends dropped.
std::vector<std::string> ScreenLines(TRtCustomRtfEdit& edit) {
    std::vector<std::string> lines;
    for (const TParagraph* p = edit.Engine().FirstPar(); p != nullptr; p = p->Next().get())
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            std::string line;
            for (int32_t i = 0; i < l->Length(); ++i) {
                const char16_t c = l->Chars()[i];
                // Paragraph marks and other control characters have no counterpart in the PDF's
                // text and are left out; the range also keeps the cast to char lossless.
                if (c >= 32 && c < 128) line += static_cast<char>(c);
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (!line.empty()) lines.push_back(line);
        }
    return lines;
}

// Prints the letter to a PDF and reads its lines back, with blanks trimmed so that they compare
// with those of ScreenLines. The page count is returned through pages.
std::vector<std::string> PrintedLines(TRtCustomRtfEdit& edit, const QString& pdf, int& pages) {
    platform::QtPrinterDevice printer(pdf);
    printer.Printer().setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
    // The upper bound lies far beyond the letter's length, so no page is cut off.
    edit.PrintPages(printer, 1, 1000);
    pages = testing::PdfPageCount(pdf);
    std::vector<std::string> lines;
    for (const testing::FoundLine& line : testing::ReadPdfLines(pdf))
        lines.push_back(line.text.trimmed().toStdString());
    return lines;
}

class WysiwygTest : public ::testing::Test {
  protected:
    void SetUp() override {
        lks::testing::TestApplication();
        edit = std::make_unique<TRtCustomRtfEdit>();
        edit->resize(700, 500);
        edit->SetText(LongLetterRtf(230));
        // Both tests rely on these two defaults. A fatal failure here keeps the test body from
        // running on a different layout.
        ASSERT_EQ(edit->ScreenResMode(), TRtScreenResMode::rmNormal);
        ASSERT_FALSE(edit->WordWrap());
    }

    QTemporaryDir dir;
    std::unique_ptr<TRtCustomRtfEdit> edit;
};

TEST_F(WysiwygTest, ScreenLinesBreakAsThePrintedPagesDo) {
    EXPECT_TRUE(edit->WYSIWYG()) << "on by default";
    int pages = 0;
    const std::vector<std::string> printed = PrintedLines(*edit, dir.filePath("on.pdf"), pages);
    EXPECT_GE(pages, 20);
    const std::vector<std::string> screen = ScreenLines(*edit);
    // The sizes must agree before the loop, which indexes both lists by the screen's count. Inside
    // it the first mismatch ends the test, since one shifted break usually shifts the lines after
    // it too.
    ASSERT_EQ(screen.size(), printed.size());
    for (std::size_t i = 0; i < screen.size(); ++i)
        ASSERT_EQ(screen[i], printed[i]) << "line " << i;
}

TEST_F(WysiwygTest, WithoutItTheScreensOwnWidthsBreakSomeLinesElsewhere) {
    edit->SetWYSIWYG(false);
    int pages = 0;
    const std::vector<std::string> printed = PrintedLines(*edit, dir.filePath("off.pdf"), pages);
    EXPECT_NE(ScreenLines(*edit), printed);
    // Switched on again, the screen follows the printer once more.
    edit->SetWYSIWYG(true);
    // The PDF was printed while the switch was off, so equality here also shows that the switch
    // changes the screen's breaks and not the printed ones.
    EXPECT_EQ(ScreenLines(*edit), printed);
}

}  // namespace
}  // namespace lks::richtext
