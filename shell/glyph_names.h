#pragma once

#include <QString>
#include <optional>

namespace lks::shell {

// The bitmap resource for an envelope of width by height inches (the single-precision values
// of the envelope records): "BUSINESS_BMP", "CATALOG_BMP", "PERSONAL_BMP", "CARD_BMP" or
// "TALL_BMP".
QString EnvelopeGlyphName(float width, float height);

// The bitmap resource for a label sheet: columns "X" rows "_BMP", or "NG_BMP" for more than 4
// columns, more than 10 rows or 9 rows, except that 4 by 20 keeps "4X20_BMP".
QString LabelSheetGlyphName(int columns, int rows);

// The built-in caption of envelope button 1 to 4 in US or metric sizes; nullopt for another
// number.
std::optional<QString> DefaultEnvelopeCaption(int number, bool metricMode);

// The key of section "ENVELOPE CAPTIONS" that holds the caption of envelope button 1 to 4;
// nullopt for another number.
std::optional<QString> EnvelopeCaptionKey(int number, bool metricMode);

}  // namespace lks::shell
