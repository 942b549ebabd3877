/*
 * Drives the table-wide operations (save as, append, delete, change case, optimize, zip report,
 * import and export) on a real address table in a scratch folder. A typical test opens the table
 * through the fixture, runs an operation built on the fixture's context, then checks the last
 * dialog text, the files on disk and the records read back. Results in other tables are read
 * through a separate table handle, so they show what was really written. The operation objects are
 * short-lived, while the tables, dialogs, progress and busy state live in the fixture, which lets
 * a test see what an operation left behind.
 */
#include "addresses/table_operations.h"

#include "addresses/address_dbi.h"
#include "addresses/address_table_files.h"
#include "addresses/record_case.h"
#include "addresses/zip_report.h"
#include "table_ops_fixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace lks::addresses {
namespace {

namespace fs = std::filesystem;
using testing::Column;
using testing::OpenAddressTable;
using testing::ReadBytes;
using testing::Row;

// Stored order is Smith, Jones, Brown, while both LAST and ZIP order give Brown, Jones, Smith, so
// a test can tell index order from stored order. Two of the three are tagged. Only Smith has an ID
// and only Brown a NOTE, which shows whether those fields travel with their record.
const std::vector<Row> kThree{
    {{"LAST", "Smith"}, {"FIRST", "Ann"}, {"TAG", "T"}, {"ZIP", "95245"}, {"ID", "7"}},
    {{"LAST", "Jones"}, {"FIRST", "Bob"}, {"TAG", ""}, {"ZIP", "95240"}},
    {{"LAST", "Brown"}, {"FIRST", "Cid"}, {"TAG", "T"}, {"ZIP", "10001"}, {"NOTE", "a note"}},
};

// Adds two ways to look at an outcome: the exact set of files left in the folder and the text of
// the newest dialog.
class TableOperationsTest : public testing::AddressTableTest {
  protected:
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order. Sorting by bytes puts capitals first, hence
        // Addresses.BLB and Addresses.IDX before Addresses.dat in the expected lists.
        std::ranges::sort(names);
        return names;
    }
    // Gives an empty string when no dialog was shown, since back() on an empty list is undefined.
    // A test expecting a message then fails normally.
    std::string LastMessage() const {
        return dialogs_.Messages().empty() ? std::string() : dialogs_.Messages().back().text;
    }
};

TEST_F(TableOperationsTest, SaveAsCopiesEveryRecordAndSaysSaved) {
    Open(kThree, "LAST");
    // The name has no extension; the operation adds .DAT, and the message shows the completed
    // path.
    TableOperations(Context()).SaveTableAs(File("Copy"));
    const fs::path copy = File("Copy.DAT");
    EXPECT_EQ(LastMessage(), copy.string() + " saved");
    auto table = OpenAddressTable(copy, "LAST");
    EXPECT_EQ(Column(*table, "LAST"), (std::vector<std::string>{"Brown", "Jones", "Smith"}));
    // Read in LAST order, so Brown's note comes first. It proves the memo text was copied along
    // with the plain fields.
    EXPECT_EQ(Column(*table, "NOTE"), (std::vector<std::string>{"a note", "", ""}));
    EXPECT_FALSE(state_.Busy());
    EXPECT_EQ(address_.FieldByName("LAST").AsString(), "Brown");  // still on its record
}

TEST_F(TableOperationsTest, SaveAsOfAFilteredTableCopiesEveryRecord) {
    // The copy is the engine's table copy, which no filter narrows: a backup taken while the
    // view is filtered still holds the records the filter hides.
    Open(kThree, "LAST");
    // Accepts only Smith, so a copy that obeyed the filter would hold 1 record instead of 3.
    address_.SetOnFilterRecord([](dataset::TDataSet& data, bool& accept) {
        accept = data.FieldByName("LAST").AsString() == "Smith";
    });
    address_.SetFiltered(true);
    TableOperations(Context()).SaveTableAs(File("Copy"));
    EXPECT_EQ(LastMessage(), File("Copy.DAT").string() + " saved");
    EXPECT_EQ(CountTableRecords(File("Copy.DAT")), 3);
    EXPECT_TRUE(address_.Filtered());
}

TEST_F(TableOperationsTest, SaveAsOverAnExistingFileAsksFirst) {
    Open(kThree);
    testing::MakeAddressTable(File("Old.DAT"), {{{"LAST", "Old"}}});
    dialogs_.Answer("No");
    // Asked for as Old.dat while the file is Old.DAT: the existing table must still be found, and
    // the question names it as Old.DAT.
    TableOperations(Context()).SaveTableAs(File("Old.dat"));
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].text,
              "Do you want to overwrite " + File("Old.DAT").string() + "?");
    EXPECT_EQ(dialogs_.Messages()[0].title, "File Exists!");
    // After "No" the old table still has its single record, and the one dialog counted above means
    // no "saved" message followed.
    EXPECT_EQ(CountTableRecords(File("Old.DAT")), 1);

    dialogs_.Answer("Yes");
    TableOperations(Context()).SaveTableAs(File("Old.dat"));
    EXPECT_EQ(LastMessage(), File("Old.DAT").string() + " saved");
    EXPECT_EQ(CountTableRecords(File("Old.DAT")), 3);
    // The full listing also proves that no working files of the copy remain beside the two tables.
    EXPECT_EQ(FolderNames(),
              (std::vector<std::string>{"Addresses.BLB", "Addresses.IDX", "Addresses.dat",
                                        "Old.BLB", "Old.DAT", "Old.IDX"}));
}

TEST_F(TableOperationsTest, SaveAsOverAnExistingTableThatFailsKeepsThatTable) {
    // The copy runs out of room half-way (a full disk, here a file-size limit in a child
    // process): the table the user chose to overwrite, often an earlier backup, stays whole.
    const pid_t child = ::fork();
    // The size limit holds for a whole process, so it is set in a child. The parent stays
    // unlimited and can inspect the folder afterwards.
    ASSERT_GE(child, 0);
    if (child == 0) {
        Open(kThree);
        testing::MakeAddressTable(File("Old.DAT"), {{{"LAST", "Old"}, {"NOTE", "kept"}}});
        dialogs_.Answer("Yes");
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // an error, which the operation can then handle as it would a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        // One byte, soft and hard. It has to come after both tables are made, since building them
        // needs to write files too.
        const rlimit limit{1, 1};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // A failed expectation in the child would not reach the parent's test result, so the
        // outcome travels as the exit code, 0 for the right message. Leaving by _exit skips
        // TearDown and the fixture's destructors, which must not touch the folder the parent is
        // about to read.
        TableOperations(Context()).SaveTableAs(File("Old.dat"));
        ::_exit(LastMessage() == File("Old.DAT").string() + " was not saved" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only if the child exited by itself; a child killed by a
    // signal stops the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(TableFileExists(File("Old.DAT")));
    auto table = OpenAddressTable(File("Old.DAT"));
    EXPECT_EQ(Column(*table, "LAST"), (std::vector<std::string>{"Old"}));
    EXPECT_EQ(Column(*table, "NOTE"), (std::vector<std::string>{"kept"}));
    table.reset();
    EXPECT_EQ(FolderNames(),
              (std::vector<std::string>{"Addresses.BLB", "Addresses.IDX", "Addresses.dat",
                                        "Old.BLB", "Old.DAT", "Old.IDX"}));
}

TEST_F(TableOperationsTest, SaveAsOverATableSomeoneHasOpenLeavesItAsItIs) {
    Open(kThree);
    testing::MakeAddressTable(File("Old.DAT"), {{{"LAST", "Old"}, {"NOTE", "kept"}}});
    // This handle stays open during the save. Even with the overwrite confirmed, the operation has
    // to give up and report it.
    auto other = OpenAddressTable(File("Old.DAT"));
    dialogs_.Answer("Yes");
    TableOperations(Context()).SaveTableAs(File("Old.dat"));
    EXPECT_EQ(LastMessage(), File("Old.DAT").string() + " was not saved");
    // The one who has it open goes on with the table as it was.
    EXPECT_EQ(Column(*other, "LAST"), (std::vector<std::string>{"Old"}));
    other.reset();
    auto table = OpenAddressTable(File("Old.DAT"));
    EXPECT_EQ(Column(*table, "NOTE"), (std::vector<std::string>{"kept"}));
    table.reset();
    EXPECT_EQ(FolderNames(),
              (std::vector<std::string>{"Addresses.BLB", "Addresses.IDX", "Addresses.dat",
                                        "Old.BLB", "Old.DAT", "Old.IDX"}));
}

TEST_F(TableOperationsTest, SaveAsUnderItsOwnNameCopiesNothing) {
    Open(kThree);
    dialogs_.Answer("Yes");
    // Becomes Addresses.DAT while the open table is Addresses.dat; the two must be recognised as
    // the same table. The message still says saved, and the records stay as they were.
    TableOperations(Context()).SaveTableAs(File("Addresses"));
    EXPECT_EQ(LastMessage(), File("Addresses.DAT").string() + " saved");
    EXPECT_EQ(address_.RecordCount(), 3);
}

TEST_F(TableOperationsTest, SaveAsThatCannotCopySaysNotSaved) {
    Open(kThree);
    const fs::path target = File("missing-folder") / "Copy.DAT";
    // The failure is reported by message only: no exception leaves the call, and the busy state is
    // released.
    TableOperations(Context()).SaveTableAs(target);
    EXPECT_EQ(LastMessage(), target.string() + " was not saved");
    EXPECT_FALSE(TableFileExists(target));
    EXPECT_FALSE(state_.Busy());
}

TEST_F(TableOperationsTest, SaveTaggedMakesANewTableOfTheTaggedRecordsUntagged) {
    Open(kThree);
    TableOperations(Context()).SaveTaggedToNewTable(File("Tagged"));
    EXPECT_EQ(LastMessage(), "Tagged Records saved to :" + File("Tagged.DAT").string());
    auto table = OpenAddressTable(File("Tagged.DAT"), "LAST");
    EXPECT_EQ(Column(*table, "LAST"), (std::vector<std::string>{"Brown", "Smith"}));
    // The tag picks the records but is blanked in the copies; other fields such as ID come over
    // unchanged.
    EXPECT_EQ(Column(*table, "TAG"), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Column(*table, "ID"), (std::vector<std::string>{"", "7"}));
    // The spare table must come back closed and no longer exclusive, so that a later operation can
    // use it.
    EXPECT_FALSE(spare_.Active());
    EXPECT_FALSE(spare_.Exclusive());
}

TEST_F(TableOperationsTest, SaveTaggedWithoutTaggedRecordsGivesAnEmptyTable) {
    // Tagged means a capital T: the lower-case "t" does not count, so nothing qualifies and the
    // new table is still made, with 0 records.
    Open({{{"LAST", "Smith"}}, {{"LAST", "Jones"}, {"TAG", "t"}}});
    TableOperations(Context()).SaveTaggedToNewTable(File("None"));
    EXPECT_EQ(LastMessage(), "Tagged Records saved to :" + File("None.DAT").string());
    EXPECT_EQ(CountTableRecords(File("None.DAT")), 0);
}

TEST_F(TableOperationsTest, SaveTaggedThatCannotCreateTheTableSaysSo) {
    Open(kThree);
    // Unlike a failed append, this failure does not throw; the message is the only sign.
    TableOperations(Context()).SaveTaggedToNewTable(File("missing-folder") / "T");
    EXPECT_EQ(LastMessage(), "Error making new database table");
}

TEST_F(TableOperationsTest, AppendAddsTaggedOrAllRecordsToAnotherTable) {
    Open(kThree);
    testing::MakeAddressTable(File("Other.dat"), {{{"LAST", "Adams"}, {"TAG", "T"}}});
    {
        // Another user of the table: the records are appended beside him.
        auto reader = OpenAddressTable(File("Other.dat"));
        TableOperations(Context()).AppendTaggedToTable(File("Other.dat"));
        // The reader opened the table before the append, so it refreshes before counting: 1 record
        // of its own plus the 2 tagged ones.
        reader->Refresh();
        EXPECT_EQ(reader->RecordCount(), 3);
    }
    EXPECT_EQ(LastMessage(), "Tagged Records appended to :" + File("Other.dat").string());
    {
        auto table = OpenAddressTable(File("Other.dat"), "LAST");
        EXPECT_EQ(Column(*table, "LAST"), (std::vector<std::string>{"Adams", "Brown", "Smith"}));
        // Adams keeps his T because the append touches only the records it adds, and those arrive
        // untagged.
        EXPECT_EQ(Column(*table, "TAG"), (std::vector<std::string>{"T", "", ""}));
    }
    TableOperations(Context()).AppendAllToTable(File("Other.dat"));
    EXPECT_EQ(LastMessage(), "All Records appended to :" + File("Other.dat").string());
    EXPECT_EQ(CountTableRecords(File("Other.dat")), 6);
    auto table = OpenAddressTable(File("Other.dat"), "TAG");
    // Appending all keeps the tags as they are, unlike appending the tagged. The first append left
    // T and two blanks; this one adds T, blank and T, giving three of each, blanks first in TAG
    // order.
    EXPECT_EQ(Column(*table, "TAG"), (std::vector<std::string>{"", "", "", "T", "T", "T"}));
}

// Another copy of the program sharing the folder leaves the table's configuration record in
// the table when it closes it. It belongs to this table: a copy of its records into another
// table leaves it behind, tagged or not.
TEST_F(TableOperationsTest, CopiesIntoAnotherTableLeaveTheConfigurationRecordBehind) {
    // The three operations share one signature, so a member pointer lets a single loop body run
    // them all.
    struct Case {
        const char* name;
        void (TableOperations::*run)(const fs::path&);
        bool targetExists;
        std::vector<std::string> copied;  // LAST of the target's records
    };
    const std::vector<Case> cases{
        {"save tagged", &TableOperations::SaveTaggedToNewTable, false, {"Brown", "Smith"}},
        {"append tagged", &TableOperations::AppendTaggedToTable, true, {"Brown", "Smith"}},
        {"append all", &TableOperations::AppendAllToTable, true, {"Brown", "Jones", "Smith"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(kThree, "LAST");
        {
            auto other = OpenAddressTable(File("Addresses.dat"));
            other->Append();
            other->FieldByName("LAST").SetAsString(kConfigRecordMarker);
            // Tagged on purpose: choosing records by tag alone would copy this one too.
            other->FieldByName("TAG").SetAsString("T");
            other->Post();
        }
        // The appends need a target that exists, or they would stop to ask; saving tagged records
        // makes its own.
        if (c.targetExists) testing::MakeAddressTable(File("Target.DAT"), {});
        (TableOperations(Context()).*c.run)(File("Target.DAT"));
        auto table = OpenAddressTable(File("Target.DAT"), "LAST");
        EXPECT_EQ(Column(*table, "LAST"), c.copied);
        table->Close();
        // In LAST order the marker comes after the three names, so the last entry is the
        // configuration record.
        EXPECT_EQ(Column(address_, "LAST").back(), kConfigRecordMarker);  // still here
        // Both tables are closed and the target deleted, so the next case builds its files from
        // scratch.
        address_.Close();
        DeleteTableFiles(File("Target.DAT"));
    }
}

TEST_F(TableOperationsTest, AppendToAMissingTableAsksAndReportsTheError) {
    Open(kThree);
    // Declining ends the call quietly: one dialog, no exception.
    dialogs_.Answer("No");
    TableOperations(Context()).AppendAllToTable(File("Nowhere.dat"));
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].text, File("Nowhere.dat").string() + "Doesn't exist");
    EXPECT_EQ(dialogs_.Messages()[0].title, "File doesn't exist!");

    dialogs_.Answer("Yes");
    // Going on anyway fails, and here the error is both shown and thrown. The busy state and the
    // disabled controls must be undone on this path as well, or the address table would stay
    // locked for the user.
    EXPECT_ANY_THROW(TableOperations(Context()).AppendAllToTable(File("Nowhere.dat")));
    EXPECT_EQ(LastMessage(), "Error saving to new address List");
    EXPECT_FALSE(state_.Busy());
    EXPECT_FALSE(address_.ControlsDisabled());
}

TEST_F(TableOperationsTest, AppendingTheTableToItselfIsRefused) {
    Open(kThree);
    EXPECT_ANY_THROW(TableOperations(Context()).AppendAllToTable(File("Addresses.dat")));
    EXPECT_EQ(LastMessage(), "Error saving to new address List");
    EXPECT_EQ(address_.RecordCount(), 3);
}

TEST_F(TableOperationsTest, DeleteTaggedRemovesExactlyTheTaggedRecords) {
    // The tagged records are the first and last in the open order, with a lower-case "t" that must
    // survive between them. The index in use beforehand is in force again afterwards.
    Open({{{"LAST", "A"}, {"TAG", "T"}},
          {{"LAST", "B"}, {"TAG", "t"}},
          {{"LAST", "C"}},
          {{"LAST", "D"}, {"TAG", "T"}}},
         "LAST");
    TableOperations(Context()).DeleteTaggedRecords();
    EXPECT_EQ(address_.IndexName(), "LAST");
    EXPECT_EQ(Column(address_, "LAST"), (std::vector<std::string>{"B", "C"}));
}

// Untagged rows must stay exactly as typed. Lower still puts the ZIP in capitals (K1A 0B1), while
// mixed case treats it like other text: in "k1a 0b1" the runs start with k and 0, giving "K1a
// 0b1".
TEST_F(TableOperationsTest, CaseChangesOnlyTheTaggedRecords) {
    const std::vector<Row> rows{
        {{"LAST", "o'brien-SMITH"}, {"CITY", "new york"}, {"ZIP", "k1a 0b1"}, {"TAG", "T"}},
        {{"LAST", "jones"}, {"CITY", "Rome"}, {"ZIP", "k1a"}}};
    struct Case {
        std::function<void(TableOperations&)> run;
        std::vector<std::string> last, city, zip;
    };
    const std::vector<Case> cases{
        {[](TableOperations& ops) { ops.SetCaseTaggedRecords(RecordCase::Upper); },
         {"O'BRIEN-SMITH", "jones"},
         {"NEW YORK", "Rome"},
         {"K1A 0B1", "k1a"}},
        {[](TableOperations& ops) { ops.SetCaseTaggedRecords(RecordCase::Lower); },
         {"o'brien-smith", "jones"},
         {"new york", "Rome"},
         {"K1A 0B1", "k1a"}},
        {[](TableOperations& ops) { ops.MixedCaseTaggedRecords(); },
         {"O'Brien-Smith", "jones"},
         {"New York", "Rome"},
         {"K1a 0b1", "k1a"}},
    };
    for (const Case& c : cases) {
        address_.Close();
        // ZIP is both the open index and a field being rewritten, so a record's key changes during
        // the operation; each tagged record must still be handled correctly.
        Open(rows, "ZIP");
        TableOperations ops(Context());
        c.run(ops);
        // Back to stored order, so the tagged row comes first as in the expected lists.
        address_.SetIndexName("");
        EXPECT_EQ(Column(address_, "LAST"), c.last);
        EXPECT_EQ(Column(address_, "CITY"), c.city);
        EXPECT_EQ(Column(address_, "ZIP"), c.zip);
        EXPECT_EQ(Column(address_, "TAG"), (std::vector<std::string>{"T", ""}));
    }
}

TEST_F(TableOperationsTest, OptimizeRewritesTheTableInIndexOrderAndReopensIt) {
    Open(kThree, "ZIP");
    TableOperations(Context()).OptimizeTable("LAST");
    EXPECT_TRUE(address_.Active());
    EXPECT_EQ(address_.IndexName(), "ZIP");
    // Without an index the records come in stored order. That was Smith, Jones, Brown, so this
    // order proves the file itself was rewritten by LAST, while ZIP was restored as the index in
    // use.
    address_.SetIndexName("");
    EXPECT_EQ(Column(address_, "LAST"), (std::vector<std::string>{"Brown", "Jones", "Smith"}));
    EXPECT_EQ(Column(address_, "NOTE"), (std::vector<std::string>{"a note", "", ""}));

    // An unknown index makes the call throw, but the table must be open again with its records
    // intact.
    EXPECT_ANY_THROW(TableOperations(Context()).OptimizeTable("NOSUCH"));
    EXPECT_TRUE(address_.Active());
    EXPECT_EQ(address_.RecordCount(), 3);
}

TEST(CapitalizeWords, RunsOfLettersAndDigitsStartInUpperCase) {
    // Apostrophe, hyphen and space each end a run. In "3rd" the run starts with the digit, so the
    // r stays small.
    EXPECT_EQ(CapitalizeWords("o'brien-SMITH 3rd"), "O'Brien-Smith 3rd");
    // Letters outside ASCII change case too, and the double space is kept.
    EXPECT_EQ(CapitalizeWords("ÉCOLE  müller"), "École  Müller");
    EXPECT_EQ(CapitalizeWords(""), "");
}

TEST_F(TableOperationsTest, ZipReportMatchesTheGoldenFile) {
    // The codes are out of order and the table is open by LAST, so the report has to group equal
    // codes itself and then restore the index.
    Open({{{"ZIP", "95245-1234"}}, {{"ZIP", "9524"}}, {{"ZIP", "95245"}}, {{"ZIP", "10001"}}},
         "LAST");
    const fs::path report = TableOperations(Context()).BuildZipReport(5);
    EXPECT_EQ(report, File("~zip.txt"));
    EXPECT_EQ(ReadBytes(report), ReadBytes(fs::path(LKS_TEST_SOURCE_DIR) /
                                           "tests/fixtures/addresses/zip_report_5.txt"));
    EXPECT_EQ(progress_.Texts.front(), "counting postal codes..");
    EXPECT_EQ(address_.IndexName(), "LAST");
}

TEST_F(TableOperationsTest, ZipReportOfAnEmptyTableCountsNothing) {
    Open({});
    const std::string report = ReadBytes(TableOperations(Context()).BuildZipReport(4));
    EXPECT_EQ(report,
              "  Zip Code Report\n Zip        Quantity\n\n---------------\n"
              "Total zip codes counted: 0\nTotal Distinct zip codes: 0\n"
              "Total records in database: 0\n---------------\n");
}

TEST(ZipReportBuilder, ShortCodesFormAGroupWithoutALine) {
    ZipReportBuilder builder(5);
    // With 5 characters, "" and "9524" are too short and share one group that prints no line but
    // counts as distinct: 3 groups from 5 codes. "95245-1234" is cut to 95245, giving that line a
    // quantity of 2. The 9 passed to Finish is printed as the record total, independent of the
    // codes added.
    for (const char* zip : {"", "9524", "95245", "95245-1234", "95246"}) builder.Add(zip);
    EXPECT_EQ(builder.Finish(9),
              "  Zip Code Report\n Zip        Quantity\n\n 95245      2\n 95246      1\n"
              "---------------\nTotal zip codes counted: 5\nTotal Distinct zip codes: 3\n"
              "Total records in database: 9\n---------------\n");
}

TEST_F(TableOperationsTest, ASecondOperationCannotStartWhileOneRuns) {
    // Every row is tagged, so a delete that got through would show in the record count at the end.
    // The rows also give the report enough work to call OnMessages.
    std::vector<Row> rows(150, Row{{"LAST", "Smith"}, {"ZIP", "95245"}, {"TAG", "T"}});
    Open(rows);
    TableOperations ops(Context());
    int refused = 0;
    // Runs in the middle of the report, as a user's click would. It holds ops and refused by
    // reference; both outlive the report call below.
    progress_.OnMessages = [&] {
        EXPECT_TRUE(state_.Busy());
        try {
            ops.DeleteTaggedRecords();
        } catch (const BulkOperationBusy&) {
            ++refused;
        }
    };
    ops.BuildZipReport(5);
    // Without this check the test would pass even if the callback had never run.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(address_.RecordCount(), 150);
    EXPECT_FALSE(state_.Busy());
}

// The import and export forms' stand-in: records what it was asked on which table state.
class FormsStandIn : public AddressImportExport {
  public:
    void RunImportWizard(tabledb::TLksTable& table, ImportWizardMode mode) override {
        // Notes the index and whether the controls were disabled at the moment of the call. An
        // empty index name leaves two spaces, as in "import  quiet".
        Calls.push_back("import " + table.IndexName() + (table.ControlsDisabled() ? " quiet" : ""));
        Modes.push_back(mode);
        // Fails after the call is recorded but before a row is added.
        if (FailImport) throw std::runtime_error("import failed");
        testing::AddRows(table, {{{"LAST", "Imported"}}});
    }
    int RunExportWizard(tabledb::TLksTable& table) override {
        Calls.push_back("export " + table.TableName());
        // The export methods return 1, 2 and 3, so the test can tell that each result comes back
        // from the right one.
        return 1;
    }
    int ExportToXls(const fs::path& file, tabledb::TLksTable&) override {
        Calls.push_back("xls " + file.filename().string());
        return 2;
    }
    int ExportToExcel(const fs::path& file, tabledb::TLksTable&) override {
        Calls.push_back("excel " + file.filename().string());
        return 3;
    }
    void ImportTextFile(bool) override { Calls.push_back("text"); }

    std::vector<std::string> Calls;
    std::vector<ImportWizardMode> Modes;
    bool FailImport = false;
};

TEST_F(TableOperationsTest, ImportRunsInNaturalOrderAndEndsInTheOrderOfLast) {
    Open(kThree, "ZIP");
    FormsStandIn forms;
    TableOperations ops(Context());
    ops.RunImportWizard(forms);
    EXPECT_EQ(forms.Calls, (std::vector<std::string>{"import  quiet"}));
    EXPECT_EQ(address_.IndexName(), "LAST");
    EXPECT_EQ(address_.RecordCount(), 4);
    EXPECT_FALSE(address_.ControlsDisabled());
    // The mode goes to the wizard as given.
    ops.RunImportWizard(forms, ImportWizardMode::Replace);
    EXPECT_EQ(forms.Modes,
              (std::vector<ImportWizardMode>{ImportWizardMode::Keep, ImportWizardMode::Replace}));

    forms.FailImport = true;
    // The wizard's exception passes through to the caller, yet the table is open and not busy,
    // which the exports below rely on.
    EXPECT_ANY_THROW(ops.RunImportWizard(forms));
    EXPECT_TRUE(address_.Active());
    EXPECT_FALSE(state_.Busy());
    EXPECT_EQ(ops.RunExportWizard(forms), 1);
    EXPECT_EQ(ops.ExportToXls(forms, File("out.xls")), 2);
    EXPECT_EQ(ops.ExportToExcel(forms, File("out.xlsx")), 3);
    EXPECT_EQ(forms.Calls.back(), "excel out.xlsx");
}

}  // namespace
}  // namespace lks::addresses
