/*
 * Runs text through RunImport into a target held in memory and checks the records, the counts and
 * the report text. A mapping ties source columns to table fields, the options say whether the
 * header and blank lines are imported, and the target can be told to refuse one field, which is
 * how the error paths are reached. The last tests write that mapping as a setup file and read it
 * back.
 */
#include "transfer/import_run.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/platform/scratch_folder.h"

namespace lks::transfer {
namespace {

using Record = std::map<std::string, std::string>;

// Stands in for the address table. Append starts a record and the calls after it work on the last
// one, so Append has to come before SetText, MarkImported and Cancel.
struct MemoryTarget final : ImportTarget {
    std::vector<Record> records;
    std::string refuse;  // SetText throws for this field
    void Append() override { records.emplace_back(); }
    void SetText(std::string_view field, std::string_view text) override {
        // Throws before anything is stored, so a refused field is absent from the record. The
        // message turns up again in the report, after the line and field.
        if (field == refuse) throw std::runtime_error("refused");
        records.back()[std::string(field)] = text;
    }
    void MarkImported() override { records.back()["ID"] = "-10000"; }
    void Post() override {}
    // Takes back the record Append added, which is how a line with no accepted value leaves no
    // trace.
    void Cancel() override { records.pop_back(); }
};

// The index is the table field and the value is the source column, counted from 0: the second
// field, FIRST, takes the first column. Fields left out keep -1, as the saved setup shows.
ImportMapping FirstLastCity() {
    ImportMapping mapping;
    mapping.columns[1] = 0;   // FIRST
    mapping.columns[3] = 1;   // LAST
    mapping.columns[11] = 2;  // CITY
    return mapping;
}

ImportReport ImportText(const std::string& text, const ImportOptions& options,
                        MemoryTarget& target) {
    std::istringstream in(text);
    const TextLayout layout;
    return RunImport(in, layout, FirstLastCity(), options, target);
}

TEST(RunImport, ImportsEveryRecordAndShortRecordsFillWhatTheyHave) {
    MemoryTarget target;
    const auto report = ImportText("First,Last,City\r\nAnn,Lee,Bath\r\n\r\nBob\r\n", {}, target);
    // With default options the header and the blank line are records as well, hence 4 and not 2.
    EXPECT_EQ(report.imported, 4);
    ASSERT_EQ(target.records.size(), 4u);
    EXPECT_EQ(target.records[0]["FIRST"], "First");
    EXPECT_EQ(target.records[1]["CITY"], "Bath");
    // A blank line maps column 0 only: an empty FIRST with the import marks.
    EXPECT_EQ(target.records[2], (Record{{"FIRST", ""}, {"ID", "-10000"}}));
    // Bob's line ends after one value. LAST and CITY are absent from the record, not set to empty
    // text.
    EXPECT_EQ(target.records[3], (Record{{"FIRST", "Bob"}, {"ID", "-10000"}}));
}

TEST(RunImport, SkipsHeaderAndBlankLinesAndCountsThem) {
    MemoryTarget target;
    const auto report = ImportText("First,Last,City\r\nAnn,Lee,Bath\r\n\r\n\r\nBob,Oak\r\n",
                                   {.skipHeader = true, .skipBlankLines = true}, target);
    EXPECT_EQ(report.imported, 2);
    // The header and the two blank lines share one count.
    EXPECT_EQ(report.skippedLines, 3);
    EXPECT_EQ(ImportReportText(report), "2 records imported\r\n3 lines were skipped");
}

TEST(RunImport, RefusedValuesAreCountedAndTheRestGoesOn) {
    MemoryTarget target;
    target.refuse = "LAST";
    const auto report = ImportText("Ann,Lee,Bath\r\nBob,Oak,York\r\n", {}, target);
    EXPECT_EQ(report.imported, 2);
    EXPECT_EQ(report.refusedValues, 2);
    // A refusal ends that value, not the record: CITY comes after the refused LAST and is still
    // stored.
    EXPECT_EQ(target.records[1]["CITY"], "York");
    EXPECT_EQ(ImportReportText(report),
              "2 records imported\r\n2 values were refused by the address table\r\n"
              "  line 1, LAST: refused\r\n  line 2, LAST: refused");
}

// A line none of whose values the table takes adds no blank record: its values are reported
// and the line counts as skipped.
TEST(RunImport, ALineWithEveryValueRefusedAddsNoRecord) {
    MemoryTarget target;
    target.refuse = "FIRST";
    const auto report = ImportText("Ann,Lee,Bath\r\nBob\r\nCy,Fox,Ely\r\n", {}, target);
    // Bob's line has just the refused FIRST, so its record is cancelled. Its refusal still counts,
    // giving 3 refused values for 2 imported records.
    EXPECT_EQ(report.imported, 2);
    ASSERT_EQ(target.records.size(), 2u);
    EXPECT_EQ(target.records[0]["LAST"], "Lee");
    EXPECT_EQ(target.records[1]["LAST"], "Fox");
    EXPECT_EQ(report.refusedValues, 3);
    EXPECT_EQ(report.refused[1].line, 2);
    EXPECT_EQ(report.skippedLines, 1);
    EXPECT_TRUE(ImportReportText(report).ends_with("\r\n1 line was skipped"))
        << ImportReportText(report);
}

// The line a refused value is reported on is the source line its record starts on, also after
// records whose quoted values run over several lines.
TEST(RunImport, RefusedValuesAreReportedWithTheirLines) {
    MemoryTarget target;
    target.refuse = "CITY";
    const auto report =
        ImportText("Ann,\"Lee\r\nthe elder\r\nof Bath\",Bath\r\nBob,Oak,York\r\n\r\nCy,Fox,Ely\r\n",
                   {}, target);
    ASSERT_EQ(report.refused.size(), 3u);
    EXPECT_EQ(report.refused[0].line, 1);
    EXPECT_EQ(report.refused[1].line, 4);
    EXPECT_EQ(report.refused[2].line, 6);
    EXPECT_EQ(report.refused[2].field, "CITY");
    // The blank line is record 2 here, because it is imported under the default options.
    EXPECT_EQ(target.records[3]["LAST"], "Fox");
}

TEST(RunImport, CsvWithLineBreaksInQuotesImportsWhole) {
    MemoryTarget target;
    const auto report =
        ImportText("\"Ann\",\"Lee\r\nthe elder\",\"Bath\"\r\nBob,Oak,York\r\n", {}, target);
    EXPECT_EQ(report.imported, 2);
    EXPECT_EQ(target.records[0]["LAST"], "Lee\r\nthe elder");
    EXPECT_EQ(target.records[0]["CITY"], "Bath");
}

TEST(RunImport, TextThatIsNotUtf8IsReadAsWindows1252) {
    MemoryTarget target;
    ImportText("Zo\xEB,M\xC3\xBCller,Caf\xE9\r\n", {}, target);
    EXPECT_EQ(target.records[0]["FIRST"], "Zo\u00EB");
    EXPECT_EQ(target.records[0]["LAST"], "M\u00FCller");
    EXPECT_EQ(target.records[0]["CITY"], "Caf\u00E9");
}

TEST(ImportSetup, SavesTwentyNineLinesAndReadsThemBack) {
    const ImportMapping empty;
    const std::string text = FormatImportSetup(empty);
    EXPECT_EQ(text.substr(0, 10), "-1|PREFIX\r");
    // Each of the 29 lines has its own line end, the last one too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 29);
    EXPECT_EQ(ParseImportSetup(FormatImportSetup(FirstLastCity())), FirstLastCity());

    lks::testing::ScratchFolder folder;
    const auto file = folder.path() / "LastImp.tim";
    // A setup that was not saved yet is an empty result, not an error.
    EXPECT_FALSE(LoadImportSetup(file).has_value());
    SaveImportSetup(file, FirstLastCity());
    EXPECT_EQ(LoadImportSetup(file), FirstLastCity());
}

TEST(ImportSetup, ABadFileChangesNothing) {
    std::string text = FormatImportSetup(FirstLastCity());
    // Line 5 (SUFFIX) spoiled: the whole file is refused, not just its tail.
    const std::string broken = [&] {
        std::string t = text;
        // Swaps two characters for two, so the number of lines stays right and the bad column
        // number alone causes the refusal.
        t.replace(t.find("-1|SUFFIX"), 2, "x1");
        return t;
    }();
    EXPECT_THROW(ParseImportSetup(broken), ImportSetupError);
    // The text is cut just before the NOTE2 line: what is left is well formed but too short.
    EXPECT_THROW(ParseImportSetup(text.substr(0, text.rfind("-1|NOTE2"))), ImportSetupError);
    EXPECT_THROW(ParseImportSetup(""), ImportSetupError);
}

}  // namespace
}  // namespace lks::transfer
