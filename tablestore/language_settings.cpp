/*
 * Builds the currency, number, date and time conventions of a table language from ICU locale data,
 * expressed as Windows-style format numbers and patterns. BuildLanguageSettings resolves the
 * language to a locale and a code page, wraps both in a LocaleReader, and lets ReadNumbers and
 * ReadDates fill the settings. Text passes through the reader, which cleans it and encodes it in
 * the table's code page. A value that cannot be read or represented leaves its field as it was, so
 * a partial failure still yields usable defaults.
 */
#include "tablestore/language_settings.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/ucurr.h>

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "tablestore/code_page.h"
#include "tablestore/icu_locale.h"

namespace lks::tablestore {

// Fixed values that do not depend on ICU. Month and day names are not set here and keep the
// initial values of LanguageSettings.
LanguageSettings LanguageSettings::Ansi() {
    LanguageSettings s;
    s.currencyString.clear();
    s.currencyFormat = 0;
    s.negativeCurrencyFormat = 0;
    s.thousandSeparator = ',';
    s.decimalSeparator = '.';
    s.currencyDecimals = 2;
    s.dateSeparator = '-';
    s.shortDateFormat = "yyyy-mm-dd";
    s.longDateFormat = "dddd, mmmm dd, yyyy";
    s.timeSeparator = ':';
    s.timeAmString = "AM";
    s.timePmString = "PM";
    s.shortTimeFormat = "hh:mm";
    s.longTimeFormat = "hh:mm:ss";
    return s;
}

namespace {

bool IsBidiMark(UChar c) {
    return c == 0x200E || c == 0x200F || c == 0x061C;
}
bool IsAsciiLetter(UChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsBlank(UChar c) {
    return c == ' ' || c == 0x00A0 || c == 0x202F || c == 0x2009;
}

// Locale data may place invisible direction marks next to signs and separators. Left in, they
// would make a one-character separator look longer and stop currency shapes from matching.
icu::UnicodeString WithoutBidiMarks(const icu::UnicodeString& text) {
    icu::UnicodeString out;
    for (int32_t i = 0; i < text.length(); ++i)
        if (!IsBidiMark(text[i])) out += text[i];
    return out;
}

// Pairs a locale with the code page its texts must fit. An empty optional means "no usable value",
// which Assign turns into "keep the field".
class LocaleReader {
  public:
    LocaleReader(const icu::Locale& locale, const CodePage& codePage)
        : locale_(locale), codePage_(codePage) {}

    std::optional<std::string> Text(const icu::UnicodeString& text) const {
        const icu::UnicodeString clean = Blanks(WithoutBidiMarks(text));
        if (clean.isEmpty()) return std::nullopt;
        return codePage_.Encode(std::u16string_view(clean.getBuffer(), clean.length()));
    }

    std::optional<char> Char(const icu::UnicodeString& text) const {
        // Marks go first, so that a separator accompanied by one still counts as a single
        // character.
        const icu::UnicodeString clean = Blanks(WithoutBidiMarks(text));
        if (clean.length() != 1) return std::nullopt;
        const auto byte = codePage_.FromUnicode(clean[0]);
        // A character the code page lacks is rejected rather than replaced by a lookalike.
        if (!byte) return std::nullopt;
        return static_cast<char>(*byte);
    }

    const icu::Locale& Locale() const { return locale_; }

  private:
    // Narrow and thin blanks become the no-break blank, or a plain one, where
    // the code page lacks them.
    icu::UnicodeString Blanks(icu::UnicodeString text) const {
        for (int32_t i = 0; i < text.length(); ++i) {
            const UChar c = text[i];
            // For example, a grouping separator U+202F is not in code page 1252, but U+00A0 is, so
            // the separator becomes byte 0xA0.
            if ((c == 0x202F || c == 0x2009) && !codePage_.FromUnicode(c))
                text.setCharAt(i, codePage_.FromUnicode(0x00A0) ? 0x00A0 : ' ');
        }
        return text;
    }

    icu::Locale locale_;
    // Held by reference, so the code page must outlive the reader; the locale is a copy.
    const CodePage& codePage_;
};

template <typename T>
void Assign(T& target, const std::optional<T>& value) {
    if (value) target = *value;
}

// A date pattern of the locale data in the format specifiers of conversions:
// d dd ddd dddd, M MM MMM MMMM, yyyy; quoted text stays quoted; eras go.
icu::UnicodeString ConvertDatePattern(const icu::UnicodeString& pattern) {
    // For example, "EEEE, d 'de' MMMM y" becomes dddd, d "de" MMMM yyyy.
    icu::UnicodeString out;
    const icu::UnicodeString p = WithoutBidiMarks(pattern);
    int32_t i = 0;
    while (i < p.length()) {
        const UChar c = p[i];
        if (c == '\'') {
            // Two apostrophes outside quotes stand for one literal apostrophe, which is written in
            // double quotes. This test must come before the quoted-text loop, which would
            // otherwise take the pair for an empty literal.
            if (i + 1 < p.length() && p[i + 1] == '\'') {
                out += u"\"'\"";
                i += 2;
                continue;
            }
            icu::UnicodeString literal;
            ++i;
            // Reads up to the closing apostrophe, taking a doubled one as a literal apostrophe. If
            // no closing one comes, the rest of the pattern is the literal.
            while (i < p.length()) {
                if (p[i] == '\'') {
                    if (i + 1 < p.length() && p[i + 1] == '\'') {
                        literal += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += p[i++];
            }
            out += '"';
            out += literal;
            out += '"';
            continue;
        }
        if (!IsAsciiLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        // The length of the run of equal letters selects the form: "MMM" gives n = 3, the short
        // month name.
        int32_t n = 1;
        while (i + n < p.length() && p[i + n] == c) ++n;
        switch (c) {
            case 'y':
            case 'Y':
            case 'u':
                // The year is widened to four digits whatever its length, so "dd.MM.yy" becomes
                // "dd.MM.yyyy".
                out += u"yyyy";
                break;
            case 'M':
            case 'L':
                out += n >= 4 ? u"MMMM" : n == 3 ? u"MMM" : n == 2 ? u"MM" : u"M";
                break;
            case 'd':
                out += n >= 2 ? u"dd" : u"d";
                break;
            case 'E':
            case 'c':
            case 'e':
                out += n >= 4 ? u"dddd" : u"ddd";
                break;
            case 'G':
                // The era goes with one blank beside it.
                if (i + n < p.length() && IsBlank(p[i + n]))
                    ++n;
                else if (out.length() > 0 && IsBlank(out[out.length() - 1]))
                    out.truncate(out.length() - 1);
                break;
            // Other pattern letters have no counterpart here and are dropped.
            default:
                break;
        }
        // When the era took the blank after it, n already includes that blank: "G y" leaves just
        // "yyyy". In "d/M/y G" nothing follows the era, so the blank before it was cut from the
        // output instead.
        i += n;
    }
    return out;
}

std::optional<icu::UnicodeString> DatePattern(const icu::Locale& locale,
                                              icu::DateFormat::EStyle style, bool time) {
    std::unique_ptr<icu::DateFormat> format(
        time ? icu::DateFormat::createTimeInstance(style, locale)
             : icu::DateFormat::createDateInstance(style, locale));
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    // The cast also gives null when ICU returned no format, so this covers both failures.
    if (!simple) return std::nullopt;
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return pattern;
}

// The first separator of a pattern outside quotes: not a letter, not a blank.
std::optional<icu::UnicodeString> PatternSeparator(const icu::UnicodeString& pattern,
                                                   int32_t from) {
    // The scan assumes that `from` lies outside quotes. A doubled apostrophe toggles the flag
    // twice and so changes nothing.
    bool quoted = false;
    for (int32_t i = from; i < pattern.length(); ++i) {
        const UChar c = pattern[i];
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || IsAsciiLetter(c) || IsBlank(c) || IsBidiMark(c)) continue;
        return icu::UnicodeString(c);
    }
    return std::nullopt;
}

// Windows currency format numbers, from the shape of a formatted amount with
// the symbol as "$", the number as "1" and any blank as " ".
constexpr std::u16string_view kPositiveShapes[] = {u"$1", u"1$", u"$ 1", u"1 $"};
// The index in each array is the Windows format number that is returned, so the order of the
// entries must not change.
constexpr std::u16string_view kNegativeShapes[] = {
    u"($1)", u"-$1",  u"$-1",  u"$1-",  u"(1$)", u"-1$",  u"1-$",   u"1$-",
    u"-1 $", u"-$ 1", u"1 $-", u"$ 1-", u"$ -1", u"1- $", u"($ 1)", u"(1 $)"};

std::optional<int> CurrencyShape(const icu::UnicodeString& formatted,
                                 const icu::UnicodeString& symbol,
                                 std::span<const std::u16string_view> shapes) {
    // For "-1,00 €" the symbol becomes "$", the digits with their comma collapse to "1", and the
    // shape "-1 $" gives 8. The symbol must be replaced first, since its own characters would
    // otherwise end up in the shape.
    icu::UnicodeString text = WithoutBidiMarks(formatted);
    if (!symbol.isEmpty()) text.findAndReplace(WithoutBidiMarks(symbol), u"$");
    std::u16string shape;
    bool inNumber = false;
    for (int32_t i = 0; i < text.length(); ++i) {
        const UChar c = text[i];
        // A separator or blank belongs to the number only between digits. The blank in "1,00 €"
        // has no digit after it, so it stays in the shape as a blank.
        const bool numberChar = (c >= '0' && c <= '9') ||
                                (inNumber && (c == '.' || c == ',' || c == '\'' || IsBlank(c)) &&
                                 i + 1 < text.length() && text[i + 1] >= '0' && text[i + 1] <= '9');
        if (numberChar) {
            if (!inNumber) shape += u'1';
            inNumber = true;
            continue;
        }
        inNumber = false;
        if (IsBlank(c))
            shape += u' ';
        else if (c == 0x2212 || c == '-')
            shape += u'-';
        else
            shape += static_cast<char16_t>(c);
    }
    for (std::size_t k = 0; k < shapes.size(); ++k)
        if (shapes[k] == shape) return static_cast<int>(k);
    // Unlisted shapes, including amounts written in digits other than 0 to 9, give no number, and
    // the setting keeps its value.
    return std::nullopt;
}

void ReadNumbers(const LocaleReader& reader, LanguageSettings& s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(reader.Locale(), status);
    if (U_FAILURE(status)) return;
    const icu::UnicodeString currency =
        symbols.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol);
    // The generic currency sign stands for a region without a currency.
    if (currency != icu::UnicodeString(static_cast<UChar>(0x00A4)))
        Assign(s.currencyString, reader.Text(currency));
    Assign(s.thousandSeparator,
           reader.Char(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol)));
    Assign(s.decimalSeparator,
           reader.Char(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol)));

    // ICU calls do nothing when handed a failed status, so each step starts with a fresh one and
    // an earlier failure cannot block it.
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createCurrencyInstance(reader.Locale(), status));
    if (U_SUCCESS(status) && format) {
        icu::UnicodeString positive, negative;
        // One unit of each sign is enough, because only the layout around the number is examined.
        format->format(1.0, positive);
        format->format(-1.0, negative);
        Assign(s.currencyFormat, CurrencyShape(positive, currency, kPositiveShapes));
        Assign(s.negativeCurrencyFormat, CurrencyShape(negative, currency, kNegativeShapes));
    }

    status = U_ZERO_ERROR;
    // Room for a three-letter currency code and its terminating zero.
    UChar isoCode[4] = {};
    ucurr_forLocale(reader.Locale().getName(), isoCode, 4, &status);
    if (U_SUCCESS(status)) {
        const int32_t digits = ucurr_getDefaultFractionDigits(isoCode, &status);
        if (U_SUCCESS(status)) s.currencyDecimals = digits;
    }
}

void ReadDates(const LocaleReader& reader, LanguageSettings& s) {
    if (const auto pattern = DatePattern(reader.Locale(), icu::DateFormat::kShort, false)) {
        // The separator is taken from the original pattern, before conversion changes the quoting.
        if (const auto separator = PatternSeparator(*pattern, 0))
            Assign(s.dateSeparator, reader.Char(*separator));
        Assign(s.shortDateFormat, reader.Text(ConvertDatePattern(*pattern)));
    }
    if (const auto pattern = DatePattern(reader.Locale(), icu::DateFormat::kFull, false))
        Assign(s.longDateFormat, reader.Text(ConvertDatePattern(*pattern)));

    if (const auto pattern = DatePattern(reader.Locale(), icu::DateFormat::kShort, true)) {
        // H and k are 24-hour letters, h and K 12-hour ones. If none of them occurs, the result is
        // -1 and the time settings stay unchanged.
        const int32_t hour = pattern->indexOf(u"H") >= 0   ? pattern->indexOf(u"H")
                             : pattern->indexOf(u"h") >= 0 ? pattern->indexOf(u"h")
                             : pattern->indexOf(u"k") >= 0 ? pattern->indexOf(u"k")
                                                           : pattern->indexOf(u"K");
        if (hour >= 0) {
            const UChar letter = (*pattern)[hour];
            const bool leadingZero = hour + 1 < pattern->length() && (*pattern)[hour + 1] == letter;
            const bool twelveHours = letter == 'h' || letter == 'K';
            // The search starts at the hour, so signs in front of it are ignored.
            if (const auto separator = PatternSeparator(*pattern, hour))
                Assign(s.timeSeparator, reader.Char(*separator));
            const std::string h = leadingZero ? "hh" : "h";
            const std::string ampm = twelveHours ? " AMPM" : "";
            // "h:mm a" gives "h:mm AMPM" and "h:mm:ss AMPM"; "HH:mm" gives "hh:mm" and "hh:mm:ss".
            // The long format is derived from the short pattern, and both use ":" even if
            // timeSeparator differs.
            s.shortTimeFormat = h + ":mm" + ampm;
            s.longTimeFormat = h + ":mm:ss" + ampm;
        }
    }

    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(reader.Locale(), status);
    if (U_FAILURE(status)) return;
    int32_t count = 0;
    const icu::UnicodeString* ampm = symbols.getAmPmStrings(count);
    if (count >= 2) {
        Assign(s.timeAmString, reader.Text(ampm[0]));
        Assign(s.timePmString, reader.Text(ampm[1]));
    }
    const icu::UnicodeString* months = symbols.getShortMonths(count);
    // The count is checked along with the 12 slots, so a shorter list leaves the remaining names
    // as they were and a longer one is cut.
    for (int32_t i = 0; i < 12 && i < count; ++i)
        Assign(s.shortMonthNames[i], reader.Text(months[i]));
    months = symbols.getMonths(count);
    for (int32_t i = 0; i < 12 && i < count; ++i)
        Assign(s.longMonthNames[i], reader.Text(months[i]));
    // Day lists of the locale data start at index 1 with Sunday.
    const icu::UnicodeString* days = symbols.getShortWeekdays(count);
    // The shift by one puts Sunday in slot 0 and Saturday in slot 6.
    for (int32_t i = 0; i < 7 && i + 1 < count; ++i)
        Assign(s.shortDayNames[i], reader.Text(days[i + 1]));
    days = symbols.getWeekdays(count);
    for (int32_t i = 0; i < 7 && i + 1 < count; ++i)
        Assign(s.longDayNames[i], reader.Text(days[i + 1]));
}

}  // namespace

LanguageSettings BuildLanguageSettings(std::uint16_t languageId, std::uint16_t sortId) {
    if (languageId == 0) return LanguageSettings::Ansi();
    LanguageSettings settings;
    const auto localeName = IcuLocaleName(languageId, sortId);
    const CodePage* codePage = CodePage::ForLanguage(languageId);
    // Without a locale or a code page the result is a default LanguageSettings, not the Ansi()
    // values.
    if (!localeName || !codePage) return settings;
    const LocaleReader reader(icu::Locale(IcuFormatLocaleName(*localeName).c_str()), *codePage);
    ReadNumbers(reader, settings);
    ReadDates(reader, settings);
    return settings;
}

}  // namespace lks::tablestore
