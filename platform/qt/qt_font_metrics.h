#pragma once

#include <QFont>
#include <QRawFont>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/font_metrics.h"

namespace lks::platform {

// Measures with the installed fonts through Qt (a QGuiApplication must exist). Names that
// documents use stand for their metric-compatible substitutes (Arial for Liberation Sans).
// Fonts are measured unhinted at one large size and scaled, so advances are the same at every
// resolution and from run to run. User-interface thread only.
class QtFontMetrics final : public FontMetrics {
  public:
    FontLineMetrics LineMetrics(const FontRequest& font, int dotsPerInch) const override;
    int32_t CharWidth(const FontRequest& font, char16_t c, int dotsPerInch) const override;

  private:
    // Advances and line metrics of one face at the reference size.
    struct Face {
        // The face at the reference size, and its own font file alone, without the fonts
        // that stand in for characters it lacks. Control characters are measured alone: no
        // font draws them, and asking every stand-in costs more than all other characters.
        QFont Reference;
        QRawFont Alone;
        double Ascent = 0;
        double Descent = 0;
        double Leading = 0;
        int32_t Charset = 0;
        std::unordered_map<char16_t, double> Advances;
    };
    using FaceKey = std::tuple<std::string, bool, bool>;

    Face& FaceOf(const FontRequest& font) const;

    mutable std::map<FaceKey, Face> faces_;
};

}  // namespace lks::platform
