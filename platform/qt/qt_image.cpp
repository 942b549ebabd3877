/*
 * Converts a picture of whatever format to 32-bit ARGB and appends its rows from top to bottom to
 * one vector, so the pixel at (x, y) lies at index y * width + x.
 */
#include "platform/qt/qt_image.h"

namespace lks::platform {

Image ImageFromQImage(const QImage& source) {
    Image image;
    if (source.isNull()) return image;
    // Reading the rows as QRgb below needs this 32-bit format.
    const QImage picture = source.convertToFormat(QImage::Format_ARGB32);
    image.width = picture.width();
    image.height = picture.height();
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        image.pixels.insert(image.pixels.end(), line, line + picture.width());
    }
    return image;
}

}  // namespace lks::platform
