/*
 * Measures a face once at a large reference size and derives every point size and resolution from
 * that by multiplication. FaceOf finds or builds the cached face, Scale gives the factor, and
 * LineMetrics and CharWidth round only the scaled result. Advances are added to the face as
 * characters are first asked for. The const methods change this cache without a lock, so calls
 * from several threads must not overlap.
 */
#include "platform/qt/qt_font_metrics.h"

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QRawFont>
#include <QString>
#include <cmath>

#include "platform/font_substitutes.h"
#include "platform/text_case.h"

namespace lks::platform {

namespace {

// Faces are measured at this pixel size and scaled down.
constexpr double kReferencePixels = 2048;

QFont ReferenceFont(const FontRequest& font) {
    QFont f(QString::fromStdString(SubstituteFontFamily(font.Family)));
    f.setPixelSize(static_cast<int>(kReferencePixels));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

// A point is 1/72 inch: 12 points at 96 dots per inch make 16 pixels, so the factor is 16 / 2048,
// and a reference advance of 1024 becomes 8 pixels.
double Scale(const FontRequest& font, int dotsPerInch) {
    return font.PointSize * dotsPerInch / 72.0 / kReferencePixels;
}

// The advance of c's glyph in the font file alone, or of its missing-glyph sign.
double AdvanceAlone(const QRawFont& font, char16_t c) {
    const QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(c)));
    // Anything but exactly one glyph index measures as zero wide.
    if (glyphs.size() != 1) return 0;
    return font.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances).value(0).x();
}

int32_t Rounded(double v) {
    return static_cast<int32_t>(std::lround(v));
}

}  // namespace

// The key leaves out size and resolution, so all sizes share one face, and "Arial" and "ARIAL"
// share it too. The returned reference stays valid as the cache grows, because a std::map does not
// move its elements.
QtFontMetrics::Face& QtFontMetrics::FaceOf(const FontRequest& font) const {
    const FaceKey key{AsciiLowerCase(font.Family), font.Bold, font.Italic};
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    Face face;
    face.Reference = ReferenceFont(font);
    const QFontMetricsF metrics(face.Reference);
    face.Alone = QRawFont::fromFont(face.Reference);
    face.Ascent = metrics.ascent();
    face.Descent = metrics.descent();
    face.Leading = std::max(metrics.leading(), 0.0);
    // The requested name decides here, not the substitute that is measured.
    const std::string lower = std::get<0>(key);
    face.Charset = lower == "symbol" || lower == "wingdings" || lower == "webdings" ? 2 : 0;
    return faces_.emplace(key, std::move(face)).first->second;
}

FontLineMetrics QtFontMetrics::LineMetrics(const FontRequest& font, int dotsPerInch) const {
    const Face& face = FaceOf(font);
    const double scale = Scale(font, dotsPerInch);
    FontLineMetrics line;
    line.Ascent = Rounded(face.Ascent * scale);
    line.Descent = Rounded(face.Descent * scale);
    // Summed from the rounded parts, so the two always fill the height exactly: 14.5 and 3.5 give
    // 15 + 4 = 19, not 18.
    line.Height = line.Ascent + line.Descent;
    line.ExternalLeading = Rounded(face.Leading * scale);
    line.Charset = face.Charset;
    return line;
}

int32_t QtFontMetrics::CharWidth(const FontRequest& font, char16_t c, int dotsPerInch) const {
    Face& face = FaceOf(font);
    auto it = face.Advances.find(c);
    if (it == face.Advances.end()) {
        // Lone surrogates have no glyph of their own.
        const bool surrogate = c >= 0xD800 && c < 0xE000;
        const bool control = QChar::category(static_cast<char32_t>(c)) == QChar::Other_Control;
        const double advance = surrogate ? 0
                               : control
                                   ? AdvanceAlone(face.Alone, c)
                                   : QFontMetricsF(face.Reference).horizontalAdvance(QChar(c));
        it = face.Advances.emplace(c, advance).first;
    }
    return Rounded(it->second * Scale(font, dotsPerInch));
}

}  // namespace lks::platform
