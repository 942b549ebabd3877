// Footnotes of a letter as LibreOffice writes it to RTF, printed by the letter window's Print
// command: poppler finds each note's text on the page where LibreOffice's own PDF of the same
// file has it, below the body's text.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/richtext_editor_qt/letter_printing.h"
#include "tests/shell/letter_print_peer_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

// Letter paper, 12-point body paragraphs; the paragraphs listed carry a footnote each, its
// text "Footnote number <n> ..." with as many passages of two lines after it as asked, and
// where there are more than one, "Note <n> ends here." at its end.
std::string LetterWithNotes(int paragraphs, const std::map<int, int>& notes) {
    std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\r\n";
    int count = 0;
    for (int i = 1; i <= paragraphs; ++i) {
        rtf += "\\pard\\plain\\f0\\fs24 Paragraph " + std::to_string(i) +
               " thanks you for your order and confirms the delivery.";
        if (const auto it = notes.find(i); it != notes.end()) {
            ++count;
            std::string text = "Footnote number " + std::to_string(count) + " explains the order.";
            for (int k = 0; k < it->second; ++k)
                text +=
                    " It goes on to say when the goods arrive, who signs for them and whom "
                    "to call when a parcel is missing or damaged on its way.";
            if (it->second > 1) text += " Note " + std::to_string(count) + " ends here.";
            rtf += "{\\super\\chftn}{\\*\\footnote\\pard\\plain\\f0\\fs20{\\super\\chftn} " + text +
                   "}";
        }
        rtf += "\\par\r\n";
    }
    return rtf + "}";
}

struct NotePlace {
    int page = -1;
    bool belowBody = false;
    int endPage = -1;  // where "Note <n> ends here." prints, when the note says it
};

// Where each footnote's text is in a PDF: its page, and whether it lies below every body
// line of that page.
std::vector<NotePlace> NotePlaces(const QString& pdf, int notes) {
    const std::vector<lks::testing::FoundLine> lines = lks::testing::ReadPdfLines(pdf);
    std::vector<NotePlace> places(static_cast<std::size_t>(notes));
    for (int n = 1; n <= notes; ++n) {
        const QString key = QString("Footnote number %1 ").arg(n);
        for (const lks::testing::FoundLine& line : lines) {
            if (!line.text.contains(key)) continue;
            NotePlace& place = places[static_cast<std::size_t>(n - 1)];
            place.page = line.page;
            place.belowBody = true;
            for (const lks::testing::FoundLine& body : lines)
                if (body.page == line.page && body.text.startsWith("Paragraph ") &&
                    body.yMax > line.yMin)
                    place.belowBody = false;
            break;
        }
        const QString end = QString("Note %1 ends here.").arg(n);
        for (const lks::testing::FoundLine& line : lines)
            if (line.text.contains(end))
                places[static_cast<std::size_t>(n - 1)].endPage = line.page;
    }
    return places;
}

// The number of the first body paragraph of each page of a PDF.
std::vector<int> PageStarts(const QString& pdf) {
    std::vector<int> starts;
    for (const lks::testing::FoundLine& line : lks::testing::ReadPdfLines(pdf)) {
        if (!line.text.startsWith("Paragraph ")) continue;
        if (static_cast<int>(starts.size()) <= line.page)
            starts.resize(static_cast<std::size_t>(line.page) + 1, 0);
        int& first = starts[static_cast<std::size_t>(line.page)];
        if (first == 0) first = line.text.section(' ', 1, 1).toInt();
    }
    return starts;
}

std::string Describe(const std::vector<NotePlace>& places) {
    std::string out;
    for (const NotePlace& p : places)
        out += std::to_string(p.page) + (p.belowBody ? "b" : "?") +
               (p.endPage >= 0 ? "-" + std::to_string(p.endPage) : "") + " ";
    return out;
}

// Marks by paragraph, each with a short note (0) or one of as many passages of two lines.
class FootnotePrintPeer : public testing::ProgramTest,
                          public ::testing::WithParamInterface<std::map<int, int>> {};

TEST_P(FootnotePrintPeer, NotesArePrintedOnTheirPagesBelowTheBodyAsLibreOfficePrintsThem) {
    QTemporaryDir out;
    const QString folder = out.path();
    const std::map<int, int>& notes = GetParam();
    {
        std::ofstream((folder + "/notes.rtf").toStdString(), std::ios::binary)
            << LetterWithNotes(80, notes);
    }
    QDir().mkpath(folder + "/lo");
    ASSERT_TRUE(testing::OfficeConvert(folder, "rtf", folder + "/lo", folder + "/notes.rtf"));
    const QString peerRtf = folder + "/lo/notes.rtf";
    ASSERT_TRUE(testing::OfficeConvert(folder, "pdf", folder + "/lo", peerRtf));
    const std::string rtf = testing::ReadWholeFile(peerRtf);
    ASSERT_FALSE(rtf.empty());

    const QString pdf = folder + "/ours.pdf";
    ASSERT_NO_FATAL_FAILURE(testing::PrintLetterToPdf(places, dialogs, rtf, pdf));

    const int count = static_cast<int>(notes.size());
    const std::vector<NotePlace> theirs = NotePlaces(folder + "/lo/notes.pdf", count);
    const std::vector<NotePlace> ours = NotePlaces(pdf, count);
    for (int n = 0; n < count; ++n) {
        const NotePlace& t = theirs[static_cast<std::size_t>(n)];
        const NotePlace& o = ours[static_cast<std::size_t>(n)];
        ASSERT_GE(t.page, 0) << "LibreOffice's PDF lacks note " << n + 1;
        EXPECT_EQ(o.page, t.page) << "note " << n + 1 << ": ours " << Describe(ours)
                                  << ", LibreOffice's " << Describe(theirs);
        EXPECT_TRUE(o.belowBody) << "note " << n + 1 << ": " << Describe(ours);
        // A note too long for its page ends where LibreOffice's ends.
        EXPECT_EQ(o.endPage, t.endPage) << "note " << n + 1 << ": ours " << Describe(ours)
                                        << ", LibreOffice's " << Describe(theirs);
    }
    // The notes' room moves the same lines to the next page.
    EXPECT_EQ(PageStarts(pdf), PageStarts(folder + "/lo/notes.pdf"));
    EXPECT_EQ(richtext::testing::PdfPageCount(pdf),
              richtext::testing::PdfPageCount(folder + "/lo/notes.pdf"));
}

INSTANTIATE_TEST_SUITE_P(Letters, FootnotePrintPeer,
                         ::testing::Values(
                             // Short and long notes on the first page and one on the second.
                             std::map<int, int>{{3, 0}, {12, 1}, {29, 0}, {33, 1}, {52, 0}},
                             // Marks on the lines that would end the first page without their
                             // notes: they go over with their notes.
                             std::map<int, int>{{2, 1}, {41, 0}, {44, 0}},
                             std::map<int, int>{{5, 0}, {45, 1}, {70, 1}, {71, 0}},
                             // Notes too long for the room below their marks run on at the
                             // next page's foot, above that page's own notes.
                             std::map<int, int>{{42, 6}, {50, 0}},
                             std::map<int, int>{{30, 3}, {40, 8}, {60, 0}, {75, 4}},
                             // A long note that fits whole takes the body's room instead.
                             std::map<int, int>{{2, 20}, {20, 0}}));

}  // namespace
}  // namespace lks::shell
