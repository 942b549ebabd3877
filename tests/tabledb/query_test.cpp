/*
 * Runs TLksQuery against a small PEOPLE table in a scratch folder. Setting the SQL rewrites its
 * markers and rebuilds the parameters, opening prepares and runs the statement, closing leaves it
 * prepared, and disconnecting drops both the preparation and the database. The tests follow that
 * cycle with live and canned results, a master dataset that supplies values, a progress handler
 * that aborts, and stored data that depends on the text. Where a table has to show what a query
 * changed, it is read again through TLksTable.
 */
#include "tabledb/query.h"
#include "dataset/data_source.h"
#include "dataset/dataset_error.h"
#include "dataset_support.h"
#include "tabledb/session.h"
#include "tabledb/table.h"

#include <gtest/gtest.h>

namespace lks::tabledb {
namespace {

using dataset::Variant;
using testing::Column;
using testing::ErrorOf;

// Each test gets a new folder and table. The four values of a row go to LAST, FIRST, CITY and N,
// and the expected results below are worked out from these rows.
class QueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::CreatePeople(dir_.Path(), {{"Smith", "Ann", "Paris", 3},
                                            {"Jones", "Bob", "Rome", 1},
                                            {"Brown", "Cid", "Paris", 2},
                                            {"Adams", "Dee", "Oslo", 5}});
        query_.SetDatabaseName(dir_.Path());
    }
    void TearDown() override {
        // The query lets go of its database before the session that provides it is stopped.
        query_.Disconnect();
        Session().SetActive(false);
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlasts the query
    // that works in it.
    tablestore::testing::ScratchDir dir_;
    TLksQuery query_;
};

TEST_F(QueryTest, ChangingTheTextKeepsTheValuesOfParametersStillNamed) {
    query_.SetSQL({"SELECT * FROM PEOPLE", "WHERE CITY = :City AND N > :N OR LAST = ':x'"});
    // The lines are joined with a line break. The :x in quotes is text and makes no parameter,
    // which is why the count below is 2.
    EXPECT_EQ(query_.StatementText(),
              "SELECT * FROM PEOPLE\nWHERE CITY = ? AND N > ? OR LAST = ':x'");
    ASSERT_EQ(query_.Params().Count(), 2);
    query_.Params().ParamByName("City").AsString("Paris");
    query_.Params().ParamByName("N").AsInteger(1);
    // Parameters are matched by exact spelling when values are carried over. City keeps "Paris",
    // but n is not N and starts without a value, even though the old N held 1.
    query_.SetSQL({"SELECT * FROM PEOPLE WHERE CITY = :City OR N = :n OR N = :City"});
    ASSERT_EQ(query_.Params().Count(), 3);
    EXPECT_EQ(query_.Params().Items(0).Value(), Variant("Paris"));
    EXPECT_FALSE(query_.Params().Items(1).Bound());
    EXPECT_EQ(&query_.Params().Items(2), &query_.Params().Items(0));

    // With the check off, the markers are still replaced in the statement, but the parameter list
    // is left as it was. The 3 entries come from the previous text, and Who is not among them.
    query_.SetParamCheck(false);
    query_.SetSQL({"SELECT * FROM PEOPLE WHERE LAST = :Who"});
    EXPECT_EQ(query_.Params().Count(), 3);
    EXPECT_EQ(query_.StatementText(), "SELECT * FROM PEOPLE WHERE LAST = ?");
}

// Walks through one statement's life: a failed open, a good one, a second run with another value,
// and the final disconnect.
TEST_F(QueryTest, OpeningRunsTheStatementWithItsParameters) {
    query_.SetSQL({"SELECT LAST, N FROM PEOPLE WHERE CITY = :City ORDER BY LAST"});
    EXPECT_EQ(ErrorOf([&] { query_.Open(); }), "No value for parameter 'City'");
    EXPECT_FALSE(query_.Active());
    query_.Params().ParamByName("City").AsString("Paris");
    query_.Open();
    EXPECT_EQ(Column(query_, "LAST"), (std::vector<std::string>{"Brown", "Smith"}));
    // For a SELECT the count is the number of rows found, here the two people in Paris.
    EXPECT_EQ(query_.RowsAffected(), 2);
    EXPECT_EQ(ErrorOf([&] { query_.SetPrepared(false); }), dataset::msg::kDataSetOpen);

    query_.Close();
    // Close keeps the statement prepared, so a new parameter value followed by Open is enough to
    // run it again.
    EXPECT_TRUE(query_.Prepared());
    query_.Params().ParamByName("City").AsString("Rome");
    query_.Open();
    EXPECT_EQ(Column(query_, "LAST"), (std::vector<std::string>{"Jones"}));

    query_.Disconnect();
    EXPECT_FALSE(query_.Prepared());
    EXPECT_EQ(query_.Database(), nullptr);
}

TEST_F(QueryTest, ALiveResultChangesTheTableACannedOneDoesNot) {
    query_.SetRequestLive(true);
    // The live result is in the table's own order, Smith before Brown, because nothing sorts it.
    query_.SetSQL({"SELECT * FROM PEOPLE WHERE CITY = 'Paris'"});
    query_.Open();
    EXPECT_EQ(Column(query_, "LAST"), (std::vector<std::string>{"Smith", "Brown"}));
    // Editing starts from the first row, so it is Smith's N that goes from 3 to 30.
    query_.First();
    query_.Edit();
    query_.FieldByName("N").SetAsInteger(30);
    query_.Post();
    query_.Close();

    TLksTable table;
    table.SetTableName(dir_.Path() + "PEOPLE");
    table.Open();
    // The change reached the table itself: the first record now shows 30 and the others are as
    // created.
    EXPECT_EQ(Column(table, "N"), (std::vector<std::string>{"30", "1", "2", "5"}));
    table.Close();

    query_.SetRequestLive(false);
    query_.SetSQL({"SELECT LAST, N FROM PEOPLE ORDER BY N"});
    query_.Open();
    EXPECT_EQ(Column(query_, "N"), (std::vector<std::string>{"1", "2", "5", "30"}));
    // Whatever a canned result allows, its table keeps its values.
    query_.First();
    ErrorOf([&] {
        query_.Edit();
        query_.FieldByName("N").SetAsInteger(99);
        query_.Post();
    });
    query_.Close();
    table.Open();
    EXPECT_EQ(Column(table, "N"), (std::vector<std::string>{"30", "1", "2", "5"}));
}

// The parameter CITY has no value of its own and takes it from the master's field of that name.
// The master is ordered by last name, so it starts on Adams in Oslo, which selects Dee, and then
// moves to Brown in Paris, which selects Ann and Cid.
TEST_F(QueryTest, AMasterFillsTheUnboundParameters) {
    TLksTable master;
    master.SetTableName(dir_.Path() + "PEOPLE");
    master.SetIndexName("ByLast");
    master.Open();
    dataset::TDataSource source;
    source.SetDataSet(&master);
    query_.SetSQL({"SELECT FIRST FROM PEOPLE WHERE CITY = :CITY"});
    query_.SetDataSource(&source);
    query_.Open();
    EXPECT_EQ(Column(query_, "FIRST"), (std::vector<std::string>{"Dee"}));
    // The value lent by the master does not mark the parameter as bound. If it did, the next move
    // of the master could no longer replace it.
    EXPECT_FALSE(query_.Params().ParamByName("CITY").Bound());
    master.Next();
    EXPECT_EQ(Column(query_, "FIRST"), (std::vector<std::string>{"Ann", "Cid"}));
    query_.Close();
    // The query belongs to the fixture and outlives both locals, so the links are taken apart
    // before they go out of scope.
    query_.SetDataSource(nullptr);
    source.SetDataSet(nullptr);

    dataset::TDataSource own;
    own.SetDataSet(&query_);
    // A query whose master is itself would wait on its own records, so the link is refused when it
    // is set.
    EXPECT_EQ(ErrorOf([&] { query_.SetDataSource(&own); }), dataset::msg::kCircularDataLink);
    own.SetDataSet(nullptr);
}

TEST_F(QueryTest, ProgressCanStopAStatement) {
    query_.SetSQL({"UPDATE PEOPLE SET N = N + 10"});
    int calls = 0;
    query_.OnQueryProgress = [&](TLksQuery& sender, int, int, bool& abort) {
        EXPECT_EQ(&sender, &query_);
        ++calls;
        // The handler asks to stop at its first call. Finished, the update would have made the
        // values 13, 11, 12 and 15; the table must show none of that.
        abort = true;
    };
    ErrorOf([&] { query_.Open(); });
    EXPECT_GT(calls, 0);
    TLksTable table;
    table.SetTableName(dir_.Path() + "PEOPLE");
    table.Open();
    EXPECT_EQ(Column(table, "N"), (std::vector<std::string>{"3", "1", "2", "5"}));
}

TEST_F(QueryTest, MessagesForMissingStatements) {
    EXPECT_EQ(ErrorOf([&] { query_.Open(); }), "No SQL statement available");
    query_.SetSQL({"S"});
    // A text of one letter counts as no statement at all, and the attempt does not leave a
    // database attached.
    EXPECT_EQ(ErrorOf([&] { query_.Prepare(); }), "No SQL statement available");
    EXPECT_EQ(query_.Database(), nullptr);
    query_.SetSQL({"CREATE TABLE NEWONE (A INTEGER)"});
    // The statement runs and the table is made, but it yields no result to open, so Open still
    // reports an error. The check below proves the table is there.
    EXPECT_EQ(ErrorOf([&] { query_.Open(); }), "Error creating table handle.");
    TLksTable created;
    created.SetTableName(dir_.Path() + "NEWONE");
    EXPECT_TRUE(created.Exists());
    query_.SetSQL({"SELECT * FROM NOSUCH"});
    // Only the fact of an error matters here, not its wording.
    EXPECT_NE(ErrorOf([&] { query_.Open(); }), "");
    EXPECT_FALSE(query_.Active());
}

TEST_F(QueryTest, TheStoredDataGoesWithATextChange) {
    query_.SetSQL({"SELECT * FROM PEOPLE"});
    query_.SetStoredData({1, 2, 3});
    // While loading, a new text is taken as it comes: the stored data stays and no parameter is
    // made for N.
    query_.SetLoading(true);
    query_.SetSQL({"SELECT * FROM PEOPLE WHERE N = :N"});
    EXPECT_TRUE(query_.StoredData().has_value());
    EXPECT_EQ(query_.Params().Count(), 0);
    query_.SetLoading(false);
    // The name is changed to M so that this is a real change of text. Outside loading it discards
    // the stored data and builds the list.
    query_.SetSQL({"SELECT * FROM PEOPLE WHERE N = :M"});
    EXPECT_FALSE(query_.StoredData().has_value());
    EXPECT_EQ(query_.Params().Count(), 1);
    // The limit must still read 1 after a run. The value 2 matches one record, Brown's, so the
    // result fits within it.
    query_.SetMaxRowCount(1);
    query_.Params().Items(0).AsInteger(2);
    query_.Open();
    EXPECT_EQ(query_.MaxRowCount(), 1);
}

}  // namespace
}  // namespace lks::tabledb
