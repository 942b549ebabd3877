#pragma once

#include "dataset/field_bcd.h"
#include "dataset/field_datetime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lks::dataset {

// A loosely typed value: what key lists, lookups and fields exchange. Null by default; text is
// UTF-8. An array holds several values (one per key field or result field).
class Variant {
  public:
    using Array = std::vector<Variant>;

    Variant() = default;
    Variant(bool v) : value_(v) {}
    Variant(int v) : value_(static_cast<std::int64_t>(v)) {}
    Variant(std::int64_t v) : value_(v) {}
    Variant(double v) : value_(v) {}
    Variant(std::string v) : value_(std::move(v)) {}
    Variant(std::string_view v) : value_(std::string(v)) {}
    Variant(const char* v) : value_(std::string(v)) {}
    Variant(TDateTime v) : value_(v) {}
    Variant(const TBcd& v) : value_(v) {}
    Variant(Array v) : value_(std::move(v)) {}

    static Variant Null() { return {}; }

    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    bool IsBool() const { return std::holds_alternative<bool>(value_); }
    bool IsInteger() const { return std::holds_alternative<std::int64_t>(value_); }
    bool IsFloat() const { return std::holds_alternative<double>(value_); }
    bool IsString() const { return std::holds_alternative<std::string>(value_); }
    bool IsDateTime() const { return std::holds_alternative<TDateTime>(value_); }
    bool IsBcd() const { return std::holds_alternative<TBcd>(value_); }
    bool IsArray() const { return std::holds_alternative<Array>(value_); }

    bool GetBool() const { return std::get<bool>(value_); }
    std::int64_t GetInteger() const { return std::get<std::int64_t>(value_); }
    double GetFloat() const { return std::get<double>(value_); }
    const std::string& GetString() const { return std::get<std::string>(value_); }
    TDateTime GetDateTime() const { return std::get<TDateTime>(value_); }
    const TBcd& GetBcd() const { return std::get<TBcd>(value_); }
    const Array& GetArray() const { return std::get<Array>(value_); }

    // Number of elements of an array, 1 for any other value.
    std::size_t Count() const { return IsArray() ? GetArray().size() : 1; }
    // Element i of an array; the value itself for i == 0 otherwise.
    const Variant& Element(std::size_t i) const { return IsArray() ? GetArray().at(i) : *this; }

    // Text form: "" for null, "True"/"False", decimal numbers, dates as the settings show them.
    std::string ToText(const TFormatSettings& settings = {}) const;

    friend bool operator==(const Variant& a, const Variant& b);

  private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, TDateTime, TBcd, Array>
        value_;
};

// Shortest text that reads back as the same double (plain notation for everyday sizes).
std::string FloatToText(double value, char decimalSeparator = '.');

}  // namespace lks::dataset
