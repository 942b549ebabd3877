#include "shell/bitmap_resources.h"

#include <QFile>

namespace lks::shell {

QPixmap QtResourceBitmaps::Bitmap(const QString& name) const {
    for (const char* extension : {".png", ".bmp"}) {
        const QString path = ":/bitmaps/" + name + extension;
        if (QFile::exists(path)) return QPixmap(path);
    }
    return {};
}

QPixmap MapBitmapResources::Bitmap(const QString& name) const {
    const auto found = bitmaps.find(name);
    return found == bitmaps.end() ? QPixmap() : found->second;
}

}  // namespace lks::shell
