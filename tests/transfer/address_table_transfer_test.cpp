/*
 * Checks the export of an address table to delimited text, the import of such text into a table,
 * and the small helpers for field lists and file paths. The main test sends records through a file
 * into a second table and compares both ends, once for each separator. The batch tests run longer
 * imports and count the records after closing the table, so that they see what reached the files.
 * ModuleFixture supplies the module, its tables and the folder they live in.
 */
#include "transfer/address_table_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "address_module_support.h"
#include "tabledb/table.h"

namespace lks::transfer {
namespace {

using addresses::testing::ModuleFixture;
using addresses::testing::Row;

std::string ReadAll(const std::filesystem::path& file) {
    // Binary mode keeps the CRLF line ends as written, which the tests compare.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every importable field with awkward values: quotes, separators, line breaks, UTF-8, a memo.
Row AwkwardRow() {
    Row row;
    // Each field gets its own name as its value, so a value that lands in the wrong column shows
    // in the comparison.
    for (const std::string_view field : kImportTargets)
        row[std::string(field)] = std::string(field) + " v";
    row["FIRST"] = "Zoë \"Zed\"";
    row["LAST"] = "O'Brien, Jr.";
    row["ADDRESS1"] = "1\tTab Lane";
    row["CITY"] = "Saint-Étienne";
    // The trailing run of 400 characters makes the note long as well as multi-line.
    row["NOTE"] = "Line one\r\nline \"two\", with comma\r\n" + std::string(400, 'n');
    row["NOTE2"] = "";
    row["INIT"] = "Q";
    return row;
}

std::vector<std::string> ImportFields() {
    return {kImportTargets.begin(), kImportTargets.end()};
}

// The records in any order: the table shows them in its index order.
void ExpectSameRecords(ModuleFixture& f, std::vector<Row> rows) {
    // Walks the open table from its first record, so the caller's position in it is lost.
    tabledb::TLksTable& table = f.Table();
    std::vector<Row> found;
    for (table.First(); !table.Eof(); table.Next()) {
        Row row;
        for (const std::string_view field : kImportTargets) {
            std::string text = table.FieldByName(field).AsString();
            // An empty field is left out here and erased from the expected rows below, since an
            // absent key and an empty text mean the same for a record.
            if (!text.empty()) row[std::string(field)] = std::move(text);
        }
        found.push_back(std::move(row));
    }
    for (Row& row : rows) std::erase_if(row, [](const auto& item) { return item.second.empty(); });
    // Both lists are sorted, which makes the comparison independent of the index order.
    std::sort(rows.begin(), rows.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, rows);
}

class TableTransfer : public ::testing::TestWithParam<ExportSeparator> {};

TEST_P(TableTransfer, ExportThenImportGivesTheSameRecords) {
    ModuleFixture f;
    // The second row has a single value and the third none, so an all-empty line must still come
    // back as a record.
    const std::vector<Row> rows = {AwkwardRow(), Row{{"LAST", "Plain"}}, Row{}};
    const std::string source = f.File("source.dat");
    f.MakeTable(source, rows);
    f.Dbi().OpenAddressTable(source, false);
    const auto file = std::filesystem::path(f.ProgramDir) / "out.txt";
    EXPECT_EQ(ExportAddressTable(f.Module(), nullptr, ImportFields(), GetParam(), file), 3);

    const std::string target = f.File("target.dat");
    f.MakeTable(target, {});
    f.Dbi().OpenAddressTable(target, false);
    ImportMapping mapping;
    // The file was exported in the order of kImportTargets, so column i goes to target i.
    for (std::size_t i = 0; i < kImportTargets.size(); ++i)
        mapping.columns[i] = static_cast<int>(i);
    TextLayout layout;
    layout.separators = GetParam() == ExportSeparator::Comma ? "," : "\t";
    std::ifstream in(file, std::ios::binary);
    AddressTableImportTarget sink(f.Module());
    // The export writes a header line first; without skipHeader it would be imported as a fourth
    // record.
    const ImportReport report = RunImport(in, layout, mapping, {.skipHeader = true}, sink);
    EXPECT_EQ(report.imported, 3);
    EXPECT_EQ(report.refusedValues, 0);
    ExpectSameRecords(f, rows);
    // Whichever record the index puts first will do, as the marks checked next are not tied to one
    // row.
    f.Table().First();
    EXPECT_EQ(f.Table().FieldByName("ID").AsInteger(), -10000) << "the imported mark";
    EXPECT_FALSE(f.Table().FieldByName("ENTDATE").AsString().empty());
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, TableTransfer,
                         ::testing::Values(ExportSeparator::Comma, ExportSeparator::Tab));

TEST(ExportLine, CommaQuotesEveryValueAndDoublesInnerQuotes) {
    const std::vector<std::string> values = {"a\"b", "c,d", "e\r\nf", ""};
    // With commas each value is quoted, even an empty one. With tabs only a value holding a quote
    // or a line break is, so c,d and the empty text stay bare. Inner quotes are doubled in both.
    EXPECT_EQ(ExportLine(values, ExportSeparator::Comma), "\"a\"\"b\",\"c,d\",\"e\r\nf\",\"\"");
    EXPECT_EQ(ExportLine(values, ExportSeparator::Tab), "\"a\"\"b\"\tc,d\t\"e\r\nf\"\t");
}

TEST(ExportAddressTable, AllDataTypesAndDisplayNamesInTheHeader) {
    ModuleFixture f;
    f.MakeTable(f.File("a.dat"), {Row{{"LAST", "Lee"}, {"ENTDATE", "03/04/2024"}, {"TAG", "T"}}});
    f.Dbi().OpenAddressTable(f.File("a.dat"), false);
    const auto file = std::filesystem::path(f.ProgramDir) / "all.txt";
    const std::vector<std::string> fields(kExportFields.begin(), kExportFields.end());
    // Asserted, because the text taken apart below needs exactly one record after the header.
    ASSERT_EQ(ExportAddressTable(f.Module(), &f.fieldNames, fields, ExportSeparator::Comma, file),
              1);
    const std::string text = ReadAll(file);
    const std::string header = text.substr(0, text.find("\r\n"));
    EXPECT_NE(header.find(f.fieldNames.GetDisplayName("LAST")), std::string::npos);
    // Skips the header and the two characters of its line end.
    const std::string line = text.substr(header.size() + 2);
    EXPECT_NE(line.find("\"Lee\""), std::string::npos);
    EXPECT_NE(line.find("\"T\""), std::string::npos);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
}

TEST(ExportAddressTable, AFileThatMayNotBeWrittenKeepsWhatItHeld) {
    ModuleFixture f;
    f.MakeTable(f.File("a.dat"), {Row{{"LAST", "Lee"}}});
    f.Dbi().OpenAddressTable(f.File("a.dat"), false);
    const auto file = std::filesystem::path(f.ProgramDir) / "kept.txt";
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the permissions change.
    std::ofstream(file, std::ios::binary) << "kept";
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    EXPECT_THROW(ExportAddressTable(f.Module(), nullptr, std::vector<std::string>{"LAST"},
                                    ExportSeparator::Comma, file),
                 std::runtime_error);
    // The failure has to come before the old content is cut off, not just be reported.
    EXPECT_EQ(ReadAll(file), "kept");
}

TEST(ExportFieldList, UnknownNamesAreDroppedOnLoad) {
    ModuleFixture f;
    const auto file = std::filesystem::path(f.ProgramDir) / std::string(kExportFieldListName);
    // The unknown name sits between two known ones, which also shows that the order of the others
    // is kept.
    SaveExportFieldList(file, std::vector<std::string>{"LAST", "GONE", "ZIP"});
    EXPECT_EQ(LoadExportFieldList(file), (std::vector<std::string>{"LAST", "ZIP"}));
}

TEST(ExportPathFor, DataFolderAndTxtExtension) {
    // A relative name goes under the data folder, and .txt is added only when there is no
    // extension. An absolute path is left as it is.
    EXPECT_EQ(ExportPathFor("report.csv", "/data"), std::filesystem::path("/data/report.csv"));
    EXPECT_EQ(ExportPathFor("report", "/data"), std::filesystem::path("/data/report.txt"));
    EXPECT_EQ(ExportPathFor("/tmp/x.dat", "/data"), std::filesystem::path("/tmp/x.dat"));
}

// Forwards to the table, failing the Append of one record.
class FailingTarget final : public ImportTarget {
  public:
    // Only a reference is kept, so the wrapped target must outlive this one.
    FailingTarget(ImportTarget& inner, int failAt) : inner_(inner), failAt_(failAt) {}
    void Append() override {
        // Counts from 1 and throws before forwarding, so the inner target never opens the failing
        // record and keeps just those posted earlier.
        if (++appended_ == failAt_) throw std::runtime_error("disk full");
        inner_.Append();
    }
    void SetText(std::string_view field, std::string_view text) override {
        inner_.SetText(field, text);
    }
    void MarkImported() override { inner_.MarkImported(); }
    void Post() override { inner_.Post(); }
    void Cancel() override { inner_.Cancel(); }
    void BeginRun() override { inner_.BeginRun(); }
    void EndRun(bool completed) override { inner_.EndRun(completed); }

  private:
    ImportTarget& inner_;
    int failAt_;
    int appended_ = 0;
};

// Lines of a single column without a header, to be read with LastOnly.
std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "Last" + std::to_string(i) + "\r\n";
    return text;
}

ImportMapping LastOnly() {
    ImportMapping mapping;
    // The index picks the target field and the value the column of the text, here the first.
    mapping.columns[3] = 0;  // LAST
    return mapping;
}

// The records a new look at the closed table's files finds.
int RecordsOnDisk(ModuleFixture& f, const std::string& file) {
    // Closing comes first so that the count is taken from the files and not from the open table.
    // The table is not open for the caller afterwards.
    f.Dbi().CloseTable();
    return static_cast<int>(f.LastNames(file).size());
}

TEST(BatchedImport, ARunOfManyBatchesLeavesEveryRecordInTheFiles) {
    ModuleFixture f;
    const std::string file = f.File("many.dat");
    f.MakeTable(file, {});
    f.Dbi().OpenAddressTable(file, false);
    std::istringstream in(Lines(1500));
    AddressTableImportTarget target(f.Module());
    EXPECT_EQ(RunImport(in, TextLayout{}, LastOnly(), {}, target).imported, 1500);
    // Asked while the table is still open; RecordsOnDisk closes it.
    EXPECT_EQ(f.Table().RecordCount(), 1500);
    EXPECT_EQ(RecordsOnDisk(f, file), 1500);
}

TEST(BatchedImport, ARunThatFailsKeepsTheRecordsPostedBeforeTheFailure) {
    ModuleFixture f;
    const std::string file = f.File("failed.dat");
    f.MakeTable(file, {Row{{"LAST", "Before"}}});
    f.Dbi().OpenAddressTable(file, false);
    std::istringstream in(Lines(700));
    AddressTableImportTarget table(f.Module());
    // The 601st Append throws, so 600 of the 700 lines are posted and the exception leaves
    // RunImport.
    FailingTarget target(table, 601);
    EXPECT_THROW(RunImport(in, TextLayout{}, LastOnly(), {}, target), std::runtime_error);
    EXPECT_EQ(RecordsOnDisk(f, file), 601) << "the record there before and the 600 posted";
}

}  // namespace
}  // namespace lks::transfer
