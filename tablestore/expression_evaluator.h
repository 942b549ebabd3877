#pragma once

// Evaluation of a checked (and, for filters, bound) expression tree against
// one record, with the language's NULL rules, LIKE and every function.

#include <cstdint>
#include <functional>
#include <span>

#include "tablestore/exp_token.h"
#include "tablestore/table_language.h"

namespace lks::tablestore {

// Fills a column node's value buffer and NULL flag from a record (a filter's
// is the cursor's column reader).
using ValueFetch = std::function<void(std::span<const std::uint8_t> record, TExpToken& column)>;

struct EvaluationContext {
    // The table's language and sort order (its comparisons, case mapping and
    // format settings); nullptr: language 0.
    const TableLanguage* language = nullptr;
    // Without one, only columns that came from string constants can be read.
    const ValueFetch* fetch = nullptr;
};

// The value of the tree for the record (empty while binding), as a new
// constant node from the pool. Raises only err::SqlError for a column
// that cannot be read, and whatever the value fetch raises.
ExpTokenPtr EvaluateExpression(const TExpToken& tree, std::span<const std::uint8_t> record,
                               const EvaluationContext& context);

// A binary operator's result written into result's value and NULL flag.
void EvaluateBinary(ExpOp op, const TExpToken& left, const TExpToken& right,
                    const EvaluationContext& context, TExpToken& result);
void EvaluateUnary(ExpOp op, const TExpToken& operand, TExpToken& result);
// "=" or "<>" over the first partialLength characters (0: whole values).
void EvaluatePartialCompare(ExpOp op, std::int32_t partialLength, bool caseInsensitive,
                            const EvaluationContext& context, TExpToken& result,
                            const TExpToken& right, const TExpToken& left);

// The context's language, language 0 when none is set.
const TableLanguage& LanguageOf(const EvaluationContext& context);

// True when a boolean value is nonzero.
bool IsTrueValue(const TExpToken& value);

}  // namespace lks::tablestore
