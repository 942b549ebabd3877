/*
 * Loads a picture file into an image and shows it in a label. The extension picks the decoder, and
 * failures of either decoder reach the caller as EInvalidGraphic.
 */
#include "shell/bmp_img.h"

#include "letters/conv_bmp.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

namespace lks::shell {

namespace {

// A picture of another extension, decoded by what its contents are.
QImage ReadByContents(const QString& fileName) {
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic("Cannot load picture " + fileName.toStdString() + ": " +
                              reader.errorString().toStdString());
    return image;
}

}  // namespace

QImage LoadPictureFile(const QString& fileName) {
    // Upper case makes the comparison ignore case: "photo.Jpg" gives "JPG" and goes to TConvBMP,
    // while "scan.png" goes to ReadByContents.
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == "EMF")
        throw EInvalidGraphic("Enhanced metafile pictures cannot be shown: " +
                              fileName.toStdString());
    if (ext == "BMP" || ext == "JPEG" || ext == "JPG" || ext == "GIF" || ext == "ICO" ||
        ext == "WMF") {
        QImage bitmap;
        try {
            letters::TConvBMP::LoadImageFile(fileName.toStdString(), bitmap);
        } catch (const letters::EPictureLoad& e) {
            // Rethrown as the type ReadByContents throws, so callers need to catch only one.
            throw EInvalidGraphic(e.what());
        }
        return bitmap;
    }
    return ReadByContents(fileName);
}

TBMPimg::TBMPimg(QWidget* parent) : QLabel(parent) {}

void TBMPimg::LoadFile(const QString& fileName) {
    // Loaded into a local first: if this throws, the former picture stays both stored and shown.
    QImage loaded = LoadPictureFile(fileName);
    picture_ = std::move(loaded);
    setPixmap(QPixmap::fromImage(picture_));
}

}  // namespace lks::shell
