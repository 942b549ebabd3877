// Every page of every index but the root stays at least half full, through
// large transactions that replace a whole table and through small ones of
// every kind, committed or rolled back.

#include "files_support.h"
#include "index_fill_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace lks::tablestore {
namespace {

using testing::ChurnedTable;
using testing::EngineSession;
using testing::FillRuleBreach;
using testing::ScratchDir;

// Enough rows for three levels in the name index; the benchmark replaces
// 300,000 rows at a time.
constexpr std::size_t kRows = 30000;

TEST(IndexFillRule, LargeAndSmallTransactionsKeepEveryPageHalfFull) {
    ScratchDir dir;
    EngineSession engine(dir.Path());
    ChurnedTable table(engine, 97);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        table.ReplaceAll(kRows);
        ASSERT_EQ(FillRuleBreach(table.Cursor()), "");
        ASSERT_EQ(table.Count(), kRows);
    }
    ASSERT_TRUE(table.RecordsAgree());
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        table.SmallTransaction();
        ASSERT_EQ(FillRuleBreach(table.Cursor()), "");
    }
    ASSERT_TRUE(table.RecordsAgree());
    // Down to a few records and up again.
    table.ReplaceAll(50);
    ASSERT_EQ(FillRuleBreach(table.Cursor()), "");
    table.ReplaceAll(kRows / 4);
    ASSERT_EQ(FillRuleBreach(table.Cursor()), "");
    ASSERT_TRUE(table.RecordsAgree());
}

// Repair rebuilds every index from the records in their physical order, and
// optimize in the order of an index: both leave the pages half full.
TEST(IndexFillRule, RepairAndOptimizeKeepEveryPageHalfFull) {
    ScratchDir dir;
    ScratchDir work;
    EngineSession engine(dir.Path());
    engine.Session().SetPrivateDirectory(work.Path());
    {
        ChurnedTable table(engine, 5);
        table.ReplaceAll(kRows / 2);
        for (int round = 0; round < 50; ++round) table.SmallTransaction();
        ASSERT_EQ(FillRuleBreach(table.Cursor()), "");
    }
    const auto exclusive = [&] {
        auto cursor = std::make_unique<TDataCursor>(engine.Directory());
        cursor->SetTableName("PEOPLE");
        cursor->SetExclusive(true);
        return cursor;
    };
    exclusive()->RepairTable(false, false);
    {
        auto cursor = exclusive();
        cursor->Open();
        EXPECT_EQ(FillRuleBreach(*cursor), "");
    }
    exclusive()->OptimizeTable("ByName", true);
    auto cursor = exclusive();
    cursor->Open();
    EXPECT_EQ(FillRuleBreach(*cursor), "");
}

}  // namespace
}  // namespace lks::tablestore
