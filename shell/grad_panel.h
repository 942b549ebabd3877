#pragma once

#include <QImage>
#include <QWidget>

#include "platform/color.h"

namespace lks::shell {

enum class TGradientStyle {
    gsHorizontal,
    gsVertical,
    gsVerticalCenter,
    gsHorizontalCenter,
    gsElliptic,
    gsRectangle,
};

enum class Bevel { None, Lowered, Raised };

// The colour a gradient uses for a stored colour: its three low bytes as red, green and blue,
// also for a system colour (whose number is used, not the colour it stands for).
QColor GradientColor(platform::Color color);

// The panel with a colour gradient behind nearly every dialog: the gradient, then the caption,
// then the bevels.
class TGradPanel : public QWidget {
  public:
    explicit TGradPanel(QWidget* parent = nullptr);

    platform::Color BeginColor() const { return begin_; }
    void SetBeginColor(platform::Color color);
    platform::Color EndColor() const { return end_; }
    void SetEndColor(platform::Color color);
    // Both colours from screen colours.
    void SetColors(const QColor& begin, const QColor& end);
    TGradientStyle GradientStyle() const { return style_; }
    void SetGradientStyle(TGradientStyle style);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment);
    Bevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(Bevel bevel);
    Bevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(Bevel bevel);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int width);

    // The panel as it paints itself, at its current size, off-screen.
    QImage Render() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Gradient, caption and bevels over the whole of `size`.
    void Paint(QPainter& painter, const QSize& size) const;
    void PaintGradient(QPainter& painter, const QSize& size) const;
    void PaintBevels(QPainter& painter, const QSize& size) const;

    platform::Color begin_ = platform::colors::kTeal;
    platform::Color end_ = platform::colors::kGreen;
    TGradientStyle style_ = TGradientStyle::gsVertical;
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    Bevel bevelInner_ = Bevel::None;
    Bevel bevelOuter_ = Bevel::Raised;
    int bevelWidth_ = 1;
};

// The gradient panel of the shell's own dialogs: no bevel, coloured later from the scheme.
TGradPanel* NewDialogGradPanel(QWidget* parent);

}  // namespace lks::shell
