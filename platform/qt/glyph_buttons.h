#pragma once

#include <QIcon>
#include <QString>

class QToolButton;

namespace lks::platform {

// Design pixels at 96 pixels per inch scaled to a screen of screenPpi, to the nearest whole
// number (halves away from zero).
int ScaleForScreen(int designPixels, int screenPpi);
// The same for the primary screen.
int ScaleForScreen(int designPixels);

// The desktop theme's icon of that name, its symbolic form first; null when the theme has
// neither.
QIcon ThemeIcon(const char* name);

// The glyph above the caption, height ScaleForScreen(height), flat when flat is set.
void SetButtonGlyphAndCaption(QToolButton& button, const QIcon& glyph, const QString& caption,
                              int height, bool flat);

}  // namespace lks::platform
