/*
 * Reads and writes the raw bytes of a token's value. IntegerValue and FloatValue choose the stored
 * width from resultType, and FloatValue falls back on IntegerValue for the types without a
 * fraction. The setters keep buffer and isNull in step, while CopyValue moves bytes alone.
 */
#include "tablestore/expression_value.h"

#include <algorithm>
#include <cmath>

#include "tablestore/bcd_value.h"

namespace lks::tablestore {

// Copies the capacity, not the size, and leaves isNull and resultType for the caller to set.
void CopyValue(const TExpToken& from, TExpToken& to) {
    to.ReserveValue(from.ValueCapacity());
    std::memcpy(to.Data(), from.Data(), static_cast<std::size_t>(from.ValueCapacity()));
}

void SetBoolean(TExpToken& result, bool value) {
    StoreValue<std::int16_t>(result, value ? 1 : 0);
    result.isNull = false;
}

void SetNull(TExpToken& result) {
    result.ZeroValue();
    result.isNull = true;
}

void SetText(TExpToken& result, std::string_view text, bool emptyIsNull) {
    const auto length = static_cast<std::int32_t>(text.size());
    // The extra byte holds the terminator. text must not overlap this buffer, as memcpy forbids
    // it.
    result.ReserveValue(length + 1);
    if (!text.empty()) std::memcpy(result.Data(), text.data(), text.size());
    result.Data()[length] = 0;
    result.size = std::max(result.size, length + 1);
    result.isNull = emptyIsNull && text.empty();
}

std::string_view TextOf(const TExpToken& node) {
    return node.isNull ? std::string_view() : node.StringValue();
}

std::int64_t TruncateToInteger(double value) {
    // Guards the cast, which is undefined out of range; the limit lies just below 2^63, about
    // 9.22e18.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
    return static_cast<std::int64_t>(value);
}

std::int64_t BcdCurrency(std::int64_t raw) {
    return BcdValueToCurrency(BcdValue{raw}).value_or(Currency{}).value;
}

std::int64_t IntegerValue(const TExpToken& node) {
    switch (node.resultType) {
        case exptype::SmallInt:
        case exptype::Boolean:
            return ValueOf<std::int16_t>(node);
        case exptype::Word:
            return ValueOf<std::uint16_t>(node);
        case exptype::Float:
        case exptype::Timestamp:
            return TruncateToInteger(ValueOf<double>(node));
        case exptype::Bcd:
            // The division drops the fraction toward zero: a currency value of -19999 gives -1.
            return BcdCurrency(ValueOf<std::int64_t>(node)) / Currency::kUnit;
        default:  // integer, date, time
            return ValueOf<std::int32_t>(node);
    }
}

double FloatValue(const TExpToken& node) {
    switch (node.resultType) {
        case exptype::Float:
        case exptype::Timestamp:
            return ValueOf<double>(node);
        case exptype::Bcd:
            return BcdValueToFloat(BcdValue{ValueOf<std::int64_t>(node)});
        default:
            return static_cast<double>(IntegerValue(node));
    }
}

}  // namespace lks::tablestore
