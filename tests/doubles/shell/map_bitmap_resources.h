#pragma once

#include <QPixmap>
#include <QString>
#include <map>

#include "shell/bitmap_resources.h"

namespace lks::shell {

// Bitmaps held in memory by name, as a test sets them.
class MapBitmapResources final : public BitmapResources {
  public:
    std::map<QString, QPixmap> bitmaps;
    QPixmap Bitmap(const QString& name) const override;
};

}  // namespace lks::shell
