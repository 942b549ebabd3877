#pragma once

// Reading and writing the value a token holds. Binder, type checker,
// evaluator and parser all go through these, so every reader treats each
// type the same way.

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "tablestore/exp_token.h"

namespace lks::tablestore {

// The first sizeof(T) bytes of the value buffer as a T.
template <typename T>
T ValueOf(const TExpToken& node) {
    T value{};
    std::memcpy(&value, node.Data(), sizeof(T));
    return value;
}

// Writes a T at the start of the value buffer, reserving room for it; the
// size stays as it is.
template <typename T>
void StoreValue(TExpToken& node, T value) {
    node.ReserveValue(sizeof(T));
    std::memcpy(node.Data(), &value, sizeof(T));
}

// Writes a T at the start of a buffer of at least sizeof(T) bytes.
template <typename T>
void StoreValue(std::span<std::uint8_t> out, T value) {
    std::memcpy(out.data(), &value, sizeof(T));
}

// Copies the whole value buffer of one token into another's.
void CopyValue(const TExpToken& from, TExpToken& to);

// A boolean result: 1 or 0, not NULL.
void SetBoolean(TExpToken& result, bool value);

// Computed NULLs are zero bytes with the NULL flag.
void SetNull(TExpToken& result);

// A text result, null-terminated; the size grows to hold it. An empty text
// is NULL when asked.
void SetText(TExpToken& result, std::string_view text, bool emptyIsNull);

// A string value's text; a NULL string reads as the empty string.
std::string_view TextOf(const TExpToken& node);

// Float to integer truncates toward zero; what no 64-bit integer holds gives 0.
std::int64_t TruncateToInteger(double value);

// A BCD value's currency value (ten-thousandths); one outside the currency
// range counts as 0.
std::int64_t BcdCurrency(std::int64_t raw);

// Any value as a whole number: integers, words, booleans, dates and times as
// they are, floats and timestamps truncated, BCD values by their whole units.
std::int64_t IntegerValue(const TExpToken& node);

// Any numeric value as a float.
double FloatValue(const TExpToken& node);

}  // namespace lks::tablestore
