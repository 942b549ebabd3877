#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace lks::shell {

class BitmapResources;

// Empties the caption of a button, label or group box.
void ClearCaption(QWidget& control);

// No glyph, the caption, height ScaleForScreen(height), not flat.
void SetButtonCaptionOnly(QToolButton& button, const QString& caption, int height);

// The named bitmap as glyph, height ScaleForScreen(height), no caption, flat when
// "Tool Bar Appearance" (flat) is set.
void SetButtonGlyphOnly(QToolButton& button, const BitmapResources& bitmaps,
                        const QString& resourceName, int height, bool flat);

// The glyph, height ScaleForScreen(height), the caption, flat when flat is set.
void SetButtonGlyphAndCaption(QToolButton& button, const BitmapResources& bitmaps,
                              const QString& resourceName, const QString& caption, int height,
                              bool flat);

}  // namespace lks::shell
