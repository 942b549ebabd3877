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

// Loads a picture file as a bitmap, by the file name's extension in any case: ".BMP", ".JPEG",
// ".JPG", ".GIF", ".ICO" and placeable ".WMF" through the letter window's picture loader; any
// other extension by the file's contents (the other formats the system reads). Enhanced
// metafiles (".EMF") cannot be drawn here and are refused. Throws EInvalidGraphic on any
// failure.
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
