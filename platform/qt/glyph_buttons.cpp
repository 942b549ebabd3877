/*
 * Scales design sizes to the screen's resolution and dresses tool buttons with a themed glyph, a
 * caption and a height scaled that way.
 */
#include "platform/qt/glyph_buttons.h"

#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>
#include <cstdint>

namespace lks::platform {

int ScaleForScreen(int designPixels, int screenPpi) {
    const std::int64_t product = std::int64_t{designPixels} * screenPpi;
    const std::int64_t half = 48;
    // Integer division cuts toward zero, so a negative product is rounded by its magnitude: at 144
    // ppi, 5 gives (720 + 48) / 96 = 8 and -5 gives -8.
    return static_cast<int>(product >= 0 ? (product + half) / 96 : -((-product + half) / 96));
}

int ScaleForScreen(int designPixels) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, 96 leaves the design size unchanged.
    const int ppi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
    return ScaleForScreen(designPixels, ppi);
}

QIcon ThemeIcon(const char* name) {
    QIcon icon = QIcon::fromTheme(QString(name) + "-symbolic");
    if (icon.isNull()) icon = QIcon::fromTheme(name);
    return icon;
}

void SetButtonGlyphAndCaption(QToolButton& button, const QIcon& glyph, const QString& caption,
                              int height, bool flat) {
    button.setIcon(glyph);
    button.setText(caption);
    button.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button.setFixedHeight(ScaleForScreen(height));
    button.setAutoRaise(flat);
}

}  // namespace lks::platform
