#pragma once

#include <QFrame>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/small_set.h"
#include "richtext/editor/qt/border_style.h"
#include "richtext/editor/tool_control.h"

namespace lks::richtext {

// How a bevel of a panel looks.
enum class TPanelBevel : uint8_t { bvNone, bvLowered, bvRaised };
// The etched lines a panel can draw along its top and bottom edges.
enum class TRtBevelLine : uint8_t { rtlTop, rtlBottom };
using TRtBevelLines = platform::SmallSet<TRtBevelLine, uint8_t>;

// What every tool panel shares: the outer bevel, a border in the panel's colour and the inner
// bevel painted around the children, etched lines along the top or bottom edge, and, where
// allowed, dragging the panel by an empty spot and sizing it by its right and bottom edges.
class TRtCustomToolPanel : public QFrame, public TRtToolControl {
  public:
    explicit TRtCustomToolPanel(QWidget* parent = nullptr);

    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel value);
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    TRtBevelLines BevelLines() const { return bevelLines_; }
    void SetBevelLines(TRtBevelLines value);
    // Only TrueType fonts in the panel's font lists.
    bool TrueTypeOnly() const { return trueTypeOnly_; }
    void SetTrueTypeOnly(bool value);
    uint8_t Alignment() const { return alignment_; }
    void SetAlignment(uint8_t value) { alignment_ = value; }
    // The panel can be dragged by an empty spot, and sized by its right and bottom edges.
    bool Moveable() const { return moveable_; }
    void SetMoveable(bool value) { moveable_ = value; }
    bool Sizeable() const { return sizeable_; }
    void SetSizeable(bool value) { sizeable_ = value; }
    void SetOnResize(std::function<void()> value) { onResize_ = std::move(value); }

    // What the bevels and the borders take from each side.
    int FrameMargin() const;
    // The area the children are aligned in.
    QRect ClientArea() const;

  protected:
    // After the panel's size changed; fires OnResize.
    virtual void DoResize();
    // The font lists follow TrueTypeOnly.
    virtual void TrueTypeOnlyChanged() {}

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // Where a press on the panel grips it.
    enum class Grip : uint8_t { None, Move, SizeRight, SizeBottom, SizeCorner };
    Grip GripAt(QPoint point) const;
    void UpdateMargins();

    TPanelBevel bevelInner_ = TPanelBevel::bvNone;
    TPanelBevel bevelOuter_ = TPanelBevel::bvRaised;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    TBorderStyle borderStyle_ = TBorderStyle::bsNone;
    TRtBevelLines bevelLines_;
    bool trueTypeOnly_ = false;
    uint8_t alignment_ = 2;
    bool moveable_ = false;
    bool sizeable_ = false;
    std::function<void()> onResize_;
    Grip grip_ = Grip::None;
    QPoint gripStart_;    // the press, in the parent's coordinates
    QRect gripGeometry_;  // the panel's place at the press
};

}  // namespace lks::richtext
