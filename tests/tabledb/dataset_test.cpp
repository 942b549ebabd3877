/*
 * Tests the table component against real tables in a scratch folder, from opening and navigation
 * to editing, locks, field types and key buffers. The fixtures write PEOPLE with CreatePeople, and
 * the tests then work on it through TestTable objects bound to the folder. Tables that name no
 * session share the default one, so its databases outlive a single table and tests must close it
 * when done. Several tests reopen a table or use a second table object, which shows that values
 * reached the stored table and not just a buffer.
 */
#include "dataset/data_source.h"
#include "dataset_support.h"
#include "table_definition_support.h"
#include "tabledb/session.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lks::tabledb {
namespace {

using dataset::DataSetState;
using dataset::Variant;
using testing::Column;
using testing::PeopleRow;
using testing::TestTable;

// Gives the tests four people whose IDs run from 1 to 4 in the order entered. Names, cities and
// entry order sort differently, so a wrong index shows up in the results.
class DataSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::CreatePeople(dir_.Path(), {{"Smith", "Ann", "Paris", 3},
                                            {"Jones", "Bob", "Rome", 1},
                                            {"Brown", "Cid", "Paris", 2},
                                            {"Adams", "Dee", "Oslo", 5}});
    }
    // The default session is shared by the tests in this program, so it is shut down here.
    // TearDown runs before dir_ is destroyed, which closes the session while the folder still
    // exists.
    void TearDown() override { Session().SetActive(false); }

    // An empty index name selects the primary index, which gives the order of ID. The caller owns
    // the table and may close it early or let the pointer do so.
    std::unique_ptr<TestTable> Open(std::string_view index = {}) {
        auto table = std::make_unique<TestTable>(dir_.Path(), "PEOPLE", index);
        table->Open();
        return table;
    }

    tablestore::testing::ScratchDir dir_;
};

// Every table names its folder: the default session makes one temporary database for it,
// shared by the tables of that folder and freed with the last of them.
TEST_F(DataSetTest, AFolderPathOpensThroughOneTemporaryDatabaseFreedOnClose) {
    auto first = Open();
    auto second = Open("ByLast");
    ASSERT_EQ(Session().Databases().size(), 1u);
    // This reference is valid while a table still uses the database. After the second Close below
    // the session's list is empty, so the later checks go through the session instead.
    TLksDatabase& database = *Session().Databases().front();
    EXPECT_TRUE(database.Temporary());
    EXPECT_EQ(database.DatabaseName(), dir_.Path());
    EXPECT_EQ(first->Database(), &database);
    EXPECT_EQ(database.UserCount(), 2);
    first->Close();
    // One of the two users is left, so the database has to stay.
    EXPECT_EQ(Session().Databases().size(), 1u);
    second->Close();
    EXPECT_TRUE(Session().Databases().empty());
    EXPECT_EQ(Session().GetHandle().DirectoryCount(), 0);
    EXPECT_EQ(second->Database(), nullptr);
}

TEST_F(DataSetTest, NavigationFollowsTheCurrentOrder) {
    struct Case {
        std::string_view index;
        std::vector<std::string> last;
    };
    // ByCity sorts on CITY and then LAST: Oslo/Adams, Paris/Brown, Paris/Smith, Rome/Jones. The
    // two people in Paris show that the second key field counts.
    for (const Case& c : {Case{"", {"Smith", "Jones", "Brown", "Adams"}},
                          Case{"ByLast", {"Adams", "Brown", "Jones", "Smith"}},
                          Case{"ByCity", {"Adams", "Brown", "Smith", "Jones"}}}) {
        SCOPED_TRACE(std::string(c.index));
        auto table = Open(c.index);
        EXPECT_EQ(table->RecordCount(), 4);
        EXPECT_EQ(Column(*table, "LAST"), c.last);
        // Column stopped after reading past the last record, and the table is still there.
        EXPECT_TRUE(table->Eof());
        table->Last();
        EXPECT_EQ(table->FieldByName("LAST").AsString(), c.last.back());
        EXPECT_EQ(table->RecNo(), 4);
        table->Prior();
        EXPECT_EQ(table->RecNo(), 3);
        EXPECT_EQ(table->FieldByName("LAST").AsString(), c.last[2]);
        table->SetRecNo(2);
        EXPECT_EQ(table->FieldByName("LAST").AsString(), c.last[1]);
        table->First();
        EXPECT_TRUE(table->Bof());
        // Moving back from the first record stays on it: Bof holds and the row number remains 1.
        table->Prior();
        EXPECT_TRUE(table->Bof());
        EXPECT_EQ(table->RecNo(), 1);
        // MoveBy returns the steps really taken. From row 1 of 4, a request for 10 can move just
        // 3.
        EXPECT_EQ(table->MoveBy(10), 3);
        EXPECT_TRUE(table->Eof());
    }
}

// A change of order keeps the current record, and its row number is its place in the new
// order.
TEST_F(DataSetTest, AChangeOfOrderNumbersTheCurrentRecordInTheNewOrder) {
    auto table = Open("ByLast");
    table->First();
    ASSERT_EQ(table->FieldByName("LAST").AsString(), "Adams");
    ASSERT_EQ(table->RecNo(), 1);
    struct Case {
        std::string_view index;
        int recNo;
    };
    // Adams in each order: last by city (Oslo first), fourth as entered, first by name.
    for (const Case& c : {Case{"ByCity", 1}, Case{"", 4}, Case{"ByLast", 1}}) {
        SCOPED_TRACE(std::string(c.index));
        // The index is changed while the table is open, and no navigation follows, so the checks
        // below see the record that the switch itself left current.
        table->SetIndexName(c.index);
        EXPECT_EQ(table->FieldByName("LAST").AsString(), "Adams");
        EXPECT_EQ(table->RecNo(), c.recNo);
    }
    table->Last();
    ASSERT_EQ(table->FieldByName("LAST").AsString(), "Smith");
    // Smith is third by city, after Oslo/Adams and Paris/Brown, first by ID, and fourth by name.
    for (const Case& c : {Case{"ByCity", 3}, Case{"", 1}, Case{"ByLast", 4}}) {
        SCOPED_TRACE(std::string(c.index));
        table->SetIndexName(c.index);
        EXPECT_EQ(table->FieldByName("LAST").AsString(), "Smith");
        EXPECT_EQ(table->RecNo(), c.recNo);
    }
}

TEST_F(DataSetTest, FieldDefinitionsAndValuesComeFromTheCursor) {
    auto table = Open();
    ASSERT_EQ(table->FieldDefs().Count(), 6);
    EXPECT_EQ(table->FieldByName("ID").DataType(), dataset::FieldType::AutoInc);
    EXPECT_EQ(table->FieldByName("LAST").Size(), 20);
    EXPECT_EQ(table->FieldByName("NOTES").DataType(), dataset::FieldType::Memo);
    // CreatePeople wrote 0 as the ID, and the auto-increment field turned it into 1 for the first
    // row.
    EXPECT_EQ(table->FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(table->FieldByName("N").AsInteger(), 3);
    EXPECT_TRUE(table->FieldByName("NOTES").IsNull());
    // Several names separated by semicolons give an array of values in the order of the names.
    EXPECT_EQ(table->FieldValues("LAST;CITY"), Variant(Variant::Array{"Smith", "Paris"}));
    EXPECT_TRUE(table->IsSequenced());
    EXPECT_EQ(TLksDataSet::Translate("Zoë"), "Zoë");
}

TEST_F(DataSetTest, BookmarksAreKeysOfTheCurrentOrder) {
    for (std::string_view index : {"", "ByLast"}) {
        SCOPED_TRACE(std::string(index));
        auto table = Open(index);
        // Row 3 is Brown by ID and Jones by name, so the two rounds mark different records.
        table->SetRecNo(3);
        const dataset::TBookmark mark = table->GetBookmark();
        const std::string last = table->FieldByName("LAST").AsString();
        // A bookmark is as long as the key of the active index, so its size depends on the order
        // in which it was taken.
        EXPECT_EQ(mark.size(), static_cast<std::size_t>(table->Handle()->GetKeySize()));
        table->First();
        const dataset::TBookmark first = table->GetBookmark();
        // Bookmarks compare by place in the order: row 1 against row 3 gives -1, and the reverse
        // gives 1.
        EXPECT_EQ(table->CompareBookmarks(first, mark), -1);
        EXPECT_EQ(table->CompareBookmarks(mark, first), 1);
        EXPECT_EQ(table->CompareBookmarks(mark, mark), 0);
        // Two empty bookmarks are equal, while an empty one compares as greater than a real one.
        EXPECT_EQ(table->CompareBookmarks({}, {}), 0);
        EXPECT_EQ(table->CompareBookmarks({}, mark), 1);
        EXPECT_EQ(table->CompareBookmarks(mark, {}), -1);
        EXPECT_TRUE(table->BookmarkValid(mark));
        table->GotoBookmark(mark);
        EXPECT_EQ(table->FieldByName("LAST").AsString(), last);
        EXPECT_EQ(table->RecNo(), 3);
        // Deleting the record takes its key out of the index, so the bookmark no longer finds
        // anything.
        table->Delete();
        EXPECT_FALSE(table->BookmarkValid(mark));
        table->Close();
        // The deletion left three rows. The table is built anew so that the next order starts
        // again with four.
        testing::CreatePeople(dir_.Path(), {{"Smith", "Ann", "Paris", 3},
                                            {"Jones", "Bob", "Rome", 1},
                                            {"Brown", "Cid", "Paris", 2},
                                            {"Adams", "Dee", "Oslo", 5}});
    }
}

TEST_F(DataSetTest, EditPostCancelAndDeleteReachTheTable) {
    {
        auto table = Open();
        table->Edit();
        EXPECT_EQ(table->State(), DataSetState::Edit);
        table->FieldByName("CITY").SetAsString("Lyon");
        table->Post();
        // Moves from Smith, now stored with Lyon, to Jones, whose edit is then cancelled and must
        // show Rome again.
        table->Next();
        table->Edit();
        table->FieldByName("CITY").SetAsString("Nice");
        table->Cancel();
        EXPECT_EQ(table->FieldByName("CITY").AsString(), "Rome");
        // Brown is deleted from row 3, and the record that followed it, Adams, becomes current.
        table->Next();
        table->Delete();
        EXPECT_EQ(table->RecordCount(), 3);
        EXPECT_EQ(table->FieldByName("LAST").AsString(), "Adams");

        table->Insert();
        // A record not yet posted has no place in the order, so its row number is -1.
        EXPECT_EQ(table->RecNo(), -1);
        table->FieldByName("LAST").SetAsString("Young");
        table->FieldByName("N").SetAsInteger(9);
        table->Post();
        EXPECT_EQ(table->FieldByName("LAST").AsString(), "Young");
        // IDs 1 to 4 were given out at creation. The number 3 of the deleted Brown is not used
        // again, so Young gets 5.
        EXPECT_EQ(table->FieldByName("ID").AsInteger(), 5);
        table->Append();
        table->FieldByName("LAST").SetAsString("Zorn");
        table->Post();
        // Values are assigned by field position. The leading null leaves ID to the auto-increment,
        // and Quinn and Q go to LAST and FIRST. With Young, Zorn and Quinn added to the three
        // remaining rows, the count is 6.
        table->AppendRecord({Variant(), Variant("Quinn"), Variant("Q")});
        EXPECT_EQ(table->RecordCount(), 6);
    }
    // The first table object is gone by now, so this one has to read the stored records and index.
    auto table = Open("ByLast");
    EXPECT_EQ(Column(*table, "LAST"),
              (std::vector<std::string>{"Adams", "Jones", "Quinn", "Smith", "Young", "Zorn"}));
    table->Locate("LAST", Variant("Smith"), {});
    EXPECT_EQ(table->FieldByName("CITY").AsString(), "Lyon");
}

TEST_F(DataSetTest, EditLocksTheRecordAndRefusesOneAnotherUserChanged) {
    // A second session plays the other user. It is declared before the table that uses it, so it
    // is destroyed after that table.
    TLksSession other;
    other.SetSessionName("Other");
    // With no retries, a conflict on a lock is reported without further attempts.
    other.SetLockRetryCount(0);
    auto mine = Open();
    TestTable theirs(dir_.Path(), "PEOPLE");
    // The session must be chosen before Open, or the table would open in the default session and
    // not act as another user.
    theirs.SetSessionName("Other");
    theirs.Open();

    mine->Edit();
    try {
        theirs.Edit();
        ADD_FAILURE() << "the record lock was not taken";
    } catch (const tablestore::ELksEngineError& e) {
        EXPECT_EQ(e.Code(), tablestore::err::RecordInUse);
    }
    mine->Cancel();  // gives the lock back

    // The lock is free again, so this edit succeeds. Meanwhile mine still holds the copy of the
    // record it read earlier, with N at 3.
    theirs.Edit();
    theirs.FieldByName("N").SetAsInteger(42);
    theirs.Post();
    try {
        // Edit finds that the stored record differs from the copy held here and refuses, which
        // keeps the other user's 42 from being overwritten. The dataset stays in browse state.
        mine->Edit();
        ADD_FAILURE() << "a changed record was edited";
    } catch (const tablestore::ELksEngineError& e) {
        EXPECT_EQ(e.Code(), tablestore::err::RecordChanged);
    }
    EXPECT_EQ(mine->State(), DataSetState::Browse);
    // Refresh reads the record again, so the copy matches the stored one and the next Edit is
    // accepted.
    mine->Refresh();
    EXPECT_EQ(mine->FieldByName("N").AsInteger(), 42);
    mine->Edit();
    mine->Post();
    theirs.Close();
    other.SetActive(false);
}

TEST_F(DataSetTest, FieldWritesCheckTheState) {
    auto table = Open();
    dataset::TField& city = table->FieldByName("CITY");
    struct Case {
        std::function<void()> action;
        std::string message;
    };
    // The cases share one table and run in this order. The first fails in browse state, and the
    // second enters edit state itself, so that the read-only field is what stops the write.
    for (const Case& c :
         {Case{[&] { city.SetAsString("Lyon"); }, "Dataset not in edit or insert mode"},
          Case{[&] {
                   table->Edit();
                   city.SetReadOnly(true);
                   city.SetAsString("Lyon");
               },
               "Field 'CITY' cannot be modified"}}) {
        try {
            c.action();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const dataset::EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The second case left the table in edit state. Neither refused write changed the value, so
    // CITY is still Paris.
    table->Cancel();
    city.SetReadOnly(false);
    EXPECT_EQ(city.AsString(), "Paris");
}

TEST_F(DataSetTest, BindingErrorsHaveTheirMessages) {
    TestTable table(dir_.Path(), "PEOPLE");
    // CreateHandle now answers null, so Open fails after the table has been bound to its folder's
    // database.
    table.FailHandle = true;
    try {
        table.Open();
        ADD_FAILURE();
    } catch (const dataset::EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "Error creating table handle.");
    }
    EXPECT_FALSE(table.Active());
    // The failed Open also gave back the temporary database, so nothing stays behind in the
    // session.
    EXPECT_TRUE(Session().Databases().empty());

    // This flag binds the table to its database without opening the table. While it is set, the
    // database counts as open and the name cannot be changed.
    table.SetDBFlag(DBFlag::ClosedTableWork, true);
    EXPECT_NE(table.Database(), nullptr);
    try {
        table.SetDatabaseName("/elsewhere/");
        ADD_FAILURE();
    } catch (const dataset::EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot perform this operation on an open database.");
    }
    // Clearing the flag ends the last use of the temporary database, which is then freed.
    table.SetDBFlag(DBFlag::ClosedTableWork, false);
    EXPECT_TRUE(Session().Databases().empty());
}

TEST_F(DataSetTest, ReadOnlyTablesCannotBeModified) {
    TestTable table(dir_.Path(), "PEOPLE");
    // Set before Open, so the table is opened as read-only from the start.
    table.SetReadOnly(true);
    table.Open();
    EXPECT_FALSE(table.CanModify());
    EXPECT_THROW(table.Edit(), dataset::EDatabaseError);
}

TEST_F(DataSetTest, ANewRecordStartsWithTheTableDefaults) {
    {
        // The block ends before the table is opened below, so the creating cursor and then its
        // session are destroyed first.
        tablestore::testing::EngineSession maker(dir_.Path());
        tablestore::TableDefinition definition = tablestore::testing::PeopleDefinition();
        // These positions count from 0, so CITY is 2 here although its field number is 3.
        definition.fields[2].defaultValue = "Oslo";  // CITY
        definition.fields[3].defaultValue = "7";     // N
        tablestore::TDataCursor creator(maker.Directory());
        creator.SetTableName("DEFAULTS");
        creator.SetExclusive(true);
        creator.CreateTable(std::move(definition), false);
    }
    TestTable table(dir_.Path(), "DEFAULTS");
    table.Open();
    table.Append();
    // The defaults are in place as soon as Append returns, before a value is assigned. NAME has no
    // default and starts as null.
    EXPECT_EQ(table.FieldByName("CITY").AsString(), "Oslo");
    EXPECT_EQ(table.FieldByName("N").AsInteger(), 7);
    EXPECT_TRUE(table.FieldByName("NAME").IsNull());
    table.FieldByName("NAME").SetAsString("Kim");
    table.Post();
    // Explicit values win over the defaults: Rome and 2 replace Oslo and 7.
    table.AppendRecord({Variant(), Variant("Lee"), Variant("Rome"), Variant(2)});
    table.Close();
    // Reopening makes the checks read what was stored. Column returns texts, so N is compared as
    // "7" and "2".
    table.Open();
    EXPECT_EQ(Column(table, "CITY"), (std::vector<std::string>{"Oslo", "Rome"}));
    EXPECT_EQ(Column(table, "N"), (std::vector<std::string>{"7", "2"}));
}

TEST_F(DataSetTest, CopyOnAppendStartsTheNewRecordFromTheCurrentOne) {
    auto table = Open();
    table->Edit();
    // The memo is posted first, so that the record to be copied holds a stored blob as well as
    // plain fields.
    table->FieldByName("NOTES").SetAsString("long notes");
    table->Post();
    ASSERT_EQ(table->FieldByName("NOTES").AsString(), "long notes");
    table->CopyOnAppend = true;
    std::string seen;
    // The handler runs after the values have been copied, so it sees Smith and the notes and can
    // still replace single fields, as it does with FIRST.
    table->OnNewRecord = [&](dataset::TDataSet& ds) {
        seen = ds.FieldByName("LAST").AsString() + "/" + ds.FieldByName("NOTES").AsString();
        ds.FieldByName("FIRST").SetAsString("New");
    };
    table->Insert();
    EXPECT_EQ(seen, "Smith/long notes");
    table->Post();
    EXPECT_EQ(table->FieldByName("FIRST").AsString(), "New");
    EXPECT_EQ(table->FieldByName("CITY").AsString(), "Paris");
    EXPECT_EQ(table->FieldByName("NOTES").AsString(), "long notes");
    // The copy must not take over ID 1, because ID is the key of the primary index. It gets a
    // number of its own.
    EXPECT_NE(table->FieldByName("ID").AsInteger(), 1);
    // Going back to the source record checks that copying the memo did not take it away from
    // there.
    table->Locate("ID", Variant(1), {});
    EXPECT_EQ(table->FieldByName("NOTES").AsString(), "long notes");
}

TEST_F(DataSetTest, CalculatedFieldsHaveNoValueInFilterState) {
    TestTable table(dir_.Path(), "PEOPLE");
    // Fields added before Open replace the automatic set, so the dataset has just LAST and the
    // calculated TWICE.
    table.AddField("LAST", dataset::FieldType::String, 20);
    table.AddField("TWICE", dataset::FieldType::Integer, 0, dataset::FieldOrigin::Calculated);
    table.OnCalcFields = [](dataset::TDataSet& ds) {
        ds.FieldByName("TWICE").SetAsInteger(2 * static_cast<int>(ds.RecNo()));
    };
    std::vector<bool> seenInFilter;
    // The filter handler leaves its bool as it was passed, so records stay accepted. It notes
    // whether TWICE was null while the filter ran.
    table.SetOnFilterRecord([&](dataset::TDataSet& ds, bool&) {
        seenInFilter.push_back(ds.FieldByName("TWICE").IsNull());
    });
    table.SetFiltered(true);
    table.Open();
    // On the first record the row number is 1, so the calculated value is 2 * 1 = 2.
    EXPECT_EQ(table.FieldByName("TWICE").AsInteger(), 2);
    // Must stop the test on failure, because front() on an empty vector is undefined.
    ASSERT_FALSE(seenInFilter.empty());
    EXPECT_TRUE(seenInFilter.front());
}

TEST_F(DataSetTest, DisplayLabelsComeFromDescriptionsWhenAsked) {
    auto table = Open();
    table->SetAutoDisplayLabels(true);
    // The test table's fields carry no descriptions: the names stay.
    EXPECT_EQ(table->FieldByName("LAST").DisplayLabel(), "LAST");
}

}  // namespace
}  // namespace lks::tabledb

namespace lks::tabledb {
namespace {

// Values of every field type go through the cursor and back unchanged.
TEST(DataSetTypesTest, ValuesOfEachTypeRoundTrip) {
    using EngineType = tablestore::FieldType;
    tablestore::testing::ScratchDir dir;
    {
        tablestore::testing::EngineSession maker(dir.Path());
        tablestore::testing::CreateTable(
            maker, "TYPES",
            {{"ID", EngineType::Integer, 0, tablestore::FieldSubtype::AutoIncrement},
             {"AMOUNT", EngineType::Bcd, 0, tablestore::FieldSubtype::None, 2},
             {"BORN", EngineType::Date},
             {"ALARM", EngineType::Time},
             {"STAMP", EngineType::Timestamp},
             {"OK", EngineType::Boolean},
             {"PRICE", EngineType::Float, 0, tablestore::FieldSubtype::Money},
             {"SMALL", EngineType::SmallInt},
             {"COUNT", EngineType::Word}},
            {{"", {1}}});
    }
    const dataset::TDateTime born = dataset::EncodeDate(1990, 7, 14);
    // The value counts days, so adding 0.5 means noon of the same day. That gives STAMP both a
    // date and a time part.
    const dataset::TDateTime stamp{born.Value + 0.5};
    {
        testing::TestTable table(dir.Path(), "TYPES");
        table.Open();
        EXPECT_EQ(table.FieldByName("AMOUNT").DataType(), dataset::FieldType::Bcd);
        EXPECT_EQ(table.FieldByName("PRICE").DataType(), dataset::FieldType::Currency);
        table.Append();
        table.FieldByName("AMOUNT").SetAsString("1234.56");
        table.FieldByName("BORN").SetAsDateTime(born);
        table.FieldByName("ALARM").SetAsString("07:30:00");
        table.FieldByName("STAMP").SetAsDateTime(stamp);
        table.FieldByName("OK").SetAsBoolean(true);
        table.FieldByName("PRICE").SetAsFloat(19.99);
        table.FieldByName("SMALL").SetAsInteger(-7);
        // 65000 lies above 32767, the signed 16-bit maximum, so it comes back intact only if the
        // field is treated as unsigned. The -7 above checks the sign of the small integer.
        table.FieldByName("COUNT").SetAsInteger(65000);
        table.Post();
    }
    // A new table object reads the record back, since the one that wrote it was destroyed with its
    // block.
    testing::TestTable table(dir.Path(), "TYPES");
    table.Open();
    EXPECT_EQ(table.FieldByName("AMOUNT").AsString(), "1234.56");
    EXPECT_DOUBLE_EQ(table.FieldByName("BORN").AsDateTime().Value, born.Value);
    EXPECT_EQ(table.FieldByName("ALARM").AsString(), "07:30:00");
    EXPECT_DOUBLE_EQ(table.FieldByName("STAMP").AsDateTime().Value, stamp.Value);
    EXPECT_TRUE(table.FieldByName("OK").AsBoolean());
    EXPECT_DOUBLE_EQ(table.FieldByName("PRICE").AsFloat(), 19.99);
    EXPECT_EQ(table.FieldByName("SMALL").AsInteger(), -7);
    EXPECT_EQ(table.FieldByName("COUNT").AsInteger(), 65000);
    table.Close();
    // This test has no fixture to shut down the default session, so it does so itself, after
    // closing the table.
    Session().SetActive(false);
}

}  // namespace
}  // namespace lks::tabledb

namespace lks::tabledb {
namespace {

// Two people are enough here: the city order puts Smith (Paris) before Jones (Rome), so the first
// record and the key value Rome differ.
class DataSetKeyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::CreatePeople(dir_.Path(),
                              {{"Smith", "Ann", "Paris", 3}, {"Jones", "Bob", "Rome", 1}});
    }
    void TearDown() override { Session().SetActive(false); }
    tablestore::testing::ScratchDir dir_;
};

TEST_F(DataSetKeyTest, KeyEditingWritesOnlyIndexFieldsIntoTheKeyBuffer) {
    testing::TestTable table(dir_.Path(), "PEOPLE", "ByCity");
    table.AddField("LAST", dataset::FieldType::String, 20);
    table.AddField("CITY", dataset::FieldType::String, 12);
    table.AddField("N", dataset::FieldType::Integer);
    // LABEL is calculated and N is outside the ByCity index. These are the two kinds of field that
    // key editing must refuse.
    table.AddField("LABEL", dataset::FieldType::String, 20, dataset::FieldOrigin::Calculated);
    table.OnCalcFields = [](dataset::TDataSet& ds) { ds.FieldByName("LABEL").SetAsString("x"); };
    table.Open();
    EXPECT_EQ(table.FieldByName("LABEL").AsString(), "x");
    // From here to Post, field access goes to the range-start key buffer instead of the current
    // record.
    table.SetRangeStart();
    table.FieldByName("CITY").SetAsString("Rome");
    EXPECT_EQ(table.FieldByName("CITY").AsString(), "Rome");
    EXPECT_TRUE(table.FieldByName("LABEL").IsNull());  // no calculated values in set-key state
    for (std::string_view name : {"N", "LABEL"}) {
        try {
            table.FieldByName(name).SetAsString("1");
            ADD_FAILURE() << name;
        } catch (const dataset::EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Field '" + std::string(name) + "' is not indexed and cannot be modified");
        }
    }
    // In this state Post ends key editing and writes no record. CITY shows Paris again, the value
    // of the current record, while the key buffer keeps Rome.
    table.Post();
    EXPECT_EQ(table.FieldByName("CITY").AsString(), "Paris");
    const std::vector<std::uint8_t>& key = table.RangeStartRecord();
    EXPECT_EQ(tablestore::testing::TextField(*table.Handle(), testing::kCity, key), "Rome");
}

TEST_F(DataSetKeyTest, OldValuesAreTheStoredRecordAndCannotBeWritten) {
    testing::TestTable table(dir_.Path(), "PEOPLE");
    table.Open();
    table.Edit();
    table.FieldByName("CITY").SetAsString("Lyon");
    // While the edit is pending, OldValue gives the stored Paris and the field itself gives the
    // new Lyon.
    EXPECT_EQ(table.FieldByName("CITY").OldValue(), Variant("Paris"));
    EXPECT_EQ(table.FieldByName("CITY").AsString(), "Lyon");
    table.Cancel();
}

// Folders are told apart as the file system tells them: two folders whose names differ only
// in case are two databases with their own tables.
TEST(DataSetPathTest, FoldersDifferingInCaseAreDifferentDatabases) {
    tablestore::testing::ScratchDir dir;
    // The folder names are appended directly, so Path() has to end with a separator. The test also
    // needs a file system that tells case apart; otherwise both names would lead to one folder.
    const std::string upper = dir.Path() + "Data/";
    const std::string lower = dir.Path() + "data/";
    std::filesystem::create_directory(upper);
    std::filesystem::create_directory(lower);
    testing::CreatePeople(upper, {{"Upper", "A", "X", 1}});
    testing::CreatePeople(lower, {{"Lower", "B", "Y", 2}});
    {
        // Same table name in both folders, so the rows read below show which folder was opened.
        // The block's end destroys both tables, which frees both databases before the last check.
        testing::TestTable a(upper, "PEOPLE");
        testing::TestTable b(lower, "PEOPLE");
        a.Open();
        b.Open();
        EXPECT_EQ(Session().Databases().size(), 2u);
        EXPECT_EQ(a.FieldByName("LAST").AsString(), "Upper");
        EXPECT_EQ(b.FieldByName("LAST").AsString(), "Lower");
    }
    EXPECT_TRUE(Session().Databases().empty());
    Session().SetActive(false);
}

}  // namespace
}  // namespace lks::tabledb
