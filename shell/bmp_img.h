#pragma once

#include <QImage>
#include <QLabel>
#include <stdexcept>

namespace lks::shell {

// A picture file that cannot be loaded.
class EInvalidGraphic : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Loads a picture file as a bitmap, by the file name's extension in any case: ".JPEG" and
// ".JPG" decoded as JPEG onto a 24-bit bitmap; ".GIF" as GIF; ".ICO" as an icon drawn on a
// white bitmap of its size; any other extension by the file's contents (bitmaps and the other
// formats the system reads). Windows metafiles (".WMF", ".EMF") cannot be drawn here and are
// refused. Throws EInvalidGraphic on any failure.
QImage LoadPictureFile(const QString& fileName);

// The image control for logos on the envelope and label layouts.
class TBMPimg : public QLabel {
  public:
    explicit TBMPimg(QWidget* parent = nullptr);

    // Loads the file (LoadPictureFile) and shows it; on failure the picture stays as it was
    // and the error goes on to the caller.
    void LoadFile(const QString& fileName);
    const QImage& Picture() const { return picture_; }

  private:
    QImage picture_;
};

}  // namespace lks::shell
