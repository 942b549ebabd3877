// The address-book reports built into a text engine and read back.
#include <gtest/gtest.h>

#include <algorithm>

#include "addresses/address_book.h"
#include "report_engine_support.h"
#include "reports/book_reports.h"

namespace lks::reports {
namespace {

using testing::ReportEngine;

// Entry i: "Entry i", two lines, and extra fields as given.
void Add(addresses::TBookList& book, int i, const std::array<std::string, 5>& extras = {},
         int tag = 0, int lines = 2) {
    // Line l of entry i reads "E<i> L<l+1>", so a paragraph read back shows which entry and which
    // line it came from: eight lines for entry 0 run from "E0 L1" to "E0 L8".
    std::vector<std::string> text;
    for (int l = 0; l < lines; ++l)
        text.push_back("E" + std::to_string(i) + " L" + std::to_string(l + 1));
    book.AddEntry(text, "Entry " + std::to_string(i), tag, "", extras);
}

class BookReportsTest : public ::testing::Test {
  protected:
    // The engine is cleared first, so a second build in the same test reads back its own
    // paragraphs and none of the earlier ones. The report objects end with the call, but the
    // engine keeps the document, which PageStarts() and ParagraphRecords() can then inspect.
    std::vector<std::string> Build(const std::function<void(BookReports&)>& build) {
        ReportText text(engine.text, font);
        text.Clear();
        BookReports reports(book, text, {});
        build(reports);
        return engine.Paragraphs();
    }
    // The first paragraph of each page after the first: the titles that start a page.
    std::vector<std::string> PageStarts() const {
        std::vector<std::string> starts;
        // A page break is a flag on the paragraph that starts the new page, so the first page,
        // which has none, does not appear here. The cast to char is enough for the plain ASCII
        // titles.
        for (const richtext::TParagraph* p : engine.ParagraphRecords())
            if (p->ParFlags() & richtext::kParPageBreak) {
                std::u16string t(p->FirstLine()->Text());
                starts.emplace_back(t.begin(), t.end());
            }
        return starts;
    }
    // The whole paragraph must match: "E0 L6" is not found in "E0 L6\tE1 L6".
    static bool Has(const std::vector<std::string>& pars, const std::string& text) {
        return std::find(pars.begin(), pars.end(), text) != pars.end();
    }

    addresses::TBookList book;
    ReportEngine engine;
    ReportFont font;
};

// The sizes sit on both sides of each change: four records turn to three between 8 and 9 points,
// and three to two between 11 and 12.
TEST(RecordsPerPageTest, FollowTheFontSize) {
    EXPECT_EQ(RecordsPerPage(8), 4);
    EXPECT_EQ(RecordsPerPage(9), 3);
    EXPECT_EQ(RecordsPerPage(11), 3);
    EXPECT_EQ(RecordsPerPage(12), 2);
    EXPECT_EQ(RecordsPerPage(20), 2);
}

// A row is five cells and each cell is a paragraph, so the header and two entries make 15. Entry 1
// has neither number nor email and drops out with true; with false all three entries are counted.
TEST_F(BookReportsTest, PhoneListKeepsAnEntryWithOnlyAnEmail) {
    Add(book, 0, {"555-0100", "", "", "", ""});
    Add(book, 1);
    Add(book, 2, {"", "", "x@example.com", "", ""});
    const auto pars = Build([](BookReports& r) { EXPECT_EQ(r.PhoneList(true), 2); });
    ASSERT_EQ(pars.size(), 15u);
    EXPECT_EQ(std::vector<std::string>(pars.begin(), pars.begin() + 5),
              (std::vector<std::string>{"DESCRIPTION", "PHONE #1", "PHONE# 2", "FAX", "EMAIL"}));
    EXPECT_EQ(pars[5], "Entry 0");
    EXPECT_EQ(pars[6], "555-0100");
    EXPECT_EQ(pars[10], "Entry 2");
    EXPECT_EQ(pars[14], "x@example.com");
    Build([](BookReports& r) { EXPECT_EQ(r.PhoneList(false), 3); });
}

// Entries 0 and 1 share a row, their lines joined by a tab. Entry 1 has two lines, so from the
// third line on entry 0 stands without a tab, and entry 2 has no partner at all.
TEST_F(BookReportsTest, AddressListPairsEntriesAndShowsSixLinesOfEight) {
    Add(book, 0, {}, 0, 8);
    Add(book, 1);
    Add(book, 2);
    const auto pars = Build([](BookReports& r) { EXPECT_EQ(r.AddressList(), 3); });
    EXPECT_EQ(pars[0], "Address List");
    EXPECT_TRUE(Has(pars, "E0 L1\tE1 L1"));
    EXPECT_TRUE(Has(pars, "E0 L2\tE1 L2"));
    EXPECT_TRUE(Has(pars, "E0 L6"));
    EXPECT_FALSE(Has(pars, "E0 L7"));
    EXPECT_TRUE(Has(pars, "E2 L1"));
}

// The tab stop of every block line in the header's tab table.
int32_t TabStopOf(const richtext::TRtRTFTextInput& text, const richtext::TParagraph& par) {
    // A paragraph's tab set holds entry numbers of the header's table, not positions, so the
    // number has to be looked up there. The first entry found decides; 0 means the paragraph has
    // no tab stop.
    for (int entry = 0; entry < 64; ++entry)
        if (par.TabSet().Contains(entry)) return text.Header().TabPositions()[entry];
    return 0;
}

TEST_F(BookReportsTest, BlockLinesAlignAtTheTabStop) {
    Add(book, 0, {"555-0100", "", "", "", ""}, 0, 3);
    Build([](BookReports& r) { r.RecordBlock(0, false); });
    for (const richtext::TParagraph* p : engine.ParagraphRecords()) {
        std::u16string t(p->FirstLine()->Text());
        // The title has no tab and is skipped. The engine is laid out in twips, 1440 to the inch,
        // so 1800 is 1.25 inches.
        if (t.find(u'\t') != std::u16string::npos) {
            EXPECT_EQ(TabStopOf(engine.text, *p), 1800);
        }
    }
}

TEST_F(BookReportsTest, RecordBlockShowsAllEightLinesAndBlankOnesOnRequest) {
    Add(book, 0, {"555-0100", "", "", "", "note"}, 0, 8);
    auto pars = Build([](BookReports& r) { r.RecordBlock(0, false); });
    EXPECT_EQ(pars[0], "Record for:  Entry 0");
    EXPECT_TRUE(Has(pars, "Line# 8:\tE0 L8"));
    EXPECT_TRUE(Has(pars, "Phone:\t555-0100"));
    EXPECT_TRUE(Has(pars, "Comments:\tnote"));
    EXPECT_FALSE(Has(pars, "Fax:\t"));
    pars = Build([](BookReports& r) { r.RecordBlock(0, true); });
    EXPECT_TRUE(Has(pars, "Fax:\t"));
    // Index 5 is past the single entry, so nothing is built; the cleared engine still holds one
    // empty paragraph.
    pars = Build([](BookReports& r) { r.CurrentRecord(5, false); });
    EXPECT_EQ(pars, (std::vector<std::string>{""}));
}

TEST_F(BookReportsTest, PageBreaksFollowTheOptionAndThePositionInTheBook) {
    for (int i = 0; i < 9; ++i) Add(book, i, {}, i == 1 || i == 2 || i == 3 || i == 7 ? 1 : 0);
    // 12 points: two a page.
    Build([](BookReports& r) {
        EXPECT_EQ(r.AllData(false, BookPageBreaks::AvoidSplitting, 12, false), 9);
    });
    EXPECT_EQ(PageStarts(),
              (std::vector<std::string>{"Record for:  Entry 2", "Record for:  Entry 4",
                                        "Record for:  Entry 6", "Record for:  Entry 8"}));
    // No option selected: the same rule; 8 points: four a page.
    Build([](BookReports& r) { r.AllData(false, BookPageBreaks::None, 8, false); });
    EXPECT_EQ(PageStarts(),
              (std::vector<std::string>{"Record for:  Entry 4", "Record for:  Entry 8"}));
    Build([](BookReports& r) { r.AllData(false, BookPageBreaks::Continuous, 8, false); });
    EXPECT_TRUE(PageStarts().empty());
    Build([](BookReports& r) { r.AllData(false, BookPageBreaks::SeparatePages, 8, false); });
    // Nine entries on nine pages need eight breaks, as the first page has none.
    EXPECT_EQ(PageStarts().size(), 8u);
    // Tagged entries 1, 2, 3 and 7 at two a page: breaks after positions 2 and 4 of the book.
    Build([](BookReports& r) {
        EXPECT_EQ(r.AllData(true, BookPageBreaks::AvoidSplitting, 12, false), 4);
    });
    // Entry 1 is second in the book, so a break follows it and Entry 2 starts a page; Entry 3 is
    // fourth, so Entry 7 starts the next. Counting the printed records instead would put the break
    // before Entry 3.
    EXPECT_EQ(PageStarts(),
              (std::vector<std::string>{"Record for:  Entry 2", "Record for:  Entry 7"}));
}

}  // namespace
}  // namespace lks::reports
