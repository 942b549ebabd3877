// Record buffers a cursor prepares for a change: a new record's defaults, a
// copy of the current record, and the validity checks of a record about to
// be stored.

#include "tablestore/data_cursor.h"

#include "platform/text_case.h"
#include "tablestore/bcd_value.h"
#include "tablestore/date_time.h"
#include "tablestore/engine_error.h"
#include "tablestore/value_text.h"

#include <algorithm>
#include <optional>

namespace lks::tablestore {

namespace {

// A field value as the comparisons and defaults see it: the value bytes of
// the field's stored form.
using ValueBytes = std::vector<std::uint8_t>;

// Case is ignored, so "now", "Now" and "NOW" are the same word.
bool IsWord(std::string_view text, std::string_view word) {
    return platform::EqualsIgnoringAsciiCase(text, word);
}

// Being noreturn lets Need read the value right after its check, and the range checks in
// ValueOfText need no return after it.
[[noreturn]] void NotConverted(std::string_view text, std::string_view what) {
    throw EConvertError("'" + std::string(text) + "' is not a valid " + std::string(what));
}

// Turns a failed parse into an exception that quotes the text, so "abc" for a date field reports
// 'abc' is not a valid date. The cases of ValueOfText can then write the result without a check of
// their own.
template <typename T>
T Need(std::optional<T> value, std::string_view text, std::string_view what) {
    if (!value) NotConverted(text, what);
    return *value;
}

// The stored value of a text for the field; now is the moment "DATE",
// "TIME" and "NOW" stand for, none where those words are plain text.
// Empty for a type that takes no value from a text.
std::optional<ValueBytes> ValueOfText(const FieldDescriptor& field, std::string_view text,
                                      const LanguageSettings& settings, std::optional<double> now) {
    // Eight zeroed bytes hold the widest fixed types, a double or a 64-bit integer. Narrower types
    // fill the first two or four bytes and leave the rest zero; a string replaces the whole
    // buffer.
    ValueBytes value(8, 0);
    std::uint8_t* p = value.data();
    switch (field.type) {
        case FieldType::String:
            value.assign(text.begin(), text.end());
            // The closing zero belongs to the value: "AB" gives three bytes. CompareValues reads
            // both texts up to that zero, so a limit without it would be read past its end.
            value.push_back(0);
            return value;
        case FieldType::Date:
            if (now && IsWord(text, "DATE"))
                WriteInt32(p, TimestampDate(*now));
            else
                WriteInt32(p, Need(TextToDate(text, settings), text, "date"));
            return value;
        case FieldType::Time:
            if (now && IsWord(text, "TIME"))
                WriteInt32(p, TimestampTime(*now));
            else
                WriteInt32(p, Need(TextToTime(text, settings), text, "time"));
            return value;
        case FieldType::Timestamp:
            // "NOW" takes the whole moment, "DATE" today with a time of zero, and "TIME" the time
            // of day on date zero. Without now the three words go to the parser like other text.
            if (now && IsWord(text, "NOW"))
                WriteDouble(p, *now);
            else if (now && IsWord(text, "DATE"))
                WriteDouble(p, MakeTimestamp(TimestampDate(*now), 0));
            else if (now && IsWord(text, "TIME"))
                WriteDouble(p, MakeTimestamp(0, TimestampTime(*now)));
            else
                WriteDouble(p, Need(TextToTimestamp(text, settings), text, "date and time"));
            return value;
        case FieldType::Boolean:
            WriteInt16(p, TextToBool(text) ? 1 : 0);
            return value;
        case FieldType::SmallInt:
            // The text is checked before the narrowing cast, because the cast alone would quietly
            // turn 70000 into 4464.
            if (!IsSmallIntText(text)) NotConverted(text, "integer value");
            WriteInt16(p,
                       static_cast<std::int16_t>(Need(TextToInteger(text), text, "integer value")));
            return value;
        case FieldType::Word:
            // The same order as for SmallInt: a bare cast to sixteen unsigned bits would make
            // 65535 of -1.
            if (!IsWordText(text)) NotConverted(text, "integer value");
            WriteUInt16(
                p, static_cast<std::uint16_t>(Need(TextToInteger(text), text, "integer value")));
            return value;
        case FieldType::Integer:
            WriteInt32(p, Need(TextToInteger(text), text, "integer value"));
            return value;
        case FieldType::Float:
            WriteDouble(p, Need(TextToFloat(text, settings), text, "floating point value"));
            return value;
        case FieldType::Bcd: {
            // Two steps can fail here, reading the text as currency and bringing it to the field's
            // scale, and either one raises the conversion error. The raw 64-bit number is what
            // gets stored.
            const Currency c = Need(TextToCurrency(text, settings), text, "currency value");
            WriteInt64(p, Need(CurrencyToBcdValue(field.physicalScale, c), text, "BCD value").raw);
            return value;
        }
        default:
            // InitRecordDefaults leaves such a field as cleared, and CheckValidity takes the limit
            // as absent.
            return std::nullopt;
    }
}

// Below zero when a is below b, as the field's type orders them; nullopt for
// types that take no validity check.
std::optional<int> CompareValues(const FieldDescriptor& field, const std::uint8_t* a,
                                 const std::uint8_t* b, const TableLanguage& language) {
    const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (field.type) {
        case FieldType::String:
            // Text follows the table's language rather than byte order, so a limit on a string
            // field depends on the language the cursor has.
            return language.CompareText(reinterpret_cast<const char*>(a),
                                        reinterpret_cast<const char*>(b), false);
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::Integer:
            return order(ReadInt32(a), ReadInt32(b));
        case FieldType::SmallInt:
            return order(ReadInt16(a), ReadInt16(b));
        case FieldType::Word:
            return order(ReadUInt16(a), ReadUInt16(b));
        case FieldType::Timestamp:
        case FieldType::Float:
            return order(ReadDouble(a), ReadDouble(b));
        case FieldType::Bcd:
            // The raw numbers can be compared directly because the limit was brought to the same
            // field's scale in ValueOfText.
            return order(ReadInt64(a), ReadInt64(b));
        default:
            // Boolean ends here although ValueOfText can convert it: a minimum or maximum on such
            // a field is converted but excludes no value.
            return std::nullopt;
    }
}

}  // namespace

// Clears the buffer before looking for defaults, so even a table without them gets a blank record
// and not the buffer's earlier bytes. Fields with no default keep what ClearRecordBuffer left. A
// default that does not fit its field's type raises EConvertError with the buffer partly filled.
void TDataCursor::InitRecordDefaults(std::span<std::uint8_t> buffer) {
    RequireOpen();
    ClearRecordBuffer(buffer);
    if (!hasDefaults_) return;
    // The clock is read once for the whole record, so a date default and a time default cannot
    // fall on different sides of midnight.
    const double now = LocalTimestamp(clock_->Now());
    const auto& fields = table_->Layout().Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDescriptor& field = fields[i];
        if (field.defaultValue.empty()) continue;
        const std::optional<ValueBytes> value =
            ValueOfText(field, field.defaultValue, language_->Settings(), now);
        // Field numbers count from 1 while the layout's list counts from 0, so fields[0] is set as
        // field 1.
        if (value)
            SetTableFieldValue(static_cast<int>(i) + 1, buffer,
                               std::span<const std::uint8_t>(*value));
    }
}

// Goes through the fields in layout order and signals the first rule broken: for one field a
// missing required value comes first, then the minimum, then the maximum.
void TDataCursor::CheckValidity(std::span<const std::uint8_t> record) const {
    if (!hasValidityChecks_) return;
    std::vector<std::uint8_t> value(kValueBufferSize + 1, 0);
    for (const FieldDescriptor& field : table_->Layout().Fields()) {
        if (!field.required && field.minValue.empty() && field.maxValue.empty()) continue;
        const bool isNull = ReadValue(field, record, value);
        if (field.required && isNull) SignalEngineError(err::ValueRequired, tableName_, field.name);
        // Gives the sign of the value compared with a limit, and 0 when there is no limit or the
        // type has no order. With a minimum of "10", a value of 7 gives -1 and is refused, while
        // 10 gives 0 and passes, so both limits are inclusive.
        const auto outside = [&](const std::string& text) {
            if (text.empty()) return 0;
            // No moment is passed, so the words "DATE", "TIME" and "NOW" do not stand for the
            // current time in a limit as they do in a default.
            const std::optional<ValueBytes> limit =
                ValueOfText(field, text, language_->Settings(), std::nullopt);
            if (!limit) return 0;
            return CompareValues(field, value.data(), limit->data(), *language_).value_or(0);
        };
        if (outside(field.minValue) < 0)
            SignalEngineError(err::BelowMinimum, tableName_, field.name);
        if (outside(field.maxValue) > 0)
            SignalEngineError(err::AboveMaximum, tableName_, field.name);
    }
}

// Copies field by field instead of byte by byte, because a blob has to be read and written through
// blob calls of its own. Null and auto-increment fields stay as the cleared buffer has them.
void TDataCursor::CopyCurrentRecord(std::span<std::uint8_t> buffer) {
    Operate([&] {
        if (bof_ || eof_) SignalEngineError(err::NoCurrentRecord, tableName_);
        std::vector<std::uint8_t> source(static_cast<std::size_t>(recordSize_), 0);
        if (const int code = GetCurrentRecord(source)) SignalEngineError(code, tableName_);
        // The caller's buffer is cleared after the current record was read, so a failure up to
        // here leaves it untouched.
        ClearRecordBuffer(buffer);
        if (keepRecordIds_)
            std::copy_n(source.begin() + kRecordIdOffset, 4, buffer.begin() + kRecordIdOffset);
        std::vector<std::uint8_t> value(kValueBufferSize + 1, 0);
        const auto& fields = table_->Layout().Fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const FieldDescriptor& field = fields[i];
            const int n = static_cast<int>(i) + 1;
            // ReadValue reports a null and otherwise fills value, which the store below relies on.
            // The auto-increment test comes first and spares the read.
            if (field.IsAutoIncrement() || ReadValue(field, source, value)) continue;
            if (field.type != FieldType::Blob) {
                SetTableFieldValue(n, buffer, std::span<const std::uint8_t>(value));
                continue;
            }
            const auto check = [&](int code) {
                if (code != 0) SignalEngineError(code, tableName_);
            };
            // The whole blob is read into memory and the source closed before the copy is opened
            // for writing, so the two are not open at the same time here.
            check(OpenBlob(n, source, false, true, BlobAccess::Read));
            std::size_t length = 0;
            std::vector<std::byte> bytes;
            try {
                check(GetBlobSize(n, source, true, length));
                bytes.resize(length);
                std::size_t read = 0;
                check(ReadBlob(n, source, true, read, bytes, 0));
            } catch (...) {
                // The result of this close is ignored on purpose: the error that interrupted the
                // read is the one passed on.
                CloseBlob(n, source, false, true);
                throw;
            }
            check(CloseBlob(n, source, false, true));
            check(OpenBlob(n, buffer, false, true, BlobAccess::Write));
            check(WriteBlob(n, buffer, true, bytes, 0));
        }
    });
}

}  // namespace lks::tablestore
