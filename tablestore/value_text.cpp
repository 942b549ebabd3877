/*
 * Converts table strings to booleans, integers, floats, currency and date or time values and back,
 * using the separators, formats and names in a LanguageSettings. Dates and times are read through
 * a Scanner cursor: ScanDate and ScanTime move it forward in turn, and the public reader then
 * insists that only blanks remain. Float and currency texts both pass through ReadDecimal, which
 * splits them into digits, point position and exponent, and each then does its own rounding. Date
 * output goes through AppendDateTime, which calls itself for specifiers that stand for a whole
 * format. Nothing is kept between calls, but dates with a short or absent year depend on the
 * system clock.
 */
#include "tablestore/value_text.h"

#include "platform/text_case.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include "tablestore/date_time.h"

namespace lks::tablestore {
namespace {

// A plain range test also works for code page bytes above 127, which may be negative as char;
// std::isdigit is undefined for those.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// An empty prefix never matches. ScanTime relies on this: with an empty morning designator every
// time would otherwise count as a morning time.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return !prefix.empty() && platform::StartsWithIgnoringAsciiCase(text, prefix);
}

// Only spaces and tabs go, so a line break stays and makes a number unreadable. The result points
// into the caller's text and owns nothing.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Uses local time, so around New Year the answer follows the machine's time zone. localtime_r
// fills the caller's struct instead of a shared static one, and tm_year counts from 1900.
int CurrentYear() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// Walks a text for the date and time readers.
class Scanner {
  public:
    // Keeps a view, not a copy: the text has to outlive the scanner.
    explicit Scanner(std::string_view text) : text_(text) {}

    void SkipBlanks() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    }
    bool AtEnd() {
        SkipBlanks();
        return pos_ == text_.size();
    }
    // Blanks, then the character.
    bool Char(char c) {
        // Blanks stay skipped even when the character does not match. Callers that need the exact
        // earlier position save Pos() first and restore it with SetPos().
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Blanks, then the text in any case.
    bool Text(std::string_view s) {
        SkipBlanks();
        if (!StartsWithIgnoringCase(text_.substr(pos_), s)) return false;
        pos_ += s.size();
        return true;
    }
    // Blanks, then up to nine digits; `digits` is how many there were.
    bool Number(int& value, int& digits) {
        // Nine digits give at most 999999999, which fits an int, so the sum cannot overflow. The
        // outputs are overwritten even when the call fails.
        SkipBlanks();
        value = 0;
        digits = 0;
        while (pos_ < text_.size() && IsDigit(text_[pos_]) && digits < 9) {
            value = value * 10 + (text_[pos_] - '0');
            ++digits;
            ++pos_;
        }
        // Fails without digits, and also when a tenth digit follows, so a long number is refused
        // rather than split in two.
        return digits > 0 && (pos_ == text_.size() || !IsDigit(text_[pos_]));
    }
    std::size_t Pos() const { return pos_; }
    void SetPos(std::size_t pos) { pos_ = pos; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

enum class DateOrder { MDY, DMY, YMD };

// The first year, month or day letter decides: "dd.MM.yyyy" gives DMY and "yyyy-MM-dd" gives YMD.
// A format with none of them counts as MDY.
DateOrder DateOrderOf(std::string_view format) {
    for (char c : format) {
        switch (platform::AsciiUpper(c)) {
            case 'Y':
                return DateOrder::YMD;
            case 'M':
                return DateOrder::MDY;
            case 'D':
                return DateOrder::DMY;
            default:
                break;
        }
    }
    return DateOrder::MDY;
}

// Literal text after the last day, month or year of a date format, without
// quotes and blanks: "г." in `d.MM.yyyy "г".`.
std::string TrailingLiteral(std::string_view format) {
    // Letters inside quotes are not specifiers and must not move this position. "yyyy. MM. dd."
    // ends with the literal ".", while "M/d/yyyy" has none.
    std::size_t last = std::string_view::npos;
    char quote = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        const char u = platform::AsciiUpper(c);
        if (u == 'D' || u == 'M' || u == 'Y') last = i;
    }
    std::string literal;
    // Without this exit, npos + 1 would wrap to 0 and the whole format would be returned as the
    // literal.
    if (last == std::string_view::npos) return literal;
    for (char c : format.substr(last + 1))
        if (c != '"' && c != '\'' && !IsBlank(c)) literal += c;
    return literal;
}

// All or nothing: a partial match puts the cursor back where it was. Blanks may stand before each
// character, which fits a literal whose own blanks were dropped. An empty literal succeeds without
// moving.
bool ScanTrailingLiteral(Scanner& s, std::string_view literal) {
    const std::size_t start = s.Pos();
    for (char c : literal) {
        if (!s.Char(c)) {
            s.SetPos(start);
            return false;
        }
    }
    return true;
}

// Reads a date at the cursor and leaves the cursor behind it, so a time may follow; callers check
// for leftover text themselves. Day and month are not range-checked here but handed to
// DateFromCivil.
std::optional<std::int32_t> ScanDate(Scanner& s, const LanguageSettings& settings) {
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!s.Number(n1, l1) || !s.Char(settings.dateSeparator) || !s.Number(n2, l2))
        return std::nullopt;
    const DateOrder order = DateOrderOf(settings.shortDateFormat);
    int year = 0, month = 0, day = 0, yearDigits = 4;
    // The year is optional. If a separator is read but no usable number follows, the cursor
    // returns here, so that separator is still available to the trailing literal step.
    const std::size_t afterTwo = s.Pos();
    if (s.Char(settings.dateSeparator) && s.Number(n3, l3)) {
        switch (order) {
            case DateOrder::MDY:
                month = n1, day = n2, year = n3, yearDigits = l3;
                break;
            case DateOrder::DMY:
                day = n1, month = n2, year = n3, yearDigits = l3;
                break;
            case DateOrder::YMD:
                year = n1, month = n2, day = n3, yearDigits = l1;
                break;
        }
    } else {
        // With two numbers, YMD order reads them as month and day, as MDY does. yearDigits keeps
        // its 4, so the current year skips the century step below.
        s.SetPos(afterTwo);
        year = CurrentYear();
        if (order == DateOrder::DMY)
            day = n1, month = n2;
        else
            month = n1, day = n2;
    }
    // Puts the year into the hundred years starting 50 years before the current one. In 2024 the
    // base is 1974: 80 becomes 1980 and stays, 30 becomes 1930, lies below the base and moves to
    // 2030. The count of digits decides, not the value, so "0030" remains the year 30.
    if (yearDigits <= 2) {
        const int base = CurrentYear() - 50;
        year += base / 100 * 100;
        if (year < base) year += 100;
    }
    // The literal may be absent from the text. If the format has one and the text lacks it, a
    // single date separator is accepted in its place: with "г." and separator ".", "5.3." reads.
    if (!ScanTrailingLiteral(s, TrailingLiteral(settings.shortDateFormat)))
        s.Char(settings.dateSeparator);
    return DateFromCivil(year, month, day);
}

// Reads a time at the cursor, each part after the hour being optional, but a separator once read
// must be followed by its number. Milliseconds are looked for only after seconds.
std::optional<std::int32_t> ScanTime(Scanner& s, const LanguageSettings& settings) {
    int hour = 0, minute = 0, second = 0, ms = 0, digits = 0;
    if (!s.Number(hour, digits)) return std::nullopt;
    bool hasMinutes = false;
    if (s.Char(settings.timeSeparator)) {
        if (!s.Number(minute, digits)) return std::nullopt;
        hasMinutes = true;
        if (s.Char(settings.timeSeparator)) {
            if (!s.Number(second, digits)) return std::nullopt;
            if (s.Char(settings.decimalSeparator)) {
                // The digits are a decimal fraction of a second, so they are scaled to three
                // places: ".5" gives 500 and ".05" gives 50. More than three digits are refused.
                if (!s.Number(ms, digits) || digits > 3) return std::nullopt;
                for (; digits < 3; ++digits) ms *= 10;
            }
        }
    }
    int half = -1;  // 0 morning, 1 afternoon
    // The language's own designators come first, then the English ones, which are accepted in
    // every language.
    if (s.Text(settings.timeAmString) || s.Text("AM"))
        half = 0;
    else if (s.Text(settings.timePmString) || s.Text("PM"))
        half = 1;
    // A bare number is no time: "7" fails, while "7 PM" and "7:00" read.
    if (!hasMinutes && half < 0) return std::nullopt;
    // Twelve-hour clock: 12 AM becomes 0, 12 PM becomes 0 + 12 = 12, and 1 PM becomes 13. "13 PM"
    // is refused.
    if (half >= 0) {
        if (hour > 12) return std::nullopt;
        if (hour == 12) hour = 0;
        if (half == 1) hour += 12;
    }
    return TimeFromParts(hour, minute, second, ms);
}

// Pads with zeros on the left and never shortens: 7 at width 3 gives "007", 1234 at width 2 stays
// "1234".
std::string Digits(int value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
    return text;
}

// The formatter needs this before it starts, because in "h:mm am/pm" the hour is written before
// the designator is reached. Designators within quotes do not count, and an unclosed quote hides
// the rest of the format.
bool HasDayHalf(std::string_view format) {
    char quote = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        const std::string_view rest = format.substr(i);
        if (StartsWithIgnoringCase(rest, "am/pm") || StartsWithIgnoringCase(rest, "a/p") ||
            StartsWithIgnoringCase(rest, "ampm"))
            return true;
    }
    return false;
}

void AppendDateTime(std::string& out, std::string_view format, std::int32_t dayNumber,
                    std::int32_t ms, const LanguageSettings& settings, int depth) {
    // The language's formats may themselves contain c, ddddd or t, even naming each other in a
    // circle. The caller's format runs at depth 0 and two nested levels may follow; deeper ones
    // add nothing.
    if (depth > 2) return;  // formats naming formats stop here
    const CivilDate date = CivilFromDate(dayNumber);
    const TimeOfDay time = PartsFromTime(ms);
    // Worked out for this format alone, so a nested format chooses its own 12-hour or 24-hour
    // clock.
    const bool twelveHours = HasDayHalf(format);
    // Tells minutes from months: true from an hour specifier until the next date or time specifier
    // that clears it. Separators, quoted text and literals leave it set, so in "hh:mm" the m's are
    // minutes, while in "dd/mm" they are the month.
    bool afterHour = false;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const char u = platform::AsciiUpper(c);
        // Length of the run of the same letter in either case. Branches that end in `continue`
        // advance i themselves; the others rely on the `i += n` after the switch.
        std::size_t n = 1;
        while (i + n < format.size() && platform::AsciiUpper(format[i + n]) == u) ++n;
        const std::string_view rest = format.substr(i);
        switch (u) {
            case '"':
            case '\'': {
                // Text without a closing quote runs to the end of the format. The other kind of
                // quote is ordinary text in between.
                const std::size_t end = format.find(c, i + 1);
                const std::size_t stop = end == std::string_view::npos ? format.size() : end;
                out.append(format.substr(i + 1, stop - i - 1));
                i = stop == format.size() ? stop : stop + 1;
                continue;
            }
            case 'C':
                AppendDateTime(out, settings.shortDateFormat, dayNumber, ms, settings, depth + 1);
                // Midnight leaves out both the blank and the time, so a timestamp with no time
                // part prints as a plain date.
                if (ms != 0) {
                    out += ' ';
                    AppendDateTime(out, settings.longTimeFormat, dayNumber, ms, settings,
                                   depth + 1);
                }
                i += 1;
                continue;
            case 'D':
                // One or two letters give the number, three or four the name, five the short date
                // format and six or more the long one. The name tables start at index 0, hence the
                // minus one.
                if (n == 1)
                    out += std::to_string(date.day);
                else if (n == 2)
                    out += Digits(date.day, 2);
                else if (n == 3)
                    out += settings.shortDayNames[DayOfWeek(dayNumber) - 1];
                else if (n == 4)
                    out += settings.longDayNames[DayOfWeek(dayNumber) - 1];
                else
                    AppendDateTime(out, n == 5 ? settings.shortDateFormat : settings.longDateFormat,
                                   dayNumber, ms, settings, depth + 1);
                afterHour = false;
                break;
            case 'M':
                // Only one or two letters can mean minutes; "h mmm" still gives a month name.
                // Clearing the flag afterwards makes a second "mm" the month again.
                if (afterHour && n <= 2)
                    out += n == 1 ? std::to_string(time.minute) : Digits(time.minute, 2);
                else if (n == 1)
                    out += std::to_string(date.month);
                else if (n == 2)
                    out += Digits(date.month, 2);
                else if (n == 3)
                    out += settings.shortMonthNames[date.month - 1];
                else
                    out += settings.longMonthNames[date.month - 1];
                afterHour = false;
                break;
            case 'Y':
                // One or two letters give two digits, so 2005 prints "05"; three or more give at
                // least four.
                out += n <= 2 ? Digits(date.year % 100, 2) : Digits(date.year, 4);
                afterHour = false;
                break;
            case 'H': {
                int hour = time.hour;
                if (twelveHours) {
                    // Hours 0 and 12 both print as 12, and 13 prints as 1.
                    hour %= 12;
                    if (hour == 0) hour = 12;
                }
                out += n == 1 ? std::to_string(hour) : Digits(hour, 2);
                afterHour = true;
                i += n;
                continue;
            }
            case 'N':
                out += n == 1 ? std::to_string(time.minute) : Digits(time.minute, 2);
                afterHour = false;
                break;
            case 'S':
                out += n == 1 ? std::to_string(time.second) : Digits(time.second, 2);
                afterHour = false;
                break;
            case 'Z':
                // Unlike the fraction accepted by ScanTime, z prints the plain count: 7 ms is "7"
                // with z or zz and "007" with zzz.
                out += n < 3 ? std::to_string(time.millisecond) : Digits(time.millisecond, 3);
                afterHour = false;
                break;
            case 'T':
                AppendDateTime(out, n == 1 ? settings.shortTimeFormat : settings.longTimeFormat,
                               dayNumber, ms, settings, depth + 1);
                afterHour = false;
                break;
            case 'A':
                // The case of the first letter sets the case of the output for "am/pm" and "a/p",
                // while "ampm" writes the language's designators. Each form advances by its own
                // length, since n counts only the leading a's. Any other a is copied as a literal.
                if (StartsWithIgnoringCase(rest, "am/pm")) {
                    const bool upper = rest[0] == 'A';
                    out += time.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
                    i += 5;
                } else if (StartsWithIgnoringCase(rest, "a/p")) {
                    const bool upper = rest[0] == 'A';
                    out += time.hour < 12 ? (upper ? 'A' : 'a') : (upper ? 'P' : 'p');
                    i += 3;
                } else if (StartsWithIgnoringCase(rest, "ampm")) {
                    out += time.hour < 12 ? settings.timeAmString : settings.timePmString;
                    i += 4;
                } else {
                    out += c;
                    i += 1;
                }
                continue;
            case '/':
                out += settings.dateSeparator;
                i += 1;
                continue;
            case ':':
                out += settings.timeSeparator;
                i += 1;
                continue;
            default:
                out += c;
                i += 1;
                continue;
        }
        i += n;
    }
}

// Sign, digits, decimal separator and exponent of a number text; empty when
// the text is no number.
struct DecimalText {
    // The value is the digits with the point at pointAt, times ten to the exponent: "-12.5e3"
    // gives negative, "125", 2 and 3.
    bool negative = false;
    std::string digits;  // mantissa digits without the separator
    int pointAt = 0;     // digits before the separator
    int exponent = 0;
};

// Takes "1." and ".5" but not a lone separator. A second separator ends the digit loop and then
// fails the final end check, as does any other leftover character.
std::optional<DecimalText> ReadDecimal(std::string_view text, char decimalSeparator) {
    text = Trim(text);
    DecimalText d;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            d.digits += c;
            if (!point) ++d.pointAt;
        } else if (c == decimalSeparator && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (d.digits.empty()) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        // An exponent mark needs digits after it, so "1e" and "1e+" do not read.
        if (i == text.size() || !IsDigit(text[i])) return std::nullopt;
        long exponent = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
        d.exponent = static_cast<int>(negativeExponent ? -exponent : exponent);
    }
    if (i != text.size()) return std::nullopt;
    return d;
}

}  // namespace

// Unlike the other readers, this one reports failure by exception; IsBooleanText tests the same
// two words without throwing.
bool TextToBool(std::string_view text) {
    if (platform::EqualsIgnoringAsciiCase(text, "TRUE")) return true;
    if (platform::EqualsIgnoringAsciiCase(text, "FALSE")) return false;
    throw EConvertError("'" + std::string(text) + "'" + " is not a valid boolean value");
}

std::string_view BoolToText(bool value) {
    return value ? "True" : "False";
}

std::optional<std::int32_t> TextToInteger(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    // An unsigned target accepts no sign, so a second one as in "--5" fails. Neither does
    // from_chars accept a "0x" prefix, which is why it was removed above.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (base == 16) {
        // Hexadecimal texts give the 32-bit pattern.
        if (value > 0xFFFFFFFFull) return std::nullopt;
        // "$FFFFFFFF" therefore reads as -1. The negation is done unsigned, so "-$80000000" wraps
        // to the same pattern instead of overflowing.
        const auto bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(bits)) : bits;
    }
    // Lets 2147483648 through because it is valid with a minus sign; the signed check that follows
    // refuses it without one.
    if (value > 0x80000000ull) return std::nullopt;
    const std::int64_t signedValue =
        negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    if (signedValue < std::numeric_limits<std::int32_t>::min() ||
        signedValue > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(signedValue);
}

std::optional<double> TextToFloat(std::string_view text, const LanguageSettings& settings) {
    const auto d = ReadDecimal(text, settings.decimalSeparator);
    if (!d) return std::nullopt;
    // Rebuilds the text in the form std::from_chars expects, with "." as the separator whatever
    // the language uses: ",5" under a comma separator becomes "0.5e0".
    const std::string whole = d->pointAt > 0 ? d->digits.substr(0, d->pointAt) : "0";
    const std::string fraction = d->digits.substr(d->pointAt);
    const std::string normal =
        whole + (fraction.empty() ? "" : "." + fraction) + "e" + std::to_string(d->exponent);
    double value = 0;
    const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (end != normal.data() + normal.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too small underflows to 0; too large does not read.
        if (d->exponent > 0) return std::nullopt;
        value = 0;
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    // The sign is applied last, so "-0" gives negative zero.
    return d->negative ? -value : value;
}

std::optional<Currency> TextToCurrency(std::string_view text, const LanguageSettings& settings) {
    const auto d = ReadDecimal(text, settings.decimalSeparator);
    if (!d) return std::nullopt;
    // Place the point after exponent digits, then keep four decimals and one
    // more digit for rounding.
    const std::string& digits = d->digits;
    // Works on the digits and never on a double, so the decimal text stays exact. "1.5e2" has
    // digits "15" and point 1 + 2 = 3; the loop collects 1, 5 and five zeros, giving 1500000 ticks
    // of a ten-thousandth, or 150.
    const long point = static_cast<long>(d->pointAt) + d->exponent;
    const std::size_t first = digits.find_first_not_of('0');
    // Zero leaves early, whatever its exponent, so "0e99999" reads as 0 instead of failing the
    // range test below.
    if (first == std::string::npos) return Currency{0};
    // Counts integer digits without leading zeros. The limit also keeps ticks to 19 digits, well
    // inside 128 bits.
    if (point - static_cast<long>(first) > 15) return std::nullopt;  // beyond the currency range
    __int128 ticks = 0;
    // A negative point stands for zeros after the separator that are not in the digits. "5e-3" has
    // point -2: k runs from -2 to 1 and collects 0, 0, 5, 0, which is 50 ticks or 0.005.
    for (long k = std::min<long>(0, point); k < point + 4; ++k) {
        const int digit = k >= 0 && k < static_cast<long>(digits.size()) ? digits[k] - '0' : 0;
        ticks = ticks * 10 + digit;
    }
    // Looks at the first dropped digit only. As the sign comes later, halves move away from zero:
    // "-0.00005" becomes one tick and then -0.0001.
    const long roundAt = point + 4;
    if (roundAt >= 0 && roundAt < static_cast<long>(digits.size()) && digits[roundAt] >= '5')
        ++ticks;
    // Fifteen integer digits can still be too many for 64 bits: 999999999999999 gives about
    // 9.99e18 ticks, above the limit of about 9.22e18.
    if (ticks > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
    const auto value = static_cast<std::int64_t>(ticks);
    return Currency{d->negative ? -value : value};
}

std::string FloatToText(double value, const LanguageSettings& settings) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    // Negative zero compares equal too, so it prints without a sign.
    if (value == 0) return "0";
    char buffer[64];
    // Fifteen digits hide binary noise, so 0.1 + 0.2 prints as "0.3"; reading the text back need
    // not give the identical double.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    const std::string_view raw(buffer, error == std::errc() ? end - buffer : 0);
    std::string text;
    const std::size_t e = raw.find('e');
    for (char c : raw.substr(0, e)) text += c == '.' ? settings.decimalSeparator : c;
    if (e != std::string_view::npos) {
        text += 'E';
        // to_chars writes the exponent with a sign and at least two digits. A plus and leading
        // zeros are dropped: "1e+15" becomes "1E15" and "2.5e-06" becomes "2.5E-6".
        std::string_view exponent = raw.substr(e + 1);
        if (exponent.front() == '-') text += '-';
        exponent.remove_prefix(1);
        while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
        text += exponent;
    }
    return text;
}

std::string CurrencyToText(Currency value, const LanguageSettings& settings) {
    const bool negative = value.value < 0;
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose positive
    // counterpart does not fit the signed type.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value.value)
                                             : static_cast<std::uint64_t>(value.value);
    std::string text = negative ? "-" : "";
    text += std::to_string(magnitude / 10000);
    // Padding comes before trimming, so 5 ticks give "0005" and print as 0.0005. For -12500 the
    // parts are 1 and "2500", printed as -1.25.
    std::string fraction = Digits(static_cast<int>(magnitude % 10000), 4);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += settings.decimalSeparator + fraction;
    return text;
}

std::string FormatDateTime(std::string_view format, std::int32_t dayNumber, std::int32_t ms,
                           const LanguageSettings& settings) {
    std::string out;
    AppendDateTime(out, format, dayNumber, ms, settings, 0);
    return out;
}

std::string DateToText(std::int32_t dayNumber, const LanguageSettings& settings) {
    return FormatDateTime(settings.shortDateFormat, dayNumber, 0, settings);
}

std::string TimeToText(std::int32_t ms, const LanguageSettings& settings) {
    // The formatter needs some day; this one shows only if the long time format contains date
    // specifiers.
    return FormatDateTime(settings.longTimeFormat, kDay30Dec1899, ms, settings);
}

std::string TimestampToText(double timestamp, const LanguageSettings& settings) {
    return FormatDateTime("c", TimestampDate(timestamp), TimestampTime(timestamp), settings);
}

std::optional<std::int32_t> TextToDate(std::string_view text, const LanguageSettings& settings) {
    Scanner s(text);
    const auto date = ScanDate(s, settings);
    // ScanDate stops after the date, so this check is what refuses a date followed by a time;
    // trailing blanks pass.
    if (!date || !s.AtEnd()) return std::nullopt;
    return date;
}

std::optional<std::int32_t> TextToTime(std::string_view text, const LanguageSettings& settings) {
    Scanner s(text);
    const auto time = ScanTime(s, settings);
    if (!time || !s.AtEnd()) return std::nullopt;
    return time;
}

std::optional<double> TextToTimestamp(std::string_view text, const LanguageSettings& settings) {
    Scanner s(text);
    // The date is tried first, and once one has been read, the rest must be a time or nothing;
    // there is no return to reading the whole text as a time.
    if (const auto date = ScanDate(s, settings)) {
        if (s.AtEnd()) return MakeTimestamp(*date, 0);
        const auto time = ScanTime(s, settings);
        if (time && s.AtEnd()) return MakeTimestamp(*date, *time);
        return std::nullopt;
    }
    // The failed date attempt may have moved the first scanner, so the time starts again on a
    // fresh one. With "/" between dates, "8:30" has already lost its 8 there.
    Scanner timeOnly(text);
    const auto time = ScanTime(timeOnly, settings);
    if (!time || !timeOnly.AtEnd()) return std::nullopt;
    return MakeTimestamp(kDay30Dec1899, *time);
}

// Takes the same forms as TextToInteger, so "$FFFF" passes as 65535, while "$FFFFFFFF" reads as -1
// and fails.
bool IsWordText(std::string_view text) {
    const auto v = TextToInteger(text);
    return v && *v >= 0 && *v <= 65535;
}

// Hexadecimal is judged by its 32-bit value: "$8000" is 32768 and fails, "$FFFFFFFF" is -1 and
// passes.
bool IsSmallIntText(std::string_view text) {
    const auto v = TextToInteger(text);
    return v && *v >= -32768 && *v <= 32767;
}

bool IsIntegerText(std::string_view text) {
    return TextToInteger(text).has_value();
}

// Has to list the same words as TextToBool, or a text that passes here would throw there.
bool IsBooleanText(std::string_view text) {
    return platform::EqualsIgnoringAsciiCase(text, "TRUE") ||
           platform::EqualsIgnoringAsciiCase(text, "FALSE");
}

bool IsFloatText(std::string_view text, const LanguageSettings& settings) {
    return TextToFloat(text, settings).has_value();
}

// Narrower than IsFloatText although the syntax is the same: "1e20" is a float but lies beyond the
// currency range.
bool IsCurrencyText(std::string_view text, const LanguageSettings& settings) {
    return TextToCurrency(text, settings).has_value();
}

bool IsDateText(std::string_view text, const LanguageSettings& settings) {
    return TextToDate(text, settings).has_value();
}

bool IsTimeText(std::string_view text, const LanguageSettings& settings) {
    return TextToTime(text, settings).has_value();
}

// A date alone or a time alone passes too, so success does not show that both parts were present.
bool IsTimestampText(std::string_view text, const LanguageSettings& settings) {
    return TextToTimestamp(text, settings).has_value();
}

}  // namespace lks::tablestore
