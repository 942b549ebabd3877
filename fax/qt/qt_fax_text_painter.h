#pragma once

#include "fax/fax_converter.h"

namespace lks::fax {

// Draws fax text lines with desktop fonts through a monochrome QImage.
class QtFaxTextPainter : public FaxTextPainter {
  public:
    int TextHeight(const FaxTextFont& font) override;
    std::vector<std::uint8_t> DrawText(const FaxTextFont& font, std::string_view text, int width,
                                       int height) override;
};

}  // namespace lks::fax
