#pragma once

#include <QPixmap>
#include <QString>
#include <map>

namespace lks::shell {

// The program's named bitmaps (glyphs of buttons and sheets).
class BitmapResources {
  public:
    virtual ~BitmapResources() = default;
    // The bitmap of that name; a null pixmap when there is none.
    virtual QPixmap Bitmap(const QString& name) const = 0;
};

// Bitmaps compiled into the program under ":/bitmaps/", as NAME.png or NAME.bmp.
class QtResourceBitmaps final : public BitmapResources {
  public:
    QPixmap Bitmap(const QString& name) const override;
};

// Bitmaps held in memory, for tests.
class MapBitmapResources final : public BitmapResources {
  public:
    std::map<QString, QPixmap> bitmaps;
    QPixmap Bitmap(const QString& name) const override;
};

}  // namespace lks::shell
