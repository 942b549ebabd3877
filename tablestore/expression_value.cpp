#include "tablestore/expression_value.h"

#include <cmath>

#include "tablestore/bcd_value.h"

namespace lks::tablestore {

void CopyValue(const TExpToken& from, TExpToken& to) {
    to.ReserveValue(from.ValueCapacity());
    std::memcpy(to.Data(), from.Data(), static_cast<std::size_t>(from.ValueCapacity()));
}

std::int64_t TruncateToInteger(double value) {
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
