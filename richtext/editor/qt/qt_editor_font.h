#pragma once

// The editor's font description beside the toolkit's font, as a font dialog hands a font
// and its colour over and takes them back.

#include <QColor>
#include <QFont>

namespace lks::richtext {

class TRtFont;

// From a toolkit font: the background colour becomes none, then the colour (an invalid colour
// counts as none), the family, the size in whole points and bold, italic, underline and
// strike-out. An attached font passes each value on to its insert attribute.
void AssignQtFont(TRtFont& target, const QFont& font, const QColor& color);

// To a toolkit font: the family, the size and the four styles.
QFont ToQtFont(const TRtFont& font);
// The font's colour; invalid for none.
QColor QtFontColor(const TRtFont& font);

}  // namespace lks::richtext
