/*
 * Draws the program's icon in code, so no image file is needed. The picture is laid out once on a
 * 64 by 64 grid and scaled to each size that ProgramIcon collects.
 */
#include "shell/program_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lks::shell {

QImage ProgramIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.25, which makes the 44 by 32 envelope 11 by 8 pixels.
    p.scale(size / 64.0, size / 64.0);

    // The envelope.
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.setBrush(QColor(250, 250, 255));
    p.drawRect(QRectF(4, 24, 44, 32));
    QPainterPath flap;
    flap.moveTo(4, 24);
    flap.lineTo(26, 42);
    flap.lineTo(48, 24);
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);

    // The stem and its flowers, smaller towards the tip.
    p.setPen(QPen(QColor(0, 128, 0), 3));
    p.drawLine(QPointF(52, 60), QPointF(52, 6));
    p.setPen(Qt::NoPen);
    // From i = 0 to 4 the radius falls from 6.5 to 2.5 and y from 48 to 8, while x alternates
    // between 49 and 55, either side of the stem.
    for (int i = 0; i < 5; ++i) {
        const double radius = 6.5 - i;
        const double y = 48 - i * 10;
        p.setBrush(i % 2 == 0 ? QColor(90, 60, 200) : QColor(60, 90, 230));
        p.drawEllipse(QPointF(52 + (i % 2 == 0 ? -3 : 3), y), radius, radius);
    }
    return image;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}

}  // namespace lks::shell
