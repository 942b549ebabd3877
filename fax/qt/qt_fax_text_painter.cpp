/*
 * Draws a line of fax text with a desktop font and packs it into fax bits, one per pixel, where a
 * set bit is black. Text is painted black on a white colour image, and each pixel is then cut to
 * black or white by its grey level. Measuring and drawing build their font the same way.
 */
#include "fax/qt/qt_fax_text_painter.h"

#include "platform/windows1252.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace lks::fax {

namespace {

QFont ToQFont(const FaxTextFont& font) {
    QFont qfont(QString::fromStdString(font.family));
    qfont.setPointSize(std::max(1, font.pointSize));
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    qfont.setStyleStrategy(QFont::NoAntialias);
    return qfont;
}

}  // namespace

int QtFaxTextPainter::TextHeight(const FaxTextFont& font) {
    // Measured on an image, so that the size follows its resolution and not a screen's.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter painter(&probe);
    painter.setFont(ToQFont(font));
    return painter.fontMetrics().boundingRect("Wy").height();
}

std::vector<std::uint8_t> QtFaxTextPainter::DrawText(const FaxTextFont& font, std::string_view text,
                                                     int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(ToQFont(font));
        painter.setPen(QColor(Qt::black));
        const QString unicode = QString::fromStdU16String(platform::Windows1252ToUtf16(text));
        // drawText takes the baseline, so the ascent puts the top of the font at row 0.
        painter.drawText(QPoint(0, painter.fontMetrics().ascent()), unicode);
    }
    const int bytes = BytesPerRow(width);
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(bytes) * height, 0);
    // The leftmost pixel is the highest bit of a byte: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of
    // its row.
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (qGray(row[x]) < 128)
                bits[static_cast<std::size_t>(y) * bytes + x / 8] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    return bits;
}

}  // namespace lks::fax
