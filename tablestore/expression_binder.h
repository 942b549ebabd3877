#pragma once

// Binding a checked expression for a cursor's filter: a copy of the tree in
// which some comparisons become partial string compares and constant
// operands are converted beforehand to the type of the value they meet.

#include <cstdint>
#include <span>

#include "tablestore/exp_token.h"
#include "tablestore/expression_evaluator.h"

namespace lks::tablestore {

struct BindSettings {
    // "Name = 'Sm*'" compares the whole value with "Sm*" instead of its first
    // two characters.
    bool noPartialCompare = false;
    // String equality ignores case.
    bool caseInsensitive = false;
    // Sort, language and value fetch for the constants evaluated while binding.
    EvaluationContext evaluation;
};

// A bound copy of the tree made of pool tokens; the tree is left as it was.
ExpTokenPtr BindExpression(const TExpToken& tree, const BindSettings& settings);

// Evaluates the expression and, when the result is neither NULL nor a string
// nor of the target's type, converts it to the target's type, subtype, size
// and scale. Returns the resulting constant.
ExpTokenPtr EvaluateAsTypeOf(const TExpToken& target, const TExpToken& expression,
                             const EvaluationContext& context);

// Converts between the numeric types, date and timestamp into output; false
// (output unwritten) for any other pair.
bool ConvertValueToType(const TExpToken& source, const TExpToken& target,
                        std::span<std::uint8_t> output);

// SQL: removes the conditions the planner resolved into NULL constants. The
// link is emptied (its tokens returned) when the whole node goes away, which
// the answer true tells.
bool RemoveResolvedConditions(ExpTokenPtr& link);

}  // namespace lks::tablestore
