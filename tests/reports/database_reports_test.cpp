// The reports over the address table, built into a text engine and read back paragraph by
// paragraph: which records, in which order, in which cells.
#include <gtest/gtest.h>

#include <algorithm>

#include "report_engine_support.h"
#include "reports/database_reports.h"
#include "reports/user_report.h"
#include "tabledb/table.h"

namespace lks::reports {
namespace {

using testing::NameOf;
using testing::ReportEngine;
using testing::Row;

// A test first writes and opens its table with Open(), then runs a report with Build() and checks
// the paragraphs returned. The record count comes from the report's own return value, checked
// inside the callback.
class DatabaseReportsTest : public ::testing::Test {
  protected:
    void Open(const std::vector<Row>& rows) {
        // The rows have to be in the file before the module opens that same path.
        f.MakeTable(f.File("Data/Reports.dat"), rows);
        f.Dbi().OpenAddressTable(f.File("Data/Reports.dat"), false);
    }
    std::vector<std::string> Build(const std::function<void(DatabaseReports&)>& build) {
        ReportText text(engine.text, font);
        // Clearing lets one test build several reports in turn, each read back without the
        // paragraphs of the one before.
        text.Clear();
        DatabaseReports reports(f.Module(), text, progress);
        build(reports);
        return engine.Paragraphs();
    }
    // The display names of all fields in the order of the field list. The record reports take
    // their chosen fields by display name, not by the table's field name.
    std::vector<std::string> Chosen() const {
        std::vector<std::string> all;
        for (int i = 0; i < f.fieldNames.FieldCount(); ++i)
            all.push_back(f.fieldNames.Entry(i).DisplayName);
        return all;
    }

    addresses::testing::ModuleFixture f;
    ReportEngine engine;
    ReportFont font;
    std::vector<std::string> shown;
    // Keeps the progress texts in the order they were shown, so a test can look at the last one as
    // well as search for one in between.
    ReportProgress progress{.Show = [this](const std::string& t) { shown.push_back(t); },
                            .ProcessMessages = {}};
};

TEST_F(DatabaseReportsTest, PhoneListRowsAndThePhoneNumbersOnlyChoice) {
    Open(testing::People(6));
    const auto all = Build([](DatabaseReports& r) { EXPECT_EQ(r.PhoneList(false), 6); });
    // A header row of six cells, then six per record.
    ASSERT_EQ(all.size(), 7u * 6u);
    // The heading over the first names is an empty cell, but it still takes its place, so a row
    // stays six cells wide.
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 6),
              (std::vector<std::string>{"LAST NAME", "", "ORG", "PHONE# 1", "PHONE# 2", "FAX"}));
    // Cell 6 is the first of the second row, the one for record 0. Its first name "Pat0" is cut to
    // "P".
    EXPECT_EQ(all[6], NameOf(0));
    EXPECT_EQ(all[7], "P");  // the initial alone
    EXPECT_EQ(shown.back(), "Please Wait...");
    // The counting text is searched for because it is not the last one shown: "Please Wait..."
    // comes after it.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "6 of 6 Records..."), shown.end());

    // Records 0 and 3 have no number: left out.
    const auto phones = Build([](DatabaseReports& r) { EXPECT_EQ(r.PhoneList(true), 4); });
    std::vector<std::string> names;
    // Starting at 6 skips the header row, and steps of 6 land on the last-name cell of each
    // record.
    for (std::size_t i = 6; i < phones.size(); i += 6) names.push_back(phones[i]);
    EXPECT_EQ(names, (std::vector<std::string>{NameOf(1), NameOf(2), NameOf(4), NameOf(5)}));
}

TEST_F(DatabaseReportsTest, AddressListPairsRecordsAndShowsTheLastOneAlone) {
    Open(testing::People(3));
    const auto pars = Build([](DatabaseReports& r) { EXPECT_EQ(r.AddressList(), 3); });
    ASSERT_GE(pars.size(), 2u);
    EXPECT_EQ(pars[0], "Address List");
    // The address lines end in a blank where the name has no suffix.
    const auto has = [&](const std::string& text) {
        // Blanks are removed from both texts before they are compared, but tabs stay, so the split
        // between the left and right address is still checked. The paragraph is taken by value,
        // which leaves the report's text as it was.
        return std::any_of(pars.begin(), pars.end(), [&](std::string p) {
            std::erase(p, ' ');
            std::string wanted = text;
            std::erase(wanted, ' ');
            return p == wanted;
        });
    };
    EXPECT_TRUE(has("Pat0 " + NameOf(0) + "\tPat1 " + NameOf(1)));
    EXPECT_TRUE(has("100 Main St\t101 Main St"));
    // With three records the third has no partner, so its lines carry no tab.
    EXPECT_TRUE(has("Pat2 " + NameOf(2)));
    EXPECT_TRUE(has("102 Main St"));
}

TEST_F(DatabaseReportsTest, NoteOptions) {
    // A carriage return separates the paragraphs of a note. FirstParagraph stops before it, and
    // takes the whole text when there is none.
    const std::string note = "First line\rSecond line";
    EXPECT_EQ(NoteText(note, NoteOption::DontPrint), "");
    EXPECT_EQ(NoteText(note, NoteOption::FirstParagraph), "First line");
    EXPECT_EQ(NoteText("no return", NoteOption::FirstParagraph), "no return");
    EXPECT_EQ(NoteText(std::string(500, 'n'), NoteOption::First420Characters),
              std::string(420, 'n'));
    EXPECT_EQ(NoteText(note, NoteOption::EntireNote), note);
    EXPECT_EQ(BuildWholeName("Ann", "B", "Cole"), "Ann B Cole");
    // An empty middle part adds no second blank between the other two.
    EXPECT_EQ(BuildWholeName("Ann", "", "Cole"), "Ann Cole");
}

TEST_F(DatabaseReportsTest, RecordSectionShowsChosenFieldsAndBlankOnesOnRequest) {
    // PersonRow() sets no FAX, which makes that field the blank one for the checks below.
    Row row = testing::PersonRow(1);
    row["NOTE"] = "Call first\rthen write";
    Open({row});
    const std::string city = f.fieldNames.GetDisplayName("CITY");
    const std::string fax = f.fieldNames.GetDisplayName("FAX");
    const std::string noteLabel = f.fieldNames.GetDisplayName("NOTE");
    const std::vector<std::string> chosen{city, fax, noteLabel};
    RecordReportOptions options;
    auto pars = Build([&](DatabaseReports& r) { r.RecordSection(options, chosen); });
    EXPECT_EQ(pars[0], "Record for Pat1 " + NameOf(1));
    EXPECT_NE(std::find(pars.begin(), pars.end(), city + "\tSpringfield"), pars.end());
    EXPECT_NE(std::find(pars.begin(), pars.end(), noteLabel + "\tCall first"), pars.end());
    // A label followed by a bare tab is how a blank field would look; by default it is left out.
    EXPECT_EQ(std::find(pars.begin(), pars.end(), fax + "\t"), pars.end());

    options.PrintBlankLines = true;
    options.Note = NoteOption::DontPrint;
    pars = Build([&](DatabaseReports& r) { r.RecordSection(options, chosen); });
    EXPECT_NE(std::find(pars.begin(), pars.end(), fax + "\t"), pars.end());
    // DontPrint empties the note's text but does not remove the field, so with blank lines on its
    // label is still printed, like that of the empty fax.
    EXPECT_NE(std::find(pars.begin(), pars.end(), noteLabel + "\t"), pars.end());
}

// Seven records at two a page fill pages 0-1, 2-3, 4-5 and 6, so breaks stand before records 2, 4
// and 6. The last page holds one record and has no break after it.
TEST_F(DatabaseReportsTest, AllRecordsBreakPagesAfterEverySecondRecord) {
    Open(testing::People(7));
    RecordReportOptions options{.TwoPerPage = true};
    const auto chosen = Chosen();
    Build([&](DatabaseReports& r) { EXPECT_EQ(r.AllRecords(options, chosen), 7); });
    std::vector<std::string> breaksBefore;
    for (const richtext::TParagraph* p : engine.ParagraphRecords())
        if (p->ParFlags() & richtext::kParPageBreak) {
            std::u16string text(p->FirstLine()->Text());
            breaksBefore.emplace_back(text.begin(), text.end());
        }
    EXPECT_EQ(breaksBefore, (std::vector<std::string>{"Record for Pat2 " + NameOf(2),
                                                      "Record for Pat4 " + NameOf(4),
                                                      "Record for Pat6 " + NameOf(6)}));
}

// PersonRow() tags each tenth record, so of 0 to 24 these are 0, 10 and 20.
TEST_F(DatabaseReportsTest, AllRecordsWithTagsReportOnlyTaggedRecords) {
    Open(testing::People(25));
    RecordReportOptions options{.TaggedOnly = true};
    const auto chosen = Chosen();
    const auto pars =
        Build([&](DatabaseReports& r) { EXPECT_EQ(r.AllRecords(options, chosen), 3); });
    // The chosen fields add paragraphs of their own, so the records are recognised by their title
    // line.
    std::vector<std::string> titles;
    for (const std::string& p : pars)
        if (p.starts_with("Record for ")) titles.push_back(p);
    EXPECT_EQ(titles, (std::vector<std::string>{"Record for Pat0 " + NameOf(0),
                                                "Record for Pat10 " + NameOf(10),
                                                "Record for Pat20 " + NameOf(20)}));
}

TEST_F(DatabaseReportsTest, TheWalkPutsTheTableBackWhereItWas) {
    Open(testing::People(5));
    // First() and two steps leave the table at record 2. A report walks this same table, so it has
    // to return there afterwards, and the table must no longer count as busy.
    f.Dbi().First();
    f.Dbi().NextRecord();
    f.Dbi().NextRecord();
    Build([](DatabaseReports& r) { r.PhoneList(false); });
    EXPECT_EQ(f.Dbi().GetFieldText("LAST"), NameOf(2));
    EXPECT_FALSE(f.Dbi().Busy());
}

// Another copy of the program sharing the folder leaves the table's configuration record in
// the table when it closes it; no report lists it.
TEST_F(DatabaseReportsTest, NoReportListsTheConfigurationRecordAnotherCopyLeft) {
    Open(testing::People(3));
    // The record goes into the file after the table is open, as it would with a second program at
    // work on it.
    addresses::testing::ModuleFixture::AddConfigRecordAsAnotherCopy(f.File("Data/Reports.dat"),
                                                                    "T");
    const auto chosen = Chosen();
    // One column is needed here: a definition without columns builds nothing, and the user report
    // would then list no rows.
    TRptObj definition;
    ASSERT_TRUE(definition.AddColumn("LAST", "Name"));
    struct Case {
        // Each case returns its number of records, so the four built-in reports and the user
        // report run through the same checks. The name is also compared below to pick the expected
        // count, so renaming "tagged records" changes that check.
        const char* name;
        std::function<int(DatabaseReports&)> build;
    };
    const std::vector<Case> cases{
        {"phone list", [](DatabaseReports& r) { return r.PhoneList(false); }},
        {"address list", [](DatabaseReports& r) { return r.AddressList(); }},
        {"all records", [&](DatabaseReports& r) { return r.AllRecords({}, chosen); }},
        {"tagged records",
         [&](DatabaseReports& r) { return r.AllRecords({.TaggedOnly = true}, chosen); }},
        {"user report", [&](DatabaseReports&) {
             // The user report is not a method of DatabaseReports, so this case ignores its
             // argument and writes through its own ReportText to the same engine, which Build()
             // has just cleared and reads afterwards.
             ReportText text(engine.text, font);
             return BuildUserReport(definition, f.Module(), text, false, progress);
         }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int rows = 0;
        const auto pars = Build([&](DatabaseReports& r) { rows = c.build(r); });
        // Of records 0 to 2 just record 0 is tagged; the other reports list all three. An extra
        // row here would be the configuration record.
        EXPECT_EQ(rows, std::string(c.name) == "tagged records" ? 1 : 3);
        for (const std::string& p : pars) EXPECT_EQ(p.find("Configuration"), std::string::npos);
    }
}

// ------------------------------------------------------------------ user reports

class UserReportTest : public DatabaseReportsTest {
  protected:
    // Unlike Build(), this does not clear the engine, so BuildUserReport() has to start from an
    // empty text itself. The preview test relies on that: a definition without columns leaves one
    // empty paragraph right after a report of nine records.
    std::vector<std::string> BuildUser(const TRptObj& definition, bool preview, int* rows) {
        ReportText text(engine.text, font);
        *rows = BuildUserReport(definition, f.Module(), text, preview, progress);
        return engine.Paragraphs();
    }
};

TEST_F(UserReportTest, TwentyColumnsAndTheirHeadings) {
    Open(testing::People(3));
    TRptObj definition;
    // Even columns show LAST and odd ones CITY, so neighbouring cells differ and a shifted column
    // would show.
    for (int i = 0; i < TRptObj::kColumns; ++i)
        ASSERT_TRUE(definition.AddColumn(i % 2 == 0 ? "LAST" : "CITY", "H" + std::to_string(i)));
    int rows = 0;
    const auto pars = BuildUser(definition, false, &rows);
    EXPECT_EQ(rows, 3);
    // One heading row and three records of 20 cells each make 80 paragraphs. Cell 20 is thus the
    // first column of the first record.
    ASSERT_EQ(pars.size(), 4u * 20u);
    EXPECT_EQ(pars[0], "H0");
    EXPECT_EQ(pars[19], "H19");
    EXPECT_EQ(pars[20], NameOf(0));
    EXPECT_EQ(pars[21], "Springfield");
}

TEST_F(UserReportTest, PreviewShowsFiveRecordsAndNoColumnsBuildNothing) {
    Open(testing::People(9));
    TRptObj definition;
    ASSERT_TRUE(definition.AddColumn("CITY", "City"));
    ASSERT_TRUE(definition.AddColumn("LAST", "Name"));
    int rows = 0;
    BuildUser(definition, true, &rows);
    // The preview stops after five of the nine records; the full report takes them all.
    EXPECT_EQ(rows, 5);
    BuildUser(definition, false, &rows);
    EXPECT_EQ(rows, 9);
    const auto empty = BuildUser(TRptObj{}, false, &rows);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(empty, (std::vector<std::string>{""}));
}

TEST_F(UserReportTest, AFirstColumnWithAnIndexOrdersTheReportAndTheTable) {
    // Stored in reverse name order; the LAST index lists them by name.
    std::vector<Row> rows;
    // Record 4 is stored first and record 0 last, so a report in stored order would list the names
    // backwards.
    for (int i = 4; i >= 0; --i) rows.push_back(testing::PersonRow(i));
    Open(rows);
    f.Dbi().SelectIndex("");
    TRptObj definition;
    ASSERT_TRUE(definition.AddColumn("LAST", "Name"));
    ASSERT_TRUE(definition.AddColumn("CITY", "City"));
    int count = 0;
    const auto pars = BuildUser(definition, false, &count);
    std::vector<std::string> names;
    // Two columns make a row of two cells: cells 0 and 1 are the headings, and the names are at 2,
    // 4, 6 and so on.
    for (std::size_t i = 2; i < pars.size(); i += 2) names.push_back(pars[i]);
    EXPECT_EQ(names,
              (std::vector<std::string>{NameOf(0), NameOf(1), NameOf(2), NameOf(3), NameOf(4)}));
    // The order is not just the report's: the table is still on the LAST index after the build.
    EXPECT_EQ(f.Table().IndexName(), "LAST");
}

}  // namespace
}  // namespace lks::reports
