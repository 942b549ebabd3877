/*
 * Turns picture files into bitmaps and works out how large they stand in a letter. The file
 * extension picks the way: Qt's image reader for the common formats, or the metafile renderer for
 * placeable metafiles. Both read the file through one size-limited reader and report failure by
 * throwing EPictureLoad, which ReadPictureToInsert turns into a message. The caller then takes a
 * size in twips from one of the two size rules and passes it with the bitmap to InsertPicture.
 */
#include "letters/conv_bmp.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "richtext/document/picture_codecs.h"
#include "richtext/document/picture_object.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr int kPlaceableHeaderBytes = 22;
constexpr int kMetafilePixelsPerInch = 96;
// Six inches at 1440 twips an inch; the letterhead width of 720 is half an inch.
constexpr int kSixInchesTW = 8640;
constexpr int kLetterheadPictureTW = 720;

// The size is tested before anything is read, so an oversized file never reaches memory. A file of
// exactly kMaxFileBytes still passes.
QByteArray ReadWhole(const QString& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file.toStdString(), error);
    if (error) throw EPictureLoad("Cannot open picture " + file.toStdString() + ".");
    if (size > TConvBMP::kMaxFileBytes)
        throw EPictureLoad("The picture " + file.toStdString() + " is too large.");
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw EPictureLoad("Cannot open picture " + file.toStdString() + ": " +
                           in.errorString().toStdString());
    return in.readAll();
}

QImage Decode(const QString& file, const QByteArray& format) {
    const QByteArray bytes = ReadWhole(file);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Orientation marks in the file are ignored; the pixels stay as they are stored.
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    // The header's size is tested before the pixels are decoded, since a small file can unpack to
    // a huge picture. The product is taken in 64 bits: 70000 by 70000 would overflow an int. A
    // format that cannot tell its size beforehand goes on to the read.
    if (size.isValid() && int64_t{size.width()} * size.height() > richtext::kMaxPicturePixels)
        throw EPictureLoad("The picture " + file.toStdString() + " is too large.");
    QImage image = reader.read();
    if (image.isNull())
        throw EPictureLoad("Cannot load picture " + file.toStdString() + ": " +
                           reader.errorString().toStdString());
    return image;
}

// Reads a little-endian signed word: bytes 34 12 give 0x1234, FF FF give -1. The casts to unsigned
// keep a low byte above 0x7F from spreading its sign over the high byte. The offset is not
// checked, so callers test the length first.
int16_t Word16(const QByteArray& bytes, int offset) {
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) |
                                (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

// The pixel size comes from the header's box and units: a box 2880 units wide at 1440 units an
// inch is two inches, so 192 pixels. Absolute differences accept a box with its corners swapped,
// and a tiny picture still gets one pixel each way.
QImage DrawMetafile(const QString& file) {
    const QByteArray bytes = ReadWhole(file);
    const auto fail = [&file](const char* why) {
        return EPictureLoad("Cannot load picture " + file.toStdString() + ": " + why);
    };
    // Besides the placeable header, at least the 18 bytes of a standard metafile header must be
    // there; this also covers the fixed offsets read below.
    if (bytes.size() < kPlaceableHeaderBytes + 18) throw fail("the metafile is not whole");
    uint32_t key = 0;
    for (int i = 3; i >= 0; --i) key = (key << 8) | static_cast<uint8_t>(bytes[i]);
    if (key != kPlaceableKey) throw fail("only placeable metafiles can be read");
    const int width = std::abs(Word16(bytes, 10) - Word16(bytes, 6));
    const int height = std::abs(Word16(bytes, 12) - Word16(bytes, 8));
    const int unitsPerInch = static_cast<uint16_t>(Word16(bytes, 14));
    if (width == 0 || height == 0 || unitsPerInch == 0) throw fail("the metafile has no size");
    const int pxWidth = std::max(1, width * kMetafilePixelsPerInch / unitsPerInch);
    const int pxHeight = std::max(1, height * kMetafilePixelsPerInch / unitsPerInch);
    const platform::Image drawn = richtext::RenderMetafile(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), pxWidth,
        pxHeight);
    if (drawn.IsEmpty()) throw fail("the metafile cannot be drawn");
    QImage image(drawn.width, drawn.height, QImage::Format_ARGB32);
    // Copied row by row, four bytes a pixel, because QImage hands out its memory by scan line.
    for (int y = 0; y < drawn.height; ++y)
        std::memcpy(image.scanLine(y), drawn.pixels.data() + std::size_t(y) * drawn.width,
                    std::size_t(drawn.width) * 4);
    return image;
}

}  // namespace

// Each branch assigns the bitmap only after its decoding has succeeded, which is what keeps the
// caller's picture intact when one throws.
void TConvBMP::LoadImageFile(const std::string& file, QImage& bitmap) {
    const QString name = QString::fromStdString(file);
    const QString ext = QFileInfo(name).suffix().toUpper();
    if (ext == "BMP") {
        bitmap = Decode(name, "bmp");
    } else if (ext == "JPG" || ext == "JPEG") {
        bitmap = Decode(name, "jpeg").convertToFormat(QImage::Format_RGB888);
    } else if (ext == "PNG") {
        bitmap = Decode(name, "png");
    } else if (ext == "GIF") {
        bitmap = Decode(name, "gif");
    } else if (ext == "ICO") {
        const QImage icon = Decode(name, "ico");
        QImage drawn(icon.size(), QImage::Format_RGB888);
        // The white ground must be laid first, as the icon's transparent parts let it show
        // through. The painter is a temporary, so it has finished with the bitmap before the move.
        drawn.fill(Qt::white);
        QPainter(&drawn).drawImage(0, 0, icon);
        bitmap = std::move(drawn);
    } else if (ext == "WMF") {
        bitmap = DrawMetafile(name);
    }
}

QImage ReadPictureToInsert(const std::string& file, std::string& error) {
    QImage bitmap;
    try {
        TConvBMP::LoadImageFile(file, bitmap);
    } catch (const EPictureLoad& e) {
        error = e.what();
        return {};
    }
    // An unknown extension throws nothing and leaves the bitmap null, so it gets its message here.
    // On success the error text is not touched.
    if (bitmap.isNull())
        error = "Cannot load picture " + file + ": the file is not a picture Larkspur reads.";
    return bitmap;
}

namespace {

// Height follows from width over height: 800 by 600 at 8640 twips gives 6480. A zero side counts
// as a ratio of 1, which avoids dividing by zero and yields a square.
PictureSize WidthKept(int widthPx, int heightPx, int widthTW) {
    const double ratio = heightPx == 0 ? 1.0 : static_cast<double>(widthPx) / heightPx;
    return {widthTW, static_cast<int32_t>(std::lround(widthTW / (ratio == 0 ? 1.0 : ratio)))};
}

}  // namespace

// At 96 pixels an inch the limit is 576. A picture of 300 by 200 gets 4500 by 3000 twips; one
// exactly 576 wide still counts as small and comes to 8640, so the two rules meet at the limit.
PictureSize DocumentPictureSize(int widthPx, int heightPx, int screenPpi) {
    const int limit = 6 * screenPpi;
    if (widthPx > limit || heightPx > limit) return WidthKept(widthPx, heightPx, kSixInchesTW);
    const int ppi = std::max(screenPpi, 1);
    return {static_cast<int32_t>(std::lround(widthPx * 1440.0 / ppi)),
            static_cast<int32_t>(std::lround(heightPx * 1440.0 / ppi))};
}

PictureSize LetterheadPictureSize(int widthPx, int heightPx) {
    return WidthKept(widthPx, heightPx, kLetterheadPictureTW);
}

// A very flat picture can round to no height: 2000 by 1 at 720 twips wide gives 0. At least one
// twip is therefore asked for each way.
bool InsertPicture(richtext::TRtCustomRtfEdit& editor, const QImage& bitmap, PictureSize size) {
    return editor.InsertPicture(bitmap, std::max(size.widthTW, 1), std::max(size.heightTW, 1)) != 0;
}

}  // namespace lks::letters
