#pragma once

// The fill rule of index trees, read from the pages alone (no key comparison,
// so it serves every index of a real table), and a table of people churned by
// large and small transactions, for the tests and the benchmark of the rule.

#include "cursor_support.h"
#include "tablestore/data_cursor.h"
#include "tablestore/index_file.h"

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace lks::tablestore::testing {

// Empty when every page of the slot's tree but the root holds at least half
// its capacity (a compressed leaf at least one entry) and every level is
// reached; otherwise what breaks the rule, and where.
std::string FillRuleBreach(TIndexFile& file, int slot);
// The same over every index of the cursor's table, the hidden index of
// deleted records included.
std::string FillRuleBreach(TDataCursor& cursor);

// PEOPLE (ID auto-increment, NAME, CITY, N) with a primary index on ID, a
// unique index on NAME and one on CITY, which the changes below keep track of.
class ChurnedTable {
  public:
    ChurnedTable(EngineSession& engine, std::uint32_t seed);
    TDataCursor& Cursor() { return *cursor_; }
    std::size_t Count() const { return live_.size(); }

    // One transaction: every record deleted (in one batch), then rows new
    // records inserted, then committed.
    void ReplaceAll(std::size_t rows);
    // One transaction of a few random inserts, deletes and modifies,
    // committed or rolled back at random.
    void SmallTransaction();
    // The records the cursor sees against the ones the changes left.
    bool RecordsAgree();

  private:
    std::uint32_t Insert();
    std::string NewName();
    std::vector<std::uint8_t> Buffer(std::int32_t id, const std::string& name, std::int32_t n);

    EngineSession& engine_;
    std::unique_ptr<TDataCursor> cursor_;
    std::mt19937 random_;
    std::uint64_t names_ = 0;
    // Physical record number by record ID, and each live record's name.
    std::map<std::int32_t, std::uint32_t> live_;
    std::map<std::int32_t, std::string> nameOf_;
};

}  // namespace lks::tablestore::testing
