#include "shell/bitmap_resources.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <optional>

#include "shell/core/envelope_label_services.h"
#include "shell/glyph_names.h"
#include "shell/main_toolbars.h"

// The resources live in a static library: nothing else would pull them into the program.
static void InitBitmapResources() {
    Q_INIT_RESOURCE(bitmaps);
}

namespace lks::shell {

namespace {

QString PicturePath(const QString& name) {
    for (const char* extension : {".png", ".bmp"}) {
        QString path = ":/bitmaps/" + name + extension;
        if (QFile::exists(path)) return path;
    }
    return {};
}

QString DrawingPath(const QString& name) {
    return ":/bitmaps/" + name + ".svg";
}

QPixmap Decode(const QString& name) {
    if (const QString path = PicturePath(name); !path.isEmpty()) return QPixmap(path);
    QSvgRenderer svg(DrawingPath(name));
    if (!svg.isValid()) return {};
    QPixmap pixmap(svg.defaultSize());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    svg.render(&painter);
    return pixmap;
}

QPixmap Shared(QtResourceBitmaps::Decoded& decoded, const QString& name) {
    auto known = decoded.constFind(name);
    if (known == decoded.cend()) known = decoded.insert(name, Decode(name));
    return *known;
}

// The icon of one named bitmap, made from the picture when it is first needed. It answers as
// the icon made at once from the picture answers: that icon, made late, answers for it.
class LateBitmapIconEngine final : public QIconEngine {
  public:
    LateBitmapIconEngine(std::shared_ptr<QtResourceBitmaps::Decoded> decoded, QString name)
        : decoded_(std::move(decoded)), name_(std::move(name)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Made().pixmap(size, 1.0, mode, state);
    }
    // The picture shrunk to fit, as given by pixmap().
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QPixmap picture = pixmap(size, mode, state);
        return picture.isNull() ? QSize() : picture.size();
    }
    // The picture for the rectangle, stretched over it, as an icon of pictures paints.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Made().availableSizes(mode, state);
    }
    // Whether there is no such bitmap, known without decoding it: the controls' layouts ask
    // before anything is drawn. Every compiled-in bitmap decodes (the tests read them all).
    bool isNull() override {
        if (made_) return made_->isNull();
        return PicturePath(name_).isEmpty() && !QFile::exists(DrawingPath(name_));
    }
    QString key() const override { return QStringLiteral("LateBitmapIconEngine"); }
    QIconEngine* clone() const override { return new LateBitmapIconEngine(*this); }

  private:
    const QIcon& Made() {
        if (!made_) made_ = QIcon(Shared(*decoded_, name_));
        return *made_;
    }

    std::shared_ptr<QtResourceBitmaps::Decoded> decoded_;
    QString name_;
    std::optional<QIcon> made_;
};

}  // namespace

QtResourceBitmaps::QtResourceBitmaps() : decoded_(std::make_shared<Decoded>()) {
    InitBitmapResources();
}

QPixmap QtResourceBitmaps::Bitmap(const QString& name) const {
    return Shared(*decoded_, name);
}

QIcon QtResourceBitmaps::Icon(const QString& name) const {
    return QIcon(new LateBitmapIconEngine(decoded_, name));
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
