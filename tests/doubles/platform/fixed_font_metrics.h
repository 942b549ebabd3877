#pragma once

#include "platform/font_metrics.h"

namespace lks::platform {

// Font metrics computed from the font size alone, the same on every machine. One em is
// PointSize * dotsPerInch / 72 device units; a line is 1.2 em high with an ascent of 0.9 em.
// Widths: 0 for control characters, 1/4 em for blanks and i, j, l and similar narrow
// letters, 1 em for ideographs and other wide characters, 5/8 em for capitals and 1/2 em
// for everything else; bold adds 1/10. Symbol fonts report character set 2, others 0.
class FixedFontMetrics final : public FontMetrics {
  public:
    FontLineMetrics LineMetrics(const FontRequest& font, int dotsPerInch) const override;
    int32_t CharWidth(const FontRequest& font, char16_t c, int dotsPerInch) const override;
};

}  // namespace lks::platform
