#pragma once

// The functions of the expression language in one table: each entry holds the
// keyword, the operator codes it stands for, its arguments, how it is parsed,
// its type rule and its evaluation. Parser, type checker and evaluator look
// functions up here instead of switching over them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tablestore/exp_token.h"
#include "tablestore/expression_parser.h"
#include "tablestore/table_language.h"

namespace lks::tablestore {

// What a function's type rule may ask of the type checker.
class FunctionTypeCheck {
  public:
    // Checks an argument subtree in place, linking it to the function node.
    virtual void CheckArgument(TExpToken& argument, TExpToken& function, bool booleanContext) = 0;
    // CAST: checks the size arguments of the target type.
    virtual void CheckSizeArguments(TExpToken& target) = 0;
    // Raises the checker's engine error with the message.
    [[noreturn]] virtual void Fail(std::string_view message) const = 0;
    // message + context.
    [[noreturn]] virtual void FailIn(std::string_view message) const = 0;
    // The phrase that ends every message: "filter expression", "SQL statement".
    virtual std::string_view Context() const = 0;

  protected:
    ~FunctionTypeCheck() = default;
};

// What a function's evaluation may ask of the evaluator.
class FunctionEvaluation {
  public:
    // The node's value: a constant as it stands, anything else evaluated into
    // holder.
    virtual const TExpToken& Value(const TExpToken& node, ExpTokenPtr& holder) = 0;
    virtual const TableLanguage& Language() const = 0;

  protected:
    ~FunctionEvaluation() = default;
};

struct ExpressionFunction {
    std::string_view name;  // the keyword
    // The operator codes of the entry: one, except TRIM's three and EXTRACT's
    // seven, which a keyword inside the parentheses picks.
    ExpOp firstOp;
    ExpOp lastOp;
    bool aggregate;  // needs the parser's permission for aggregates
    // Arguments: the links first, third and second with its list (CAST counts
    // its type's size arguments).
    std::uint8_t minArguments;
    std::uint8_t maxArguments;
    // Whether the first argument is checked as a condition (a boolean column
    // alone reads as column = TRUE).
    bool conditionFirst;

    // Reads what follows the keyword into the function node.
    void (*parse)(const ExpressionFunction& function, TExpressionParser& parser, TExpToken& node,
                  ExpAllow flags);
    // Type rule, run once the first argument is checked: rejects what cannot
    // be evaluated and sets the node's type, subtype, size and scale.
    void (*check)(const ExpressionFunction& function, FunctionTypeCheck& checker, TExpToken& node);
    // Writes the result's value and NULL flag; value is the first argument's.
    void (*evaluate)(FunctionEvaluation& evaluator, const TExpToken& node, const TExpToken& value,
                     TExpToken& result);
};

// Every function, aggregates first.
std::span<const ExpressionFunction> ExpressionFunctions();

// The entry for an operator code; nullptr when no function has it.
const ExpressionFunction* FunctionOf(ExpOp op);

// How many arguments a function node carries (see minArguments).
int ArgumentCount(const TExpToken& node);

}  // namespace lks::tablestore
