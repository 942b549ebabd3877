/*
 * Turns a checked expression tree into a bound copy for filtering, leaving the source untouched.
 * Bind walks down from the root, copies a node's fields and then attaches its bound operands, with
 * parent links naming the new nodes. Constants to the right of a comparison and the members of IN
 * and BETWEEN lists pass through EvaluateAsTypeOf, which needs the type of the bound first operand
 * and converts by ConvertValueToType. Strings that ask for a prefix become partial compares
 * instead. RemoveResolvedConditions stands apart from this path and edits a tree in place.
 */
#include "tablestore/expression_binder.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "tablestore/bcd_value.h"
#include "tablestore/date_time.h"
#include "tablestore/exp_tree.h"
#include "tablestore/expression_type_rules.h"
#include "tablestore/expression_value.h"

namespace lks::tablestore {
namespace {

// A literal such as -5 arrives as a unary node over a constant; recognising it lets BindComparison
// fold and convert it like a bare one. A double sign, as in -(-5), does not match, because the
// operand is then unary itself.
bool IsSignedConstant(const TExpToken& node) {
    return node.kind == ExpKind::Unary && (node.op == ExpOp::Negate || node.op == ExpOp::Plus) &&
           node.first && node.first->kind == ExpKind::Constant;
}

// A converted BCD value; one that does not fit is 0 at the scale.
std::int64_t BcdAt(int scale, std::optional<BcdValue> value) {
    return value.value_or(BcdValue{scale}).raw;
}

class Binder {
  public:
    explicit Binder(const BindSettings& settings) : settings_(settings) {}
    ExpTokenPtr Bind(const TExpToken& node, TExpToken* parent);

  private:
    void BindComparison(const TExpToken& node, TExpToken& bound);
    void BindFunction(const TExpToken& node, TExpToken& bound);
    void BindPredicate(const TExpToken& node, TExpToken& bound);
    // Members of a list, each evaluated as the type of the value.
    ExpTokenPtr ConvertedList(const TExpToken& value, const TExpToken* member, TExpToken* parent);

    // Held by reference, so the settings must outlive the binder; BindExpression creates one for
    // the length of a single call.
    const BindSettings& settings_;
};

ExpTokenPtr Binder::Bind(const TExpToken& node, TExpToken* parent) {
    ExpTokenPtr bound = AllocToken();
    bound->Assign(node);
    // Set after Assign, so that it names the bound parent and not the source's. Assign brings no
    // operands along: the cases below must attach them, and a next link is left to whoever binds
    // the list.
    bound->parent = parent;
    switch (node.kind) {
        case ExpKind::Unary:
            bound->first = Bind(*node.first, bound.get());
            break;
        case ExpKind::Binary:
            // Only a constant on the right is converted. In 5 < x both sides are bound as they
            // stand.
            if (IsComparison(node.op) &&
                (node.second->kind == ExpKind::Constant || IsSignedConstant(*node.second))) {
                BindComparison(node, *bound);
            } else {
                bound->first = Bind(*node.first, bound.get());
                bound->second = Bind(*node.second, bound.get());
            }
            break;
        case ExpKind::Function:
            BindFunction(node, *bound);
            break;
        case ExpKind::Predicate:
            BindPredicate(node, *bound);
            break;
        // Kinds that end here come out without operands, so the source must not already hold
        // partial compares.
        default:
            break;  // columns carry their field numbers; constants stand as they are
    }
    return bound;
}

void Binder::BindComparison(const TExpToken& node, TExpToken& bound) {
    const TExpToken& constant = *node.second;
    if ((node.op == ExpOp::Equal || node.op == ExpOp::NotEqual) &&
        constant.kind == ExpKind::Constant && constant.resultType == exptype::String) {
        const std::string_view text = constant.StringValue();
        const bool star = !text.empty() && text.back() == '*';
        if (star || settings_.caseInsensitive) {
            bound.kind = ExpKind::PartialCompare;
            bound.caseInsensitive = settings_.caseInsensitive;
            // 'Sm*' has three characters and gives length 2. Without a star, or with partial
            // compares switched off, the length is 0 and the node is there for the case setting; a
            // lone '*' gives 0 as well and keeps its star.
            bound.partialLength = star && !settings_.noPartialCompare
                                      ? static_cast<std::int32_t>(text.size()) - 1
                                      : 0;
            bound.first = Bind(*node.first, &bound);
            bound.second = Bind(constant, &bound);
            if (bound.partialLength > 0) {
                // The text views the source constant's buffer, not the copy's, so the copy can be
                // overwritten while it is read.
                bound.second->SetStringValue(text.substr(0, text.size() - 1));
            }
            return;
        }
    }
    // The left side is bound first because its type is the target of the conversion. A constant
    // that cannot be converted exactly, such as 2.5 against an integer column, keeps its own type.
    bound.first = Bind(*node.first, &bound);
    bound.second = EvaluateAsTypeOf(*bound.first, constant, settings_.evaluation);
    bound.second->parent = &bound;
}

void Binder::BindFunction(const TExpToken& node, TExpToken& bound) {
    // IF receives plain copies of its operands: comparisons inside them keep their operators and
    // constants as written.
    if (node.op == ExpOp::If) {
        for (auto [from, to] :
             {std::pair{&node.first, &bound.first}, std::pair{&node.second, &bound.second},
              std::pair{&node.third, &bound.third}}) {
            *to = CopyExpression(from->get());
            if (*to) (*to)->parent = &bound;
        }
        return;
    }
    if (node.first) bound.first = Bind(*node.first, &bound);
    if (node.second) {
        bound.second = Bind(*node.second, &bound);
        // Bind does not follow list links, so the one further argument is attached by hand, such
        // as the FOR length after SUBSTRING's FROM. Its parent is the function, not the argument
        // before it.
        if (node.second->next) bound.second->next = Bind(*node.second->next, &bound);
    }
    if (node.third) bound.third = Bind(*node.third, &bound);
}

ExpTokenPtr Binder::ConvertedList(const TExpToken& value, const TExpToken* member,
                                  TExpToken* parent) {
    ExpTokenPtr head;
    ExpTokenPtr* tail = &head;
    // For a smallint value and the list (1, 2.5), the integer 1 becomes a smallint while 2.5 stays
    // as it is, so members of one list may differ in type. An empty list gives null.
    for (; member; member = member->next.get()) {
        *tail = EvaluateAsTypeOf(value, *member, settings_.evaluation);
        (*tail)->parent = parent;
        tail = &(*tail)->next;
    }
    return head;
}

void Binder::BindPredicate(const TExpToken& node, TExpToken& bound) {
    // Bound before the branches, since the list conversion at the end reads its type.
    bound.first = Bind(*node.first, &bound);
    if (node.op == ExpOp::Like || node.op == ExpOp::NotLike) {
        const TExpToken& pattern = *node.second;
        bound.second = Bind(pattern, &bound);
        if (pattern.kind != ExpKind::Constant || pattern.resultType != exptype::String) return;
        const std::string_view text = pattern.StringValue();
        // The first '%' must also be the last character, with something before it and no '_'.
        // 'Sm%' qualifies with length 2; '%', 'S%m%' and 'S_%' remain LIKE.
        const bool prefix = text.size() > 1 && text.find('%') == text.size() - 1 &&
                            text.find('_') == std::string_view::npos;
        if (!prefix) return;
        bound.kind = ExpKind::PartialCompare;
        bound.op = node.op == ExpOp::Like ? ExpOp::Equal : ExpOp::NotEqual;
        bound.partialLength = static_cast<std::int32_t>(text.size()) - 1;
        // The case setting is meant for string equality, so a prefix made from LIKE compares case
        // as written.
        bound.caseInsensitive = false;
        bound.second->SetStringValue(text.substr(0, text.size() - 1));
        return;
    }
    if (node.op == ExpOp::InSubSelect || node.op == ExpOp::NotInSubSelect) {
        if (node.second) bound.second = Bind(*node.second, &bound);
        return;
    }
    // BETWEEN arrives here too: its low bound is the first member and the high bound follows by
    // the next link.
    bound.second = ConvertedList(*bound.first, node.second.get(), &bound);
}

}  // namespace

ExpTokenPtr BindExpression(const TExpToken& tree, const BindSettings& settings) {
    // The null parent marks the root, which ends upward walks such as that of IsNotExpression.
    return Binder(settings).Bind(tree, nullptr);
}

ExpTokenPtr EvaluateAsTypeOf(const TExpToken& target, const TExpToken& expression,
                             const EvaluationContext& context) {
    ExpTokenPtr result = EvaluateExpression(expression, {}, context);
    if (result->isNull || IsStringLike(result->resultType, result->resultSubtype) ||
        result->resultType == target.resultType) {
        return result;
    }
    // The conversion reads the result's own value, so it writes to a separate buffer, and a
    // failure leaves the result unchanged. Eight bytes hold the widest value stored; zeroing
    // clears the tail behind a shorter one, such as a two-byte smallint.
    std::uint8_t converted[8] = {};
    if (ConvertValueToType(*result, target, converted)) {
        result->resultType = target.resultType;
        result->resultSubtype = target.resultSubtype;
        result->size = target.size;
        result->scale = target.scale;
        result->ZeroValue();
        // All eight bytes are copied even when the target's size is smaller, so the capacity must
        // not depend on that size.
        result->ReserveValue(8);
        std::memcpy(result->Data(), converted, sizeof converted);
    }
    return result;
}

namespace {

// The integer a number stands for when the type holds it exactly: a fraction or a value out
// of the type's range has none, and stays a number compared as it is.
std::optional<std::int64_t> ExactInteger(const TExpToken& source, std::int64_t lowest,
                                         std::int64_t highest) {
    std::int64_t value = 0;
    if (source.resultType == exptype::Float || source.resultType == exptype::Bcd) {
        const double number = source.resultType == exptype::Float
                                  ? ValueOf<double>(source)
                                  : BcdValueToFloat(BcdValue{ValueOf<std::int64_t>(source)});
        // These tests must precede the cast, because casting a NaN or an out-of-range double to an
        // integer is undefined. 2.5 fails against its truncation 2; 40000.0 fails for smallint but
        // passes for word.
        if (!std::isfinite(number) || number != std::trunc(number) ||
            number < static_cast<double>(lowest) || number > static_cast<double>(highest))
            return std::nullopt;
        value = static_cast<std::int64_t>(number);
    } else {
        value = IntegerValue(source);
    }
    // This catches values from the integer branch, such as 70000 for a word.
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

}  // namespace

bool ConvertValueToType(const TExpToken& source, const TExpToken& target,
                        std::span<std::uint8_t> output) {
    if (output.size() < 8) return false;
    const std::uint8_t from = source.resultType;
    switch (target.resultType) {
        case exptype::Date:
            if (from != exptype::Timestamp) return false;
            StoreValue<std::int32_t>(output, TimestampDate(ValueOf<double>(source)));
            return true;
        case exptype::Timestamp:
            if (from != exptype::Date) return false;
            StoreValue<double>(output, MakeTimestamp(ValueOf<std::int32_t>(source), 0));
            return true;
        case exptype::SmallInt:
        case exptype::Word: {
            if (!IsNumericType(from)) return false;
            const bool word = target.resultType == exptype::Word;
            const std::optional<std::int64_t> value =
                ExactInteger(source, word ? 0 : INT16_MIN, word ? UINT16_MAX : INT16_MAX);
            if (!value) return false;
            // One unsigned store serves both types: a smallint -1 becomes 0xFFFF, the same 16
            // bits.
            StoreValue<std::uint16_t>(output, static_cast<std::uint16_t>(*value));
            return true;
        }
        case exptype::Integer: {
            if (!IsNumericType(from)) return false;
            const std::optional<std::int64_t> value = ExactInteger(source, INT32_MIN, INT32_MAX);
            if (!value) return false;
            StoreValue<std::int32_t>(output, static_cast<std::int32_t>(*value));
            return true;
        }
        case exptype::Float:
            if (!IsIntegerLikeType(from) && from != exptype::Bcd) return false;
            StoreValue<double>(output,
                               from == exptype::Bcd
                                   ? BcdValueToFloat(BcdValue{ValueOf<std::int64_t>(source)})
                                   : static_cast<double>(IntegerValue(source)));
            return true;
        case exptype::Bcd:
            if (IsIntegerLikeType(from)) {
                StoreValue<std::int64_t>(
                    output, BcdAt(target.scale,
                                  CurrencyToBcdValue(target.scale,
                                                     Currency::FromUnits(IntegerValue(source)))));
                return true;
            }
            if (from == exptype::Float) {
                StoreValue<std::int64_t>(
                    output,
                    BcdAt(target.scale, FloatToBcdValue(target.scale, ValueOf<double>(source))));
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Works from the leaves up: (a = NULL) AND (b = 1) loses its left side and becomes b = 1. A null
// link answers false, as nothing was removed.
bool RemoveResolvedConditions(ExpTokenPtr& link) {
    if (!link) return false;
    TExpToken& node = *link;
    if (node.kind == ExpKind::Binary) {
        if ((node.op == ExpOp::Equal || node.op == ExpOp::NotEqual) &&
            (IsNullConstant(node.second.get()) || IsNullConstant(node.first.get()))) {
            // This releases the token that node refers to, so node must not be touched afterwards.
            link.reset();
            return true;
        }
        // Two separate statements make sure the second operand is cleaned even when the first one
        // went away.
        const bool firstGone = RemoveResolvedConditions(node.first);
        const bool secondGone = RemoveResolvedConditions(node.second);
        if (!firstGone && !secondGone) return false;
        if (firstGone && secondGone) {
            link.reset();
            return true;
        }
        // The node takes over the surviving operand.
        ExpTokenPtr survivor = std::move(firstGone ? node.second : node.first);
        // The node is refilled rather than replaced, so pointers to it stay valid. Its parent is
        // saved because the survivor's fields, copied over it, belong one level lower.
        TExpToken* parent = node.parent;
        node.Assign(*survivor);
        node.TakeLinks(*survivor);
        node.parent = parent;
        return false;
    }
    if (node.kind == ExpKind::Function && node.op == ExpOp::If) {
        bool gone = RemoveResolvedConditions(node.first);
        // The call stands before the || so that it runs even when an earlier operand is gone. One
        // missing operand removes the whole IF.
        gone = RemoveResolvedConditions(node.second) || gone;
        gone = RemoveResolvedConditions(node.third) || gone;
        if (gone) link.reset();
        return gone;
    }
    // NOT over a removed condition goes with it, whereas NOT over a reduced one stays.
    if (node.kind == ExpKind::Unary && RemoveResolvedConditions(node.first)) {
        link.reset();
        return true;
    }
    return false;
}

}  // namespace lks::tablestore
