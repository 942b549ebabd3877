#include "platform/qt/form_gradient.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QSize>

namespace lks::platform {

void PaintBlueFormGradient(QPainter& painter, const QSize& client) {
    const int bandHeight = (client.height() + 255) / 256;
    for (int i = 0; i < 256; ++i)
        painter.fillRect(QRect(0, i * bandHeight, client.width(), bandHeight), QColor(0, 0, i));
}

}  // namespace lks::platform
