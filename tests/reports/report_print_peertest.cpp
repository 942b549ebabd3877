// Each report kind over an address table (or address book) of 1,000 records, built in the
// editor, printed to PDF and read back with poppler: the pages the report's rules give and
// every record, in order, on the page where it belongs.
// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_book.h"
#include "report_engine_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "platform/qt/qt_printer_device.h"
#include "reports/book_reports.h"
#include "reports/database_reports.h"
#include "reports/user_report.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/pdf_text_lines.h"
#include "tests/qt_test_application.h"

namespace lks::reports {
namespace {

// Builds each report into one rich text editor, prints it to a PDF and compares what poppler's
// tools read back with figures worked out from the record count. A test opens a table or uses a
// filled book, calls Build and then Print, which leaves the PDF path and the sheet count in the
// fixture, so checks on those concern the latest print. Records carry their number in their names,
// so one list of integers shows gaps, repeats and wrong order at once. Page indexes start at 0.
constexpr int kRecords = 1000;

// A record's name (NameOf) as pdftotext found it, and where.
struct Found {
    int page = 0;
    int number = 0;
};

// A word as pdftotext -bbox found it: its page and its top-left corner in inches.
struct FoundWord {
    int page = -1;
    QString text;
    double x = 0, y = 0;
};

// Runs pdftotext, whose -bbox output is XHTML with a page element around its word elements, and
// walks it once. Counting page starts from -1 gives the first page index 0. If the tool does not
// start, the expectation fails and the list stays empty.
std::vector<FoundWord> ReadPdfWords(const QString& pdf) {
    QProcess process;
    process.start("pdftotext", {"-bbox", pdf, "-"});
    EXPECT_TRUE(process.waitForFinished(60000));
    QXmlStreamReader xml(QString::fromUtf8(process.readAllStandardOutput()));
    std::vector<FoundWord> words;
    int page = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            // The attributes are taken before readElementText, which moves the reader on to the
            // word's end tag. Coordinates come in points, 72 to the inch, so an xMin of 216
            // becomes 3.0.
            const auto a = xml.attributes();
            const double x = a.value("xMin").toDouble() / 72, y = a.value("yMin").toDouble() / 72;
            words.push_back({page, xml.readElementText(), x, y});
        }
    }
    return words;
}

class ReportPrintTest : public ::testing::Test {
  protected:
    // Qt needs its application object before a widget is constructed, and SetUp constructs the
    // editor for each test.
    static void SetUpTestSuite() { lks::testing::TestApplication(); }
    void SetUp() override {
        edit = std::make_unique<richtext::TRtCustomRtfEdit>();
        edit->resize(800, 600);
    }
    void OpenTable() {
        f.MakeTable(f.File("Data/Thousand.dat"), testing::People(kRecords));
        f.Dbi().OpenAddressTable(f.File("Data/Thousand.dat"), false);
    }
    // Builds into the editor as the report windows do.
    void Build(int points, const std::function<void(ReportText&)>& build) {
        ReportFont font;
        font.Size = points;
        edit->BeginTextBuild();
        ReportText text(edit->RtfText(), font);
        // Some tests build several reports into the same editor, so the previous text has to go
        // before the new report is written.
        text.Clear();
        build(text);
        edit->SetCaretPos(0);
        edit->EndTextBuild();
    }
    // Prints every page and answers the numbers of `pattern` ("Name(\\d{4})") in reading
    // order: page, then top to bottom, then left to right.
    std::vector<Found> Print(const char* name, const QString& pattern) {
        pdf = dir.filePath(QString(name) + ".pdf");
        platform::QtPrinterDevice printer(pdf);
        printer.Printer().setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
        sheets = edit->Print(printer);
        // The temporary folder is deleted along with the fixture; a folder named in this variable
        // receives a copy that outlives the test.
        if (qEnvironmentVariableIsSet("LKS_KEEP_REPORT_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("LKS_KEEP_REPORT_PDF") + "/" + name + ".pdf");
        std::vector<lks::testing::FoundLine> lines = lks::testing::ReadPdfLines(pdf);
        std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
            if (a.page != b.page) return a.page < b.page;
            // Tops no more than 0.02 apart count as one row, so that records printed side by side
            // are ordered by xMin: 5.00 and 5.01 are one row, 5.00 and 5.20 are two.
            if (std::abs(a.yMin - b.yMin) > 0.02) return a.yMin < b.yMin;
            return a.xMin < b.xMin;
        });
        const QRegularExpression expression(pattern);
        std::vector<Found> found;
        for (const auto& line : lines) {
            // One line can hold several names, as in the address list, so each match is taken. The
            // pattern's first group must be the number; "0042" converts to 42.
            auto matches = expression.globalMatch(line.text);
            while (matches.hasNext())
                found.push_back({line.page, matches.next().captured(1).toInt()});
        }
        return found;
    }
    static std::vector<int> Numbers(const std::vector<Found>& found) {
        std::vector<int> numbers;
        for (const Found& f : found) numbers.push_back(f.number);
        return numbers;
    }
    // The end is excluded: Counting(0, 1000, 5) gives 0, 5, ... 995, which is 200 numbers.
    static std::vector<int> Counting(int from, int to, int step = 1) {
        std::vector<int> numbers;
        for (int i = from; i < to; i += step) numbers.push_back(i);
        return numbers;
    }

    addresses::testing::ModuleFixture f;
    QTemporaryDir dir;
    QString pdf;
    int sheets = 0;
    std::unique_ptr<richtext::TRtCustomRtfEdit> edit;
};

TEST_F(ReportPrintTest, PhoneListListsEveryRecordInOrderOnMorePagesInALargerFont) {
    OpenTable();
    std::map<int, int> pages;
    for (int points : {8, 12}) {
        SCOPED_TRACE(points);
        Build(points,
              [&](ReportText& text) { DatabaseReports(f.Module(), text, {}).PhoneList(false); });
        const auto found = Print("phones", "Name(\\d{4})");
        EXPECT_EQ(Numbers(found), Counting(0, kRecords));
        pages[points] = lks::testing::PdfPageCount(pdf);
        EXPECT_EQ(sheets, pages[points]);
        // Every page but the last holds as many rows as fit at that size; the first one
        // the header row too.
        std::map<int, int> perPage;
        for (const Found& one : found) ++perPage[one.page];
        // Without a second page, perPage[1] below would insert a zero, and the page formula at the
        // end of the loop would divide by it.
        ASSERT_GE(perPage.size(), 2u);
        const int full = perPage[1];
        EXPECT_GE(perPage[0], full - 2);
        EXPECT_LE(perPage[0], full - 1);
        // The first page is left out because its header takes room from the rows, and the last
        // because it holds only what remains.
        for (const auto& [page, rows] : perPage)
            if (page > 0 && page + 1 < pages[points]) {
                EXPECT_EQ(rows, full) << "page " << page;
            }
        // One first page plus the remaining rows divided by a full page, rounded up. With 60 rows
        // on a full page and 59 on the first, 941 remain: (941 + 59) / 60 = 16, so 17 pages.
        EXPECT_EQ(pages[points], 1 + (kRecords - perPage[0] + full - 1) / full);
    }
    EXPECT_GT(pages[12], pages[8]);
}

TEST_F(ReportPrintTest, PhoneNumbersOnlyLeavesOutRecordsWithoutOne) {
    OpenTable();
    Build(8, [&](ReportText& text) { DatabaseReports(f.Module(), text, {}).PhoneList(true); });
    // Every third record, starting with 0, has no phone number, so 666 of the 1,000 are expected,
    // beginning 1, 2, 4, 5.
    std::vector<int> expected;
    for (int i = 0; i < kRecords; ++i)
        if (i % 3 != 0) expected.push_back(i);
    EXPECT_EQ(Numbers(Print("phone-numbers", "Name(\\d{4})")), expected);
}

TEST_F(ReportPrintTest, AddressListPairsTheRecordsSideBySide) {
    OpenTable();
    Build(10, [&](ReportText& text) { DatabaseReports(f.Module(), text, {}).AddressList(); });
    const auto found = Print("addresses", "Name(\\d{4})");
    EXPECT_EQ(Numbers(found), Counting(0, kRecords));
    EXPECT_EQ(lks::testing::PdfPageCount(pdf), sheets);
    // Both records of a pair on one line, the odd one at the tab stop three inches right.
    std::map<QString, FoundWord> words;
    // The first names Pat0 to Pat999 are single words and differ from record to record, so they
    // can serve as keys; emplace keeps the first place where a word occurs.
    for (const FoundWord& word : ReadPdfWords(pdf)) words.emplace(word.text, word);
    for (int i = 0; i + 1 < kRecords; i += 2) {
        // A word that was not printed yields a default entry on page -1 at 0, 0. If both of a pair
        // are absent, page and height agree, but the three-inch distance still fails.
        const FoundWord& left = words[QString("Pat%1").arg(i)];
        const FoundWord& right = words[QString("Pat%1").arg(i + 1)];
        ASSERT_EQ(left.page, right.page) << i;
        ASSERT_NEAR(left.y, right.y, 0.02) << i;
        ASSERT_NEAR(right.x - left.x, 3.0, 0.02) << i;
    }
}

TEST_F(ReportPrintTest, AllRecordsTwoToAPage) {
    OpenTable();
    // AllRecords takes fields by display name, so the table's field names are translated first.
    const std::vector<std::string> chosen{
        f.fieldNames.GetDisplayName("LAST"), f.fieldNames.GetDisplayName("FIRST"),
        f.fieldNames.GetDisplayName("ADDRESS1"), f.fieldNames.GetDisplayName("CITY"),
        f.fieldNames.GetDisplayName("PHONE1")};
    for (int points : {8, 12}) {
        SCOPED_TRACE(points);
        Build(points, [&](ReportText& text) {
            DatabaseReports(f.Module(), text, {})
                .AllRecords({.PrintBlankLines = true, .TwoPerPage = true}, chosen);
        });
        // The pattern is tied to the record's title because the last name is also printed as a
        // chosen field, and a bare name pattern would count it again.
        const auto found = Print("all-records", "Record for Pat\\d+ Name(\\d{4})");
        ASSERT_EQ(Numbers(found), Counting(0, kRecords));
        EXPECT_EQ(lks::testing::PdfPageCount(pdf), kRecords / 2);
        // Two records share a page at either font size: records 6 and 7 both belong on page 3.
        for (const Found& one : found) ASSERT_EQ(one.page, one.number / 2) << one.number;
    }
}

TEST_F(ReportPrintTest, UserReportRowsFollowTheFirstColumnsIndex) {
    // Stored in reverse: the LAST index of the first column puts them in order.
    std::vector<testing::Row> rows = testing::People(kRecords);
    // Rows are stored from 999 down to 0, so a report that followed the storage order would come
    // out backwards and fail.
    std::reverse(rows.begin(), rows.end());
    f.MakeTable(f.File("Data/Thousand.dat"), rows);
    f.Dbi().OpenAddressTable(f.File("Data/Thousand.dat"), false);
    f.Dbi().SelectIndex("");
    TRptObj definition;
    ASSERT_TRUE(definition.AddColumn("LAST", "Surname"));
    ASSERT_TRUE(definition.AddColumn("CITY", "Town"));
    ASSERT_TRUE(definition.AddColumn("PHONE1", "Telephone"));
    ASSERT_TRUE(definition.SaveToFile(f.File("Reports.rpc")));
    // The report is built from the definition read back from disk, so the columns and headings
    // must survive the round trip through the file.
    TRptObj loaded;
    ASSERT_TRUE(loaded.LoadFromFile(f.File("Reports.rpc")));
    Build(10, [&](ReportText& text) { BuildUserReport(loaded, f.Module(), text, false, {}); });
    const auto found = Print("user", "Name(\\d{4})");
    EXPECT_EQ(Numbers(found), Counting(0, kRecords));
    const auto lines = lks::testing::ReadPdfLines(pdf);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().text.contains("Surname")) << lines.front().text.toStdString();
    EXPECT_EQ(lks::testing::PdfPageCount(pdf), sheets);
}

class BookPrintTest : public ReportPrintTest {
  protected:
    void SetUp() override {
        ReportPrintTest::SetUp();
        for (int i = 0; i < kRecords; ++i) {
            // Dropping the first four characters of the name leaves its digits, so record 42
            // becomes "Book0042" and fits the Book(\d{4}) patterns.
            const std::string name = "Book" + testing::NameOf(i).substr(4);
            const std::vector<std::string> lines{name + " Line", std::to_string(i) + " Elm St",
                                                 "Springfield IL"};
            // Every fifth entry is tagged, 200 in all, and every even one gets a phone number, 500
            // in all; the tests on tagged entries and phone lists count on this.
            book.AddEntry(lines, name, i % 5 == 0 ? 1 : 0, "",
                          {i % 2 == 0 ? "555-0" + std::to_string(i) : "", "", "", "", ""});
        }
    }
    addresses::TBookList book;
};

TEST_F(BookPrintTest, AllDataPagesFollowTheFontSize) {
    for (const auto& [points, perPage] : {std::pair{8, 4}, std::pair{10, 3}, std::pair{12, 2}}) {
        SCOPED_TRACE(points);
        Build(points, [&](ReportText& text) {
            // The size is passed twice: Build sets it on the text's font, and AllData takes it as
            // an argument of its own. The two have to agree.
            BookReports(book, text, {})
                .AllData(false, BookPageBreaks::AvoidSplitting, points, false);
        });
        const auto found = Print("book-all", "Record for: +Book(\\d{4})");
        ASSERT_EQ(Numbers(found), Counting(0, kRecords));
        // Rounded up: 4, 3 and 2 entries a page give 250, 334 and 500 pages. Entry 7 then falls on
        // page 1, 2 and 3 respectively.
        EXPECT_EQ(lks::testing::PdfPageCount(pdf), (kRecords + perPage - 1) / perPage);
        for (const Found& one : found) ASSERT_EQ(one.page, one.number / perPage) << one.number;
    }
}

TEST_F(BookPrintTest, TaggedAllDataBreaksByPositionInTheBook) {
    Build(12, [&](ReportText& text) {
        BookReports(book, text, {}).AllData(true, BookPageBreaks::AvoidSplitting, 12, false);
    });
    const auto found = Print("book-tagged", "Record for: +Book(\\d{4})");
    ASSERT_EQ(Numbers(found), Counting(0, kRecords, 5));
    // Entries 0, 5, 10...: a break after every even position, so one or two a page.
    for (const Found& one : found) EXPECT_EQ(one.page, one.number / 10) << one.number;
}

TEST_F(BookPrintTest, PhoneAndAddressListsListEveryEntryInOrder) {
    Build(10, [&](ReportText& text) { BookReports(book, text, {}).PhoneList(true); });
    EXPECT_EQ(Numbers(Print("book-phones", "Book(\\d{4})")), Counting(0, kRecords, 2));
    Build(10, [&](ReportText& text) { BookReports(book, text, {}).AddressList(); });
    // The trailing " Line" ties the match to the first address line that SetUp gave each entry.
    const auto found = Print("book-addresses", "Book(\\d{4}) Line");
    EXPECT_EQ(Numbers(found), Counting(0, kRecords));
    EXPECT_EQ(lks::testing::PdfPageCount(pdf), sheets);
}

}  // namespace
}  // namespace lks::reports
