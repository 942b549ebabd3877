/*
 * Turns a stored field value into another field type inside the same buffer. ConvertFieldValue
 * settles equal types first, then copies the old bytes aside, zeroes the buffer and switches on
 * the source kind; a Target writes the new form. Text sources go through FromString, which
 * TextToDateTimeValue uses as well. Target's writers return whether the value was stored, and that
 * becomes the result. When the result is false the old value is already gone from the buffer.
 */
#include "tablestore/field_convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tablestore/bcd_value.h"
#include "tablestore/date_time.h"
#include "tablestore/field_descriptor.h"
#include "tablestore/value_text.h"

namespace lks::tablestore {
namespace {

// Groups the field types by how they convert. Several type codes can share one kind, as the byte
// types and the two reserved ones do.
enum class Kind {
    None,
    String,
    Date,
    Blob,
    Boolean,
    SmallInt,
    Integer,
    Float,
    Bcd,
    Bytes,
    Time,
    Timestamp,
    Word,
    Reserved
};

Kind KindOf(FieldType type) {
    switch (type) {
        case FieldType::None:
            return Kind::None;
        case FieldType::String:
            return Kind::String;
        case FieldType::Date:
            return Kind::Date;
        case FieldType::Blob:
            return Kind::Blob;
        case FieldType::Boolean:
            return Kind::Boolean;
        case FieldType::SmallInt:
            return Kind::SmallInt;
        case FieldType::Integer:
            return Kind::Integer;
        case FieldType::Float:
            return Kind::Float;
        case FieldType::Bcd:
            return Kind::Bcd;
        case FieldType::Time:
            return Kind::Time;
        case FieldType::Timestamp:
            return Kind::Timestamp;
        case FieldType::Word:
            return Kind::Word;
        case FieldType::Reserved13:
        case FieldType::Reserved14:
            return Kind::Reserved;
        case FieldType::Bytes:
        default:  // variable bytes
            return Kind::Bytes;
    }
}

bool IsIntegerKind(Kind k) {
    // Boolean is left out: it is also stored in 16 bits but converts by its own rules.
    return k == Kind::SmallInt || k == Kind::Integer || k == Kind::Word;
}

// Writes results into the zeroed buffer in the target's stored form.
class Target {
  public:
    // The buffer is only viewed, so it must outlive the Target. It must be zero beforehand, since
    // the writers touch only the bytes they need.
    Target(std::span<std::uint8_t> buffer, Kind kind, int size, int scale, int width)
        : out_(buffer), kind_(kind), size_(size), scale_(scale), width_(width) {}

    Kind kind() const { return kind_; }

    // Integers of any target width: smallint and word take the low 16 bits.
    bool Integer(std::int64_t v) {
        // No range check here: 70000 for a smallint keeps 70000 - 65536 = 4464.
        if (kind_ == Kind::Integer)
            WriteInt32(out_.data(), static_cast<std::int32_t>(v));
        else
            WriteUInt16(out_.data(), static_cast<std::uint16_t>(v));
        return true;
    }
    // An integer that must fit the target's range.
    bool IntegerInRange(std::int64_t v) {
        // The last case is word. 40000 is refused for a smallint, with nothing written, and fits a
        // word.
        const auto [low, high] =
            kind_ == Kind::Integer    ? std::pair<std::int64_t, std::int64_t>{INT32_MIN, INT32_MAX}
            : kind_ == Kind::SmallInt ? std::pair<std::int64_t, std::int64_t>{-32768, 32767}
                                      : std::pair<std::int64_t, std::int64_t>{0, 65535};
        if (v < low || v > high) return false;
        return Integer(v);
    }
    bool Float(double v) {
        WriteDouble(out_.data(), v);
        return true;
    }
    bool Boolean(bool v) {
        WriteUInt16(out_.data(), v ? 1 : 0);
        return true;
    }
    bool Date(std::int32_t day) {
        WriteInt32(out_.data(), day);
        return true;
    }
    bool Time(std::int32_t ms) {
        WriteInt32(out_.data(), ms);
        return true;
    }
    bool Timestamp(double ts) { return Float(ts); }
    bool Bcd(std::optional<BcdValue> v) {
        if (!v) return false;
        WriteInt64(out_.data(), v->raw);
        return true;
    }
    bool Currency(std::optional<lks::tablestore::Currency> c) {
        if (!c) return false;
        // The target's scale is applied here, to a value that currency has already held to four
        // decimals.
        return Bcd(CurrencyToBcdValue(scale_, *c));
    }
    // Text cut to the declared size, terminated.
    bool Text(std::string_view text) {
        // No terminator is written: the zero byte behind the text serves as one, so size_ must be
        // at least 0 and less than the buffer's length.
        const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size_));
        std::copy_n(text.begin(), n, out_.begin());
        return true;
    }
    // Bytes cut to the target's width (the declared size for strings).
    bool Raw(std::span<const std::uint8_t> bytes) {
        const int room = kind_ == Kind::String ? size_ : width_;
        std::copy_n(bytes.begin(),
                    std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(room)),
                    out_.begin());
        return true;
    }
    // What a failed conversion leaves.
    void Failed() {
        // Date and timestamp then get a fixed default in place of the zero bytes that the other
        // kinds keep.
        std::fill(out_.begin(), out_.end(), std::uint8_t{0});
        if (kind_ == Kind::Date) WriteInt32(out_.data(), kDay30Dec1899);
        if (kind_ == Kind::Timestamp) WriteDouble(out_.data(), ZeroTimestamp());
    }

  private:
    std::span<std::uint8_t> out_;
    Kind kind_;
    int size_;
    int scale_;
    int width_;
};

std::optional<Currency> FloatToCurrency(double x) {
    // Rounds to four decimals, halves away from zero: 1.23456 gives 12345.6 and then 12346.
    const double ticks = std::round(x * Currency::kUnit);
    if (!std::isfinite(ticks) || std::fabs(ticks) >= 9.2e18) return std::nullopt;
    return Currency{static_cast<std::int64_t>(ticks)};
}

// Truncated toward zero into the target's integer range.
bool TruncatedInteger(Target& t, double x) {
    const double v = std::trunc(x);
    // This bound only keeps the cast defined; IntegerInRange applies the target's limits. 40000.7
    // becomes 40000, which a word takes and a smallint refuses, while -0.9 becomes 0 and fits
    // both.
    if (!std::isfinite(v) || std::fabs(v) > 4e18) return false;
    return t.IntegerInRange(static_cast<std::int64_t>(v));
}

// Parses the text for the target's kind. On false nothing has been written, and the caller is
// expected to call Failed.
bool FromString(std::string_view text, Target& t, const LanguageSettings& s) {
    switch (t.kind()) {
        case Kind::Date:
            if (const auto d = TextToDate(text, s)) return t.Date(*d);
            return false;
        case Kind::Time:
            if (const auto ms = TextToTime(text, s)) return t.Time(*ms);
            return false;
        case Kind::Timestamp:
            if (const auto ts = TextToTimestamp(text, s)) return t.Timestamp(*ts);
            return false;
        case Kind::Boolean:
            // TextToBool reports bad text by throwing, unlike the parsers around it, so the
            // exception is turned into false here.
            try {
                return t.Boolean(TextToBool(text));
            } catch (const EConvertError&) {
                return false;
            }
        case Kind::SmallInt:
        case Kind::Integer:
        case Kind::Word:
            if (const auto v = TextToInteger(text)) return t.IntegerInRange(*v);
            return false;
        case Kind::Float:
            if (const auto v = TextToFloat(text, s)) return t.Float(*v);
            return false;
        case Kind::Bcd:
            return t.Currency(TextToCurrency(text, s));
        case Kind::Bytes:
            return t.Raw({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        default:
            return false;
    }
}

}  // namespace

// The buffer must hold at least kValueBufferSize bytes, or the call throws before changing
// anything. True means converted or accepted as it stands.
bool ConvertFieldValue(FieldType sourceType, int sourceSize, std::span<std::uint8_t> buffer,
                       int targetScale, int targetSize, FieldType targetType,
                       const LanguageSettings& settings) {
    if (buffer.size() < static_cast<std::size_t>(kValueBufferSize))
        throw std::invalid_argument("value buffer shorter than a field value");
    buffer = buffer.first(kValueBufferSize);
    const Kind from = KindOf(sourceType);
    const Kind to = KindOf(targetType);
    const int sourceWidth = std::min(PhysicalSize(sourceType, sourceSize), kValueBufferSize);
    const int targetWidth = std::min(PhysicalSize(targetType, targetSize), kValueBufferSize);

    // Equal types are not converted, so a BCD value keeps the scale it was stored with, whatever
    // targetScale says.
    if (sourceType == targetType || (from == Kind::Bytes && to == Kind::Bytes)) {
        if (from == Kind::String || from == Kind::Bytes) {
            const int keep =
                from == Kind::String ? std::min(targetSize, kMaxFieldSize) : targetWidth;
            // Clearing from keep onward both cuts and terminates a string: "abcdef" with
            // targetSize 3 becomes "abc" and zeros. A negative size counts as 0.
            std::fill(buffer.begin() + std::max(keep, 0), buffer.end(), std::uint8_t{0});
        }
        return true;
    }
    // These sources are accepted unchanged for other targets too, which is why the test comes
    // before the buffer is wiped.
    if (from == Kind::None || from == Kind::Blob || from == Kind::Reserved) return true;

    // The old bytes must be saved before the fill, since input and output share the buffer.
    std::array<std::uint8_t, kValueBufferSize> in{};
    std::copy_n(buffer.begin(), sourceWidth, in.begin());
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    const std::span<const std::uint8_t> raw(in.data(), static_cast<std::size_t>(sourceWidth));
    Target t(buffer, to, targetSize, targetScale, targetWidth);

    // listed says whether the pair of types has a conversion, converted whether this value made
    // it. Both failures return false but leave different bytes: integer to date leaves zeros,
    // unreadable text to date leaves 30 December 1899.
    bool listed = true;
    bool converted = false;
    switch (from) {
        case Kind::String: {
            // strnlen stops at sourceWidth, so text that fills its field without a terminator ends
            // there.
            const auto* chars = reinterpret_cast<const char*>(in.data());
            const std::string_view text(chars,
                                        strnlen(chars, static_cast<std::size_t>(sourceWidth)));
            listed = to != Kind::Blob && to != Kind::None && to != Kind::Reserved;
            if (listed) converted = FromString(text, t, settings);
            break;
        }
        case Kind::Date: {
            const std::int32_t day = ReadInt32(in.data());
            if (to == Kind::String)
                converted = t.Text(DateToText(day, settings));
            else if (to == Kind::Timestamp)
                converted = t.Timestamp(MakeTimestamp(day, 0));
            else if (to == Kind::Bytes)
                converted = t.Raw(raw);
            else
                listed = false;
            break;
        }
        case Kind::Boolean: {
            // A word other than 0 counts as true and is written as 1, except to a bytes target,
            // which gets the stored form.
            const bool value = ReadUInt16(in.data()) != 0;
            if (to == Kind::String)
                converted = t.Text(BoolToText(value));
            else if (IsIntegerKind(to))
                converted = t.Integer(value ? 1 : 0);
            else if (to == Kind::Bcd)
                converted = t.Bcd(FloatToBcdValue(targetScale, value ? 1 : 0));
            else if (to == Kind::Bytes)
                converted = t.Raw(raw);
            else
                listed = false;
            break;
        }
        case Kind::SmallInt:
        case Kind::Word:
        case Kind::Integer: {
            // The source type decides the sign: two bytes of 0xFF are -1 as a smallint and 65535
            // as a word.
            const std::int64_t value = from == Kind::SmallInt ? ReadInt16(in.data())
                                       : from == Kind::Word   ? ReadUInt16(in.data())
                                                              : ReadInt32(in.data());
            // Smallint and word convert to boolean, integer does not. Between integer types the
            // value is cut to the target's width, not range-checked.
            if (to == Kind::String)
                converted = t.Text(std::to_string(value));
            else if (to == Kind::Boolean && from != Kind::Integer)
                converted = t.Boolean(value != 0);
            else if (IsIntegerKind(to))
                converted = t.Integer(value);
            else if (to == Kind::Float)
                converted = t.Float(static_cast<double>(value));
            else if (to == Kind::Bcd)
                converted = t.Currency(Currency::FromUnits(value));
            else if (to == Kind::Bytes)
                converted = t.Raw(raw);
            else
                listed = false;
            break;
        }
        case Kind::Float: {
            // Unlike integer sources, a float outside an integer target's range fails. BCD goes
            // through currency, so 1.23456 is already 1.2346 when targetScale applies.
            const double value = ReadDouble(in.data());
            if (to == Kind::String)
                converted = t.Text(FloatToText(value, settings));
            else if (IsIntegerKind(to))
                converted = TruncatedInteger(t, value);
            else if (to == Kind::Bcd)
                converted = t.Currency(FloatToCurrency(value));
            else if (to == Kind::Bytes)
                converted = t.Raw(raw);
            else
                listed = false;
            break;
        }
        case Kind::Bcd: {
            const BcdValue value{ReadInt64(in.data())};
            if (to == Kind::String) {
                // Only text output goes through currency, so a value outside the currency range
                // fails here; integer and float targets use BcdValueToFloat.
                const auto c = BcdValueToCurrency(value);
                converted = c && t.Text(CurrencyToText(*c, settings));
            } else if (IsIntegerKind(to)) {
                converted = TruncatedInteger(t, BcdValueToFloat(value));
            } else if (to == Kind::Float) {
                converted = t.Float(BcdValueToFloat(value));
            } else if (to == Kind::Bytes) {
                converted = t.Raw(raw);
            } else {
                listed = false;
            }
            break;
        }
        case Kind::Bytes:
            // The bytes are taken as the target's stored form and cut to its width; a shorter
            // source leaves the rest zero.
            listed = to != Kind::Blob;
            if (listed) converted = t.Raw(raw);
            break;
        case Kind::Time: {
            // A time carries no day, so a timestamp made from it gets 30 December 1899, the same
            // day Failed gives a date.
            const std::int32_t ms = ReadInt32(in.data());
            if (to == Kind::String)
                converted = t.Text(TimeToText(ms, settings));
            else if (to == Kind::Timestamp)
                converted = t.Timestamp(MakeTimestamp(kDay30Dec1899, ms));
            else if (to == Kind::Bytes)
                converted = t.Raw(raw);
            else
                listed = false;
            break;
        }
        case Kind::Timestamp: {
            const double ts = ReadDouble(in.data());
            if (to == Kind::String)
                converted = t.Text(TimestampToText(ts, settings));
            else if (to == Kind::Date)
                converted = t.Date(TimestampDate(ts));
            else if (to == Kind::Time)
                converted = t.Time(TimestampTime(ts));
            else if (to == Kind::Bytes)
                converted = t.Raw(raw);
            else
                listed = false;
            break;
        }
        default:
            listed = false;
            break;
    }
    if (!listed) {
        std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
        return false;
    }
    if (!converted) t.Failed();
    return converted;
}

// Types other than these three return true with the buffer untouched. The buffer must have room
// for the stored form: four bytes for a date or time, eight for a timestamp.
bool TextToDateTimeValue(std::span<std::uint8_t> buffer, FieldType type,
                         const LanguageSettings& settings) {
    if (type != FieldType::Date && type != FieldType::Time && type != FieldType::Timestamp)
        return true;
    const auto* chars = reinterpret_cast<const char*>(buffer.data());
    const std::string text(chars, strnlen(chars, buffer.size()));
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    // Size and scale are 0 because the date, time and timestamp writers use neither.
    Target t(buffer, KindOf(type), 0, 0, PhysicalSize(type, 0));
    const bool converted = FromString(text, t, settings);
    if (!converted) t.Failed();
    return converted;
}

}  // namespace lks::tablestore
