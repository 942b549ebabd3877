/*
 * Computes line heights and character widths from the em, so text layout in tests doesn't depend
 * on installed fonts. Both methods scale the em by fixed factors and round to whole device units.
 */
#include "tests/doubles/platform/fixed_font_metrics.h"

#include "platform/text_case.h"

#include <cmath>

#include <unicode/uchar.h>

namespace lks::platform {
namespace {

double Em(const FontRequest& font, int dotsPerInch) {
    return font.PointSize * dotsPerInch / 72.0;
}

bool IsSymbolFamily(const std::string& family) {
    const std::string lower = AsciiLowerCase(family);
    return lower == "symbol" || lower == "wingdings" || lower == "webdings";
}

bool IsWide(char16_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFF60);
}

bool IsNarrow(char16_t c) {
    return c == u' ' || c == u'\t' || c == 0xA0 || c == u'i' || c == u'j' || c == u'l' ||
           c == u'I' || c == u'.' || c == u',' || c == u':' || c == u';' || c == u'\'' ||
           c == u'!' || c == u'|';
}

bool IsCapital(char16_t c) {
    return u_isupper(c);
}

}  // namespace

FontLineMetrics FixedFontMetrics::LineMetrics(const FontRequest& font, int dotsPerInch) const {
    const double em = Em(font, dotsPerInch);
    FontLineMetrics m;
    m.Height = static_cast<int32_t>(std::lround(em * 1.2));
    m.Ascent = static_cast<int32_t>(std::lround(em * 0.9));
    // Taken from the rounded values so that ascent and descent add up to the height: 11 points at
    // 96 dpi gives 18, 13 and 5, where rounding 0.3 em would give 4.
    m.Descent = m.Height - m.Ascent;
    m.Charset = IsSymbolFamily(font.Family) ? 2 : 0;
    return m;
}

int32_t FixedFontMetrics::CharWidth(const FontRequest& font, char16_t c, int dotsPerInch) const {
    if (c < 0x20 && c != u'\t') return 0;
    double factor = 0.5;
    if (IsNarrow(c)) {
        factor = 0.25;
    } else if (IsWide(c)) {
        factor = 1.0;
    } else if (IsCapital(c)) {
        factor = 0.625;
    }
    if (font.Bold) factor *= 1.1;
    // Rounded once, after the bold factor: a bold capital at 12 points and 600 dpi is 68.75, so
    // 69.
    return static_cast<int32_t>(std::lround(Em(font, dotsPerInch) * factor));
}

}  // namespace lks::platform
