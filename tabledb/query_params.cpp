/*
 * Holds the values for a statement's markers and moves them between three forms: variants in
 * memory, a stored byte list, and the record a statement is bound with. ReplaceParamMarkers finds
 * the names, CreateParam makes a parameter for a name, and Bind lays the values out in list order.
 * GetData and SetData convert a single value by its data type; WriteData, ReadData and Bind build
 * on them, so a change to one type's bytes affects both stored lists and execution. Null is kept
 * beside the value rather than in it, and each of these formats carries it as a separate byte.
 */
#include "tabledb/query_params.h"

#include "dataset/dataset_error.h"
#include "dataset/field.h"
#include "dataset/field_datetime.h"
#include "platform/text_case.h"
#include "sql/query_statement.h"
#include "tabledb/field_types.h"
#include "tablestore/bcd_value.h"
#include "tablestore/field_type.h"

#include <cmath>
#include <cstring>

namespace lks::tabledb {
namespace {

using dataset::FieldType;
using dataset::Variant;

// Used both to encode a BCD value in GetData and to describe it in Bind; the two must agree or the
// digits would be read at the wrong scale.
constexpr int kBcdScale = 4;
constexpr std::size_t kMaxParamNameLength = 30;

// The types whose value is handed over as raw bytes.
bool IsRawBlobType(FieldType type) {
    return type == FieldType::Blob || type == FieldType::Graphic || type == FieldType::FmtMemo ||
           type == FieldType::ParadoxOle || type == FieldType::DBaseOle;
}

template <typename T>
void Append(std::vector<std::uint8_t>& out, T value) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

template <typename T>
T Load(std::span<const std::uint8_t> data) {
    // Starts from zero and copies at most the bytes present, so data shorter than T leaves the
    // remaining bytes zero and longer data is cut off.
    T value{};
    std::memcpy(&value, data.data(), std::min(sizeof(T), data.size()));
    return value;
}

double NumberOf(const Variant& value) {
    if (value.IsFloat()) return value.GetFloat();
    if (value.IsInteger()) return static_cast<double>(value.GetInteger());
    if (value.IsBool()) return value.GetBool() ? 1 : 0;
    if (value.IsDateTime()) return value.GetDateTime().Value;
    if (value.IsBcd()) return dataset::BcdToDouble(value.GetBcd());
    // Strings and other variants without a numeric reading count as 0; their text is not parsed.
    return 0;
}

std::int64_t IntegerOf(const Variant& value) {
    // Integers skip the detour through double, which is exact only up to 2^53. Other values are
    // cut toward zero, so 2.9 gives 2 and -2.9 gives -2.
    if (value.IsInteger()) return value.GetInteger();
    return static_cast<std::int64_t>(NumberOf(value));
}

std::string TextOf(const Variant& value) {
    return value.IsString() ? value.GetString() : value.ToText();
}

dataset::TDateTime DateTimeOf(const Variant& value) {
    return value.IsDateTime() ? value.GetDateTime() : dataset::TDateTime{NumberOf(value)};
}

// A zero-terminated text read from the data.
std::string TextUpToZero(std::span<const std::uint8_t> data) {
    // Without a zero byte the search stops at the end and the whole span becomes the text.
    const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
    return std::string(data.begin(), end);
}

// Reads the stored parameter list, bounds checked.
class DataReader {
  public:
    explicit DataReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::span<const std::uint8_t> Take(std::size_t count) {
        // Compares with what is left instead of adding to the position, so a huge count cannot
        // wrap around. The position never passes the end, which keeps the subtraction valid.
        if (count > data_.size() - at_) dataset::DatabaseError(kCannotLoadParameters);
        const std::span<const std::uint8_t> part = data_.subspan(at_, count);
        at_ += count;
        return part;
    }
    std::uint32_t Number(std::size_t width) {
        const std::span<const std::uint8_t> bytes = Take(width);
        std::uint32_t value = 0;
        // The low byte comes first: 0x2C 0x01 gives 0x012C, or 300. The result has 32 bits, so
        // width must not exceed 4.
        for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{bytes[i]} << (8 * i);
        return value;
    }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
};

}  // namespace

// ---- TLksParam ---------------------------------------------------------------------------

TLksParam::TLksParam(std::uint8_t paramType) : paramType_(paramType) {}

void TLksParam::SetDataType(FieldType type) {
    // Changing the type discards the value but leaves the null and bound flags alone; CreateParam
    // therefore calls Clear afterwards to start with a null.
    dataType_ = type;
    value_ = Variant(0);
}

void TLksParam::Clear() {
    // The bound flag is untouched, so a bound parameter that is cleared stays null and is not
    // refilled from a master record.
    null_ = true;
    value_ = Variant(0);
}

void TLksParam::Set(FieldType type, Variant value) {
    dataType_ = type;
    value_ = std::move(value);
    null_ = false;
    bound_ = true;
}

dataset::TDateTime TLksParam::AsDateTimeValue() const {
    return null_ ? dataset::TDateTime{} : DateTimeOf(value_);
}

void TLksParam::Assign(const TLksParam& source) {
    dataType_ = source.dataType_;
    null_ = source.null_;
    value_ = source.null_ ? Variant(0) : source.value_;
    bound_ = source.bound_;
    name_ = source.name_;
    // A kind that is already set wins over the source's. AssignValues relies on this to carry the
    // old kind into freshly made parameters, which start with 0.
    if (paramType_ == 0) paramType_ = source.paramType_;
}

void TLksParam::AssignField(const dataset::TField& field) {
    // A Memo field with a size above 255 is handed on as String; at 255 or less it stays Memo.
    dataType_ = field.DataType() == FieldType::Memo && field.Size() > 255 ? FieldType::String
                                                                          : field.DataType();
    null_ = field.IsNull();
    value_ = null_ ? Variant(0) : field.AsVariant();
    bound_ = true;
    name_ = field.FieldName();
}

void TLksParam::AssignTo(dataset::TField& field) const {
    if (null_)
        field.Clear();
    else
        field.SetAsVariant(value_);
}

std::vector<std::uint8_t> TLksParam::GetData() const {
    // The null flag is not consulted: a null parameter still yields the bytes of its placeholder
    // value, and the callers write the flag next to them. The type alone decides the width, so
    // SetData must read each type exactly as it is written here.
    std::vector<std::uint8_t> out;
    switch (dataType_) {
        case FieldType::String:
        case FieldType::Memo: {
            const std::string text = TextOf(value_);
            out.assign(text.begin(), text.end());
            out.push_back(0);
            break;
        }
        case FieldType::Smallint:
        case FieldType::Word:
            // Word shares the signed cast because only the two bytes count: 40000 becomes -25536,
            // whose bytes 0x9C40 SetData reads back unsigned as 40000.
            Append(out, static_cast<std::int16_t>(IntegerOf(value_)));
            break;
        case FieldType::Boolean:
            Append(out, static_cast<std::int16_t>(IntegerOf(value_) != 0 ? 1 : 0));
            break;
        case FieldType::Integer:
        case FieldType::AutoInc:
            Append(out, static_cast<std::int32_t>(IntegerOf(value_)));
            break;
        case FieldType::Date:
            Append(out, dataset::DateTimeToTimeStamp(DateTimeOf(value_)).Date);
            break;
        case FieldType::Time:
            Append(out, dataset::DateTimeToTimeStamp(DateTimeOf(value_)).Time);
            break;
        case FieldType::Float:
        case FieldType::Currency:
            Append(out, NumberOf(value_));
            break;
        case FieldType::Bcd: {
            // Rounded, not cut, since a decimal fraction in a double can land just below the whole
            // unit and would lose one. A value without a BCD form is written as 0.
            const auto units = static_cast<std::int64_t>(
                std::llround(NumberOf(value_) * tablestore::Currency::kUnit));
            const std::optional<tablestore::BcdValue> bcd =
                tablestore::CurrencyToBcdValue(kBcdScale, tablestore::Currency{units});
            Append(out, bcd ? bcd->raw : std::int64_t{0});
            break;
        }
        case FieldType::DateTime:
            Append(out,
                   dataset::TimeStampToMSecs(dataset::DateTimeToTimeStamp(DateTimeOf(value_))));
            break;
        case FieldType::Blob:
        case FieldType::Graphic:
        case FieldType::FmtMemo:
        case FieldType::ParadoxOle:
        case FieldType::DBaseOle:
        case FieldType::TypedBinary: {
            // Raw bytes go out without a terminator, so zeros inside the data survive, unlike in
            // the text types above.
            const std::string bytes = TextOf(value_);
            out.assign(bytes.begin(), bytes.end());
            break;
        }
        case FieldType::Unknown:
            dataset::DatabaseErrorFmt(dataset::msg::kUnknownFieldType, {name_});
        default:
            dataset::DatabaseErrorFmt(dataset::msg::kUnsupportedFieldType, {name_});
    }
    return out;
}

void TLksParam::SetData(std::span<const std::uint8_t> data) {
    // Sets the value only; the null and bound flags stay as they were, and ReadData fills them in
    // itself afterwards.
    switch (dataType_) {
        case FieldType::String:
        case FieldType::Memo:
        case FieldType::TypedBinary:
            value_ = Variant(TextUpToZero(data));
            break;
        case FieldType::Smallint:
        case FieldType::Word:
            value_ = Variant(int{Load<std::int16_t>(data)});
            // Replaces the signed reading just made, which would turn a Word above 32767 negative.
            if (dataType_ == FieldType::Word) value_ = Variant(int{Load<std::uint16_t>(data)});
            break;
        case FieldType::Boolean:
            value_ = Variant(Load<std::int16_t>(data) != 0);
            break;
        case FieldType::Integer:
        case FieldType::AutoInc:
            value_ = Variant(int{Load<std::int32_t>(data)});
            break;
        case FieldType::Date:
            // The stamp takes the time first and the date second. A date is paired with time 0,
            // and a lone time below with kDateDelta as its day.
            value_ = Variant(dataset::TimeStampToDateTime({0, Load<std::int32_t>(data)}));
            break;
        case FieldType::Time:
            value_ = Variant(
                dataset::TimeStampToDateTime({Load<std::int32_t>(data), dataset::kDateDelta}));
            break;
        case FieldType::Float:
        case FieldType::Currency:
            value_ = Variant(Load<double>(data));
            break;
        case FieldType::Bcd: {
            const tablestore::BcdValue bcd{Load<std::int64_t>(data)};
            const std::optional<tablestore::Currency> currency =
                tablestore::BcdValueToCurrency(bcd);
            // Currency counts whole units, so dividing by kUnit undoes the multiplication in
            // GetData. BCD data that does not fit a currency reads as 0.
            value_ = Variant(currency ? static_cast<double>(currency->value) /
                                            tablestore::Currency::kUnit
                                      : 0.0);
            break;
        }
        case FieldType::DateTime:
            value_ = Variant(
                dataset::TimeStampToDateTime(dataset::MSecsToTimeStamp(Load<double>(data))));
            break;
        case FieldType::Blob:
        case FieldType::Graphic:
        case FieldType::FmtMemo:
        case FieldType::ParadoxOle:
        case FieldType::DBaseOle:
            value_ = Variant(std::string(data.begin(), data.end()));
            break;
        case FieldType::Unknown:
            dataset::DatabaseErrorFmt(dataset::msg::kUnknownFieldType, {name_});
        default:
            dataset::DatabaseErrorFmt(dataset::msg::kUnsupportedFieldType, {name_});
    }
}

bool TLksParam::IsEqual(const TLksParam& other) const {
    return value_ == other.value_ && name_ == other.name_ && dataType_ == other.dataType_ &&
           null_ == other.null_ && bound_ == other.bound_ && paramType_ == other.paramType_;
}

// ---- TLksParams --------------------------------------------------------------------------

TLksParams::~TLksParams() {
    Clear();
}

void TLksParams::Assign(const TLksParams& other) {
    // Clear would otherwise empty the list that is about to be copied.
    if (&other == this) return;
    Clear();
    for (const std::unique_ptr<TLksParam>& param : other.params_) {
        // Made with the source's kind up front, then filled by Assign, which copies the rest.
        auto copy = std::make_unique<TLksParam>(param->ParamType());
        copy->Assign(*param);
        AddParam(std::move(copy));
    }
}

void TLksParams::AssignValues(const TLksParams& other) {
    for (const std::unique_ptr<TLksParam>& param : params_) {
        for (const std::unique_ptr<TLksParam>& source : other.params_) {
            // Names must match exactly. The first source of that name wins, and when this list
            // holds the name twice both entries receive it; parameters without a match keep what
            // they had.
            if (source->Name() == param->Name()) {
                param->Assign(*source);
                break;
            }
        }
    }
}

TLksParam& TLksParams::AddParam(std::unique_ptr<TLksParam> param) {
    // The list owns the parameter through a pointer, so the returned reference stays valid when
    // the vector grows, until the parameter is removed or the list cleared.
    param->owner_ = this;
    params_.push_back(std::move(param));
    return *params_.back();
}

std::unique_ptr<TLksParam> TLksParams::RemoveParam(TLksParam& param) {
    // Searches by address, not by name, since names may repeat. Ownership passes to the caller; a
    // parameter from another list gives null and changes nothing here.
    for (auto it = params_.begin(); it != params_.end(); ++it) {
        if (it->get() != &param) continue;
        std::unique_ptr<TLksParam> removed = std::move(*it);
        params_.erase(it);
        removed->owner_ = nullptr;
        return removed;
    }
    return nullptr;
}

TLksParam& TLksParams::CreateParam(FieldType type, std::string_view name, std::uint8_t paramType) {
    auto param = std::make_unique<TLksParam>(paramType);
    param->SetName(name);
    param->SetDataType(type);
    param->Clear();
    return AddParam(std::move(param));
}

TLksParam& TLksParams::Items(int index) const {
    if (index < 0 || index >= Count()) dataset::DatabaseError(dataset::msg::kFieldIndexError);
    // Resolves to the first parameter with the same name, so repeated markers share one value.
    // With ":id" used twice the list holds two entries, but Items(0) and Items(1) both return the
    // first, and setting that one serves both positions in Bind.
    const std::string& name = params_[static_cast<std::size_t>(index)]->Name();
    for (const std::unique_ptr<TLksParam>& param : params_) {
        if (param->Name() == name) return *param;
    }
    return *params_[static_cast<std::size_t>(index)];
}

TLksParam* TLksParams::FindParam(std::string_view name) const {
    for (const std::unique_ptr<TLksParam>& param : params_) {
        // Compares through SameText, whereas Items and AssignValues require identical names. With
        // several matches the first in the list is returned.
        if (platform::SameText(param->Name(), name)) return param.get();
    }
    return nullptr;
}

TLksParam& TLksParams::ParamByName(std::string_view name) const {
    TLksParam* param = FindParam(name);
    if (param == nullptr) dataset::DatabaseErrorFmt(kParameterNotFound, {name});
    return *param;
}

bool TLksParams::IsEqual(const TLksParams& other) const {
    if (Count() != other.Count()) return false;
    // Compares position by position on the stored entries themselves, so the same parameters in
    // another order are not equal.
    for (std::size_t i = 0; i < params_.size(); ++i) {
        if (!params_[i]->IsEqual(*other.params_[i])) return false;
    }
    return true;
}

void TLksParams::Clear() {
    while (!params_.empty()) {
        params_.back()->owner_ = nullptr;
        params_.pop_back();
    }
}

std::vector<std::uint8_t> TLksParams::WriteData() const {
    std::vector<std::uint8_t> out;
    // Layout: version 1 and the count in two bytes each, then per parameter the name length and
    // name, kind, data type, data size and data, null byte and bound byte. One Smallint named "id"
    // takes 4 + 3 + 2 + 4 + 2 = 15 bytes. ReadData walks the same order, so a field added here
    // needs its counterpart there.
    Append(out, std::uint16_t{1});
    Append(out, static_cast<std::uint16_t>(params_.size()));
    for (const std::unique_ptr<TLksParam>& param : params_) {
        const std::string& name = param->Name();
        out.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255)));
        out.insert(out.end(), name.begin(), name.begin() + std::min<std::size_t>(name.size(), 255));
        out.push_back(param->ParamType());
        out.push_back(static_cast<std::uint8_t>(param->DataType()));
        // An Unknown parameter has no data and GetData would raise an error for it, so size and
        // data are left out; ReadData applies the same test.
        if (param->DataType() != FieldType::Unknown) {
            const std::vector<std::uint8_t> data = param->GetData();
            // Must come before the size is narrowed to two bytes below.
            if (data.size() > kMaxStoredParameterData)
                dataset::DatabaseErrorFmt(kParameterTooLarge,
                                          {name, std::to_string(kMaxStoredParameterData)});
            Append(out, static_cast<std::uint16_t>(data.size()));
            out.insert(out.end(), data.begin(), data.end());
        }
        out.push_back(param->IsNull() ? 1 : 0);
        out.push_back(param->Bound() ? 1 : 0);
    }
    return out;
}

void TLksParams::ReadData(std::span<const std::uint8_t> data) {
    DataReader reader(data);
    const std::uint32_t version = reader.Number(2);
    if (version > 2) dataset::DatabaseError(kCannotLoadParameters);
    // Serves as a yes/no switch. Version 2 stores the count, name length and data size in four
    // bytes each; lower versions use two, one and two.
    const std::size_t wide = version == 2 ? 4 : 0;
    // Parameters are collected here first, so damaged data raises an error before the current list
    // has been touched.
    std::vector<std::unique_ptr<TLksParam>> read;
    const std::uint32_t count = reader.Number(wide ? 4 : 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t nameLength = reader.Number(wide ? 4 : 1);
        const std::span<const std::uint8_t> name = reader.Take(nameLength);
        auto param = std::make_unique<TLksParam>(reader.Number(1));
        param->SetName(std::string(name.begin(), name.end()));
        const std::uint32_t type = reader.Number(1);
        // Checked before the cast, so a byte that is no known type never becomes a FieldType.
        if (!dataset::IsKnownFieldTypeCode(static_cast<int>(type)))
            dataset::DatabaseError(kCannotLoadParameters);
        param->SetDataType(static_cast<FieldType>(type));
        if (param->DataType() != FieldType::Unknown) {
            const std::span<const std::uint8_t> value = reader.Take(reader.Number(wide ? 4 : 2));
            if (IsRawBlobType(param->DataType()))
                param->value_ = Variant(std::string(value.begin(), value.end()));
            else
                param->SetData(value);
        }
        // Read last because the two flags follow the data. A null parameter still carries its data
        // bytes, which have to be consumed to reach them.
        param->null_ = reader.Number(1) != 0;
        param->bound_ = reader.Number(1) != 0;
        param->owner_ = this;
        read.push_back(std::move(param));
    }
    // Everything has been read by now. The owner was already set above, as these entries do not
    // pass through AddParam.
    Clear();
    params_ = std::move(read);
}

void TLksParams::Bind(sql::TQueryStatement& statement) const {
    // Each value sits behind its presence byte; BLOB values are handed over as a length and
    // the address of bytes that live until the statement has copied them.
    constexpr std::size_t kReferenceSize = sizeof(std::uint32_t) + sizeof(const void*);
    std::vector<std::vector<std::uint8_t>> values;
    std::vector<sql::ParamDescriptor> descriptors;
    // Each slot is one presence byte plus the value. A Smallint followed by an Integer gets
    // offsets 0 and 3, and the record is 3 + 5 = 8 bytes long. A String "abc" needs 1 + 4, as its
    // zero byte is included.
    std::size_t offset = 0;
    for (int i = 0; i < Count(); ++i) {
        const TLksParam& param = Items(i);
        const std::optional<EngineFieldType> engine = EngineTypeOf(param.DataType());
        // Raised ahead of GetData so that a marker whose parameter was never given a type is
        // reported as having no value.
        if (param.DataType() == FieldType::Unknown || !engine)
            dataset::DatabaseErrorFmt(kNoParameterValue, {param.Name()});
        values.push_back(param.GetData());
        sql::ParamDescriptor descriptor;
        // Numbers start at 1 and follow the order of the markers in the text, which is also the
        // order of the list.
        descriptor.number = static_cast<std::uint16_t>(i + 1);
        descriptor.name = param.Name().substr(0, kMaxParamNameLength);
        descriptor.type = static_cast<std::uint8_t>(engine->type);
        descriptor.subtype = engine->subtype;
        // A BLOB takes a fixed-size slot regardless of its length; the copying loop below tests
        // the same engine type and must stay in step.
        const bool reference = engine->type == tablestore::FieldType::Blob;
        descriptor.size =
            static_cast<std::uint16_t>(reference ? kReferenceSize : values.back().size());
        descriptor.scale = param.DataType() == FieldType::Bcd ? kBcdScale : 0;
        descriptor.offset = static_cast<std::uint32_t>(offset);
        offset += descriptor.size + 1;
        descriptors.push_back(descriptor);
    }
    std::vector<std::uint8_t> record(offset, 0);
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        const sql::ParamDescriptor& descriptor = descriptors[i];
        const std::vector<std::uint8_t>& value = values[i];
        std::uint8_t* at = record.data() + descriptor.offset;
        // 1 means a value is present, 0 means null. The value bytes behind a 0 are filled in all
        // the same.
        at[0] = Items(static_cast<int>(i)).IsNull() ? 0 : 1;
        if (descriptor.type == static_cast<std::uint8_t>(tablestore::FieldType::Blob)) {
            const auto length = static_cast<std::uint32_t>(value.size());
            const std::uint8_t* data = value.data();
            // Copied bytewise because slots are packed and the address may fall on an odd offset.
            // It points into values, which must therefore stay unchanged until SetParamValues
            // returns.
            std::memcpy(at + 1, &length, sizeof length);
            std::memcpy(at + 1 + sizeof length, &data, sizeof data);
        } else if (!value.empty()) {
            std::memcpy(at + 1, value.data(), value.size());
        }
    }
    statement.SetParamValues(descriptors, record);
}

// ---- Markers -------------------------------------------------------------------------------

void ReplaceParamMarkers(std::string& text, std::vector<std::string>* names) {
    // Turns "a = :id and b = :"Cust No"" into "a = ? and b = ?" and reports id and Cust No. Each
    // marker adds a name, repeats included, so names line up with the question marks. With a null
    // list the text is converted all the same.
    const auto isQuote = [](char c) { return c == '\'' || c == '"'; };
    const auto endsName = [](char c) {
        return c == '\n' || c == '\r' || c == ' ' || c == ')' || c == ',' || c == ';';
    };
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (isQuote(c)) {
            // Colons inside quotes are text, as in '12:30'. An unclosed quote runs to the end, and
            // a doubled quote works as two neighbouring literals: 'it''s' is copied in two steps.
            const std::size_t close = text.find(c, i + 1);
            const std::size_t end = close == std::string::npos ? text.size() : close + 1;
            out.append(text, i, end - i);
            i = end;
            continue;
        }
        // A colon that is the very last character is copied like ordinary text.
        if (c != ':' || i + 1 >= text.size()) {
            out += c;
            ++i;
            continue;
        }
        // A doubled colon is the way to write a plain one; both are consumed so the second does
        // not start a marker.
        if (text[i + 1] == ':') {
            out += ':';
            i += 2;
            continue;
        }
        // Runs to the first ending character outside quotes, so a quoted name may contain spaces
        // or commas. Operators do not end a name: ":a+1" is the single name "a+1". A colon
        // directly before a space gives an empty name and still becomes a "?".
        std::size_t end = i + 1;
        char quote = 0;
        for (; end < text.size(); ++end) {
            const char n = text[end];
            if (quote != 0) {
                if (n == quote) quote = 0;
            } else if (isQuote(n)) {
                quote = n;
            } else if (endsName(n)) {
                break;
            }
        }
        std::string name = text.substr(i + 1, end - i - 1);
        // Quotes are removed only when the name starts with one. The single pair goes first, then
        // the double, so a double-quoted name inside single quotes loses both.
        if (!name.empty() && isQuote(name.front())) {
            for (const char strip : {'\'', '"'}) {
                if (!name.empty() && name.front() == strip) name.erase(0, 1);
                if (!name.empty() && name.back() == strip) name.pop_back();
            }
        }
        if (names != nullptr) names->push_back(std::move(name));
        out += '?';
        // The ending character is not part of the marker and is copied by the next round.
        i = end;
    }
    text = std::move(out);
}

}  // namespace lks::tabledb
