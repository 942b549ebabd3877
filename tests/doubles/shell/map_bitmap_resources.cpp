/*
 * Finds a bitmap by its exact name; an unknown name gives a null QPixmap.
 */
#include "tests/doubles/shell/map_bitmap_resources.h"

namespace lks::shell {

QPixmap MapBitmapResources::Bitmap(const QString& name) const {
    const auto found = bitmaps.find(name);
    return found == bitmaps.end() ? QPixmap() : found->second;
}

}  // namespace lks::shell
