#pragma once

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <memory>
#include <vector>

namespace lks::shell {

class EnvelopeLabelServices;

// Named bitmaps the shell's forms show besides the toolbar and sheet glyphs.
inline constexpr const char* kPrintBitmap = "RTI_PRINT";
inline constexpr const char* kDefaultLogoBitmap = "DOVE_BMP";
inline constexpr const char* kUnknownSheetBitmap = "NG_BMP";
inline constexpr const char* kMoveLeftBitmap = "MOVELEFT";
inline constexpr const char* kMoveRightBitmap = "MOVERIGHT";

// The program's named bitmaps (glyphs of buttons and sheets).
class BitmapResources {
  public:
    virtual ~BitmapResources() = default;
    // The bitmap of that name; a null pixmap when there is none.
    virtual QPixmap Bitmap(const QString& name) const = 0;
    // The bitmap of that name as the glyph of a button: the icon QIcon(Bitmap(name)) is.
    virtual QIcon Icon(const QString& name) const { return QIcon(Bitmap(name)); }
};

// Bitmaps compiled into the program under ":/bitmaps/", as NAME.png, NAME.bmp or NAME.svg (an
// SVG is drawn at the size it declares). Each is decoded once; later asks share that picture.
// Its icons decode their bitmap only when first drawn or measured, so the glyphs of a tab
// nobody opens are never read.
class QtResourceBitmaps final : public BitmapResources {
  public:
    QtResourceBitmaps();
    QPixmap Bitmap(const QString& name) const override;
    QIcon Icon(const QString& name) const override;

    // The pictures decoded so far, by name; shared with the icons, which may outlive this.
    using Decoded = QHash<QString, QPixmap>;

  private:
    std::shared_ptr<Decoded> decoded_;
};

// Every bitmap name the shell asks for: the toolbar glyphs, the glyphs of the stored envelope
// types and label kinds, and the named bitmaps above.
std::vector<QString> BitmapNamesInUse(const EnvelopeLabelServices& envelopesAndLabels);

}  // namespace lks::shell
