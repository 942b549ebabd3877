// Lists with items that hold nothing, as LibreOffice writes them to RTF, printed by the letter
// window's Print command: each item prints its label and counts, so poppler finds the same
// lines in our PDF as in LibreOffice's PDF of the same file.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

#include "tests/richtext_editor_qt/letter_printing.h"
#include "tests/shell/letter_print_peer_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

std::string Item(const std::string& text) {
    return "<text:list-item><text:p text:style-name=\"Standard\">" + text +
           "</text:p></text:list-item>";
}

// A numbered list and a bulleted one, each with items that hold nothing.
std::string ListsWithEmptyItems() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
           "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
           "<office:styles><style:style style:name=\"Standard\" style:family=\"paragraph\">"
           "<style:text-properties fo:font-size=\"12pt\"/></style:style></office:styles>"
           "<office:automatic-styles><text:list-style style:name=\"L1\">"
           "<text:list-level-style-number text:level=\"1\" style:num-suffix=\".\" "
           "style:num-format=\"1\"/></text:list-style><text:list-style style:name=\"L2\">"
           "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"\u2022\"/>"
           "</text:list-style></office:automatic-styles><office:body><office:text>"
           "<text:p text:style-name=\"Standard\">Before.</text:p><text:list "
           "text:style-name=\"L1\">" +
           Item("One") + Item("") + Item("") + Item("Four") +
           "</text:list><text:list text:style-name=\"L2\">" + Item("Bullet") + Item("") +
           Item("Last") +
           "</text:list><text:p text:style-name=\"Standard\">After.</text:p>"
           "</office:text></office:body></office:document>\n";
}

// The PDF's lines, blanks left out (the gap after a label is a blank to one and none to
// another).
std::vector<std::string> PrintedLines(const QString& pdf) {
    std::vector<std::string> lines;
    for (const lks::testing::FoundLine& line : lks::testing::ReadPdfLines(pdf))
        lines.push_back(QString(line.text).remove(' ').toStdString());
    return lines;
}

class ListPrintPeer : public testing::ProgramTest {};

TEST_F(ListPrintPeer, EmptyItemsPrintTheirLabelsAndCountAsLibreOfficePrintsThem) {
    QTemporaryDir out;
    const QString folder = out.path();
    std::ofstream((folder + "/lists.fodt").toStdString(), std::ios::binary)
        << ListsWithEmptyItems();
    QDir().mkpath(folder + "/lo");
    ASSERT_TRUE(testing::OfficeConvert(folder, "rtf", folder + "/lo", folder + "/lists.fodt"));
    const QString peerRtf = folder + "/lo/lists.rtf";
    ASSERT_TRUE(testing::OfficeConvert(folder, "pdf", folder + "/lo", peerRtf));
    const std::string rtf = testing::ReadWholeFile(peerRtf);
    ASSERT_FALSE(rtf.empty());

    const QString pdf = folder + "/ours.pdf";
    ASSERT_NO_FATAL_FAILURE(testing::PrintLetterToPdf(places, dialogs, rtf, pdf));

    const std::vector<std::string> theirs = PrintedLines(folder + "/lo/lists.pdf");
    // The empty items are there with their labels, numbered on.
    ASSERT_EQ(theirs, (std::vector<std::string>{"Before.", "1.One", "2.", "3.", "4.Four",
                                                "\u2022Bullet", "\u2022", "\u2022Last", "After."}));
    EXPECT_EQ(PrintedLines(pdf), theirs);
}

}  // namespace
}  // namespace lks::shell
