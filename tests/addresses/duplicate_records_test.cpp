/*
 * Opens an address table with hand-made rows, lets DuplicateRecords search it, and checks both the
 * list of copies it leaves in spare_ and what later calls do to the records in address_.
 * FindDuplicates has to run first, because the copy operations work on the list it fills. In that
 * list the first copy of each group is untagged and the others carry "T", so the returned count is
 * the number of surplus records, not of groups. The tests read both tables through Column, which
 * follows the current order of the table, so several set an index before comparing.
 */
#include "addresses/duplicate_records.h"

#include "table_ops_fixture.h"

#include <gtest/gtest.h>

namespace lks::addresses {
namespace {

using testing::Column;
using testing::Row;

// The shared default ZIP means two persons match under LastZip as soon as their last names are
// spelled alike; a test passes another ZIP to keep them apart.
Row Person(std::string last, std::string first = {}, std::string zip = "95245",
           std::string id = {}) {
    return {{"LAST", last}, {"FIRST", first}, {"ZIP", zip}, {"ID", id}};
}

class DuplicateRecordsTest : public testing::AddressTableTest {};

TEST_F(DuplicateRecordsTest, ThreeSmithsGiveThreeCopiesTwoOfThemTagged) {
    // Dee is spelled "smith" and stays out of the list: LastZip compares with regard to case, so
    // only Ann, Bob and Cid form the group.
    Open({Person("Smith", "Ann", "95245", "11"), Person("Jones"),
          Person("Smith", "Bob", "95245", "12"), Person("Smith", "Cid", "95245", "13"),
          Person("smith", "Dee")},
         "FIRST");
    DuplicateRecords duplicates(Context());
    EXPECT_EQ(duplicates.FindDuplicates(DuplicateKind::LastZip), 2);
    EXPECT_EQ(Column(spare_, "FIRST"), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    EXPECT_EQ(Column(spare_, "TAG"), (std::vector<std::string>{"", "T", "T"}));
    EXPECT_EQ(Column(spare_, "ID"), (std::vector<std::string>{"11", "12", "13"}));
    EXPECT_EQ(spare_.TableName(), "Temp.dat");
    EXPECT_FALSE(spare_.Exclusive());
    // The records' own IDs are untouched, and the table keeps its order.
    EXPECT_EQ(address_.IndexName(), "FIRST");
    // In FIRST order Jones comes first, having no first name, and Dee last; both were entered
    // without an ID.
    EXPECT_EQ(Column(address_, "ID"), (std::vector<std::string>{"", "11", "12", "13", ""}));
    EXPECT_FALSE(state_.Busy());
    EXPECT_EQ(progress_.Texts.front(), "Scanning Table..");
    EXPECT_EQ(progress_.Texts.back(), "Searching for duplicates... 2 found");
}

TEST_F(DuplicateRecordsTest, EveryKindGroupsByItsFields) {
    struct Case {
        DuplicateKind kind;
        std::vector<Row> rows;
        int count;
    };
    // LastZip finds nothing here, as "Smith" and "SMITH" differ for it and the third row has
    // another ZIP. The other kinds ignore case: the three spellings of Ann Smith give 2.
    // LastCityState passes over the differing ZIPs, and the two rows with an empty ORG do not
    // count as duplicates of each other, so Organization gives 2 and not 3.
    const std::vector<Case> cases{
        {DuplicateKind::LastZip, {Person("Smith"), Person("SMITH"), Person("Smith", "", "1")}, 0},
        {DuplicateKind::FirstLastZip,
         {Person("Smith", "ann"), Person("SMITH", "Ann"), Person("Smith", "Bob"), Person("", "Ann"),
          Person("Smith", "ANN")},
         2},
        {DuplicateKind::LastOrgZip,
         {{{"LAST", "Li"}, {"ORG", "Acme"}, {"ZIP", "1"}},
          {{"LAST", "li"}, {"ORG", "ACME"}, {"ZIP", "1"}},
          {{"LAST", "Li"}, {"ORG", "Acme"}, {"ZIP", "2"}}},
         1},
        {DuplicateKind::LastCityState,
         {{{"LAST", "Li"}, {"CITY", "Lodi"}, {"STATE", "CA"}, {"ZIP", "1"}},
          {{"LAST", "Li"}, {"CITY", "LODI"}, {"STATE", "ca"}, {"ZIP", "2"}}},
         1},
        {DuplicateKind::Organization,
         {{{"ORG", "Acme"}}, {{"ORG", "acme"}}, {{"ORG", "Acme"}}, {{"ORG", ""}}, {{"ORG", ""}}},
         2},
        {DuplicateKind::Address1,
         {{{"ADDRESS1", "1 Elm Rd"}}, {{"ADDRESS1", "1 ELM RD"}}, {{"ADDRESS1", "2 Elm Rd"}}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Both tables are still open from the previous case, so they are closed before Open brings
        // in the next rows.
        address_.Close();
        spare_.Close();
        Open(c.rows);
        DuplicateRecords duplicates(Context());
        EXPECT_EQ(duplicates.FindDuplicates(c.kind), c.count);
        // Searching only lists: the table keeps its full record count until DeleteDuplicates
        // removes exactly the number that was found.
        EXPECT_EQ(address_.RecordCount(), static_cast<int>(c.rows.size()));
        EXPECT_EQ(duplicates.DeleteDuplicates(c.kind), c.count);
        EXPECT_EQ(address_.RecordCount(), static_cast<int>(c.rows.size()) - c.count);
    }
}

TEST_F(DuplicateRecordsTest, AdjacentGroupsAreBothFoundAndReduced) {
    // The groups follow each other without a single record between them, so the untagged first
    // copy must start anew at Baker: 2 surplus Adams and 1 surplus Baker make 3.
    Open({Person("Adams"), Person("Adams"), Person("Adams"), Person("Baker"), Person("Baker"),
          Person("Carter")});
    DuplicateRecords duplicates(Context());
    EXPECT_EQ(duplicates.FindDuplicates(DuplicateKind::LastZip), 3);
    EXPECT_EQ(Column(spare_, "LAST"),
              (std::vector<std::string>{"Adams", "Adams", "Adams", "Baker", "Baker"}));
    EXPECT_EQ(Column(spare_, "TAG"), (std::vector<std::string>{"", "T", "T", "", "T"}));
    EXPECT_EQ(duplicates.DeleteDuplicates(DuplicateKind::LastZip), 3);
    address_.SetIndexName("LAST");
    EXPECT_EQ(Column(address_, "LAST"), (std::vector<std::string>{"Adams", "Baker", "Carter"}));
}

TEST_F(DuplicateRecordsTest, DeletingTaggedCopiesDeletesTheirRecordsAndKeepsIds) {
    // Ann, Bob and Dee share ID 5, so an ID cannot tell which record a copy belongs to. Deleting
    // Bob's record by its ID alone could take Ann or Dee instead.
    Open({Person("Smith", "Ann", "95245", "5"), Person("Smith", "Bob", "95245", "5"),
          Person("Smith", "Cid", "95245", "6"), Person("Jones", "Dee", "95245", "5")});
    DuplicateRecords duplicates(Context());
    ASSERT_EQ(duplicates.FindDuplicates(DuplicateKind::LastZip), 2);
    EXPECT_EQ(duplicates.DeleteTaggedCopies(), 2);
    EXPECT_EQ(Column(spare_, "FIRST"), (std::vector<std::string>{"Ann"}));
    address_.SetIndexName("FIRST");
    EXPECT_EQ(Column(address_, "FIRST"), (std::vector<std::string>{"Ann", "Dee"}));
    EXPECT_EQ(Column(address_, "ID"), (std::vector<std::string>{"5", "5"}));
}

TEST_F(DuplicateRecordsTest, ACopyWhoseRecordChangedOrWentIsLeftAlone) {
    Open({Person("Smith", "Ann"), Person("Smith", "Bob"), Person("Smith", "Cid")}, "FIRST");
    DuplicateRecords duplicates(Context());
    ASSERT_EQ(duplicates.FindDuplicates(DuplicateKind::LastZip), 2);
    // Bob is deleted and Cid changed behind the list's back.
    address_.First();
    address_.Next();
    // With the table in FIRST order, First and Next lead to Bob. After the delete the cursor
    // stands on Cid, so the edit below changes Cid.
    address_.Delete();
    address_.Edit();
    address_.FieldByName("CITY").SetAsString("Lodi");
    address_.Post();
    // Bob's record is gone and Cid's no longer equals its copy, so nothing is deleted and both
    // copies stay in the list with their tags.
    EXPECT_EQ(duplicates.DeleteTaggedCopies(), 0);
    EXPECT_EQ(Column(spare_, "TAG"), (std::vector<std::string>{"", "T", "T"}));
    EXPECT_EQ(address_.RecordCount(), 2);
}

TEST_F(DuplicateRecordsTest, SelectedCopyAndTagTransfer) {
    Open({Person("Smith", "Ann"), Person("Smith", "Bob"), Person("Jones", "Cid"),
          Person("Jones", "Dee")});
    DuplicateRecords duplicates(Context());
    ASSERT_EQ(duplicates.FindDuplicates(DuplicateKind::LastZip), 2);
    // List: Jones Cid, Jones Dee (T), Smith Ann, Smith Bob (T).
    spare_.First();
    EXPECT_TRUE(duplicates.CurrentCopyLinked());
    duplicates.ToggleCopyTag();  // Cid tagged too
    EXPECT_EQ(Column(spare_, "TAG"), (std::vector<std::string>{"T", "T", "", "T"}));
    // Tags go from the copies to their records: Cid, Dee and Bob get "T", and Ann stays blank.
    EXPECT_EQ(duplicates.TransferTags(), 3);
    address_.SetIndexName("FIRST");
    EXPECT_EQ(Column(address_, "TAG"), (std::vector<std::string>{"", "T", "T", "T"}));

    duplicates.InvertCopyTags();
    EXPECT_EQ(Column(spare_, "TAG"), (std::vector<std::string>{"", "", "T", ""}));
    duplicates.SetAllCopyTags(true);
    EXPECT_EQ(Column(spare_, "TAG"), (std::vector<std::string>{"T", "T", "T", "T"}));

    spare_.Last();  // Smith Bob
    // The record goes before the copy, since the selected copy is what leads to it.
    EXPECT_TRUE(duplicates.DeleteRecordOfCopy());
    EXPECT_TRUE(duplicates.DeleteCopy());
    EXPECT_EQ(Column(address_, "FIRST"), (std::vector<std::string>{"Ann", "Cid", "Dee"}));
    EXPECT_EQ(Column(spare_, "FIRST"), (std::vector<std::string>{"Cid", "Dee", "Ann"}));

    // Emptying leaves the table open without a current copy, a state CurrentCopyLinked must answer
    // with false.
    duplicates.EmptySpareTable();
    EXPECT_TRUE(spare_.Active());
    EXPECT_EQ(spare_.RecordCount(), 0);
    EXPECT_FALSE(duplicates.CurrentCopyLinked());
}

}  // namespace
}  // namespace lks::addresses
