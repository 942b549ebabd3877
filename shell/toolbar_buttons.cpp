/*
 * Sets the face of tool buttons to caption, glyph or both, and empties captions of various
 * widgets. The functions keep no state: the caller hands in the widget and, where a glyph is
 * wanted, the bitmaps.
 */
#include "shell/toolbar_buttons.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

#include "platform/qt/glyph_buttons.h"
#include "shell/bitmap_resources.h"
#include "shell/unit_conversions.h"

namespace lks::shell {

void ClearCaption(QWidget& control) {
    // Each kind of widget keeps its caption in a different property, so the type is tried in turn;
    // a widget of no listed kind has its window title emptied.
    if (auto* button = qobject_cast<QAbstractButton*>(&control))
        button->setText(QString());
    else if (auto* label = qobject_cast<QLabel*>(&control))
        label->clear();
    else if (auto* group = qobject_cast<QGroupBox*>(&control))
        group->setTitle(QString());
    else
        control.setWindowTitle(QString());
}

void SetButtonCaptionOnly(QToolButton& button, const QString& caption, int height) {
    // The icon is removed as well as hidden by the text-only style, so no old glyph is left on the
    // button.
    button.setIcon(QIcon());
    button.setText(caption);
    button.setToolButtonStyle(Qt::ToolButtonTextOnly);
    button.setFixedHeight(ScaleForScreen(height));
    button.setAutoRaise(false);
}

void SetButtonGlyphOnly(QToolButton& button, const BitmapResources& bitmaps,
                        const QString& resourceName, int height, bool flat) {
    button.setIcon(bitmaps.Icon(resourceName));
    // The old caption is cleared too, not merely hidden by the icon-only style.
    button.setText(QString());
    button.setToolButtonStyle(Qt::ToolButtonIconOnly);
    button.setFixedHeight(ScaleForScreen(height));
    button.setAutoRaise(flat);
}

void SetButtonGlyphAndCaption(QToolButton& button, const BitmapResources& bitmaps,
                              const QString& resourceName, const QString& caption, int height,
                              bool flat) {
    // The glyph is looked up here; the namespace prefix selects the platform's function of the
    // same name, which takes an icon instead of a resource name.
    platform::SetButtonGlyphAndCaption(button, bitmaps.Icon(resourceName), caption, height, flat);
}

}  // namespace lks::shell
