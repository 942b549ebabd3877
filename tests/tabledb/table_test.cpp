/*
 * Exercises TLksTable against real table files: naming, opening, index choice, ranges,
 * master-detail links, searches and table creation. Most tests open the five-record table that the
 * fixture writes to a scratch folder, and compare the order of one column to see which index or
 * range is in force. The tables reach their files through the one shared session, so it is shut
 * down after each test.
 */
#include "tabledb/table.h"
#include "dataset/data_source.h"
#include "dataset_support.h"
#include "tabledb/session.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lks::tabledb {
namespace {

using testing::ErrorOf;

using dataset::Variant;
using testing::Column;

class TableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // First names run alphabetically in the order of insertion and last names do not, so a
        // column shows whether the rows come in ID order or by another index. Paris and Rome each
        // occur twice, which lets the second key field of ByCity show.
        testing::CreatePeople(dir_.Path(), {{"Smith", "Ann", "Paris", 3},
                                            {"Jones", "Bob", "Rome", 1},
                                            {"Brown", "Cid", "Paris", 2},
                                            {"Adams", "Dee", "Oslo", 5},
                                            {"Baker", "Eve", "Rome", 4}});
    }
    // The test's own tables are already destroyed here, while dir_ still exists, so the session
    // lets go of the folder before the fixture does.
    void TearDown() override { Session().SetActive(false); }

    // Returns the table closed, so that a test can set properties that must be in place before
    // Open. The full path is split by SetTableName into folder and name.
    std::unique_ptr<TLksTable> Make(std::string_view index = {}) {
        auto table = std::make_unique<TLksTable>();
        table->SetTableName(dir_.Path() + "PEOPLE");
        table->SetIndexName(index);
        return table;
    }
    std::unique_ptr<TLksTable> Open(std::string_view index = {}) {
        auto table = Make(index);
        table->Open();
        return table;
    }

    tablestore::testing::ScratchDir dir_;
};

// A name without a folder keeps the database set before it. In memory, the folder part is dropped
// and the database stays "Memory" even when another is set; switching the flag off does not bring
// back an earlier folder.
TEST_F(TableTest, APathSplitsIntoFolderAndNameUnlessInMemory) {
    TLksTable table;
    table.SetTableName("/data/mail/ADDRESS");
    EXPECT_EQ(table.DatabaseName(), "/data/mail/");
    EXPECT_EQ(table.TableName(), "ADDRESS");
    table.SetTableName("SPARE");
    EXPECT_EQ(table.DatabaseName(), "/data/mail/");
    EXPECT_EQ(table.TableName(), "SPARE");

    TLksTable memory;
    memory.SetInMemory(true);
    memory.SetTableName("/data/mail/ADDRESS");
    EXPECT_EQ(memory.TableName(), "ADDRESS");
    EXPECT_EQ(memory.DatabaseName(), "Memory");
    memory.SetDatabaseName("/elsewhere/");
    EXPECT_EQ(memory.DatabaseName(), "Memory");
    memory.SetInMemory(false);
    EXPECT_EQ(memory.DatabaseName(), "Memory");
}

// Exists answers false for an empty name instead of raising the error that Open raises. It works
// on a closed table as well as an open one, but the name itself cannot change while the table is
// open.
TEST_F(TableTest, OpeningNeedsANameAndExistsAsksTheFolder) {
    TLksTable unnamed;
    unnamed.SetDatabaseName(dir_.Path());
    EXPECT_EQ(ErrorOf([&] { unnamed.Open(); }), "Missing table name.");
    EXPECT_FALSE(unnamed.Exists());
    unnamed.SetTableName("NOSUCH");
    EXPECT_FALSE(unnamed.Exists());
    auto table = Make();
    EXPECT_TRUE(table->Exists());
    EXPECT_TRUE(Session().Databases().empty());  // held only for the question
    table->Open();
    EXPECT_TRUE(table->Exists());
    EXPECT_EQ(table->RecordCount(), 5);
    EXPECT_THROW(table->SetTableName("OTHER"), dataset::EDatabaseError);
}

TEST_F(TableTest, ExclusiveAndReadOnlyReachTheEngine) {
    auto mine = Make();
    mine->SetExclusive(true);
    mine->Open();
    auto theirs = Make();
    EXPECT_THROW(theirs->Open(), tablestore::ELksEngineError);
    // The exclusive hold lasts only while the first table is open, so the second can open once it
    // is closed.
    mine->Close();
    theirs->SetReadOnly(true);
    theirs->Open();
    EXPECT_FALSE(theirs->CanModify());
    EXPECT_THROW(theirs->Edit(), dataset::EDatabaseError);
}

TEST_F(TableTest, IndexNameAndIndexFieldNamesShareOneText) {
    auto table = Open("ByLast");
    EXPECT_EQ(Column(*table, "LAST"),
              (std::vector<std::string>{"Adams", "Baker", "Brown", "Jones", "Smith"}));
    // Setting the field names clears the index name, as both share one text. "CITY" picks ByCity,
    // whose whole key is CITY;LAST; hence two index fields, and Brown before Smith within Paris.
    table->SetIndexFieldNames("CITY");
    EXPECT_EQ(table->IndexName(), "");
    EXPECT_EQ(table->IndexFieldNames(), "CITY");
    EXPECT_EQ(Column(*table, "LAST"),
              (std::vector<std::string>{"Adams", "Brown", "Smith", "Baker", "Jones"}));
    EXPECT_EQ(table->IndexFieldCount(), 2);
    EXPECT_EQ(table->IndexFields(1).FieldName(), "LAST");
    EXPECT_EQ(ErrorOf([&] { table->IndexFields(2); }), "Field index out of range");
    // An empty text goes back to the primary index, so the rows come in ID order again.
    table->SetIndexFieldNames("");
    EXPECT_EQ(table->IndexName(), "");
    EXPECT_EQ(table->IndexFieldNames(), "");
    EXPECT_EQ(Column(*table, "FIRST"),
              (std::vector<std::string>{"Ann", "Bob", "Cid", "Dee", "Eve"}));
    // No index starts with FIRST, so the call fails and the earlier setting stays.
    EXPECT_EQ(ErrorOf([&] { table->SetIndexFieldNames("FIRST"); }),
              "'' has no index for fields 'FIRST'");
    EXPECT_EQ(table->IndexFieldNames(), "");
    try {
        table->SetIndexName("Nope");
        ADD_FAILURE();
    } catch (const tablestore::ELksEngineError& e) {
        EXPECT_EQ(e.Code(), 10022);
    }
}

// With LAST as the only field added by hand, the dataset has no field object for ID. The primary
// index still has ID as its key, so asking for index field 0 fails.
TEST_F(TableTest, AnIndexFieldNeedsADatasetField) {
    auto table = Make();
    table->AddField("LAST", dataset::FieldType::String, 20);
    table->Open();
    EXPECT_EQ(ErrorOf([&] { table->IndexFields(0); }), "Cannot access index field 'ID'");
}

TEST_F(TableTest, IndexDefinitionsListTheNamedIndexesWithTheirOptions) {
    auto table = Make();
    // The primary index has no name, so it is missing from the names but takes slot 0 of the
    // definitions: three names, four definitions. The table is closed throughout, and the database
    // opened to read them is released again.
    EXPECT_EQ(table->GetIndexNames(), (std::vector<std::string>{"ByLast", "ByLastCI", "ByCity"}));
    const dataset::TIndexDefs& defs = table->IndexDefs();
    ASSERT_EQ(defs.Count(), 4);
    EXPECT_EQ(defs[0].Fields, "ID");
    EXPECT_TRUE(defs[0].Options.Contains(dataset::IndexOption::Primary));
    EXPECT_TRUE(defs[2].Options.Contains(dataset::IndexOption::CaseInsensitive));
    EXPECT_EQ(defs[3].Fields, "CITY;LAST");
    EXPECT_TRUE(Session().Databases().empty());
}

TEST_F(TableTest, RangesApplyOnceCancelAndComeBack) {
    auto table = Open("ByCity");
    // ByCity has two key fields, so a third start value is out of range.
    EXPECT_EQ(ErrorOf([&] {
                  table->SetRange({Variant("A"), Variant("B"), Variant("C")}, {});
              }),
              "Field index out of range");

    table->SetRange({Variant("Paris")}, {Variant("Paris")});
    EXPECT_EQ(Column(*table, "LAST"), (std::vector<std::string>{"Brown", "Smith"}));
    table->Last();
    table->ApplyRange();  // the same keys: nothing moves
    EXPECT_EQ(table->FieldByName("LAST").AsString(), "Smith");

    // Cancelling lifts the limits but keeps both the current record and the keys, which the next
    // ApplyRange uses again.
    table->CancelRange();
    EXPECT_EQ(table->RecordCount(), 5);
    EXPECT_EQ(table->FieldByName("LAST").AsString(), "Smith");
    table->ApplyRange();  // the kept keys again
    EXPECT_EQ(Column(*table, "LAST"), (std::vector<std::string>{"Brown", "Smith"}));
    table->CancelRange();

    // Open at the end: from "P" on.
    table->SetRangeStart();
    table->FieldByName("CITY").SetAsString("P");
    // No field is set after this call, so the end key is empty and the earlier end "Paris" no
    // longer counts. Rome is therefore included, while Oslo sorts before "P" and drops out.
    table->SetRangeEnd();
    table->ApplyRange();
    EXPECT_EQ(Column(*table, "LAST"),
              (std::vector<std::string>{"Brown", "Smith", "Baker", "Jones"}));
    // Open at the start: up to "Paris" on the first key field.
    table->SetRange({}, {Variant("Paris")});
    // The end key gives only CITY, so every Paris row belongs to the range whatever its LAST.
    EXPECT_EQ(Column(*table, "LAST"), (std::vector<std::string>{"Adams", "Brown", "Smith"}));
}

TEST_F(TableTest, CancellingAKeyEditRestoresTheKey) {
    auto table = Open("ByCity");
    table->SetRange({Variant("Rome")}, {Variant("Rome")});
    table->SetRangeStart();
    table->FieldByName("CITY").SetAsString("A");
    table->Cancel();
    EXPECT_EQ(table->State(), dataset::DataSetState::Browse);
    // Lifting the range first makes ApplyRange build it anew from the kept keys. Had the start "A"
    // survived the Cancel, the range would run from "A" to "Rome" and hold all five rows instead
    // of two.
    table->CancelRange();
    table->ApplyRange();
    EXPECT_EQ(Column(*table, "LAST"), (std::vector<std::string>{"Baker", "Jones"}));
}

TEST_F(TableTest, TheDetailFollowsItsMaster) {
    auto master = Open("ByLast");
    dataset::TDataSource source(master.get());
    auto detail = Make("ByCity");
    // CITY of the master is matched with the first field of the detail's index, so the detail
    // needs ByCity; within one city its rows are ordered by LAST.
    detail->SetMasterFields("CITY");
    detail->SetMasterSource(&source);
    detail->Open();
    EXPECT_EQ(master->FieldByName("LAST").AsString(), "Adams");
    EXPECT_EQ(Column(*detail, "FIRST"), (std::vector<std::string>{"Dee"}));
    master->Next();  // Baker of Rome
    EXPECT_EQ(Column(*detail, "FIRST"), (std::vector<std::string>{"Eve", "Bob"}));
    master->Next();  // Brown of Paris
    EXPECT_EQ(Column(*detail, "FIRST"), (std::vector<std::string>{"Cid", "Ann"}));

    // A new detail record takes its linked field from the master's current record, here Brown of
    // Paris, so Cole lands in the range that is shown.
    detail->Insert();
    EXPECT_EQ(detail->FieldByName("CITY").AsString(), "Paris");
    detail->FieldByName("LAST").SetAsString("Cole");
    detail->Post();
    EXPECT_EQ(Column(*detail, "LAST"), (std::vector<std::string>{"Brown", "Cole", "Smith"}));

    // Without an open master the detail is no longer limited: the five original rows and Cole make
    // six.
    master->Close();
    EXPECT_EQ(detail->RecordCount(), 6);

    dataset::TDataSource back(detail.get());
    // The detail already follows the master, so linking the master to the detail would close a
    // loop, and so would linking the detail to itself. A third table may follow the detail, since
    // that only lengthens the chain.
    EXPECT_EQ(ErrorOf([&] { master->SetMasterSource(&back); }),
              "Circular datalinks are not allowed");
    EXPECT_EQ(ErrorOf([&] { detail->SetMasterSource(&back); }),
              "Circular datalinks are not allowed");
    auto other = Make();
    other->SetMasterSource(&back);
    EXPECT_EQ(other->MasterSource(), &back);
}

// ByCity does not start with LAST, so these searches go through a separate lookup cursor, which is
// kept for the next search. Under a range the search stays within the shown rows: Baker of Rome is
// found, Adams of Oslo is not. The earlier cursor is not used again after the range, so the
// running count goes to 2.
TEST_F(TableTest, SearchesShareOneLookupCursorUntilARange) {
    auto table = Open("ByCity");
    EXPECT_TRUE(table->Locate("LAST", Variant("Jones"), {}));
    EXPECT_TRUE(table->Locate("LAST", Variant("Adams"), {}));
    EXPECT_EQ(table->Lookup("LAST", Variant("Brown"), "FIRST"), Variant("Cid"));
    EXPECT_EQ(table->LookupCursorsMade(), 1);
    table->SetRange({Variant("Rome")}, {Variant("Rome")});
    EXPECT_TRUE(table->Locate("LAST", Variant("Baker"), {}));
    EXPECT_FALSE(table->Locate("LAST", Variant("Adams"), {}));
    EXPECT_EQ(table->LookupCursorsMade(), 1);  // none under a range
    table->CancelRange();
    EXPECT_TRUE(table->Locate("LAST", Variant("Adams"), {}));
    EXPECT_EQ(table->LookupCursorsMade(), 2);
    EXPECT_EQ(table->FieldByName("FIRST").AsString(), "Dee");
}

TEST_F(TableTest, CreateTablePutsThePrimaryIndexFirst) {
    TLksTable table;
    table.SetTableName(dir_.Path() + "NEW");
    table.FieldDefs().Add("NAME", dataset::FieldType::String, 20, true);
    table.FieldDefs().Add("ID", dataset::FieldType::Integer);
    table.IndexDefs().Add("ByName", "NAME", {dataset::IndexOption::CaseInsensitive});
    // The primary index is added last on purpose: CreateTable must move it to slot 0, ahead of
    // ByName.
    table.IndexDefs().Add("", "ID", {dataset::IndexOption::Primary});
    table.CreateTable();
    EXPECT_EQ(table.IndexDefs()[0].Fields, "ID");
    EXPECT_EQ(table.IndexDefs()[1].Name, "ByName");
    table.Open();
    EXPECT_TRUE(table.FieldByName("NAME").Required());
    EXPECT_EQ(table.Handle()->GetUserMajorVersion(), 1);
    EXPECT_EQ(table.Handle()->GetUserMinorVersion(), 0);
    EXPECT_FALSE(table.Handle()->GetNoPrimaryIndex());
    for (const int slot : {0, 1})
        EXPECT_EQ(table.Handle()->Table().IndexFile().GetIndexDescriptor(slot).compression,
                  tablestore::kOwnIndexCompression)
            << "keys stored as in the program's own tables";
    // The record with ID 2 goes in first, so "amy" before "Zed" shows the order of the primary key
    // and not that of insertion.
    table.AppendRecord({Variant("Zed"), Variant(2)});
    table.AppendRecord({Variant("amy"), Variant(1)});
    EXPECT_EQ(Column(table, "NAME"), (std::vector<std::string>{"amy", "Zed"}));
    table.Close();
    // Marks the definitions as out of date, so the names are read again and not taken from the
    // list filled in above.
    table.IndexDefs().Updated = false;
    EXPECT_EQ(table.GetIndexNames(), (std::vector<std::string>{"ByName"}));

    try {
        // Creating over an existing table must fail and leave its two records in place, as the
        // reopening below checks.
        table.CreateTable();
        ADD_FAILURE();
    } catch (const tablestore::ELksEngineError& e) {
        EXPECT_EQ(e.Code(), 13060);
    }
    table.Open();
    EXPECT_EQ(table.RecordCount(), 2);
}

TEST_F(TableTest, CreateTableWithoutAPrimaryIndexKeepsNaturalOrder) {
    TLksTable table;
    table.SetTableName(dir_.Path() + "PLAIN");
    table.AddField("CODE", dataset::FieldType::String, 8);
    table.AddField("LABEL", dataset::FieldType::String, 8, dataset::FieldOrigin::Calculated);
    table.IndexDefs().Add("ByCode", "CODE", {});
    EXPECT_EQ(ErrorOf([&] { table.CreateTable(); }), "");
    // The field definitions were left empty, so CreateTable makes them from the added fields; the
    // calculated LABEL is not stored, which leaves only CODE.
    ASSERT_EQ(table.FieldDefs().Count(), 1);
    table.Open();
    EXPECT_TRUE(table.Handle()->GetNoPrimaryIndex());
    EXPECT_EQ(table.GetIndexNames(), (std::vector<std::string>{"ByCode"}));
    // ByCode exists but was not chosen, and there is no primary index to fall back on, so a range
    // has no key to work with.
    EXPECT_EQ(ErrorOf([&] { table.SetRange({Variant("A")}, {Variant("B")}); }),
              "No index currently active");
}

}  // namespace
}  // namespace lks::tabledb
