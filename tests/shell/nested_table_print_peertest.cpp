// A table inside a table cell, as LibreOffice writes it to RTF, printed by the letter
// window's Print command: poppler finds each word on the page and at the place where
// LibreOffice prints the same document.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tests/richtext_editor_qt/letter_printing.h"
#include "tests/shell/letter_print_peer_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

std::string P(const std::string& text) {
    return "<text:p>" + text + "</text:p>";
}

std::string Cell(const std::string& inner) {
    return "<table:table-cell table:style-name=\"B\">" + inner + "</table:table-cell>";
}

// Letter paper with inch margins in 12-point Liberation Serif: a table of two columns whose
// right-hand cell holds a table of two rows of two cells, every cell with its border.
std::string NestedDocument() {
    const std::string inner =
        "<table:table table:name=\"N\"><table:table-column "
        "table:number-columns-repeated=\"2\"/><table:table-row>" +
        Cell(P("n1")) + Cell(P("n2")) + "</table:table-row><table:table-row>" + Cell(P("n3")) +
        Cell(P("n4")) + "</table:table-row></table:table>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
           "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
           "<office:font-face-decls><style:font-face style:name=\"Liberation Serif\" "
           "svg:font-family=\"'Liberation Serif'\"/></office:font-face-decls>"
           "<office:styles><style:style style:name=\"Standard\" style:family=\"paragraph\">"
           "<style:paragraph-properties fo:margin-top=\"0in\" fo:margin-bottom=\"0in\"/>"
           "<style:text-properties style:font-name=\"Liberation Serif\" fo:font-size=\"12pt\"/>"
           "</style:style></office:styles><office:automatic-styles>"
           "<style:style style:name=\"B\" style:family=\"table-cell\">"
           "<style:table-cell-properties fo:border=\"0.5pt solid #000000\"/></style:style>"
           "<style:page-layout style:name=\"pm1\"><style:page-layout-properties "
           "fo:page-width=\"8.5in\" fo:page-height=\"11in\" fo:margin-top=\"1in\" "
           "fo:margin-bottom=\"1in\" fo:margin-left=\"1in\" fo:margin-right=\"1in\"/>"
           "</style:page-layout></office:automatic-styles><office:master-styles>"
           "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/>"
           "</office:master-styles><office:body><office:text>" +
           P("Outer:") +
           "<table:table table:name=\"O\"><table:table-column "
           "table:number-columns-repeated=\"2\"/><table:table-row>" +
           Cell(P("left")) + Cell(inner) + "</table:table-row></table:table>" + P("After.") +
           "</office:text></office:body></office:document>\n";
}

// The first word of a PDF that reads text.
const lks::testing::FoundLine* Word(const std::vector<lks::testing::FoundLine>& words,
                                    const QString& text) {
    for (const lks::testing::FoundLine& w : words)
        if (w.text == text) return &w;
    return nullptr;
}

class NestedTablePrintPeer : public testing::ProgramTest {};

// LibreOffice does not read back the text after a table inside a cell from its own RTF: its
// print of the document it wrote the RTF from is the measure.
TEST_F(NestedTablePrintPeer, InnerCellsPrintWhereLibreOfficePrintsThem) {
    QTemporaryDir out;
    const QString folder = out.path();
    std::ofstream((folder + "/nested.fodt").toStdString(), std::ios::binary) << NestedDocument();
    ASSERT_TRUE(testing::OfficeConvert(folder, "rtf", folder, folder + "/nested.fodt"));
    ASSERT_TRUE(testing::OfficeConvert(folder, "pdf", folder, folder + "/nested.fodt"));
    const std::string rtf = testing::ReadWholeFile(folder + "/nested.rtf");
    ASSERT_FALSE(rtf.empty());

    const QString pdf = folder + "/ours.pdf";
    ASSERT_NO_FATAL_FAILURE(testing::PrintLetterToPdf(places, dialogs, rtf, pdf));

    EXPECT_EQ(lks::testing::PdfPageCount(pdf), lks::testing::PdfPageCount(folder + "/nested.pdf"));
    const std::vector<lks::testing::FoundLine> ours = lks::testing::ReadPdfWords(pdf);
    const std::vector<lks::testing::FoundLine> theirs =
        lks::testing::ReadPdfWords(folder + "/nested.pdf");
    for (const char* text : {"Outer:", "left", "n1", "n2", "n3", "n4", "After."}) {
        SCOPED_TRACE(text);
        const lks::testing::FoundLine* o = Word(ours, text);
        const lks::testing::FoundLine* t = Word(theirs, text);
        ASSERT_NE(t, nullptr) << "LibreOffice's print lacks the word";
        ASSERT_NE(o, nullptr) << "our print lacks the word";
        EXPECT_EQ(o->page, t->page);
        // Within a tenth of an inch across, a line's height down (inches).
        EXPECT_NEAR(o->xMin, t->xMin, 0.1);
        EXPECT_NEAR(o->yMin, t->yMin, 0.2);
    }
}

}  // namespace
}  // namespace lks::shell
