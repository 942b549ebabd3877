#pragma once

// The checker of record-change tests: every index against the records.

#include "tablestore/data_cursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace lks::tablestore::testing {

// Walks natural order and every index of the cursor's table: each visits the
// same active records once, in its key order, and the table's count agrees.
// On success records holds each record's bytes from byte 9 on, by record ID.
::testing::AssertionResult IndexesAgree(
    TDataCursor& cursor, std::map<std::int32_t, std::vector<std::uint8_t>>* records = nullptr);

}  // namespace lks::tablestore::testing
