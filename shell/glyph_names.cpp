/*
 * Maps envelope sizes, label grids and button numbers to the names of bitmaps, captions and
 * settings keys. The functions keep no state and do not depend on one another.
 */
#include "shell/glyph_names.h"

namespace lks::shell {

QString EnvelopeGlyphName(float width, float height) {
    // The limits are float literals on purpose: 6.6f is slightly below the double 6.6, so a width
    // of 6.6f would fail a test against the double. A 6.5 by 3.625 envelope falls between both
    // widths and is low: PERSONAL_BMP.
    const bool low = height < 4.75f;
    if (width >= 6.6f) return low ? "BUSINESS_BMP" : "CATALOG_BMP";
    if (width <= 5.76f) return low ? "CARD_BMP" : "TALL_BMP";
    return low ? "PERSONAL_BMP" : "TALL_BMP";
}

QString LabelSheetGlyphName(int columns, int rows) {
    // 4 by 20 has to be let through before the limit of 10 rows: 3 by 10 gives "3X10_BMP", 3 by 20
    // gives "NG_BMP".
    const bool keeps4x20 = columns == 4 && rows == 20;
    if (!keeps4x20 && (columns > 4 || rows > 10 || rows == 9)) return "NG_BMP";
    return QString::number(columns) + "X" + QString::number(rows) + "_BMP";
}

std::optional<QString> DefaultEnvelopeCaption(int number, bool metricMode) {
    static const char* const us[] = {" Business ", " Personal ", " Catalog ", " Invitation "};
    static const char* const metric[] = {" DL ", " C6 ", " C5 ", " C7 "};
    if (number < 1 || number > 4) return std::nullopt;
    return QString(metricMode ? metric[number - 1] : us[number - 1]);
}

std::optional<QString> EnvelopeCaptionKey(int number, bool metricMode) {
    static const char* const us[] = {"Business Caption", "Personal Caption", "Catalog Caption",
                                     "Invitation Caption"};
    static const char* const metric[] = {"DL Caption", "C6 Caption", "C5 Caption", "C7 Caption"};
    // Checked before the tables are indexed with number - 1; number 2 in metric mode gives "C6
    // Caption".
    if (number < 1 || number > 4) return std::nullopt;
    return QString(metricMode ? metric[number - 1] : us[number - 1]);
}

}  // namespace lks::shell
