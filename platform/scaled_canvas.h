#pragma once

#include "platform/canvas.h"

namespace lks::platform {

// A canvas that works at another resolution than the one it draws on: positions and sizes
// given at dpiX by dpiY are turned into the target's pixels, each axis by its own factor, so
// a layout in twips lands where it belongs on a printer of unequal resolutions. Fonts stay in
// points; measurements come back in this canvas's units.
class ScaledCanvas final : public Canvas {
  public:
    ScaledCanvas(Canvas& target, int dpiX, int dpiY);
    // The point (in this canvas's units) that lands on the target's (0, 0): a printer's
    // printable area starts that far into the paper.
    void SetOrigin(int x, int y) {
        originX_ = x;
        originY_ = y;
    }

    int DpiX() const override { return dpiX_; }
    int DpiY() const override { return dpiY_; }
    void SetPen(Color color, int width) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void FrameRect(const PixelRect& rect) override;
    void FillRect(const PixelRect& rect, Color color) override;
    void SetFont(const FontRequest& font, Color color) override;
    FontLineMetrics LineMetrics() const override;
    int TextWidth(std::string_view text) const override;
    void TextOut(int x, int y, std::string_view text, int angleDegrees) override;
    void Ellipse(const PixelRect& rect, std::optional<Color> fill, bool outline) override;
    void RoundRect(const PixelRect& rect, int cornerWidth, int cornerHeight,
                   std::optional<Color> fill, bool outline) override;
    void DrawImage(const Image& image, const PixelRect& target) override;
    void PushClip(const PixelRect& rect) override;
    void ExcludeClip(const PixelRect& rect) override;
    void PopClip() override;
    void TextRun(int x, int y, std::u16string_view text, std::span<const int> advances) override;

  private:
    int X(double x) const;
    int Y(double y) const;
    PixelRect Rect(const PixelRect& rect) const;
    int BackX(int x) const;
    int BackY(int y) const;

    Canvas& target_;
    int dpiX_;
    int dpiY_;
    double scaleX_;
    double scaleY_;
    int originX_ = 0;
    int originY_ = 0;
};

}  // namespace lks::platform
