/*
 * Converts field values between the dataset's raw record bytes and Variants, and builds the typed
 * accessors on that. Reads go through AsVariant, which fetches the bytes with GetData and decodes
 * them in DataToVariant; writes go through SetAsVariant, which encodes in VariantToData and stores
 * with SetData. BLOB fields bypass the record bytes and use streams from the dataset. An empty
 * span stands for null throughout. While Validate runs its handler, GetData and IsNull answer from
 * the proposed value instead of the record, so the shared pointer behind this must be reset
 * afterwards.
 */
#include "dataset/field.h"

#include "dataset/dataset.h"
#include "platform/scope_guard.h"
#include "platform/text_case.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace lks::dataset {
namespace {

// Copies the bytes rather than casting the pointer, since record data need not be aligned for T.
// Data shorter than T yields a zero value.
template <class T>
T Load(std::span<const std::uint8_t> data) {
    T value{};
    if (data.size() >= sizeof(T)) std::memcpy(&value, data.data(), sizeof(T));
    return value;
}

// Writes at the front of the buffer and only ever enlarges it, so bytes beyond the value keep
// their content.
template <class T>
void StoreAt(std::vector<std::uint8_t>& out, T value) {
    if (out.size() < sizeof(T)) out.resize(sizeof(T));
    std::memcpy(out.data(), &value, sizeof(T));
}

// Returns a view into the same characters, so the source text must outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool ParseInteger(std::string_view text, std::int64_t& out) {
    text = Trim(text);
    // std::from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text has to be consumed: "12x" stops at the "x" and fails. A number too large for
    // 64 bits fails through `ec`.
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

bool ParseFloat(std::string_view text, char decimalSeparator, double& out) {
    std::string t(Trim(text));
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    if (t.empty()) return false;
    if (decimalSeparator != '.') {
        // std::from_chars knows only the point as separator. With a comma configured, "1,5"
        // becomes "1.5" and parses, while a typed "1.5" is refused here instead of being accepted
        // as a second notation.
        if (t.find('.') != std::string::npos) return false;
        if (auto pos = t.find(decimalSeparator); pos != std::string::npos) t[pos] = '.';
    }
    const auto res = std::from_chars(t.data(), t.data() + t.size(), out);
    // std::from_chars also reads "inf" and "nan"; the finite test keeps them out of fields.
    return res.ec == std::errc() && res.ptr == t.data() + t.size() && std::isfinite(out);
}

}  // namespace

TField::TField(TDataSet& dataSet, std::string_view name, FieldType type, int size, FieldOrigin kind)
    : dataSet_(&dataSet), name_(name), type_(type), size_(size), kind_(kind) {}

// Finds the field by its address, so the position follows the dataset's current order; -1 means
// the dataset does not list it.
int TField::Index() const {
    for (int i = 0; i < dataSet_->FieldCount(); ++i) {
        if (&dataSet_->Fields(i) == this) return i;
    }
    return -1;
}

void TField::SetDisplayLabel(std::string_view label) {
    displayLabel_ = std::string(label);
    if (dataSet_->Active()) dataSet_->DataEvent(DataEventKind::LayoutChange);
}

void TField::SetVisible(bool visible) {
    // Leaving early spares listeners a layout event when nothing changes.
    if (visible_ == visible) return;
    visible_ = visible;
    if (dataSet_->Active()) dataSet_->DataEvent(DataEventKind::LayoutChange);
}

int TField::DisplayWidth() const {
    // An explicit width wins; otherwise the type decides. A string field of size 20 gets 20, and
    // one of size 0 gets 1, so a column never has zero width.
    if (displayWidth_ > 0) return displayWidth_;
    switch (type_) {
        case FieldType::String:
        case FieldType::Bytes:
            return size_ > 0 ? size_ : 1;
        case FieldType::Date:
        case FieldType::Time:
            return 10;
        case FieldType::DateTime:
            return 18;
        case FieldType::Boolean:
            return 5;
        default:
            return 10;
    }
}

bool TField::IsIndexField() const {
    return dataSet_->GetIsIndexField(*this);
}

// Reads through the normal path while the dataset is switched to its OldValue state. The guard
// puts the previous state back after the value has been built, and also when an exception leaves
// the method.
Variant TField::OldValue() const {
    const DataSetState saved = dataSet_->SetTempState(DataSetState::OldValue);
    platform::Finally restore([&] { dataSet_->RestoreState(saved); });
    try {
        return AsVariant();
    } catch (const EDatabaseError&) {
        // A dataset error is reported as null; exceptions of other types reach the caller.
        return {};
    }
}

// Answers without raising. It is stricter than CheckWritable, which looks only at the field's own
// read-only flag and the dataset state.
bool TField::CanModify() const {
    return !readOnly_ && dataSet_->CanModify() && kind_ != FieldOrigin::Lookup;
}

// Returns false for null. Otherwise the copy is limited to the shorter of the two buffers, and a
// true result does not tell how many bytes were copied.
bool TField::GetData(std::span<std::uint8_t> out) const {
    if (validating_ != nullptr) {
        const std::span<const std::uint8_t> value = *validating_;
        if (value.empty()) return false;
        const std::size_t count = std::min(out.size(), value.size());
        if (count != 0) std::memcpy(out.data(), value.data(), count);
        return true;
    }
    return dataSet_->GetFieldData(*this, out);
}

void TField::CheckWritable() const {
    const DataSetState state = dataSet_->State();
    // The SetKey and Filter states are exempt, so a read-only field can still receive a value in
    // them.
    if (readOnly_ && state != DataSetState::SetKey && state != DataSetState::Filter)
        DatabaseErrorFmt(msg::kFieldReadOnly, {DisplayName()});
}

// An empty span stores null. The value must already be in the field's record layout, as
// VariantToData produces it.
void TField::SetData(std::span<const std::uint8_t> value) {
    CheckWritable();
    dataSet_->SetFieldData(*this, value);
}

// Lets the handler read the proposed value through the usual accessors before it is stored. The
// handler rejects a value by throwing, and the exception passes on to the caller.
void TField::Validate(std::span<const std::uint8_t> value) {
    if (!OnValidate) return;
    struct Reset {
        const std::span<const std::uint8_t>*& slot;
        // Runs on a throw as well. The slot points at a parameter of Validate, so leaving it set
        // would make later reads follow a dangling pointer.
        ~Reset() { slot = nullptr; }
    } reset{validating_};
    validating_ = &value;
    OnValidate(*this);
}

void TField::FocusControl() {
    dataSet_->DataEvent(DataEventKind::FocusControl, TDataEventInfo{this, 0});
}

bool TField::IsNull() const {
    if (IsBlob() && validating_ == nullptr) return !dataSet_->GetFieldData(*this, {});
    if (validating_ != nullptr) return validating_->empty();
    // The empty buffer makes this a pure question: no bytes are copied and only the result counts.
    return !dataSet_->GetFieldData(*this, {});
}

// Does not return, which is why the accessors can end with it and the conversion branches can use
// it as their last case.
void TField::AccessError(std::string_view typeName) const {
    DatabaseErrorFmt(msg::kFieldAccessError, {DisplayName(), typeName});
}

std::string TField::ReadBlob() const {
    // The dataset asks for a non-const field even for reading; the stream is opened in Read mode.
    auto stream = dataSet_->CreateBlobStream(const_cast<TField&>(*this), BlobStreamMode::Read);
    if (!stream) return {};
    const std::int64_t size = stream->Size();
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    stream->Seek(0, SeekOrigin::Beginning);
    const std::size_t n =
        stream->Read(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    // The stream may deliver fewer bytes than Size() announced, so the string is cut to what
    // arrived.
    bytes.resize(n);
    return bytes;
}

void TField::WriteBlob(std::string_view bytes) {
    CheckWritable();
    auto stream = dataSet_->CreateBlobStream(*this, BlobStreamMode::Write);
    if (!stream) return;
    stream->Seek(0, SeekOrigin::Beginning);
    // Cuts at position 0 before writing, so a shorter value leaves no tail of the old one: 4 bytes
    // over a former 10 leave 4. With empty input this step alone empties the field.
    stream->Truncate();
    stream->Write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The inverse of VariantToData; the two must agree on the layout of each type. Null has been
// handled by the caller, since raw bytes alone cannot express it.
Variant TField::DataToVariant(std::span<const std::uint8_t> data) const {
    switch (type_) {
        case FieldType::String: {
            std::size_t n = 0;
            // Text ends at the first zero byte or after `size_` bytes, whichever comes first; a
            // value that fills the field has no terminator.
            const std::size_t limit =
                std::min(data.size(), static_cast<std::size_t>(size_ > 0 ? size_ : 0));
            while (n < limit && data[n] != 0) ++n;
            return Variant(dataSet_->Codec().Decode(
                std::string_view(reinterpret_cast<const char*>(data.data()), n)));
        }
        case FieldType::Smallint:
            return Variant(static_cast<std::int64_t>(Load<std::int16_t>(data)));
        case FieldType::Word:
            return Variant(static_cast<std::int64_t>(Load<std::uint16_t>(data)));
        case FieldType::Boolean:
            // Booleans take 16 bits, and any nonzero value reads as true.
            return Variant(Load<std::int16_t>(data) != 0);
        case FieldType::Integer:
        case FieldType::AutoInc:
            return Variant(static_cast<std::int64_t>(Load<std::int32_t>(data)));
        case FieldType::Float:
        case FieldType::Currency:
            return Variant(Load<double>(data));
        case FieldType::Bcd:
            return Variant(Load<TBcd>(data));
        case FieldType::Date:
            return Variant(TimeStampToDateTime(TTimeStamp{0, Load<std::int32_t>(data)}));
        case FieldType::Time:
            // A time field stores no day, so kDateDelta is supplied as the date part; a date field
            // gets time 0 in the same way.
            return Variant(TimeStampToDateTime(TTimeStamp{Load<std::int32_t>(data), kDateDelta}));
        case FieldType::DateTime:
            return Variant(TimeStampToDateTime(MSecsToTimeStamp(Load<double>(data))));
        case FieldType::Bytes:
            return Variant(std::string(reinterpret_cast<const char*>(data.data()), data.size()));
        case FieldType::VarBytes: {
            // The first two bytes hold the length. It is capped by what follows them: a length of
            // 300 in a 12-byte buffer gives 10 bytes.
            const std::size_t n = std::min<std::size_t>(Load<std::uint16_t>(data),
                                                        data.size() >= 2 ? data.size() - 2 : 0);
            return Variant(std::string(reinterpret_cast<const char*>(data.data()) + 2, n));
        }
        default:
            return {};
    }
}

// Returns false when the value means null, and then the caller stores an empty span instead of
// `out`. Values that do not fit the type raise an error, so true means that `out` holds a complete
// record image of the field.
bool TField::VariantToData(const Variant& value, std::vector<std::uint8_t>& out) const {
    if (value.IsNull()) return false;
    const TFormatSettings& settings = dataSet_->FormatSettings();
    if (value.IsArray()) AccessError("Array");
    // The zero fill pads short strings and byte values, and DataToVariant relies on it to find the
    // end of a text.
    out.assign(DataSize(), 0);
    switch (type_) {
        case FieldType::String: {
            const std::string text = value.ToText(settings);
            std::string bytes;
            std::string refused;
            if (!dataSet_->Codec().Encode(text, bytes, refused))
                DatabaseErrorFmt(msg::kTextNotStorable, {DisplayName(), refused});
            // `size_` counts encoded bytes, not characters, so the cut has to follow the encoding.
            // In a single-byte character set "ABCDEFG" in a field of size 5 is stored as "ABCDE".
            if (bytes.size() > static_cast<std::size_t>(size_))
                bytes.resize(static_cast<std::size_t>(size_));
            std::memcpy(out.data(), bytes.data(), bytes.size());
            return true;
        }
        case FieldType::Smallint:
        case FieldType::Word:
        case FieldType::Integer:
        case FieldType::AutoInc: {
            std::int64_t v = 0;
            if (value.IsInteger()) {
                v = value.GetInteger();
            } else if (value.IsBool()) {
                v = value.GetBool() ? 1 : 0;
            } else if (value.IsFloat() || value.IsBcd()) {
                const double d = value.IsFloat() ? value.GetFloat() : BcdToDouble(value.GetBcd());
                // std::llround has no defined result outside the 64-bit range, so NaN, infinities
                // and values near 2^63 must be stopped before it. The field's own range is checked
                // further down.
                if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                    throw EConvertError(
                        FormatMessage(msg::kInvalidInteger, {value.ToText(settings)}));
                // Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
                v = std::llround(d);
            } else if (value.IsString()) {
                // Blank text clears a numeric field instead of failing, so emptying an edit
                // control gives null.
                if (Trim(value.GetString()).empty()) return false;
                if (!ParseInteger(value.GetString(), v))
                    throw EConvertError(FormatMessage(msg::kInvalidInteger, {value.GetString()}));
            } else {
                AccessError("Integer");
            }
            std::int64_t lo = std::numeric_limits<std::int32_t>::min();
            std::int64_t hi = std::numeric_limits<std::int32_t>::max();
            if (type_ == FieldType::Smallint) {
                lo = -32768;
                hi = 32767;
            } else if (type_ == FieldType::Word) {
                lo = 0;
                hi = 65535;
            }
            // Tests the 64-bit value before it is narrowed. For a Word field 70000 is refused with
            // the range 0 to 65535; the cast alone would silently store 4464.
            if (v < lo || v > hi)
                DatabaseErrorFmt(msg::kFieldRangeError, {std::to_string(v), DisplayName(),
                                                         std::to_string(lo), std::to_string(hi)});
            if (type_ == FieldType::Smallint)
                StoreAt(out, static_cast<std::int16_t>(v));
            else if (type_ == FieldType::Word)
                StoreAt(out, static_cast<std::uint16_t>(v));
            else
                StoreAt(out, static_cast<std::int32_t>(v));
            return true;
        }
        case FieldType::Boolean: {
            bool b = false;
            if (value.IsBool()) {
                b = value.GetBool();
            } else if (value.IsInteger()) {
                b = value.GetInteger() != 0;
            } else if (value.IsString()) {
                const std::string_view t = Trim(value.GetString());
                if (t.empty()) return false;
                // The typed text is tested as the beginning of the word, so "f" or "TR" is enough.
                // Blank text must have left before this, because an empty beginning fits both
                // words.
                if (platform::StartsWithIgnoringAsciiCase("False", t))
                    b = false;
                else if (platform::StartsWithIgnoringAsciiCase("True", t))
                    b = true;
                else
                    DatabaseErrorFmt(msg::kInvalidBoolean, {value.GetString(), DisplayName()});
            } else {
                AccessError("Boolean");
            }
            StoreAt(out, static_cast<std::int16_t>(b ? 1 : 0));
            return true;
        }
        case FieldType::Float:
        case FieldType::Currency: {
            double d = 0;
            if (value.IsFloat()) {
                d = value.GetFloat();
            } else if (value.IsInteger()) {
                d = static_cast<double>(value.GetInteger());
            } else if (value.IsBcd()) {
                d = BcdToDouble(value.GetBcd());
            } else if (value.IsDateTime()) {
                // A date is stored as its plain TDateTime number, and AsFloat reads dates the same
                // way.
                d = value.GetDateTime().Value;
            } else if (value.IsString()) {
                if (Trim(value.GetString()).empty()) return false;
                if (!ParseFloat(value.GetString(), settings.DecimalSeparator, d))
                    throw EConvertError(FormatMessage(msg::kInvalidFloat, {value.GetString()}));
            } else {
                AccessError("Float");
            }
            StoreAt(out, d);
            return true;
        }
        case FieldType::Bcd: {
            TBcd bcd;
            bool ok = true;
            if (value.IsBcd()) {
                bcd = value.GetBcd();
            } else if (value.IsInteger()) {
                // std::to_string writes no local separator, so the point is passed here; only
                // typed text uses the configured one.
                ok = TryStrToBcd(std::to_string(value.GetInteger()), '.', bcd);
            } else if (value.IsFloat()) {
                ok = TryDoubleToBcd(value.GetFloat(), bcd);
            } else if (value.IsString()) {
                if (Trim(value.GetString()).empty()) return false;
                ok = TryStrToBcd(value.GetString(), settings.DecimalSeparator, bcd);
            } else {
                AccessError("BCD");
            }
            // Collects the failures of the three conversions above in one message.
            if (!ok) throw EConvertError(FormatMessage(msg::kInvalidBcd, {value.ToText(settings)}));
            StoreAt(out, bcd);
            return true;
        }
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime: {
            TDateTime dt;
            if (value.IsDateTime()) {
                dt = value.GetDateTime();
            } else if (value.IsFloat()) {
                // Numbers are taken directly as TDateTime values, without any parsing.
                dt = TDateTime{value.GetFloat()};
            } else if (value.IsInteger()) {
                dt = TDateTime{static_cast<double>(value.GetInteger())};
            } else if (value.IsString()) {
                const std::string& t = value.GetString();
                if (Trim(t).empty()) return false;
                bool ok = false;
                std::string_view pattern;
                // Each type has its own parser and message, so a date field does not report a bad
                // date and time.
                if (type_ == FieldType::Date) {
                    ok = TryStrToDate(t, settings, dt);
                    pattern = msg::kInvalidDate;
                } else if (type_ == FieldType::Time) {
                    ok = TryStrToTime(t, dt);
                    pattern = msg::kInvalidTime;
                } else {
                    ok = TryStrToDateTime(t, settings, dt);
                    pattern = msg::kInvalidDateTime;
                }
                if (!ok) throw EConvertError(FormatMessage(pattern, {t}));
            } else {
                AccessError("DateTime");
            }
            // Splits the value into day and time of day. A date field keeps only the first and a
            // time field only the second, so the other half is lost; a DateTime field stores both
            // as one count of milliseconds in a double.
            const TTimeStamp stamp = DateTimeToTimeStamp(dt);
            if (type_ == FieldType::Date)
                StoreAt(out, stamp.Date);
            else if (type_ == FieldType::Time)
                StoreAt(out, stamp.Time);
            else
                StoreAt(out, TimeStampToMSecs(stamp));
            return true;
        }
        case FieldType::Bytes:
        case FieldType::VarBytes: {
            if (!value.IsString()) AccessError("Bytes");
            const std::string& bytes = value.GetString();
            if (type_ == FieldType::Bytes) {
                // A short value keeps the zero padding, and a long one is cut at the field's
                // length.
                std::memcpy(out.data(), bytes.data(), std::min(bytes.size(), out.size()));
            } else {
                // The stored length is that of the cut value: 14 bytes for a field of size 10 give
                // a length of 10 and the first 10 bytes after it.
                const auto n = static_cast<std::uint16_t>(
                    std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(size_)));
                std::memcpy(out.data(), &n, 2);
                std::memcpy(out.data() + 2, bytes.data(), n);
            }
            return true;
        }
        default:
            // BLOB types end here too, since their values never go through the record bytes.
            AccessError(FieldTypeName(type_));
    }
}

Variant TField::AsVariant() const {
    if (IsBlob()) {
        // Tested first because ReadBlob returns an empty string for a missing value as well, which
        // would hide the null.
        if (IsNull()) return {};
        std::string bytes = ReadBlob();
        // Only memo types hold text in the dataset's character set; other BLOBs are returned byte
        // for byte.
        if (type_ == FieldType::Memo || type_ == FieldType::FmtMemo)
            return Variant(dataSet_->Codec().Decode(bytes));
        return Variant(std::move(bytes));
    }
    std::vector<std::uint8_t> data(DataSize());
    if (!GetData(data)) return {};
    return DataToVariant(data);
}

// Null and blank input for non-text types end as an empty span, and other values as converted
// bytes.
void TField::SetAsVariant(const Variant& value) {
    if (IsBlob()) {
        if (value.IsNull()) {
            WriteBlob({});
            return;
        }
        const std::string text = value.ToText(dataSet_->FormatSettings());
        if (type_ == FieldType::Memo || type_ == FieldType::FmtMemo) {
            std::string bytes;
            std::string refused;
            // Encodes before WriteBlob opens and truncates the stream, so refused text leaves the
            // stored value intact.
            if (!dataSet_->Codec().Encode(text, bytes, refused))
                DatabaseErrorFmt(msg::kTextNotStorable, {DisplayName(), refused});
            WriteBlob(bytes);
        } else {
            WriteBlob(text);
        }
        return;
    }
    // SetData checks again, but testing here lets the read-only error come before a conversion
    // error.
    CheckWritable();
    std::vector<std::uint8_t> data;
    if (VariantToData(value, data))
        SetData(data);
    else
        SetData({});
}

std::string TField::AsString() const {
    const Variant v = AsVariant();
    if (v.IsNull()) return {};
    const TFormatSettings& settings = dataSet_->FormatSettings();
    // A Variant does not know whether its date came from a date, time or DateTime field, so the
    // field type chooses the format; DateTime falls through to the general text.
    if (v.IsDateTime()) {
        if (type_ == FieldType::Date) return DateToStr(v.GetDateTime(), settings);
        if (type_ == FieldType::Time) return TimeToStr(v.GetDateTime(), settings);
    }
    return v.ToText(settings);
}

// Parsing is left to VariantToData, so the text must suit the field's type and the dataset's
// format settings.
void TField::SetAsString(std::string_view text) {
    SetAsVariant(Variant(std::string(text)));
}

// Null reads as 0, so call IsNull to tell the two apart. Fractions are rounded like in
// VariantToData.
std::int32_t TField::AsInteger() const {
    const Variant v = AsVariant();
    if (v.IsNull()) return 0;
    if (v.IsInteger()) return static_cast<std::int32_t>(v.GetInteger());
    if (v.IsFloat()) return static_cast<std::int32_t>(std::llround(v.GetFloat()));
    if (v.IsBcd()) return static_cast<std::int32_t>(std::llround(BcdToDouble(v.GetBcd())));
    // Only String fields are parsed; memo and byte values are strings too, but raise an access
    // error.
    if (v.IsString() && type_ == FieldType::String) {
        std::int64_t n = 0;
        // Text is range-checked before the cast, so "3000000000" raises an error instead of
        // wrapping.
        if (!ParseInteger(v.GetString(), n) || n < std::numeric_limits<std::int32_t>::min() ||
            n > std::numeric_limits<std::int32_t>::max())
            throw EConvertError(FormatMessage(msg::kInvalidInteger, {v.GetString()}));
        return static_cast<std::int32_t>(n);
    }
    AccessError("Integer");
}

void TField::SetAsInteger(std::int32_t value) {
    // Widening lets the field's own limits decide: 40000 passes for Integer but is refused for
    // Smallint.
    SetAsVariant(Variant(static_cast<std::int64_t>(value)));
}

// Null reads as 0.0. Text follows the configured decimal separator, and booleans raise an access
// error.
double TField::AsFloat() const {
    const Variant v = AsVariant();
    if (v.IsNull()) return 0.0;
    if (v.IsFloat()) return v.GetFloat();
    if (v.IsInteger()) return static_cast<double>(v.GetInteger());
    if (v.IsBcd()) return BcdToDouble(v.GetBcd());
    if (v.IsDateTime()) return v.GetDateTime().Value;
    if (v.IsString() && type_ == FieldType::String) {
        double d = 0;
        if (!ParseFloat(v.GetString(), dataSet_->FormatSettings().DecimalSeparator, d))
            throw EConvertError(FormatMessage(msg::kInvalidFloat, {v.GetString()}));
        return d;
    }
    AccessError("Float");
}

void TField::SetAsFloat(double value) {
    SetAsVariant(Variant(value));
}

// Null reads as false. Numeric fields raise an access error here, although a boolean field accepts
// integers when it is set.
bool TField::AsBoolean() const {
    const Variant v = AsVariant();
    if (v.IsNull()) return false;
    if (v.IsBool()) return v.GetBool();
    if (v.IsString() && type_ == FieldType::String) {
        const std::string_view t = Trim(v.GetString());
        // Accepts the same shortened words as VariantToData; blank text matches neither and raises
        // an error.
        if (!t.empty() && platform::StartsWithIgnoringAsciiCase("True", t)) return true;
        if (!t.empty() && platform::StartsWithIgnoringAsciiCase("False", t)) return false;
        DatabaseErrorFmt(msg::kInvalidBoolean, {v.GetString(), DisplayName()});
    }
    AccessError("Boolean");
}

void TField::SetAsBoolean(bool value) {
    SetAsVariant(Variant(value));
}

// Null reads as a default TDateTime. Floats are taken as the date number itself, while integer and
// BCD fields raise an access error.
TDateTime TField::AsDateTime() const {
    const Variant v = AsVariant();
    if (v.IsNull()) return TDateTime{};
    if (v.IsDateTime()) return v.GetDateTime();
    if (v.IsFloat()) return TDateTime{v.GetFloat()};
    if (v.IsString() && type_ == FieldType::String) {
        TDateTime dt;
        if (!TryStrToDateTime(v.GetString(), dataSet_->FormatSettings(), dt))
            throw EConvertError(FormatMessage(msg::kInvalidDateTime, {v.GetString()}));
        return dt;
    }
    AccessError("DateTime");
}

void TField::SetAsDateTime(TDateTime value) {
    SetAsVariant(Variant(value));
}

// Both branches check for read-only first. Record fields are set to null through the empty span;
// BLOBs are truncated to nothing.
void TField::Clear() {
    if (IsBlob())
        WriteBlob({});
    else
        SetData({});
}

}  // namespace lks::dataset
