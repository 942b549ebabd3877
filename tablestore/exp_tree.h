#pragma once

// Operations on whole expression trees.

#include <cstdint>
#include <string_view>

#include "tablestore/exp_token.h"

namespace lks::tablestore {

// A deep copy made of pool tokens. Parent links are copied unchanged, so they
// still name the nodes of the source tree. A null tree gives null.
ExpTokenPtr CopyExpression(const TExpToken* tree);

// Both null: equal; one null: unequal; otherwise the operand subtrees (first,
// second, third, then the list link) and the nodes themselves must be equal.
bool ExpressionsEqual(const TExpToken* a, const TExpToken* b);

// Kind, operator, names (ignoring case), flags, type, size and scale; for
// constants also the NULL flag and the value bytes over the size.
bool NodesEqual(const TExpToken& a, const TExpToken& b);

// OR: true; NOT: the answer for its operand inverted; otherwise false.
bool IsOrExpression(const TExpToken* node);
// NOT: true; a binary node: the answer for its parent; otherwise false.
bool IsNotExpression(const TExpToken* node);

// "expression", "column", "constant" or "function": how messages name a node.
std::string_view NodeWord(const TExpToken& node);

// A constant that is no "?" parameter.
bool IsPlainConstant(const TExpToken* node);
// A plain constant of smallint, integer or word type, not NULL.
bool IsIntegerConstant(const TExpToken* node);
bool IsStringConstant(const TExpToken* node);
// The NULL literal or an empty string.
bool IsNullConstant(const TExpToken* node);
// The value of an integer constant.
std::int32_t IntegerConstantValue(const TExpToken& node);

// The comparison that holds with its operands swapped: "<" for ">", "<="
// for ">="; any other operator as it is.
ExpOp MirroredComparison(ExpOp op);

// Copies the result type, subtype, size and scale.
void CopyTypeOf(TExpToken& target, const TExpToken& source);

bool ContainsColumnReference(const TExpToken* node);
bool ContainsAggregate(const TExpToken* node);

}  // namespace lks::tablestore
