#pragma once

// A compact text form of expression trees for tests:
//   (OR (= A 1) (AND (= B 2) (= C 3)))
// Operator, predicate and function nodes print as "(" text operands... ")",
// with list members in order; columns print as [table.]name; constants as
// 1, f:1.5, 'text', NULL, TRUE, d:<day>, t:<ms>, ts:<ms>, ?.

#include <string>

#include "tablestore/exp_token.h"

namespace lks::tablestore::testing {

std::string DumpExpression(const TExpToken* tree);
// One node only: its constant value in the same form.
std::string DumpValue(const TExpToken& node);

}  // namespace lks::tablestore::testing
