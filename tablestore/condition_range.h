#pragma once

// The keys of an index that a condition on its first field holds: the low
// and high key of "column op constant" (and of BETWEEN), built as the
// index's keys are, so that a walk from the low to the high key visits
// exactly the records for which the condition holds.

#include <cstdint>
#include <optional>
#include <vector>

#include "tablestore/exp_token.h"
#include "tablestore/field_descriptor.h"
#include "tablestore/index_key.h"
#include "tablestore/table_language.h"

namespace lks::tablestore {

enum class RangeOp { Equal, Greater, Less, GreaterOrEqual, LessOrEqual, IsNull, IsNotNull };

// A condition on one column as an index serves it.
struct ColumnCondition {
    RangeOp op = RangeOp::Equal;
    const TExpToken* constant = nullptr;  // the low bound for BETWEEN
    const TExpToken* high = nullptr;      // BETWEEN's high bound; nullptr otherwise
    int partialLength = 0;                // leading characters compared; 0 for all
    // The constant is upper-cased as the index's keys are (partial compares
    // that ignore case); UPPER(column) compares the constant as written.
    bool foldConstant = false;
};

struct KeyRange {
    std::vector<std::uint8_t> from;
    std::vector<std::uint8_t> to;
    bool empty = false;  // no key can lie in the range
};

// The range on an ascending index whose first part is the field's. Empty
// (nullopt) when a constant cannot be put into the key exactly: another type
// than the field's, a text longer than the field holds, a BCD of another
// scale. A NULL constant makes Equal the range of NULL keys and NotEqual's
// callers use IsNotNull. Texts treat NULL as the empty text, which sorts
// below every other, so Less and LessOrEqual on a string hold the NULL keys.
std::optional<KeyRange> BuildKeyRange(const IndexKey& key, const FieldDescriptor& field,
                                      const TableLanguage& language, bool caseInsensitiveIndex,
                                      const ColumnCondition& condition);

// The comparison operator of a condition as a range; nullopt for operators
// that no range serves. NotEqual gives Equal and sets invert.
std::optional<RangeOp> RangeOpOf(ExpOp op, bool nullConstant, bool& invert);

}  // namespace lks::tablestore
