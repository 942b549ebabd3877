#include "platform/qt/form_gradient.h"

#include <QCheckBox>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSize>
#include <QToolButton>

#include <typeinfo>

namespace lks::platform {

void PaintBlueFormGradient(QPainter& painter, const QSize& client) {
    const int bandHeight = (client.height() + 255) / 256;
    for (int i = 0; i < 256; ++i)
        painter.fillRect(QRect(0, i * bandHeight, client.width(), bandHeight), QColor(0, 0, i));
}

namespace {

// Text that the widget itself draws over its parent rather than on a face of its own.
bool DrawsTextOnItsParent(const QWidget& widget) {
    if (qobject_cast<const QLabel*>(&widget) != nullptr ||
        qobject_cast<const QCheckBox*>(&widget) != nullptr ||
        qobject_cast<const QRadioButton*>(&widget) != nullptr ||
        qobject_cast<const QGroupBox*>(&widget) != nullptr)
        return !widget.autoFillBackground();
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) return button->isFlat();
    if (const auto* button = qobject_cast<const QToolButton*>(&widget)) return button->autoRaise();
    return false;
}

}  // namespace

void UseLightTextOnBlueGradient(QWidget& form) {
    for (QWidget* widget : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (widget->testAttribute(Qt::WA_SetPalette) || !widget->styleSheet().isEmpty()) continue;
        // A plain container without a background of its own shows the gradient too.
        // (By its type: a painting subclass without a meta-object of its own
        // reports QWidget's.)
        if (typeid(*widget) == typeid(QWidget) && !widget->autoFillBackground()) {
            UseLightTextOnBlueGradient(*widget);
            continue;
        }
        if (!DrawsTextOnItsParent(*widget)) continue;
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::ButtonText, Qt::white);
        widget->setPalette(palette);
    }
}

}  // namespace lks::platform
