#include "shell/bmp_img.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace lks::shell {

namespace {

QImage Read(const QString& fileName, const QByteArray& format) {
    QImageReader reader(fileName, format);
    if (format.isEmpty()) reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic("Cannot load picture " + fileName.toStdString() + ": " +
                              reader.errorString().toStdString());
    return image;
}

}  // namespace

QImage LoadPictureFile(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == "JPEG" || ext == "JPG")
        return Read(fileName, "jpeg").convertToFormat(QImage::Format_RGB888);
    if (ext == "GIF") return Read(fileName, "gif");
    if (ext == "ICO") {
        const QImage icon = Read(fileName, "ico");
        QImage bitmap(icon.size(), QImage::Format_RGB888);
        bitmap.fill(Qt::white);
        QPainter(&bitmap).drawImage(0, 0, icon);
        return bitmap;
    }
    if (ext == "WMF" || ext == "EMF")
        throw EInvalidGraphic("Windows metafile pictures cannot be shown: " +
                              fileName.toStdString());
    return Read(fileName, {});
}

TBMPimg::TBMPimg(QWidget* parent) : QLabel(parent) {}

void TBMPimg::LoadFile(const QString& fileName) {
    QImage loaded = LoadPictureFile(fileName);
    picture_ = std::move(loaded);
    setPixmap(QPixmap::fromImage(picture_));
}

}  // namespace lks::shell
