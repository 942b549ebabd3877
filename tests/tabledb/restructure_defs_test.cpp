/*
 * Checks the field and index lists that describe a table before it is restructured. A field
 * definition tests its size against its type when it is built, and the lists refuse missing or
 * repeated names when an entry is added. Update fills the lists from the table and then leaves
 * them alone until a property that decides which table is meant has changed, so edits made in
 * between survive.
 */
#include "tabledb/restructure_defs.h"
#include "dataset_support.h"
#include "tabledb/session.h"
#include "tabledb/table.h"

#include <gtest/gtest.h>

namespace lks::tabledb {
namespace {

using testing::ErrorOf;

using dataset::FieldType;

// The rows sit on both sides of each limit: text takes 1 to 250, BCD 0 to 8, and a type of fixed
// width such as Integer only 0.
TEST(RestructureDefsTest, FieldSizesMustSuitTheirType) {
    struct Case {
        FieldType type;
        int size;
        bool allowed;
    };
    for (const Case& c : {Case{FieldType::String, 0, false}, Case{FieldType::String, 1, true},
                          Case{FieldType::String, 250, true}, Case{FieldType::String, 251, false},
                          Case{FieldType::Bytes, 250, true}, Case{FieldType::VarBytes, 0, false},
                          Case{FieldType::Bcd, 0, true}, Case{FieldType::Bcd, 8, true},
                          Case{FieldType::Bcd, 9, false}, Case{FieldType::Integer, 0, true},
                          Case{FieldType::Integer, 4, false}, Case{FieldType::Memo, 1, false}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + "/" + std::to_string(c.size));
        // The constructor does the checking, so an object that is thrown away at once is enough.
        // ErrorOf gives an empty string when nothing was raised.
        EXPECT_EQ(ErrorOf([&] { TRestructureFieldDef("F", c.type, c.size, false, 0); }),
                  c.allowed ? "" : "Invalid field size");
    }
}

TEST(RestructureDefsTest, NamesMustBeGivenAndUnique) {
    TRestructureFieldDefs fields;
    fields.Add({"NAME", FieldType::String, 20, false, 1});
    EXPECT_EQ(ErrorOf([&] {
                  fields.Add({"", FieldType::Integer, 0, false, 0});
              }),
              "Field name missing");
    // Names are compared without regard to case, but the message repeats the name as it was given.
    EXPECT_EQ(ErrorOf([&] {
                  fields.Add({"name", FieldType::Integer, 0, false, 0});
              }),
              "Duplicate field name 'name'");
    // Inserting at 0 moves NAME to place 1. That only holds if neither of the two refused fields
    // was added.
    fields.Insert(0, {"ID", FieldType::AutoInc, 0, false, 0});
    EXPECT_EQ(fields.Items(0).Name, "ID");
    EXPECT_EQ(fields.IndexOf("Name"), 1);
    // IndexOf answers a missing name with -1, while Find raises an error. Callers that pass the
    // result on to Delete need the name to exist.
    EXPECT_EQ(fields.IndexOf("CITY"), -1);
    EXPECT_EQ(ErrorOf([&] { fields.Find("CITY"); }), "Field 'CITY' not found");
    fields.Delete(0);
    EXPECT_EQ(fields.Count(), 1);

    TRestructureIndexDefs indexes;
    indexes.Add({"ByName", "NAME", {}, 3});
    EXPECT_EQ(ErrorOf([&] {
                  indexes.Add({"BYNAME", "NAME", {}, 0});
              }),
              "Duplicate index name 'BYNAME'");
    TRestructureIndexDefs copy;
    copy.Add({"Old", "X", {}, 0});
    // Assign replaces the contents instead of adding to them: Old is gone, and ByName arrives with
    // its compression of 3.
    copy.Assign(indexes);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Items(0).Compression, 3);
    EXPECT_EQ(copy.IndexOf("old"), -1);
}

TEST(RestructureDefsTest, TheListsLoadFromTheTableAndExpireOnPropertyChanges) {
    tablestore::testing::ScratchDir dir;
    testing::CreatePeople(dir.Path(), {{"Smith", "Ann", "Paris", 3}});
    {
        TLksTable table;
        table.SetTableName(dir.Path() + "PEOPLE");
        TRestructureIndexDefs& indexes = table.RestructureIndexDefs();
        indexes.Update();
        // The field list gets no Update call of its own here, only the index list did, and it is
        // filled all the same.
        TRestructureFieldDefs& fields = table.RestructureFieldDefs();
        ASSERT_EQ(fields.Count(), 6);
        EXPECT_EQ(fields.Items(1).Name, "LAST");
        EXPECT_EQ(fields.Items(1).Size, 20);
        // Field numbers count from 1 and list places from 0, so the second field has place 1 and
        // number 2.
        EXPECT_EQ(fields.Items(1).FieldNo, 2);
        EXPECT_EQ(fields.Items(0).DataType, FieldType::AutoInc);
        ASSERT_EQ(indexes.Count(), 4);
        EXPECT_TRUE(indexes.Items(0).Options.Contains(dataset::IndexOption::Primary));
        EXPECT_EQ(indexes.Items(0).Fields, "ID");
        EXPECT_EQ(indexes.Items(3).Name, "ByCity");
        EXPECT_EQ(indexes.Items(3).Fields, "CITY;LAST");
        // Reading the definitions needed the database for a moment. Nothing may stay open
        // afterwards.
        EXPECT_TRUE(Session().Databases().empty());

        // The new name exists only in the list, which makes it a marker: it stays as long as the
        // list is kept and turns back into LAST when the list is read again.
        fields.Items(1).Name = "SURNAME";
        fields.Update();  // up to date: kept
        EXPECT_EQ(fields.Items(1).Name, "SURNAME");
        table.SetTableName("PEOPLE");  // no change
        table.SetExclusive(true);
        fields.Update();
        EXPECT_EQ(fields.Items(1).Name, "SURNAME");
        // This is the same folder, spelled differently. The text of the property has changed, and
        // that is enough for the next Update to reload.
        table.SetDatabaseName(dir.Path() + "./");
        fields.Update();
        EXPECT_EQ(fields.Items(1).Name, "LAST");
    }
    // The table is gone by now, since the inner block ended, so the session stops with no table
    // attached to it.
    Session().SetActive(false);
}

}  // namespace
}  // namespace lks::tabledb
