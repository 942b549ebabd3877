// Draws the 512 glyphs of the fax font resource from Liberation Mono. Each glyph is drawn
// with square pixels twice as tall as its stored rows, then every two rows are joined,
// since a standard-resolution fax line is twice as tall as a pixel is wide.

#include "platform/windows1252.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

struct Cell {
    int width;
    int rows;
    int bytesPerRow;
    int pixelSize;
    int baseline;  // in drawn (doubled) rows
};

void DrawGlyphs(const Cell& cell, std::vector<unsigned char>& out) {
    QFont font("Liberation Mono");
    font.setPixelSize(cell.pixelSize);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics metrics(font);
    const int tall = cell.rows * 2;
    for (int code = 0; code < 256; ++code) {
        QImage image(cell.width, tall, QImage::Format_RGB32);
        image.fill(Qt::white);
        const char32_t unicode =
            lks::platform::Windows1252ToUnicode(static_cast<unsigned char>(code));
        if (code >= 0x20 && code != 0x7F && unicode != 0xFFFD) {
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            const QString text = QString::fromUcs4(&unicode, 1);
            const int x = (cell.width - metrics.horizontalAdvance(text)) / 2;
            painter.drawText(x, cell.baseline, text);
        }
        for (int row = 0; row < cell.rows; ++row) {
            std::vector<unsigned char> bytes(cell.bytesPerRow, 0);
            for (int x = 0; x < cell.width; ++x) {
                const bool black = qGray(image.pixel(x, row * 2)) < 128 ||
                                   qGray(image.pixel(x, row * 2 + 1)) < 128;
                if (black) bytes[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lks_make_fax_font OUTPUT\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    std::vector<unsigned char> resource;
    DrawGlyphs({12, 8, 2, 17, 12}, resource);
    DrawGlyphs({20, 16, 3, 30, 25}, resource);
    if (resource.size() != 16384) {
        std::fprintf(stderr, "unexpected size %zu\n", resource.size());
        return 1;
    }
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(resource.data()),
               static_cast<std::streamsize>(resource.size()));
    return file ? 0 : 1;
}
