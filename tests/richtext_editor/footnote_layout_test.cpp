// Footnotes at the page's foot: the page where a mark falls keeps room for its note, and
// printing draws the notes there under a separator line.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "richtext/editor/printer_engine.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/richtext_editor/text_input_support.h"

namespace lks::richtext {
namespace {

using testing::InputEngine;

// Pages 3 inches high with half-inch margins: a body of twelve 10-point lines (240 twips
// each), 93 letters wide. Paragraph i reads "Line<i>"; the paragraphs of marks carry a
// numbered footnote with the given text. An empty paragraph ends the text.
std::string NotesRtf(int paragraphs, const std::vector<int>& marks, const std::string& note) {
    std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        "\\paperw12240\\paperh4320\\margl1440\\margr1440\\margt720\\margb720\r\n";
    for (int i = 1; i <= paragraphs; ++i) {
        rtf += "\\pard\\plain\\f0\\fs20 Line" + std::to_string(i);
        if (std::find(marks.begin(), marks.end(), i) != marks.end())
            rtf += "{\\super\\chftn{\\*\\footnote\\pard\\plain\\f0\\fs20{\\super\\chftn} " + note +
                   std::to_string(i) + "}}";
        rtf += "\\par\r\n";
    }
    return rtf + "\\pard }";
}

class FootnoteLayoutTest : public ::testing::Test {
  protected:
    void Load(const std::string& rtf) {
        engine.text.Clear();
        std::istringstream in(rtf);
        ASSERT_FALSE(engine.text.LoadFromStream(in).empty());
        engine.text.FormatAll();
    }

    // The first paragraph (1-based) of each page.
    std::vector<int> PageStarts() const {
        std::vector<int> starts;
        int index = 1;
        for (const TParagraph* p = engine.text.FirstPar(); p != nullptr;
             p = p->Next().get(), ++index) {
            const int page = p->FirstLine()->PageNumber();
            if (static_cast<int>(starts.size()) <= page) starts.push_back(index);
        }
        return starts;
    }

    // The pages (0-based) whose foot holds a note, one entry a note.
    std::vector<int> NotePages() const {
        std::vector<int> pages;
        for (int page = 0; page < engine.text.PageCount(); ++page)
            for (std::size_t n = 0; n < engine.text.FootnotesOnPage(page).size(); ++n)
                pages.push_back(page);
        return pages;
    }

    // The page layout view's painted texts, joined by their y.
    std::map<int, std::string> PaintedPageView() {
        engine.text.SetLayoutMode(TRtLayoutMode::rtlayFullLayout);
        engine.text.SetClientSize(2000, 20000);
        platform::RecordingCanvas canvas(96, 96);
        engine.text.SetCanvas(&canvas);
        engine.text.PaintRect(0, 0, 20000, 2000);
        engine.text.SetCanvas(nullptr);
        std::map<int, std::string> lines;
        for (const auto& t : canvas.texts) lines[t.y] += t.text;
        return lines;
    }

    InputEngine engine;
};

TEST_F(FootnoteLayoutTest, ThePageOfAMarkKeepsRoomForItsNote) {
    struct Case {
        std::vector<int> marks;
        std::string note;
        std::vector<int> starts;  // first paragraph of each page
        std::vector<int> notePages;
    };
    const std::string longNote(150, 'n');  // two lines at the foot
    const Case cases[] = {
        {{}, "Note ", {1, 13}, {}},
        // A note of one line and the separator take two lines of the body.
        {{5}, "Note ", {1, 11}, {0}},
        {{10}, "Note ", {1, 11}, {0}},
        // A mark whose note no longer fits goes over with its line.
        {{11}, "Note ", {1, 11, 21}, {1}},
        {{12}, "Note ", {1, 12}, {1}},
        // Two notes on one page, a note on the next page.
        {{2, 4, 15}, "Note ", {1, 10, 20}, {0, 0, 1}},
        {{3}, longNote, {1, 10}, {0}},
    };
    for (const Case& c : cases) {
        Load(NotesRtf(20, c.marks, c.note));
        EXPECT_EQ(PageStarts(), c.starts) << ::testing::PrintToString(c.marks);
        EXPECT_EQ(NotePages(), c.notePages) << ::testing::PrintToString(c.marks);
    }
}

// The lines a page's foot gives each note: "<mark>:<first line>+<lines>", -1 lines for the
// rest of the note.
std::vector<std::string> Pieces(const TRtRTFTextIo& text, int page) {
    std::vector<std::string> pieces;
    for (const TRtRTFTextIo::FootnotePiece& p : text.FootnotePiecesOnPage(page))
        pieces.push_back(std::to_string(p.Note->Number) + ":" + std::to_string(p.FirstLine) + "+" +
                         std::to_string(p.Lines));
    return pieces;
}

// A note of several paragraphs starts each on a line of its own at the page's foot.
TEST_F(FootnoteLayoutTest, EachParagraphOfANoteTakesItsOwnLines) {
    Load(NotesRtf(20, {5}, "First.\\par Second.\\par Third "));
    ASSERT_EQ(engine.text.Footnotes().size(), 1u);
    EXPECT_EQ(engine.text.Footnotes().front().Name, "First.\nSecond.\nThird 5");
    // The separator and three lines of notes take four lines of the body.
    EXPECT_EQ(PageStarts(), (std::vector<int>{1, 9, 21}));
}

// A note too long for the room below its mark's line keeps the lines that fit there and
// runs on at the next page's foot, above that page's own notes; the page it breaks on
// takes no more lines of the body.
TEST_F(FootnoteLayoutTest, ANoteTooLongForItsPageRunsOnAtTheNextPagesFoot) {
    const std::string longNote(500, 'n');  // six lines at the foot
    Load(NotesRtf(20, {9, 12}, longNote + " end "));
    // Page 1: nine lines, the separator and two lines of note 1. Page 2: the separator,
    // note 1's last four lines, three lines and the four lines of note 2 that fit.
    EXPECT_EQ(PageStarts(), (std::vector<int>{1, 10, 13}));
    EXPECT_EQ(Pieces(engine.text, 0), (std::vector<std::string>{"1:0+2"}));
    EXPECT_EQ(Pieces(engine.text, 1), (std::vector<std::string>{"1:2+-1", "2:0+4"}));
    EXPECT_EQ(Pieces(engine.text, 2), (std::vector<std::string>{"2:4+-1"}));
}

// Pagination resumed below an edit on a page with a note run on from the page above, or
// with a note broken at its own foot, places every line where the whole pagination did.
TEST_F(FootnoteLayoutTest, ResumedPaginationKeepsTheRoomOfNotesThatRunOn) {
    Load(NotesRtf(20, {9, 12}, std::string(500, 'n') + " end "));
    auto places = [&] {
        std::vector<std::pair<int32_t, bool>> lines;
        for (const TParagraph* p = engine.text.FirstPar(); p != nullptr; p = p->Next().get())
            lines.emplace_back(p->FirstLine()->Y(),
                               (p->FirstLine()->LineFlags() & kLineStartsPage) != 0);
        return lines;
    };
    const auto whole = places();
    for (int resumed : {10, 11, 12, 13}) {  // paragraphs 11 to 14
        SCOPED_TRACE(resumed);
        engine.text.Paginate(engine.text.ParagraphAt(resumed));
        EXPECT_EQ(places(), whole);
        EXPECT_EQ(Pieces(engine.text, 1), (std::vector<std::string>{"1:2+-1", "2:0+4"}));
    }
}

TEST_F(FootnoteLayoutTest, EndNotesTakeNoRoomAtThePageFoot) {
    Load(
        "{\\rtf1\\ansi\\paperw12240\\paperh4320\\margl1440\\margr1440\\margt720\\margb720"
        "\\pard\\fs20 Line1{\\super\\chftn{\\*\\footnote\\ftnalt\\pard\\fs20{\\super\\chftn} "
        "End note}}\\par\\pard\\fs20 Line2\\par}");
    ASSERT_EQ(engine.text.Footnotes().size(), 1u);
    EXPECT_TRUE(engine.text.FootnotesOnPage(0).empty());
}

TEST_F(FootnoteLayoutTest, PrintingDrawsTheNotesUnderASeparatorAtTheFoot) {
    Load(NotesRtf(20, {2, 15}, "Note text "));
    ASSERT_EQ(PageStarts(), (std::vector<int>{1, 11, 21}));
    platform::FakePrinterDevice printer;
    TRtPrinterEngine print(engine.text);
    ASSERT_EQ(print.PrintPages(printer, 1, 3), 3);
    const auto& canvas = *printer.pageJobs.back().canvas;
    for (int page = 1; page <= 2; ++page) {
        // The sheet's lines: its characters gathered by their y, in the order drawn.
        std::map<int, std::string> lines;
        for (const auto& t : canvas.texts)
            if (t.page == page) lines[t.y] += t.text;
        std::string sheet;
        for (const auto& [y, text] : lines) sheet += std::to_string(y) + ":" + text + "\n";
        const std::string wanted = page == 1 ? "Note text 2" : "Note text 15";
        const std::string other = page == 1 ? "Note text 15" : "Note text 2";
        const char16_t label = page == 1 ? u'1' : u'2';  // the marks count 1, 2
        int lowestBody = -1;
        int noteY = -1;
        for (const auto& [y, text] : lines) {
            if (text.rfind("Line", 0) == 0) lowestBody = std::max(lowestBody, y);
            if (text.find(wanted) != std::string::npos) noteY = y;
            EXPECT_EQ(text.find(other), std::string::npos) << sheet;
        }
        ASSERT_GT(noteY, lowestBody) << sheet;
        // The note's line (y is a line's top) ends at the body's foot and starts with the
        // note's label.
        const int dpi = printer.verticalDpi;
        EXPECT_EQ(noteY + 240 * dpi / 1440, (4320 - 720) * dpi / 1440) << sheet;
        EXPECT_EQ(lines[noteY].rfind(std::string(1, static_cast<char>(label)) + " Note", 0), 0u)
            << sheet;
        // The separator line between the body and the notes.
        bool rule = false;
        for (const auto& f : canvas.fills)
            rule = rule || (f.color == platform::colors::kBlack && f.rect.top > lowestBody &&
                            f.rect.bottom < noteY && f.rect.bottom - f.rect.top < 20);
        EXPECT_TRUE(rule) << sheet;
    }
}

// The page layout view draws each page's notes at its foot, between its last line and the
// next page.
TEST_F(FootnoteLayoutTest, ThePageViewDrawsTheNotesAtEachPagesFoot) {
    Load(NotesRtf(20, {2, 15}, "Note text "));
    const std::map<int, std::string> lines = PaintedPageView();
    std::string shown;
    for (const auto& [y, text] : lines) shown += std::to_string(y) + ":" + text + "\n";
    auto yOf = [&](const std::string& start) {
        for (const auto& [y, text] : lines)
            if (text.rfind(start, 0) == 0) return y;
        return -1;
    };
    ASSERT_GE(yOf("Line10"), 0) << shown;
    ASSERT_GE(yOf("Line11"), 0) << shown;
    EXPECT_GT(yOf("1 Note text 2"), yOf("Line10")) << shown;
    EXPECT_LT(yOf("1 Note text 2"), yOf("Line11")) << shown;
    EXPECT_GT(yOf("2 Note text 15"), yOf("Line20")) << shown;
}

// The page view draws a note that runs on: its first lines at its page's foot, the rest at
// the next page's foot above that page's own note.
TEST_F(FootnoteLayoutTest, ThePageViewDrawsTheRestOfANoteAtTheNextPagesFoot) {
    Load(NotesRtf(20, {9, 12}, std::string(500, 'n') + " end "));
    const std::map<int, std::string> lines = PaintedPageView();
    std::string shown;
    for (const auto& [y, text] : lines) shown += std::to_string(y) + ":" + text + "\n";
    auto yOf = [&](const std::string& part, bool start) {
        for (const auto& [y, text] : lines)
            if (start ? text.rfind(part, 0) == 0 : text.find(part) != std::string::npos) return y;
        return -1;
    };
    const int noteStart = yOf("1 nnn", true);
    const int noteEnd = yOf("end 9", false);
    const int secondNote = yOf("2 nnn", true);
    ASSERT_GE(noteStart, 0) << shown;
    ASSERT_GE(noteEnd, 0) << shown;
    EXPECT_GT(noteStart, yOf("Line9", true)) << shown;
    EXPECT_LT(noteStart, yOf("Line10", true)) << shown;
    // The rest: below page 2's body, above its own note.
    EXPECT_GT(noteEnd, yOf("Line12", true)) << shown;
    EXPECT_LT(noteEnd, secondNote) << shown;
    EXPECT_LT(secondNote, yOf("Line13", true)) << shown;
}

}  // namespace
}  // namespace lks::richtext
