#pragma once

#include <QFont>
#include <QRegion>
#include <vector>

#include "platform/canvas.h"

class QPainter;

namespace lks::platform {

// A canvas over a QPainter. The canvas may work at another resolution than the painter's
// device (a PDF at 1200 pixels per inch standing for a printer of 600 by 300): positions and
// sizes are scaled to the device, text is drawn and measured at the device's own resolution so
// that glyphs keep their shape.
class QtCanvas final : public Canvas {
  public:
    // Canvas pixels equal device pixels.
    explicit QtCanvas(QPainter& painter);
    QtCanvas(QPainter& painter, int dpiX, int dpiY);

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
    void TextRun(int x, int y, std::u16string_view text, std::span<const int> advances) override;
    void PushClip(const PixelRect& rect) override;
    void ExcludeClip(const PixelRect& rect) override;
    void PopClip() override;

  private:
    // The clip a PushClip found: none, or a region in device pixels.
    struct SavedClip {
        bool clipping = false;
        QRegion region;
    };
    QRect DeviceRect(const PixelRect& rect) const;
    // Sets the painter up for a closed figure: the fill as brush, the pen for the outline.
    void PrepareFigure(std::optional<Color> fill, bool outline);

    double DeviceX(double x) const { return x * scaleX_; }
    double DeviceY(double y) const { return y * scaleY_; }

    QPainter& painter_;
    int dpiX_;
    int dpiY_;
    double scaleX_;
    double scaleY_;
    Color penColor_;
    int penWidth_ = 1;
    int penX_ = 0;
    int penY_ = 0;
    QFont font_;
    Color fontColor_;
    std::vector<SavedClip> clips_;
};

}  // namespace lks::platform
