#include "shell/bitmap_resources.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>

#include "shell/core/envelope_label_services.h"
#include "shell/glyph_names.h"
#include "shell/main_toolbars.h"

// The resources live in a static library: nothing else would pull them into the program.
static void InitBitmapResources() {
    Q_INIT_RESOURCE(bitmaps);
}

namespace lks::shell {

QtResourceBitmaps::QtResourceBitmaps() {
    InitBitmapResources();
}

QPixmap QtResourceBitmaps::Bitmap(const QString& name) const {
    for (const char* extension : {".png", ".bmp"}) {
        const QString path = ":/bitmaps/" + name + extension;
        if (QFile::exists(path)) return QPixmap(path);
    }
    QSvgRenderer svg(":/bitmaps/" + name + ".svg");
    if (!svg.isValid()) return {};
    QPixmap pixmap(svg.defaultSize());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    svg.render(&painter);
    return pixmap;
}

std::vector<QString> BitmapNamesInUse(const EnvelopeLabelServices& envelopesAndLabels) {
    std::vector<QString> names{kPrintBitmap, kDefaultLogoBitmap, kUnknownSheetBitmap,
                               kMoveLeftBitmap, kMoveRightBitmap};
    for (MainToolbar toolbar :
         {MainToolbar::Database, MainToolbar::AddressBook, MainToolbar::Envelopes}) {
        for (const ToolbarButtonDefinition& button : ToolbarButtons(toolbar)) {
            names.emplace_back(button.glyphOnly);
            names.emplace_back(button.glyphWithCaption);
        }
    }
    for (int number = 1; number <= 4; ++number) {
        const auto size = envelopesAndLabels.EnvelopeSizeOf(number);
        names.push_back(EnvelopeGlyphName(size.width, size.height));
    }
    // Any tall envelope the user stores.
    names.push_back(EnvelopeGlyphName(4.0f, 6.0f));
    for (int kind = 0; kind < EnvelopeLabelServices::kStoredKinds; ++kind) {
        const auto sheet = envelopesAndLabels.LabelKindOf(kind);
        names.push_back(LabelSheetGlyphName(sheet.columns, sheet.rows));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace lks::shell
