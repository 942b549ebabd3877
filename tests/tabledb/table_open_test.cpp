/*
 * Builds a two-record table through an engine session of its own, then opens the folder through
 * the shared default session and checks the record count and the field definitions made from a
 * cursor. The cursor, the database and the session are then closed in that order.
 */
#include "cursor_support.h"
#include "files_support.h"
#include "tabledb/database.h"
#include "tabledb/field_types.h"
#include "tabledb/session.h"

#include <gtest/gtest.h>

namespace lks::tabledb {
namespace {

using tablestore::FieldSubtype;
using EngineType = tablestore::FieldType;

// A table opened by its folder path, as the program opens every table.
TEST(TableOpenTest, ATableInAFolderOpensThroughTheDefaultSession) {
    tablestore::testing::ScratchDir dir;
    {
        // The inner scope ends this session before the default session opens the same folder.
        tablestore::testing::EngineSession maker(dir.Path());
        tablestore::testing::CreateTable(
            maker, "PEOPLE",
            {{"ID", EngineType::Integer, 0, FieldSubtype::AutoIncrement},
             {"NAME", EngineType::String, 20},
             {"NOTES", EngineType::Blob, 0, FieldSubtype::Memo}},
            {{"", {1}}}, {{0, "Ann"}, {0, "Bob"}});
    }
    TLksSession& session = Session();
    TLksDatabase& database = session.OpenDatabase(dir.Path());
    {
        // The cursor works on the database's handle, so its scope ends before CloseDatabase.
        tablestore::TDataCursor cursor(*database.Handle());
        cursor.SetTableName("PEOPLE");
        cursor.Open();
        EXPECT_EQ(cursor.GetRecordCount(), 2);
        dataset::TFieldDefs defs;
        BuildFieldDefs(cursor, defs);
        ASSERT_EQ(defs.Count(), 3);
        // Type and subtype decide together: Integer with AutoIncrement becomes AutoInc, and Blob
        // with Memo becomes Memo.
        EXPECT_EQ(defs[0].DataType, dataset::FieldType::AutoInc);
        EXPECT_EQ(defs[1].DataType, dataset::FieldType::String);
        EXPECT_EQ(defs[1].Size, 20);
        EXPECT_EQ(defs[2].DataType, dataset::FieldType::Memo);
    }
    session.CloseDatabase(database);
    EXPECT_TRUE(session.Databases().empty());
    EXPECT_EQ(session.GetHandle().DirectoryCount(), 0);
    session.SetActive(false);
}

}  // namespace
}  // namespace lks::tabledb
