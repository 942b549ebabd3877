#include "tablestore/expression_evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/bcd_value.h"
#include "tablestore/date_time.h"
#include "tablestore/engine_error.h"
#include "tablestore/expression_type_rules.h"
#include "tablestore/expression_value.h"
#include "tablestore/field_convert.h"
#include "tablestore/locale_text.h"

namespace lks::tablestore {
namespace {

constexpr std::int64_t kCurrencyUnit = Currency::kUnit;

// A currency value as a BCD value at the scale; out of range: 0 at the scale.
std::int64_t CurrencyToBcd(int scale, std::int64_t currency) {
    return CurrencyToBcdValue(scale, Currency{currency}).value_or(BcdValue{scale}).raw;
}

void SetBoolean(TExpToken& result, bool value) {
    StoreValue<std::int16_t>(result, value ? 1 : 0);
    result.isNull = false;
}

// Computed NULLs are zero bytes with the NULL flag.
void SetNull(TExpToken& result) {
    result.ZeroValue();
    result.isNull = true;
}

// A text result; an empty one is NULL when asked.
void SetText(TExpToken& result, std::string_view text, bool emptyIsNull) {
    const auto length = static_cast<std::int32_t>(text.size());
    result.ReserveValue(length + 1);
    if (!text.empty()) std::memcpy(result.Data(), text.data(), text.size());
    result.Data()[length] = 0;
    result.size = std::max(result.size, length + 1);
    result.isNull = emptyIsNull && text.empty();
}

bool IsString(const TExpToken& node) {
    return IsStringLike(node.resultType, node.resultSubtype);
}

// A NULL string reads as the empty string.
std::string_view TextOf(const TExpToken& node) {
    return node.isNull ? std::string_view() : node.StringValue();
}

// Half away from zero; beyond the decimals a BCD can hold, by the same steps.
double RoundDecimals(int places, double x) {
    if (places <= 8) return RoundFloatDecimals(std::max(places, 0), x);
    if (x == 0 || !std::isfinite(x)) return x;
    double f = 1;
    for (int i = 0; i < places; ++i) f *= 0.1;
    return std::trunc(x < 0 ? x / f - 0.5 : x / f + 0.5) * f;
}

// Ten-thousandths: a BCD's currency value, other numbers times 10000.
double CurrencyAsFloat(const TExpToken& node) {
    if (node.resultType == exptype::Bcd) {
        return static_cast<double>(BcdCurrency(ValueOf<std::int64_t>(node)));
    }
    return FloatValue(node) * kCurrencyUnit;
}

std::int64_t CurrencyValue(const TExpToken& node) {
    if (node.resultType == exptype::Bcd) return BcdCurrency(ValueOf<std::int64_t>(node));
    return IntegerValue(node) * kCurrencyUnit;
}

int BcdScale(const TExpToken& node) {
    const std::int64_t raw = ValueOf<std::int64_t>(node);
    return static_cast<int>(raw < 0 ? -(raw % 10) : raw % 10);
}

template <typename T>
int Sign(T a, T b) {
    return (a > b) - (a < b);
}

// Timestamps of dates: their midnight.
double AsTimestamp(const TExpToken& node) {
    if (node.resultType == exptype::Date) {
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
        return Sign(ValueOf<std::int16_t>(left) != 0, ValueOf<std::int16_t>(right) != 0);
    }
    if (lt == exptype::Bytes && rt == exptype::Bytes) {
        const bool same =
            left.size == right.size && left.size >= 0 &&
            std::memcmp(left.Data(), right.Data(), static_cast<std::size_t>(left.size)) == 0;
        return same ? 0 : 1;
    }
    if (IsNumericType(lt) && IsNumericType(rt)) {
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
        default:
            return *order <= 0;
    }
}

std::uint32_t Wrap32(std::int64_t value) {
    return static_cast<std::uint32_t>(value);
}

void Arithmetic(ExpOp op, const TExpToken& left, const TExpToken& right, TExpToken& result) {
    const std::uint8_t lt = left.resultType;
    const std::uint8_t rt = right.resultType;
    if (op == ExpOp::Add && IsString(left) && IsString(right)) {
        std::string text(TextOf(left));
        text += TextOf(right);
        result.size = std::max(result.size, left.size + right.size - 1);
        SetText(result, text, false);
        result.isNull = left.isNull && right.isNull;
        return;
    }
    if (left.isNull || right.isNull) return SetNull(result);
    if (op == ExpOp::Divide) {
        const bool zero = rt == exptype::Bcd ? CurrencyValue(right) == 0 : FloatValue(right) == 0;
        if (zero) return SetNull(result);
    }
    result.isNull = false;

    // Dates, times and timestamps.
    if (IsDateTimeType(lt) || IsDateTimeType(rt)) {
        const bool leftMoment = IsDateTimeType(lt);
        const TExpToken& moment = leftMoment ? left : right;
        const TExpToken& other = leftMoment ? right : left;
        if (op == ExpOp::Add) {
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
        const std::int64_t difference =
            static_cast<std::int64_t>(ValueOf<std::int32_t>(left)) -
            (IsDateTimeType(rt) ? ValueOf<std::int32_t>(right) : IntegerValue(right));
        return StoreValue<std::int32_t>(result, static_cast<std::int32_t>(Wrap32(difference)));
    }

    switch (result.resultType) {
        case exptype::Integer:
        case exptype::Word: {
            const std::int64_t a = IntegerValue(left);
            const std::int64_t b = IntegerValue(right);
            const std::int64_t value = op == ExpOp::Add        ? a + b
                                       : op == ExpOp::Subtract ? a - b
                                                               : a * b;
            if (result.resultType == exptype::Word) {
                return StoreValue<std::uint16_t>(result, static_cast<std::uint16_t>(value));
            }
            return StoreValue<std::int32_t>(result, static_cast<std::int32_t>(Wrap32(value)));
        }
        case exptype::Bcd: {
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
                    value = a * b / kCurrencyUnit;
                    break;
                default:
                    value = a * kCurrencyUnit / b;
                    break;
            }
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
        if (owned_) return std::move(owned_);
        ExpTokenPtr copy = AllocToken();
        copy->Assign(*value_);
        return copy;
    }

  private:
    ExpTokenPtr owned_;
    const TExpToken* value_ = nullptr;
};

ExpTokenPtr MakeResult(const TExpToken& node) {
    ExpTokenPtr result = AllocToken();
    result->Assign(node);
    result->kind = ExpKind::Constant;
    result->parent = nullptr;
    return result;
}

class Evaluator {
  public:
    Evaluator(std::span<const std::uint8_t> record, const EvaluationContext& context)
        : record_(record), context_(context) {}

    ExpTokenPtr Evaluate(const TExpToken& node);

  private:
    Operand Value(const TExpToken& node) { return Operand(node, record_, context_); }
    ExpTokenPtr Column(const TExpToken& node);
    ExpTokenPtr AndOr(const TExpToken& node);
    ExpTokenPtr Function(const TExpToken& node);
    ExpTokenPtr Predicate(const TExpToken& node);
    void Extract(const TExpToken& node, const TExpToken& operand, TExpToken& result);
    void Cast(const TExpToken& node, const TExpToken& operand, TExpToken& result);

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
            SignalEngineError(
                err::SqlError, {}, {}, {},
                "Internal error: Column '" + node.columnName + "'" + " specified illegally");
    }
}

ExpTokenPtr Evaluator::Column(const TExpToken& node) {
    ExpTokenPtr result = MakeResult(node);
    if (context_.fetch && *context_.fetch) {
        (*context_.fetch)(record_, *result);
    } else if (!node.cameFromString) {
        SignalEngineError(
            err::SqlError, {}, {}, {},
            "Internal error: Column '" + node.columnName + "'" + " specified illegally");
    }
    result->kind = ExpKind::Constant;
    return result;
}

ExpTokenPtr Evaluator::AndOr(const TExpToken& node) {
    Operand second = Value(*node.second);
    const bool secondValue = IsTrueValue(*second);
    const bool decided = node.op == ExpOp::And ? !secondValue : secondValue;
    // The deciding operand passes through as it stands, NULL flag and all.
    if (decided) return second.Release();
    Operand first = Value(*node.first);
    const bool firstValue = IsTrueValue(*first);
    ExpTokenPtr result = MakeResult(node);
    SetBoolean(*result,
               node.op == ExpOp::And ? firstValue && secondValue : firstValue || secondValue);
    return result;
}

ExpTokenPtr Evaluator::Function(const TExpToken& node) {
    if (node.op == ExpOp::If) {
        Operand condition = Value(*node.first);
        const TExpToken& branch = IsTrueValue(*condition) ? *node.second : *node.third;
        Operand chosen = Value(branch);
        ExpTokenPtr result = MakeResult(node);
        CopyValue(*chosen, *result);
        result->isNull = chosen->isNull;
        return result;
    }

    Operand operand = Value(*node.first);
    const TExpToken& value = *operand;
    ExpTokenPtr result = MakeResult(node);
    TExpToken& out = *result;
    switch (node.op) {
        case ExpOp::Sum:
        case ExpOp::Count:
        case ExpOp::Min:
        case ExpOp::Max:
        case ExpOp::Avg:
            CopyValue(value, out);
            out.isNull = value.isNull;
            break;
        case ExpOp::Upper:
        case ExpOp::Lower:
            if (value.isNull) {
                SetNull(out);
            } else {
                SetText(out,
                        node.op == ExpOp::Upper
                            ? UpperCaseLocale(LanguageOf(context_), TextOf(value))
                            : LowerCaseLocale(LanguageOf(context_), TextOf(value)),
                        false);
            }
            break;
        case ExpOp::Substring: {
            const std::string_view text = TextOf(value);
            const std::int64_t from = IntegerValue(*node.second);
            const TExpToken* count = node.second->next.get();
            std::string_view part;
            if (from >= 1 && static_cast<std::size_t>(from - 1) < text.size()) {
                part = text.substr(static_cast<std::size_t>(from - 1));
                if (count) {
                    part = part.substr(0, static_cast<std::size_t>(
                                              std::max<std::int64_t>(IntegerValue(*count), 0)));
                }
            }
            SetText(out, part, true);
            break;
        }
        case ExpOp::Replace: {
            const std::string_view text = TextOf(value);
            const std::string_view search = TextOf(*node.second);
            const std::string_view replacement = TextOf(*node.second->next);
            std::string replaced;
            std::size_t at = 0;
            while (!search.empty()) {
                const std::size_t found = text.find(search, at);
                if (found == std::string_view::npos) break;
                replaced.append(text.substr(at, found - at));
                replaced.append(replacement);
                at = found + search.size();
            }
            replaced.append(text.substr(at));
            SetText(out, replaced, true);
            break;
        }
        case ExpOp::Pos:
        case ExpOp::Occurs: {
            const std::string_view text = TextOf(value);
            const std::string_view search = TextOf(*node.second);
            std::int32_t answer = 0;
            if (!search.empty()) {
                if (node.op == ExpOp::Pos) {
                    const std::size_t found = text.find(search);
                    answer =
                        found == std::string_view::npos ? 0 : static_cast<std::int32_t>(found + 1);
                } else {
                    for (std::size_t at = text.find(search); at != std::string_view::npos;
                         at = text.find(search, at + search.size())) {
                        ++answer;
                    }
                }
            }
            StoreValue<std::int32_t>(out, answer);
            out.isNull = false;
            break;
        }
        case ExpOp::TrimLeading:
        case ExpOp::TrimTrailing:
        case ExpOp::TrimBoth: {
            std::string_view text = TextOf(value);
            const std::string_view trim = TextOf(*node.second);
            if (!trim.empty()) {
                const char c = trim.front();
                if (node.op != ExpOp::TrimTrailing) {
                    while (!text.empty() && text.front() == c) text.remove_prefix(1);
                }
                if (node.op != ExpOp::TrimLeading) {
                    while (!text.empty() && text.back() == c) text.remove_suffix(1);
                }
            }
            SetText(out, text, true);
            break;
        }
        case ExpOp::Cast:
            Cast(node, value, out);
            break;
        case ExpOp::ExtractYear:
        case ExpOp::ExtractMonth:
        case ExpOp::ExtractDay:
        case ExpOp::ExtractDayOfWeek:
        case ExpOp::ExtractHour:
        case ExpOp::ExtractMinute:
        case ExpOp::ExtractSecond:
            Extract(node, value, out);
            break;
        case ExpOp::Abs: {
            out.isNull = false;
            switch (value.resultType) {
                case exptype::SmallInt:
                    StoreValue<std::int16_t>(
                        out, static_cast<std::int16_t>(
                                 std::abs(static_cast<int>(ValueOf<std::int16_t>(value)))));
                    break;
                case exptype::Integer: {
                    const std::int64_t v = ValueOf<std::int32_t>(value);
                    StoreValue<std::int32_t>(out,
                                             static_cast<std::int32_t>(Wrap32(v < 0 ? -v : v)));
                    break;
                }
                case exptype::Float:
                    StoreValue<double>(out, std::fabs(ValueOf<double>(value)));
                    break;
                case exptype::Bcd: {
                    const std::int64_t raw = ValueOf<std::int64_t>(value);
                    StoreValue<std::int64_t>(out, raw < 0 ? -raw : raw);
                    break;
                }
                default:  // a word stays as it is
                    StoreValue<std::uint16_t>(out, ValueOf<std::uint16_t>(value));
                    break;
            }
            break;
        }
        case ExpOp::Round: {
            if (value.isNull) {
                SetNull(out);
                break;
            }
            const int places = node.second ? static_cast<int>(IntegerValue(*node.second)) : 0;
            StoreValue<double>(out, RoundDecimals(places, FloatValue(value)));
            out.isNull = false;
            break;
        }
        default:
            break;
    }
    return result;
}

void Evaluator::Extract(const TExpToken& node, const TExpToken& value, TExpToken& out) {
    std::int32_t answer = 0;
    const std::uint8_t type = value.resultType;
    const bool hasDate = type == exptype::Date || type == exptype::Timestamp;
    const bool hasTime = type == exptype::Time || type == exptype::Timestamp;
    if (!value.isNull) {
        const std::int32_t day = type == exptype::Date ? ValueOf<std::int32_t>(value)
                                 : type == exptype::Timestamp
                                     ? TimestampDate(ValueOf<double>(value))
                                     : 0;
        const std::int32_t ms = type == exptype::Time        ? ValueOf<std::int32_t>(value)
                                : type == exptype::Timestamp ? TimestampTime(ValueOf<double>(value))
                                                             : 0;
        switch (node.op) {
            case ExpOp::ExtractYear:
                if (hasDate) answer = CivilFromDate(day).year;
                break;
            case ExpOp::ExtractMonth:
                if (hasDate) answer = CivilFromDate(day).month;
                break;
            case ExpOp::ExtractDay:
                if (hasDate) answer = CivilFromDate(day).day;
                break;
            case ExpOp::ExtractDayOfWeek:
                if (hasDate) answer = DayOfWeek(day);
                break;
            case ExpOp::ExtractHour:
                if (hasTime) answer = ms / 3'600'000;
                break;
            case ExpOp::ExtractMinute:
                if (hasTime) answer = ms / 60'000 % 60;
                break;
            default:
                if (hasTime) answer = ms / 1000 % 60;
                break;
        }
    }
    StoreValue<std::int32_t>(out, answer);
    out.isNull = false;
}

void Evaluator::Cast(const TExpToken& node, const TExpToken& value, TExpToken& out) {
    if (value.isNull) return SetNull(out);
    if (value.resultType == exptype::Blob && !IsString(value)) {
        CopyValue(value, out);
        out.isNull = false;
        return;
    }
    // A zeroed working copy; when the value does not convert it is used as it stands.
    constexpr std::size_t kWorkingSize = 251;
    const std::size_t valueBytes = IsString(value)
                                       ? TextOf(value).size() + 1
                                       : static_cast<std::size_t>(std::max(value.size, 0));
    std::vector<std::uint8_t> working(std::max(kWorkingSize, valueBytes + 1), 0);
    std::memcpy(working.data(), value.Data(),
                std::min(valueBytes, static_cast<std::size_t>(value.ValueCapacity())));
    const std::uint8_t sourceType = IsString(value) ? exptype::String : value.resultType;
    const std::int32_t targetSize = node.resultType == exptype::String ? node.size - 1 : node.size;
    const std::int32_t sourceSize =
        IsString(value) ? static_cast<std::int32_t>(TextOf(value).size()) : value.size;
    ConvertFieldValue(static_cast<FieldType>(sourceType), sourceSize, working, node.scale,
                      targetSize, static_cast<FieldType>(node.resultType),
                      LanguageOf(context_).Settings());
    if (node.resultType == exptype::String && node.size >= 1 &&
        static_cast<std::size_t>(node.size) <= working.size()) {
        working[static_cast<std::size_t>(node.size - 1)] = 0;  // cut to the target length
    }
    out.ReserveValue(static_cast<std::int32_t>(working.size()));
    out.ZeroValue();
    std::memcpy(out.Data(), working.data(), working.size());
    out.isNull = false;
}

ExpTokenPtr Evaluator::Predicate(const TExpToken& node) {
    Operand tested = Value(*node.first);
    const TExpToken& value = *tested;
    bool answer = false;
    switch (node.op) {
        case ExpOp::Like:
        case ExpOp::NotLike: {
            Operand pattern = Value(*node.second);
            answer = !value.isNull && !pattern->isNull &&
                     MatchLikePattern(LanguageOf(context_), TextOf(value), TextOf(*pattern));
            if (node.op == ExpOp::NotLike) answer = !answer;
            break;
        }
        case ExpOp::InList:
        case ExpOp::NotInList:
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
            answer = OrderHolds(ExpOp::GreaterOrEqual, value, *lowValue, context_);
            if (answer) {
                Operand highValue = Value(*low.next);
                answer = OrderHolds(ExpOp::LessOrEqual, value, *highValue, context_);
            }
            if (node.op == ExpOp::NotBetween) answer = !answer;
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
    return context.language ? *context.language : TableLanguage::Ansi();
}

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
            return StoreValue<std::uint16_t>(
                result, static_cast<std::uint16_t>(0u - ValueOf<std::uint16_t>(operand)));
        case exptype::Float:
        case exptype::Timestamp:
            return StoreValue<double>(result, -ValueOf<double>(operand));
        case exptype::Bcd: {
            const std::int64_t raw = ValueOf<std::int64_t>(operand);
            return StoreValue<std::int64_t>(result,
                                            CurrencyToBcd(BcdScale(operand), -BcdCurrency(raw)));
        }
        default:  // integer, date, time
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
            return SetBoolean(result, !ValuesEqual(left, right, context));
        case ExpOp::Greater:
        case ExpOp::Less:
        case ExpOp::GreaterOrEqual:
        case ExpOp::LessOrEqual:
            return SetBoolean(result, OrderHolds(op, left, right, context));
        case ExpOp::And:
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
        equal = left.isNull && right.isNull;
    } else {
        equal = CompareTextLocale(LanguageOf(context), TextOf(left), TextOf(right), caseInsensitive,
                                  static_cast<std::size_t>(std::max(partialLength, 0))) == 0;
    }
    SetBoolean(result, op == ExpOp::Equal ? equal : !equal);
}

ExpTokenPtr EvaluateExpression(const TExpToken& tree, std::span<const std::uint8_t> record,
                               const EvaluationContext& context) {
    return Evaluator(record, context).Evaluate(tree);
}

}  // namespace lks::tablestore
