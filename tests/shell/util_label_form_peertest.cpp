// Office labels printed to PDF and read back with pdftotext: each used position's text where
// its label puts it (the label's corner moved in by the print inset), sequential numbers in
// position order, on printers of equal and of unequal resolutions, and the test sheet.
#include <gtest/gtest.h>

#include <QPrinter>
#include <map>
#include <string>
#include <vector>

#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/pdf_text_lines.h"
#include "tests/platform_qt/offscreen_app.h"
#include "tests/shell/util_label_form_support.h"

namespace lks::shell {
namespace {

using lks::testing::FoundLine;

constexpr double kTolerance = 0.02;  // inches
constexpr double kInset = 0.12;      // the text's distance from the label's left edge

std::map<QString, FoundLine> ByText(const QString& pdf) {
    std::map<QString, FoundLine> lines;
    for (const FoundLine& line : lks::testing::ReadPdfLines(pdf, 1))
        lines[line.text.simplified()] = line;
    return lines;
}

class UtilLabelPrintTest : public ::testing::Test {
  protected:
    // Kind 0 (3 x 3 disk labels): positions 0, 4 and 8 each get their own text and a
    // sequential-number field; numbers start at 7 with 3 digits.
    QString PrintThreePositions(int dpiX, int dpiY) {
        QString pdf = office.Pdf(QString("office%1x%2.pdf").arg(dpiX).arg(dpiY));
        TUtilLabelForm& form = office.Open(0, pdf, dpiX, dpiY);
        const struct {
            int position;
            const char* text;
        } labels[] = {{0, "Alpha "}, {4, "Bravo "}, {8, "Charlie "}};
        for (const auto& label : labels) {
            office.Write(label.text);
            form.InsertSequenceField(7, 3);
            form.Editor().InputString(u"\rSecond line");
            form.PanelClick(label.position);
        }
        // The document in the editor is put back after printing.
        office.Write("Kept");
        EXPECT_TRUE(form.PrintCMDClick());
        EXPECT_EQ(QString::fromStdU16String(form.Editor().GetPlainText()).trimmed(), "Kept");
        EXPECT_EQ(form.NextSequenceNumber(), 10);
        return pdf;
    }

    void ExpectAtTheirLabels(const QString& pdf, const std::string& what) {
        const auto lines = ByText(pdf);
        const labels::OfficeLabelRecord& kind = office.table.Record(0);
        const struct {
            const char* text;
            int row, column;
        } expected[] = {{"Alpha 007", 1, 1}, {"Bravo 008", 2, 2}, {"Charlie 009", 3, 3}};
        for (const auto& label : expected) {
            const auto found = lines.find(label.text);
            ASSERT_NE(found, lines.end()) << what << " " << label.text;
            EXPECT_EQ(found->second.page, 1);
            EXPECT_NEAR(found->second.xMin, kind.LabelX(label.column) + kInset, kTolerance)
                << what << " " << label.text;
            EXPECT_NEAR(found->second.yMin, kind.LabelY(label.row), kTolerance)
                << what << " " << label.text;
        }
        // Nothing else but the three labels' two lines.
        EXPECT_EQ(lines.size(), 4u) << what;
        const auto second = lines.find("Second line");
        ASSERT_NE(second, lines.end());
        // The last of the three second lines read: position 8's.
        EXPECT_NEAR(second->second.xMin, kind.LabelX(3) + kInset, kTolerance) << what;
        EXPECT_GT(second->second.yMin, kind.LabelY(3) + 0.1) << what;
    }

    testing::OfficeLabelFixture office;
};

TEST_F(UtilLabelPrintTest, EachUsedPositionPrintsAtItsLabelWithNumbersInOrder) {
    ExpectAtTheirLabels(PrintThreePositions(0, 0), "printer resolution");
}

TEST_F(UtilLabelPrintTest, UnequalResolutionsPlaceTheTextTruly) {
    ExpectAtTheirLabels(PrintThreePositions(600, 300), "600 x 300");
    ExpectAtTheirLabels(PrintThreePositions(300, 1200), "300 x 1200");
}

// Fill all prints the editor's document on every position; two fields on one label take two
// numbers.
TEST_F(UtilLabelPrintTest, FillAllPrintsEveryPositionAndEachFieldTakesANumber) {
    TUtilLabelForm& form = office.Open(15, office.Pdf("fill.pdf"), 600, 300);  // 1 x 2 mini sheet
    office.Write("Box ");
    form.InsertSequenceField(1, 2);
    form.Editor().InputString(u" of ");
    form.InsertSequenceField(1, 2);
    form.EntireCMDClick();
    ASSERT_TRUE(form.PrintCMDClick());
    const auto lines = ByText(office.Pdf("fill.pdf"));
    const labels::OfficeLabelRecord& kind = office.table.Record(15);
    ASSERT_EQ(lines.count("Box 01 of 02"), 1u);
    ASSERT_EQ(lines.count("Box 03 of 04"), 1u);
    EXPECT_NEAR(lines.at("Box 01 of 02").yMin, kind.LabelY(1), kTolerance);
    EXPECT_NEAR(lines.at("Box 03 of 04").yMin, kind.LabelY(2), kTolerance);
    EXPECT_NEAR(lines.at("Box 03 of 04").xMin, kind.LabelX(1) + kInset, kTolerance);
}

TEST_F(UtilLabelPrintTest, TheTestSheetPrintsTheEditorOnEveryPosition) {
    TUtilLabelForm& form = office.Open(14, office.Pdf("test.pdf"));  // post cards, 1 x 2
    office.Write("Sample");
    office.dialogs.Answer("Yes");
    ASSERT_TRUE(form.PrintTestSheet1Click());
    EXPECT_EQ(office.dialogs.Messages().back().title, "Print Test Label Sheet");
    std::vector<double> tops;
    for (const FoundLine& line : lks::testing::ReadPdfLines(office.Pdf("test.pdf"), 1))
        if (line.text == "Sample") tops.push_back(line.yMin);
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_NEAR(tops[0], 1.5, kTolerance);
    EXPECT_NEAR(tops[1], 5.5, kTolerance);
    office.dialogs.Answer("No");
    EXPECT_FALSE(form.PrintTestSheet1Click());
}

QString PageSize(const QString& pdf) {
    for (const QString& line : platform::testing::RunPeer("pdfinfo", {pdf}).split('\n'))
        if (line.startsWith("Page size:")) return line.mid(10).simplified();
    return {};
}

// The label paper size is set for the job and put back afterwards; 0 leaves the printer's
// paper alone; a job that cannot start says why and still puts the paper back.
TEST_F(UtilLabelPrintTest, TheLabelPaperSizeHoldsForTheJobOnly) {
    TUtilLabelForm& form = office.Open(10, office.Pdf("legal.pdf"));
    auto& printer = dynamic_cast<platform::QtPrinterDevice&>(form.Printer());
    office.Write("Card");
    form.EntireCMDClick();
    form.SetLabelPaperSize(platform::paper::kLegal);
    EXPECT_EQ(office.globals.LabelPaperSize, platform::paper::kLegal);
    ASSERT_TRUE(form.PrintCMDClick());
    EXPECT_EQ(PageSize(office.Pdf("legal.pdf")).toStdString(), "612 x 1008 pts");
    EXPECT_EQ(printer.PaperSize(), platform::paper::kLetter);

    printer.SetPaperSize(platform::paper::kA4);
    printer.Printer().setOutputFileName(office.Pdf("a4.pdf"));
    form.SetLabelPaperSize(0);
    ASSERT_TRUE(form.PrintCMDClick());
    EXPECT_EQ(PageSize(office.Pdf("a4.pdf")).toStdString(), "595 x 842 pts (A4)");
    EXPECT_EQ(printer.PaperSize(), platform::paper::kA4);

    form.SetLabelPaperSize(platform::paper::kLetter);
    printer.Printer().setOutputFileName(office.Pdf("missing/folder.pdf"));
    office.dialogs.Answer("OK");
    EXPECT_FALSE(form.PrintCMDClick());
    EXPECT_FALSE(office.dialogs.Messages().back().text.empty());
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(printer.PaperSize(), platform::paper::kA4);
    EXPECT_EQ(QString::fromStdU16String(form.Editor().GetPlainText()).trimmed(), "Card");
}

}  // namespace
}  // namespace lks::shell
