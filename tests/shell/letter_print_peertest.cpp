// The letter window's Print command as the program ships it: the print dialog's page list,
// sides, copies and collating become the printed PDF's pages (LARKSPUR_PRINT_TO_PDF stands for the
// printer), read back with poppler; the print preview's Print button prints them all.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "letters/memo_form.h"
#include "letters/print_preview_form.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/print_dialog.h"
#include "shell/main_form.h"
#include "tests/file_size_limit.h"
#include "tests/richtext_editor_qt/letter_printing.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

struct Choice {
    const char* pageList;  // empty: all pages
    int sides;             // index in the dialog: all, odd, even
    int copies;
    std::vector<int> firstParagraphs;  // of each printed sheet: the paragraph it starts with
    bool collate = false;
};

// The test letter's pages start with paragraphs 1, 41, 87 and 133: the opening line and the
// picture take the room of six lines on the first page, 46 lines fill each page.
class LetterPrintTest : public testing::ProgramTest, public ::testing::WithParamInterface<Choice> {
  protected:
    QTemporaryDir out;
};

TEST_P(LetterPrintTest, TheDialogsChoicesArePrinted) {
    const Choice& choice = GetParam();
    const QString pdf = out.path() + "/letter.pdf";
    qputenv("LARKSPUR_PRINT_TO_PDF", pdf.toUtf8());
    {
        const auto program = testing::StartProgram(places, dialogs);
        TMainForm& form = program->MainWindow();
        auto* memo = dynamic_cast<letters::TMemoForm*>(form.MemoForm());
        ASSERT_NE(memo, nullptr);
        memo->Editor().SetText(richtext::testing::LetterRtf(150));
        bool shown = false;
        testing::OnModal<richtext::TRtPrintDialog>([&](richtext::TRtPrintDialog& dialog) {
            shown = true;
            if (*choice.pageList != '\0') {
                dialog.SomePages().setChecked(true);
                dialog.PageList().setText(choice.pageList);
            }
            dialog.Sides().setCurrentIndex(choice.sides);
            dialog.Copies().setValue(choice.copies);
            dialog.Collate().setChecked(choice.collate);
            dialog.accept();
        });
        form.MenuAction("Print1")->trigger();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(dialogs.Messages().empty());
        // The next print starts from all pages and one copy again.
        EXPECT_EQ(memo->Editor().PrinterEngine().NumberOfCopies(), 1);
        EXPECT_EQ(memo->Editor().PrinterEngine().PageRange(), richtext::TRtPageRange::rtrAllPages);
    }
    qunsetenv("LARKSPUR_PRINT_TO_PDF");

    ASSERT_EQ(richtext::testing::PdfPageCount(pdf),
              static_cast<int>(choice.firstParagraphs.size()));
    std::vector<int> first(choice.firstParagraphs.size(), 0);
    for (const richtext::testing::FoundLine& line : richtext::testing::ReadPdfLines(pdf)) {
        if (!line.text.startsWith("Paragraph ")) continue;
        int& seen = first[static_cast<std::size_t>(line.page)];
        if (seen == 0) seen = line.text.section(' ', 1, 1).toInt();
    }
    EXPECT_EQ(first, choice.firstParagraphs);
}

class PreviewPrint : public testing::ProgramTest {
  protected:
    QTemporaryDir out;
};

// The print preview's Print button prints every page at once, without the print dialog.
TEST_F(PreviewPrint, ThePreviewsPrintButtonPrintsAllPages) {
    const QString pdf = out.path() + "/preview.pdf";
    qputenv("LARKSPUR_PRINT_TO_PDF", pdf.toUtf8());
    {
        const auto program = testing::StartProgram(places, dialogs);
        TMainForm& form = program->MainWindow();
        auto* memo = dynamic_cast<letters::TMemoForm*>(form.MemoForm());
        ASSERT_NE(memo, nullptr);
        memo->Editor().SetText(richtext::testing::LetterRtf(150));
        bool dialogShown = false;
        bool printDown = true;
        testing::OnModal<letters::TPrtPreviewForm>([&](letters::TPrtPreviewForm& preview) {
            QToolButton* print = preview.ToolButton(richtext::kViewPrintGroup, 1);
            ASSERT_NE(print, nullptr);
            // A print dialog would be a failure: it is closed rather than waited for.
            QTimer guard;
            QObject::connect(&guard, &QTimer::timeout, [&] {
                if (auto* dialog = dynamic_cast<richtext::TRtPrintDialog*>(
                        QApplication::activeModalWidget())) {
                    dialogShown = true;
                    dialog->reject();
                }
            });
            guard.start(20);
            QTest::mouseClick(print, Qt::LeftButton);
            guard.stop();
            printDown = print->isChecked();
            preview.reject();
        });
        form.MenuAction("PrintPreview1")->trigger();
        EXPECT_FALSE(dialogShown);
        EXPECT_FALSE(printDown);
        EXPECT_TRUE(dialogs.Messages().empty());
    }
    qunsetenv("LARKSPUR_PRINT_TO_PDF");
    ASSERT_EQ(richtext::testing::PdfPageCount(pdf), 4);
    std::vector<int> first(4, 0);
    for (const richtext::testing::FoundLine& line : richtext::testing::ReadPdfLines(pdf)) {
        if (!line.text.startsWith("Paragraph ")) continue;
        int& seen = first[static_cast<std::size_t>(line.page)];
        if (seen == 0) seen = line.text.section(' ', 1, 1).toInt();
    }
    EXPECT_EQ(first, (std::vector<int>{1, 41, 87, 133}));
}

// A letter printed to a PDF file on a full disk says it was not printed and why, instead of
// passing for printed (a limit on the size of the files written stands for the full disk).
TEST_F(PreviewPrint, ALetterThePdfFileCannotHoldSaysItWasNotPrinted) {
    const QString pdf = out.path() + "/full.pdf";
    qputenv("LARKSPUR_PRINT_TO_PDF", pdf.toUtf8());
    {
        const auto program = testing::StartProgram(places, dialogs);
        TMainForm& form = program->MainWindow();
        auto* memo = dynamic_cast<letters::TMemoForm*>(form.MemoForm());
        ASSERT_NE(memo, nullptr);
        memo->Editor().SetText(richtext::testing::LetterRtf(3));
        testing::OnModal<richtext::TRtPrintDialog>(
            [](richtext::TRtPrintDialog& dialog) { dialog.accept(); });
        dialogs.Answer(platform::DialogResult::Ok);
        {
            const lks::testing::FileSizeLimit full(2048);
            form.MenuAction("Print1")->trigger();
        }
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        EXPECT_EQ(dialogs.Messages()[0].kind, platform::MessageKind::Error);
        EXPECT_EQ(dialogs.Messages()[0].text, "The letter could not be printed: " +
                                                  platform::PdfNotWrittenText(pdf.toStdString()));
    }
    qunsetenv("LARKSPUR_PRINT_TO_PDF");
}

INSTANTIATE_TEST_SUITE_P(Choices, LetterPrintTest,
                         ::testing::Values(Choice{"", 0, 1, {1, 41, 87, 133}},
                                           Choice{"1,3-4", 0, 1, {1, 87, 133}},
                                           Choice{"", 1, 1, {1, 87}}, Choice{"", 2, 1, {41, 133}},
                                           Choice{"2,4", 0, 2, {41, 41, 133, 133}},
                                           Choice{"2,4", 0, 2, {41, 133, 41, 133}, true}));

}  // namespace
}  // namespace lks::shell
