/*
 * Computes the value of a type-checked expression tree for one record. Evaluator dispatches on the
 * node kind, obtains operands through Operand and fills a result node that starts as a copy of the
 * expression node, so it carries the type and size already decided. The tree is only read, and
 * results are separate nodes that pass to the caller. The rules for single operators sit in free
 * functions that take finished values, and these read raw bytes in the width the type tag implies,
 * so types must be settled beforehand.
 */
#include "tablestore/expression_evaluator.h"

#include "tablestore/sub_select.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "tablestore/bcd_value.h"
#include "tablestore/date_time.h"
#include "tablestore/engine_error.h"
#include "tablestore/expression_functions.h"
#include "tablestore/expression_type_rules.h"
#include "tablestore/expression_value.h"
#include "tablestore/locale_text.h"

namespace lks::tablestore {
namespace {

// BCD comparison and arithmetic work on integers scaled by this unit: 2.5 is handled as 25000.
constexpr std::int64_t kCurrencyUnit = Currency::kUnit;

// A currency value as a BCD value at the scale; out of range: 0 at the scale.
std::int64_t CurrencyToBcd(int scale, std::int64_t currency) {
    return CurrencyToBcdValue(scale, Currency{currency}).value_or(BcdValue{scale}).raw;
}

bool IsString(const TExpToken& node) {
    return IsStringLike(node.resultType, node.resultSubtype);
}

// Ten-thousandths: a BCD's currency value, other numbers times 10000.
double CurrencyAsFloat(const TExpToken& node) {
    if (node.resultType == exptype::Bcd) {
        return static_cast<double>(BcdCurrency(ValueOf<std::int64_t>(node)));
    }
    return FloatValue(node) * kCurrencyUnit;
}

// The whole-number counterpart of CurrencyAsFloat: 3 gives 30000. CompareValues chooses it when
// neither side is a Float, which keeps the comparison exact.
std::int64_t CurrencyValue(const TExpToken& node) {
    if (node.resultType == exptype::Bcd) return BcdCurrency(ValueOf<std::int64_t>(node));
    return IntegerValue(node) * kCurrencyUnit;
}

// The last decimal digit of the raw value is the scale. In C++ the remainder takes the sign of the
// dividend, so a negative value needs the negation: -1234 % 10 is -4, giving scale 4.
int BcdScale(const TExpToken& node) {
    const std::int64_t raw = ValueOf<std::int64_t>(node);
    return static_cast<int>(raw < 0 ? -(raw % 10) : raw % 10);
}

template <typename T>
int Sign(T a, T b) {
    // Gives -1, 0 or 1 by comparing instead of subtracting, so distant values cannot overflow.
    return (a > b) - (a < b);
}

// Timestamps of dates: their midnight.
double AsTimestamp(const TExpToken& node) {
    if (node.resultType == exptype::Date) {
        // Widened to double before multiplying, as the milliseconds up to a present-day date are
        // far beyond 32 bits.
        return static_cast<double>(ValueOf<std::int32_t>(node)) * kMsPerDay;
    }
    return ValueOf<double>(node);
}

// Compares two non-NULL values by the cross-type rules; empty for pairs
// that have no order.
std::optional<int> CompareValues(const TExpToken& left, const TExpToken& right,
                                 const EvaluationContext& context) {
    const std::uint8_t lt = left.resultType;
    const std::uint8_t rt = right.resultType;
    if (IsString(left) && IsString(right)) {
        return CompareTextLocale(LanguageOf(context), TextOf(left), TextOf(right), false, 0);
    }
    if (lt == exptype::Date && rt == exptype::Date) {
        return Sign(ValueOf<std::int32_t>(left), ValueOf<std::int32_t>(right));
    }
    if ((lt == exptype::Date || lt == exptype::Timestamp) &&
        (rt == exptype::Date || rt == exptype::Timestamp)) {
        return Sign(AsTimestamp(left), AsTimestamp(right));
    }
    if (lt == exptype::Time && rt == exptype::Time) {
        return Sign(ValueOf<std::int32_t>(left), ValueOf<std::int32_t>(right));
    }
    if (lt == exptype::Boolean && rt == exptype::Boolean) {
        // Compares truth, not stored numbers: 1 and -1 both count as true and are equal.
        return Sign(ValueOf<std::int16_t>(left) != 0, ValueOf<std::int16_t>(right) != 0);
    }
    if (lt == exptype::Bytes && rt == exptype::Bytes) {
        // Bytes are tested for equality alone: any difference in size or content gives 1,
        // whichever side is larger. The size test comes first so that memcmp never reads past the
        // shorter value.
        const bool same =
            left.size == right.size && left.size >= 0 &&
            std::memcmp(left.Data(), right.Data(), static_cast<std::size_t>(left.size)) == 0;
        return same ? 0 : 1;
    }
    if (IsNumericType(lt) && IsNumericType(rt)) {
        // A BCD against a Float is compared in doubles, against any other number in scaled
        // integers. Both sides are brought to ten-thousandths, so BCD 2.5 against 2 compares 25000
        // with 20000.
        if (lt == exptype::Bcd || rt == exptype::Bcd) {
            if (lt == exptype::Float || rt == exptype::Float) {
                return Sign(CurrencyAsFloat(left), CurrencyAsFloat(right));
            }
            return Sign(CurrencyValue(left), CurrencyValue(right));
        }
        if (lt == exptype::Float || rt == exptype::Float) {
            return Sign(FloatValue(left), FloatValue(right));
        }
        return Sign(IntegerValue(left), IntegerValue(right));
    }
    return std::nullopt;
}

// Two NULLs are equal and a NULL never equals a value, so the answer is always a plain true or
// false. A pair of types without an order counts as unequal.
bool ValuesEqual(const TExpToken& left, const TExpToken& right, const EvaluationContext& context) {
    if (left.isNull != right.isNull) return false;
    if (left.isNull) return true;
    const std::optional<int> order = CompareValues(left, right, context);
    return order && *order == 0;
}

bool OrderHolds(ExpOp op, const TExpToken& left, const TExpToken& right,
                const EvaluationContext& context) {
    // Strings compare without their NULL flags; other values with a NULL on
    // either side give false.
    if (!(IsString(left) && IsString(right)) && (left.isNull || right.isNull)) return false;
    const std::optional<int> order = CompareValues(left, right, context);
    if (!order) return false;
    switch (op) {
        case ExpOp::Greater:
            return *order > 0;
        case ExpOp::Less:
            return *order < 0;
        case ExpOp::GreaterOrEqual:
            return *order >= 0;
        // Stands for LessOrEqual; callers pass only the four ordering operators.
        default:
            return *order <= 0;
    }
}

// Conversion to unsigned keeps the low 32 bits with no undefined overflow: 2147483647 + 1 comes
// back as -2147483648 once cast to signed.
std::uint32_t Wrap32(std::int64_t value) {
    return static_cast<std::uint32_t>(value);
}

// Tries the cases in a fixed order: joining strings, NULL operands, zero divisors, dates and
// times, then numbers. The result must arrive with its type set, because the numeric part chooses
// its arithmetic by that type.
void Arithmetic(ExpOp op, const TExpToken& left, const TExpToken& right, TExpToken& result) {
    const std::uint8_t lt = left.resultType;
    const std::uint8_t rt = right.resultType;
    if (op == ExpOp::Add && IsString(left) && IsString(right)) {
        std::string text(TextOf(left));
        text += TextOf(right);
        // Never shrinks the size decided earlier. Each operand size counts a terminator, so 11 and
        // 6 need 16.
        result.size = std::max(result.size, left.size + right.size - 1);
        // A NULL operand counts as empty: the joined text is never NULL.
        SetText(result, text, false);
        result.isNull = false;
        return;
    }
    if (left.isNull || right.isNull) return SetNull(result);
    if (op == ExpOp::Divide) {
        // A zero divisor yields NULL, not an error. This has to be settled before the division
        // further down, where a zero integer divisor would be undefined.
        const bool zero = rt == exptype::Bcd ? CurrencyValue(right) == 0 : FloatValue(right) == 0;
        if (zero) return SetNull(result);
    }
    result.isNull = false;

    // Dates, times and timestamps.
    if (IsDateTimeType(lt) || IsDateTimeType(rt)) {
        // Addition accepts the date or time on either side, so 5 + D and D + 5 take the same path.
        const bool leftMoment = IsDateTimeType(lt);
        const TExpToken& moment = leftMoment ? left : right;
        const TExpToken& other = leftMoment ? right : left;
        if (op == ExpOp::Add) {
            // The number counts days for a timestamp, which is kept in milliseconds and needs the
            // factor. For a date or time it is added straight to the stored integer.
            const std::int64_t n = IntegerValue(other);
            if (moment.resultType == exptype::Timestamp) {
                return StoreValue<double>(
                    result, ValueOf<double>(moment) + static_cast<double>(n * kMsPerDay));
            }
            return StoreValue<std::int32_t>(
                result, static_cast<std::int32_t>(Wrap32(ValueOf<std::int32_t>(moment) + n)));
        }
        // Subtraction: the moment is on the left.
        if (lt == exptype::Timestamp) {
            // What is subtracted decides the unit: another timestamp leaves milliseconds, a date
            // or time is set against just that part of the stamp, and a plain number is taken as
            // days.
            const double stamp = ValueOf<double>(left);
            if (rt == exptype::Timestamp)
                return StoreValue<double>(result, stamp - ValueOf<double>(right));
            if (rt == exptype::Date || rt == exptype::Time) {
                const std::int64_t part =
                    rt == exptype::Date ? TimestampDate(stamp) : TimestampTime(stamp);
                return StoreValue<std::int32_t>(
                    result, static_cast<std::int32_t>(Wrap32(part - ValueOf<std::int32_t>(right))));
            }
            return StoreValue<double>(result,
                                      stamp - static_cast<double>(IntegerValue(right) * kMsPerDay));
        }
        // The difference is formed in 64 bits and then reduced to 32, so extreme operands wrap
        // without signed overflow.
        const std::int64_t difference =
            static_cast<std::int64_t>(ValueOf<std::int32_t>(left)) -
            (IsDateTimeType(rt) ? ValueOf<std::int32_t>(right) : IntegerValue(right));
        return StoreValue<std::int32_t>(result, static_cast<std::int32_t>(Wrap32(difference)));
    }

    switch (result.resultType) {
        case exptype::Integer:
        case exptype::Word: {
            // The operands are widened to 64 bits, so the product of two 32-bit values still fits
            // before it is cut back. A Word result keeps 16 bits: 65535 + 1 gives 0.
            const std::int64_t a = IntegerValue(left);
            const std::int64_t b = IntegerValue(right);
            // Every operator other than Add and Subtract multiplies here, so a division must
            // arrive with a different result type.
            const std::int64_t value = op == ExpOp::Add        ? a + b
                                       : op == ExpOp::Subtract ? a - b
                                                               : a * b;
            if (result.resultType == exptype::Word) {
                return StoreValue<std::uint16_t>(result, static_cast<std::uint16_t>(value));
            }
            return StoreValue<std::int32_t>(result, static_cast<std::int32_t>(Wrap32(value)));
        }
        case exptype::Bcd: {
            // 128 bits, because both operands carry the factor 10000 and their product can exceed
            // 64 bits before it is scaled back.
            const __int128 a = CurrencyValue(left);
            const __int128 b = CurrencyValue(right);
            __int128 value = 0;
            switch (op) {
                case ExpOp::Add:
                    value = a + b;
                    break;
                case ExpOp::Subtract:
                    value = a - b;
                    break;
                case ExpOp::Multiply:
                    // The product carries the unit twice, so one is divided out: 2.5 * 4 is 25000
                    // * 40000 / 10000 = 100000, which stands for 10.
                    value = a * b / kCurrencyUnit;
                    break;
                default:
                    // Multiplying by the unit first preserves four decimals: 10 / 4 is 100000 *
                    // 10000 / 40000 = 25000, or 2.5. Further digits are cut off toward zero.
                    value = a * kCurrencyUnit / b;
                    break;
            }
            // The left operand's scale applies if it is a BCD, otherwise the right one's.
            const int scale = lt == exptype::Bcd ? BcdScale(left) : BcdScale(right);
            return StoreValue<std::int64_t>(result,
                                            CurrencyToBcd(scale, static_cast<std::int64_t>(value)));
        }
        default: {
            const double a = FloatValue(left);
            const double b = FloatValue(right);
            const double value = op == ExpOp::Add        ? a + b
                                 : op == ExpOp::Subtract ? a - b
                                 : op == ExpOp::Multiply ? a * b
                                                         : a / b;
            return StoreValue<double>(result, value);
        }
    }
}

// An operand's value: the constant node itself, or an evaluated result.
class Operand {
  public:
    Operand(const TExpToken& node, std::span<const std::uint8_t> record,
            const EvaluationContext& context) {
        if (node.kind == ExpKind::Constant) {
            // A constant is borrowed without a copy, so the tree must outlive the Operand.
            value_ = &node;
        } else {
            owned_ = EvaluateExpression(node, record, context);
            value_ = owned_.get();
        }
    }
    const TExpToken& operator*() const { return *value_; }
    const TExpToken* operator->() const { return value_; }
    // The value as a result node of its own.
    ExpTokenPtr Release() {
        // An evaluated result is moved out, while a borrowed constant belongs to the tree and has
        // to be copied. After a move the Operand no longer owns its value, so Release should be
        // the last call on it.
        if (owned_) return std::move(owned_);
        ExpTokenPtr copy = AllocToken();
        copy->Assign(*value_);
        return copy;
    }

  private:
    ExpTokenPtr owned_;
    const TExpToken* value_ = nullptr;
};

// Starts a result from the expression node to inherit its type, size and scale. The kind becomes
// Constant so the result can serve as a finished operand, and the parent is cleared because it
// hangs in no tree.
ExpTokenPtr MakeResult(const TExpToken& node) {
    ExpTokenPtr result = AllocToken();
    result->Assign(node);
    result->kind = ExpKind::Constant;
    result->parent = nullptr;
    return result;
}

class Evaluator final : public FunctionEvaluation {
  public:
    Evaluator(std::span<const std::uint8_t> record, const EvaluationContext& context)
        : record_(record), context_(context) {}

    ExpTokenPtr Evaluate(const TExpToken& node);

    // The holder owns whatever had to be evaluated, so the returned reference is good only while
    // the holder keeps it. For a constant the holder is left untouched and the tree's own node is
    // returned.
    const TExpToken& Value(const TExpToken& node, ExpTokenPtr& holder) override {
        if (node.kind == ExpKind::Constant) return node;
        holder = Evaluate(node);
        return *holder;
    }
    const TableLanguage& Language() const override { return LanguageOf(context_); }

  private:
    Operand Value(const TExpToken& node) { return Operand(node, record_, context_); }
    ExpTokenPtr Column(const TExpToken& node);
    ExpTokenPtr AndOr(const TExpToken& node);
    ExpTokenPtr Function(const TExpToken& node);
    ExpTokenPtr Predicate(const TExpToken& node);

    std::span<const std::uint8_t> record_;
    const EvaluationContext& context_;
};

ExpTokenPtr Evaluator::Evaluate(const TExpToken& node) {
    switch (node.kind) {
        case ExpKind::Constant:
            return MakeResult(node);
        case ExpKind::Column:
            return Column(node);
        case ExpKind::Unary: {
            Operand operand = Value(*node.first);
            ExpTokenPtr result = MakeResult(node);
            EvaluateUnary(node.op, *operand, *result);
            return result;
        }
        case ExpKind::Binary: {
            // Diverted before either operand is evaluated, as AndOr may need only one of them.
            if (node.op == ExpOp::And || node.op == ExpOp::Or) return AndOr(node);
            Operand left = Value(*node.first);
            Operand right = Value(*node.second);
            ExpTokenPtr result = MakeResult(node);
            EvaluateBinary(node.op, *left, *right, context_, *result);
            return result;
        }
        case ExpKind::PartialCompare: {
            Operand left = Value(*node.first);
            Operand right = Value(*node.second);
            ExpTokenPtr result = MakeResult(node);
            // Partial length and case handling apply to strings alone; other types get an ordinary
            // comparison. Note the argument order below: the result, then the right operand, then
            // the left.
            if (IsString(*left)) {
                EvaluatePartialCompare(node.op, node.partialLength, node.caseInsensitive, context_,
                                       *result, *right, *left);
            } else {
                EvaluateBinary(node.op, *left, *right, context_, *result);
            }
            return result;
        }
        case ExpKind::Function:
            return Function(node);
        case ExpKind::Predicate:
            return Predicate(node);
        default:
            // Kinds that have no value of their own end here, among them a sub-select standing
            // outside an IN predicate.
            SignalEngineError(
                err::SqlError, {}, {}, {},
                "Internal error: Column '" + node.columnName + "'" + " specified illegally");
    }
}

ExpTokenPtr Evaluator::Column(const TExpToken& node) {
    ExpTokenPtr result = MakeResult(node);
    // Both the pointer and the function behind it must be set. Without them only a column that
    // came from a string is accepted, with the value copied from its node.
    if (context_.fetch && *context_.fetch) {
        (*context_.fetch)(record_, *result);
    } else if (!node.cameFromString) {
        SignalEngineError(
            err::SqlError, {}, {}, {},
            "Internal error: Column '" + node.columnName + "'" + " specified illegally");
    }
    // The callback receives the node writable, so the kind is fixed once more after it.
    result->kind = ExpKind::Constant;
    return result;
}

ExpTokenPtr Evaluator::AndOr(const TExpToken& node) {
    // The right operand is evaluated first. In A AND B with B false, or A OR B with B true, A is
    // never evaluated, so an error that evaluating A would raise does not appear.
    Operand second = Value(*node.second);
    const bool secondValue = IsTrueValue(*second);
    const bool decided = node.op == ExpOp::And ? !secondValue : secondValue;
    // The deciding operand passes through as it stands, NULL flag and all.
    if (decided) return second.Release();
    Operand first = Value(*node.first);
    const bool firstValue = IsTrueValue(*first);
    // Reached only when the second operand did not decide, so the answer equals the first one's
    // truth. The result is a fresh boolean node, unlike the passed-through operand above.
    ExpTokenPtr result = MakeResult(node);
    SetBoolean(*result,
               node.op == ExpOp::And ? firstValue && secondValue : firstValue || secondValue);
    return result;
}

ExpTokenPtr Evaluator::Function(const TExpToken& node) {
    Operand operand = Value(*node.first);
    ExpTokenPtr result = MakeResult(node);
    if (const ExpressionFunction* function = FunctionOf(node.op)) {
        // Only the first argument arrives evaluated. The function gets the whole node and can
        // obtain the others through Value when it needs them. An operator without a function entry
        // returns the copied node as it is.
        function->evaluate(*this, node, *operand, *result);
    }
    return result;
}

ExpTokenPtr Evaluator::Predicate(const TExpToken& node) {
    Operand tested = Value(*node.first);
    const TExpToken& value = *tested;
    bool answer = false;
    switch (node.op) {
        case ExpOp::Like:
        case ExpOp::NotLike: {
            Operand pattern = Value(*node.second);
            // A NULL value or pattern never matches, and the negation comes afterwards, so NOT
            // LIKE is true for a NULL.
            answer = !value.isNull && !pattern->isNull &&
                     MatchLikePattern(LanguageOf(context_), TextOf(value), TextOf(*pattern));
            if (node.op == ExpOp::NotLike) answer = !answer;
            break;
        }
        case ExpOp::InList:
        case ExpOp::NotInList:
            // Stops at the first match, leaving later items unevaluated. ValuesEqual lets a NULL
            // match a NULL item, and an empty list gives false for IN and true for NOT IN.
            for (const TExpToken* item = node.second.get(); item && !answer;
                 item = item->next.get()) {
                Operand itemValue = Value(*item);
                answer = ValuesEqual(value, *itemValue, context_);
            }
            if (node.op == ExpOp::NotInList) answer = !answer;
            break;
        case ExpOp::Between:
        case ExpOp::NotBetween: {
            const TExpToken& low = *node.second;
            Operand lowValue = Value(low);
            // The upper bound, linked through next, is evaluated only if the lower one holds. For
            // 5 BETWEEN 1 AND 3 the first test passes and 5 <= 3 fails; NOT BETWEEN then turns the
            // answer into true, as it also does for a NULL number.
            answer = OrderHolds(ExpOp::GreaterOrEqual, value, *lowValue, context_);
            if (answer) {
                Operand highValue = Value(*low.next);
                answer = OrderHolds(ExpOp::LessOrEqual, value, *highValue, context_);
            }
            if (node.op == ExpOp::NotBetween) answer = !answer;
            break;
        }
        case ExpOp::InSubSelect:
        case ExpOp::NotInSubSelect: {
            auto* subSelect =
                static_cast<SubSelectQuery*>(node.second ? node.second->subSelect : nullptr);
            if (subSelect == nullptr)
                SignalEngineError(err::SqlError, {}, {}, {},
                                  "Sub-select queries are not supported in SQL statement");
            answer = subSelect->ContainsValue(value);
            if (node.op == ExpOp::NotInSubSelect) answer = !answer;
            break;
        }
        default:
            SignalEngineError(err::SqlError, {}, {}, {},
                              "Sub-select queries are not supported in SQL statement");
    }
    ExpTokenPtr result = MakeResult(node);
    SetBoolean(*result, answer);
    return result;
}

}  // namespace

const TableLanguage& LanguageOf(const EvaluationContext& context) {
    // The same fallback language from which the type check takes its date formats.
    return context.language ? *context.language : TableLanguage::Ansi();
}

// Reads the stored 16 bits and ignores the NULL flag, so a NULL counts by the bytes it holds. The
// value must be a boolean or at least two bytes wide.
bool IsTrueValue(const TExpToken& value) {
    return ValueOf<std::int16_t>(value) != 0;
}

void EvaluateUnary(ExpOp op, const TExpToken& operand, TExpToken& result) {
    switch (op) {
        case ExpOp::Not:
            return SetBoolean(result, !IsTrueValue(operand));
        case ExpOp::IsNull:
            return SetBoolean(result, operand.isNull);
        case ExpOp::IsNotNull:
            return SetBoolean(result, !operand.isNull);
        default:
            break;
    }
    // Placed after the three boolean operators, since IS NULL and IS NOT NULL must answer for a
    // NULL and NOT looks only at the stored truth. A sign on a NULL stays NULL.
    if (operand.isNull) return SetNull(result);
    result.isNull = false;
    if (op == ExpOp::Plus) {
        CopyValue(operand, result);
        return;
    }
    switch (operand.resultType) {
        case exptype::SmallInt:
            return StoreValue<std::int16_t>(
                result, static_cast<std::int16_t>(-ValueOf<std::int16_t>(operand)));
        case exptype::Word:
            // Negation wraps within 16 bits: 1 becomes 65535.
            return StoreValue<std::uint16_t>(
                result, static_cast<std::uint16_t>(0u - ValueOf<std::uint16_t>(operand)));
        case exptype::Float:
        case exptype::Timestamp:
            return StoreValue<double>(result, -ValueOf<double>(operand));
        case exptype::Bcd: {
            // The raw number cannot simply be negated and relabelled, as its last digit is the
            // scale. The value goes through currency and is rebuilt at its former scale.
            const std::int64_t raw = ValueOf<std::int64_t>(operand);
            return StoreValue<std::int64_t>(result,
                                            CurrencyToBcd(BcdScale(operand), -BcdCurrency(raw)));
        }
        default:  // integer, date, time
            // Negated as unsigned, so the smallest 32-bit integer wraps to itself instead of
            // overflowing.
            return StoreValue<std::int32_t>(
                result, static_cast<std::int32_t>(
                            0u - static_cast<std::uint32_t>(ValueOf<std::int32_t>(operand))));
    }
}

void EvaluateBinary(ExpOp op, const TExpToken& left, const TExpToken& right,
                    const EvaluationContext& context, TExpToken& result) {
    switch (op) {
        case ExpOp::Equal:
            return SetBoolean(result, ValuesEqual(left, right, context));
        case ExpOp::NotEqual:
            // The exact complement of Equal: NULL <> 5 is true, and so is <> between types that
            // have no order.
            return SetBoolean(result, !ValuesEqual(left, right, context));
        case ExpOp::Greater:
        case ExpOp::Less:
        case ExpOp::GreaterOrEqual:
        case ExpOp::LessOrEqual:
            return SetBoolean(result, OrderHolds(op, left, right, context));
        case ExpOp::And:
            // Takes two values already computed, so nothing is skipped here; Evaluator uses AndOr
            // instead to avoid needless evaluation.
            return SetBoolean(result, IsTrueValue(left) && IsTrueValue(right));
        case ExpOp::Or:
            return SetBoolean(result, IsTrueValue(left) || IsTrueValue(right));
        default:
            return Arithmetic(op, left, right, result);
    }
}

void EvaluatePartialCompare(ExpOp op, std::int32_t partialLength, bool caseInsensitive,
                            const EvaluationContext& context, TExpToken& result,
                            const TExpToken& right, const TExpToken& left) {
    bool equal = false;
    if (left.isNull || right.isNull) {
        // Follows the NULL rule of ValuesEqual: two NULLs are equal, one alone is not.
        equal = left.isNull && right.isNull;
    } else {
        // A negative length is raised to 0 before the unsigned cast, which would otherwise make it
        // huge. 0 is also the length CompareValues passes for ordinary string comparison.
        equal = CompareTextLocale(LanguageOf(context), TextOf(left), TextOf(right), caseInsensitive,
                                  static_cast<std::size_t>(std::max(partialLength, 0))) == 0;
    }
    // Any operator other than Equal is answered as not equal.
    SetBoolean(result, op == ExpOp::Equal ? equal : !equal);
}

ExpTokenPtr EvaluateExpression(const TExpToken& tree, std::span<const std::uint8_t> record,
                               const EvaluationContext& context) {
    // Each call builds a small Evaluator that refers to the record and context without copying
    // them. Operand comes back through here for every nested operand that is not a constant.
    return Evaluator(record, context).Evaluate(tree);
}

}  // namespace lks::tablestore
