#pragma once

// The parameters of a query: named, typed values that fill the statement's "?"
// markers, kept in the engine's value forms when stored with a form and when
// bound to a statement.

#include "dataset/field_type.h"
#include "dataset/field_variant.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::dataset {
class TField;
}  // namespace lks::dataset

namespace lks::sql {
class TQueryStatement;
}

namespace lks::tabledb {

inline constexpr std::string_view kParameterNotFound = "Parameter '%s' not found";
inline constexpr std::string_view kNoParameterValue = "No value for parameter '%s'";
inline constexpr std::string_view kParameterTooLarge =
    "Parameter '%s', cannot save data larger than %d bytes";
inline constexpr std::string_view kCannotLoadParameters = "Unable to load bind parameters";
inline constexpr std::size_t kMaxStoredParameterData = 2048;

class TLksParams;

class TLksParam {
  public:
    explicit TLksParam(std::uint8_t paramType = 0);

    const std::string& Name() const { return name_; }
    void SetName(std::string_view name) { name_ = std::string(name); }
    dataset::FieldType DataType() const { return dataType_; }
    // Resets the value to integer 0.
    void SetDataType(dataset::FieldType type);
    std::uint8_t ParamType() const { return paramType_; }
    void SetParamType(std::uint8_t type) { paramType_ = type; }
    bool IsNull() const { return null_; }
    bool Bound() const { return bound_; }
    void SetBound(bool bound) { bound_ = bound; }
    const dataset::Variant& Value() const { return value_; }
    TLksParams* Owner() const { return owner_; }

    // Null on, value 0.
    void Clear();

    // Each writer binds the parameter, clears null and sets its data type.
    void AsString(std::string_view value) { Set(dataset::FieldType::String, std::string(value)); }
    void AsSmallInt(std::int16_t value) { Set(dataset::FieldType::Smallint, int{value}); }
    void AsWord(std::uint16_t value) { Set(dataset::FieldType::Word, int{value}); }
    void AsInteger(std::int32_t value) { Set(dataset::FieldType::Integer, int{value}); }
    void AsBoolean(bool value) { Set(dataset::FieldType::Boolean, value); }
    void AsFloat(double value) { Set(dataset::FieldType::Float, value); }
    void AsCurrency(double value) { Set(dataset::FieldType::Currency, value); }
    void AsBCD(double value) { Set(dataset::FieldType::Bcd, value); }
    void AsDate(dataset::TDateTime value) { Set(dataset::FieldType::Date, value); }
    void AsTime(dataset::TDateTime value) { Set(dataset::FieldType::Time, value); }
    void AsDateTime(dataset::TDateTime value) { Set(dataset::FieldType::DateTime, value); }
    void AsMemo(std::string_view value) { Set(dataset::FieldType::Memo, std::string(value)); }
    void AsBlob(std::string_view bytes) { Set(dataset::FieldType::Blob, std::string(bytes)); }
    // A date or time of a null parameter reads as 0.
    dataset::TDateTime AsDateTimeValue() const;

    // Data type, null state or value, bound flag and name; the parameter type only when
    // this one has none.
    void Assign(const TLksParam& source);
    // The field's type (a memo above 255 characters becomes a string), value, name; bound.
    void AssignField(const dataset::TField& field);
    void AssignTo(dataset::TField& field) const;

    // The value in the engine's form for its data type: "Field '%s' is of unknown type"
    // and "Field '%s' is of an unsupported type" for the types without one.
    std::vector<std::uint8_t> GetData() const;
    std::size_t GetDataSize() const { return GetData().size(); }
    // Reads a value in the engine's form for the current data type.
    void SetData(std::span<const std::uint8_t> data);

    bool IsEqual(const TLksParam& other) const;

  private:
    friend class TLksParams;
    void Set(dataset::FieldType type, dataset::Variant value);

    TLksParams* owner_ = nullptr;
    dataset::Variant value_ = dataset::Variant(0);
    std::string name_;
    dataset::FieldType dataType_ = dataset::FieldType::Unknown;
    bool null_ = true;
    bool bound_ = false;
    std::uint8_t paramType_ = 0;
};

class TLksParams {
  public:
    TLksParams() = default;
    ~TLksParams();
    TLksParams(const TLksParams&) = delete;
    TLksParams& operator=(const TLksParams&) = delete;

    // Clears and adds a copy of each of the other list's parameters.
    void Assign(const TLksParams& other);
    // Each parameter takes the value of the other list's first parameter of the same name
    // (compared with regard to case).
    void AssignValues(const TLksParams& other);
    TLksParam& AddParam(std::unique_ptr<TLksParam> param);
    // Hands the parameter back to the caller.
    std::unique_ptr<TLksParam> RemoveParam(TLksParam& param);
    TLksParam& CreateParam(dataset::FieldType type, std::string_view name, std::uint8_t paramType);
    int Count() const { return static_cast<int>(params_.size()); }
    // The first parameter bearing the name of the one at the index: repeated markers share
    // one value.
    TLksParam& Items(int index) const;
    // Without regard to case; "Parameter '%s' not found".
    TLksParam& ParamByName(std::string_view name) const;
    TLksParam* FindParam(std::string_view name) const;
    bool IsEqual(const TLksParams& other) const;
    void Clear();

    // The stored form of the list (written as version 1; versions 0 to 2 are read).
    std::vector<std::uint8_t> WriteData() const;
    void ReadData(std::span<const std::uint8_t> data);

    // Binds the values to the statement's "?" markers in order: "No value for parameter
    // '%s'" for a parameter without a type.
    void Bind(sql::TQueryStatement& statement) const;

  private:
    std::vector<std::unique_ptr<TLksParam>> params_;
};

// Rewrites the statement text in place, each ":name" marker outside quotes becoming "?"
// and "::" a single colon; with names given, appends each marker's name in order.
void ReplaceParamMarkers(std::string& text, std::vector<std::string>* names);

}  // namespace lks::tabledb
