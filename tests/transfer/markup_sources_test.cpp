// The HTML and XML import sources: the page's character set by its mark or declaration, cells
// read in one pass with spans reaching no further than the table's real rows and cells, and
// XML records whose values are attributes.
#include "transfer/forms/markup_sources.h"
#include "transfer/html_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace lks::transfer {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Gives each test a folder named after it, so tests running side by side do not meet in the same
// files.
class MarkupFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("lks_markup_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that broke off may have left, since TearDown would not have been
        // reached.
        fs::remove_all(folder_);
        // Names of parameterized tests contain a slash, so the path can be more than one folder
        // deep and the parents have to be made too.
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path Write(const std::string& name, const std::string& bytes) const {
        fs::path file = folder_ / name;
        // Binary mode matters here: the pages are compared by their exact bytes, UTF-16 included.
        // The unnamed stream closes with the statement, before the source opens the file.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    fs::path folder_;
};

// Column names, then each record's values.
Rows Read(RecordSource& source) {
    // The braces make a list of one row, the column names. Columns is asked before the first Next,
    // so a source has to know its columns by then.
    Rows rows{source.Columns()};
    std::vector<SourceValue> row;
    // The same row object is passed to each call, so its values are copied out before the next
    // one.
    while (source.Next(row)) {
        rows.emplace_back();
        for (const SourceValue& value : row) rows.back().push_back(value.text);
    }
    return rows;
}

// A span as wide as 99,999 columns reaches no further than the widest row of real cells;
// spanned cells hold their text in their first column only.
TEST_F(MarkupFiles, AHugeSpanReachesOnlyAsFarAsTheWidestRealRow) {
    std::string page = "<table><tr><th>LAST</th><th>FIRST</th><th>CITY</th></tr>";
    for (int i = 0; i < 50; ++i) page += "<tr><td colspan=99999>Lee</td></tr>";
    page += "<tr><td colspan=\"2\">Rye</td><td>Ely</td></tr></table>";
    const auto source = OpenHtmlSource(Write("span.html", page));
    const Rows rows = Read(*source);
    // The header, the 50 spanned rows and the last row.
    ASSERT_EQ(rows.size(), 52u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"LAST", "FIRST", "CITY"}));
    // The header has three real cells, so the span of 99,999 ends at column 3. The source fills
    // the row up to the column count with empty values.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"Lee", "", ""}));
    // A span that fits keeps its width: Rye takes two columns and Ely lands in the third.
    EXPECT_EQ(rows[51], (std::vector<std::string>{"Rye", "", "Ely"}));
}

// The width is given apart from the rows because a row may be shorter than the table.
struct SpanCase {
    std::string name;
    std::string table;
    std::size_t width;
    Rows rows;
};

class HtmlSpans : public ::testing::TestWithParam<SpanCase> {};

// Works on ReadHtmlTable directly, where short rows stay short. The filling up seen in the sources
// is not done at this level.
TEST_P(HtmlSpans, ReachNoFurtherThanTheRealRowsAndCells) {
    const HtmlTable table =
        ReadHtmlTable("<html><body><table>" + GetParam().table + "</table></body></html>");
    EXPECT_EQ(table.width, GetParam().width);
    EXPECT_EQ(table.rows, GetParam().rows);
}

// In the second case the table is two columns wide. The long row span of a leaves room for c,
// giving an empty cell and c, but the next row has two cells of its own, so the span ends there
// and f starts in the first column again. In the third case a gives up all but two columns to
// leave one for b. A spanned column shows as an empty cell when a real cell follows it, so c with
// a span of two and nothing after it is a row of one.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlSpans,
    ::testing::Values(
        SpanCase{"RowSpanPushesTheCellsBelowAside",
                 "<tr><td rowspan=2>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td></tr>",
                 3,
                 {{"a", "b", "c"}, {"", "d", "e"}}},
        // It would have pushed d and e past the widest row.
        SpanCase{"RowSpanGivesWayToTheRowsOwnCells",
                 "<tr><td rowspan=65534>a</td><td>b</td></tr><tr><td>c</td></tr>"
                 "<tr><td>d</td><td>e</td></tr><tr><td>f</td></tr>",
                 2,
                 {{"a", "b"}, {"", "c"}, {"d", "e"}, {"f"}}},
        SpanCase{"ColumnSpanLeavesRoomForTheCellsAfterIt",
                 "<tr><td>1</td><td>2</td><td>3</td></tr>"
                 "<tr><td colspan=99999>a</td><td>b</td></tr><tr><td colspan=2>c</td></tr>",
                 3,
                 {{"1", "2", "3"}, {"a", "", "b"}, {"c"}}},
        SpanCase{"BothWays",
                 "<tr><td colspan=2 rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr>"
                 "<tr><td>d</td><td>e</td><td>f</td></tr>",
                 3,
                 {{"a", "", "b"}, {"", "", "c"}, {"d", "e", "f"}}},
        SpanCase{"ZeroAndJunkSpansCountOne",
                 "<tr><td colspan=0>a</td><td colspan=x>b</td><td colspan=-3>c</td></tr>",
                 3,
                 {{"a", "b", "c"}}},
        SpanCase{"CellsLeftOpen", "<tr><td>a<td>b</tr><tr><td>c</tr>", 2, {{"a", "b"}, {"c"}}},
        SpanCase{"NoRows", "", 0, {}}),
    [](const ::testing::TestParamInfo<SpanCase>& info) { return info.param.name; });

// Covers what may and may not count as a table: one inside a comment or a script is passed over,
// one inside a cell becomes lines of that cell's text, and a second table on the page is left out.
// Within a cell, runs of white space shrink to one blank while each &nbsp; keeps its own.
// Paragraphs and <br> become line breaks, &#150; is read as the Windows-1252 dash U+2013, and an
// unknown entity stays as written.
TEST(HtmlTable, CellsAreTheirTextWithoutMarkup) {
    const HtmlTable table = ReadHtmlTable(
        "<!-- <table><tr><td>not this</td></tr></table> -->"
        "<script>document.write('<table><tr><td>nor this')</script>"
        "<table border=1><caption>Left out</caption><thead><tr><TH>Name</TH><th>Note</th></tr>"
        "</thead><tbody><tr><td> <b>Zo&euml;</b>  &amp;\n O&#39;Brien </td>"
        "<td><p>one</p><p>two&nbsp;&nbsp;x<br>three</p>4 &lt; 5 &#x41;&#150;&bogus;</td></tr>"
        "<tr><td>outer <table><tr><td>inner</td></tr></table> end</td><td></td></tr></tbody>"
        "</table><table><tr><td>second table</td></tr></table>");
    EXPECT_EQ(table.width, 2u);
    EXPECT_EQ(table.rows,
              (Rows{{"Name", "Note"},
                    {"Zo\u00EB & O'Brien", "one\r\ntwo  x\r\nthree\r\n4 < 5 A\u2013&bogus;"},
                    {"outer\r\ninner\r\nend", ""}}));
}

// The bytes are the page as it lies on disk, marks included, and not text in any one encoding.
struct CharsetCase {
    std::string name;
    std::string bytes;
};

// Joins the folder and Write of MarkupFiles with a parameter, which needs WithParamInterface
// because the fixture already has ::testing::Test as its base.
class HtmlCharsets : public MarkupFiles, public ::testing::WithParamInterface<CharsetCase> {};

// Each page holds one record whose name is "Zoë Ørsted" in the page's own character set.
TEST_P(HtmlCharsets, ThePageIsReadInItsOwnCharacterSet) {
    const auto source = OpenHtmlSource(Write("page.html", GetParam().bytes));
    EXPECT_EQ(Read(*source), (Rows{{"LAST"}, {"Zo\u00EB \u00D8rsted"}}));
}

// Takes UTF-16 text and writes the mark FF FE, then each unit low byte first: U+00D8 becomes D8
// 00.
std::string Utf16Le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The start of a page with one column, up to the open cell. Each case adds the name in its own
// bytes and closes the table. A std::string, so literals can be joined to it from either side.
const std::string kTable = "<table><tr><th>LAST</th></tr><tr><td>";

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlCharsets,
    ::testing::Values(
        CharsetCase{"Windows1252Meta", "<html><head><meta charset=windows-1252></head><body>" +
                                           kTable + "Zo\xEB \xD8rsted</td></tr></table>"},
        CharsetCase{"Latin1HttpEquiv",
                    "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                    "charset=ISO-8859-1\"></HEAD><BODY>" +
                        kTable + "Zo\xEB \xD8rsted</td></tr></table>"},
        CharsetCase{"UndeclaredWindows1252", kTable + "Zo\xEB \xD8rsted</td></tr></table>"},
        CharsetCase{"Utf8Meta", "<meta charset=\"utf-8\">" + kTable +
                                    "Zo\xC3\xAB \xC3\x98rsted</td></tr></table>"},
        // The mark wins over what the page declares.
        CharsetCase{"Utf8Mark", "\xEF\xBB\xBF<meta charset=windows-1252>" + kTable +
                                    "Zo\xC3\xAB \xC3\x98rsted</td></tr></table>"},
        CharsetCase{"Utf16Mark",
                    Utf16Le(u"<table><tr><th>LAST</th></tr><tr><td>Zo\u00EB \u00D8rsted</td>"
                            u"</tr></table>")}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) { return info.param.name; });

TEST_F(MarkupFiles, APageWithoutATableIsRefused) {
    const fs::path file = Write("none.html", "<html><body><p>no table</p></body></html>");
    // Caught by hand instead of with EXPECT_THROW, because the message is checked as well: the
    // full path of the file, then the reason.
    try {
        OpenHtmlSource(file);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), file.string() + " holds no table");
    }
}

// Records whose values are attributes, elements or both; the columns in the order first met.
TEST_F(MarkupFiles, XmlRecordsReadTheirAttributesAsFields) {
    const auto source =
        OpenXmlSource(Write("records.xml",
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Records>\n"
                            "  <Record LAST=\"Lee\" CITY=\"Oslo &amp; Bergen\"/>\n"
                            "  <Record LAST='Rye'><FIRST>Ann</FIRST></Record>\n"
                            "  <Record><CITY>Ely</CITY></Record>\n</Records>\n"));
    // FIRST is first met in the second record, yet it is among the columns before any record is
    // read, and the first record has an empty value for it. Columns follow the order in which
    // names are met, LAST and CITY from the first record, and a value is placed by its name
    // whether it came from an attribute or an element.
    EXPECT_EQ(Read(*source), (Rows{{"LAST", "CITY", "FIRST"},
                                   {"Lee", "Oslo & Bergen", ""},
                                   {"Rye", "", "Ann"},
                                   {"", "Ely", ""}}));
}

}  // namespace
}  // namespace lks::transfer
