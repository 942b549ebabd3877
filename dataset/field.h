#pragma once

#include "dataset/field_datetime.h"
#include "dataset/field_type.h"
#include "dataset/field_variant.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::dataset {

class TDataSet;

// Where a field's value comes from.
enum class FieldOrigin : std::uint8_t { Data, Calculated, Lookup, InternalCalc };

// One field of a dataset: typed access to the value of the dataset's current record (or of the
// buffer its state selects), with a null flag, a display label, read-only and validation.
// Values travel to and from the dataset in the native buffer form (see FieldDataSize): text in
// the table's code page, integers and doubles in machine order, dates as TTimeStamp parts.
class TField {
  public:
    using TFieldNotifyEvent = std::function<void(TField&)>;

    TField(TDataSet& dataSet, std::string_view name, FieldType type, int size,
           FieldOrigin kind = FieldOrigin::Data);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet& DataSet() const { return *dataSet_; }
    const std::string& FieldName() const { return name_; }
    FieldType DataType() const { return type_; }
    int Size() const { return size_; }
    std::size_t DataSize() const { return FieldDataSize(type_, size_); }
    FieldOrigin FieldKind() const { return kind_; }
    bool IsBlob() const { return IsBlobType(type_); }
    bool IsCalculated() const {
        return kind_ == FieldOrigin::Calculated || kind_ == FieldOrigin::Lookup;
    }
    // 1-based number of the field definition it is bound to; 0 for calculated fields.
    int FieldNo() const { return fieldNo_; }
    // Position in the dataset's field list.
    int Index() const;
    // Offset of a calculated field's presence byte inside the calculated-fields area.
    std::size_t Offset() const { return offset_; }

    // The label grids and messages show: DisplayLabel when set, else the field name.
    std::string DisplayName() const { return displayLabel_.empty() ? name_ : displayLabel_; }
    std::string DisplayLabel() const { return DisplayName(); }
    void SetDisplayLabel(std::string_view label);
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { displayWidth_ = width; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }
    // Whether the field is a key field of the dataset's current order.
    bool IsIndexField() const;
    // The value the current record had before this edit (null when the dataset cannot tell).
    Variant OldValue() const;
    // Whether a value can be written now: the field is not read-only and the dataset can
    // modify its records.
    bool CanModify() const;

    // Runs before a new value is stored; reading the field inside it gives the new value. It
    // rejects the value by throwing.
    TFieldNotifyEvent OnValidate;
    // Runs after a value was stored.
    TFieldNotifyEvent OnChange;

    // Values. A null field reads as "", 0, false or 0.0.
    bool IsNull() const;
    std::string AsString() const;  // UTF-8
    void SetAsString(std::string_view text);
    std::int32_t AsInteger() const;
    void SetAsInteger(std::int32_t value);
    double AsFloat() const;
    void SetAsFloat(double value);
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double value) { SetAsFloat(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value);
    Variant AsVariant() const;
    void SetAsVariant(const Variant& value);
    // Text for grids and controls; the same as AsString.
    std::string DisplayText() const { return AsString(); }
    void Clear();  // makes the field null

    // Raw access in the native buffer form; GetData answers whether the value is present.
    bool GetData(std::span<std::uint8_t> out) const;
    void SetData(std::span<const std::uint8_t> value);  // empty span = null

    // Converts a value to the native buffer form of this field; false when it is null.
    // Raises the class library's conversion errors for text that does not fit the type.
    bool VariantToData(const Variant& value, std::vector<std::uint8_t>& out) const;
    // The reverse: a Variant from native bytes.
    Variant DataToVariant(std::span<const std::uint8_t> data) const;

    // Called by datasets inside SetFieldData, before storing: runs OnValidate with the new
    // value visible through the field.
    void Validate(std::span<const std::uint8_t> value);
    // Moves the input focus to the control that shows this field.
    void FocusControl();

  private:
    friend class TDataSet;

    void CheckWritable() const;
    std::string ReadBlob() const;
    void WriteBlob(std::string_view bytes);
    [[noreturn]] void AccessError(std::string_view typeName) const;

    TDataSet* dataSet_;
    std::string name_;
    FieldType type_;
    int size_;
    FieldOrigin kind_;
    int fieldNo_ = 0;
    std::size_t offset_ = 0;
    std::string displayLabel_;
    int displayWidth_ = 0;
    bool visible_ = true;
    bool readOnly_ = false;
    bool required_ = false;
    // While OnValidate runs: the value being validated.
    const std::span<const std::uint8_t>* validating_ = nullptr;
};

}  // namespace lks::dataset
