#pragma once

#include <QFrame>
#include <QPointer>
#include <vector>

#include "platform/color.h"

class QToolButton;

namespace lks::shell {

// A toolbar that scrolls its buttons sideways behind a left and a right arrow when it is too
// narrow for all of them. Its own children (background, arrows) come first; every other
// child that is not hidden is laid out in child order.
class TScrollingToolbar : public QFrame {
  public:
    static constexpr int kArrowWidth = 13;

    explicit TScrollingToolbar(QWidget* parent = nullptr);

    platform::Color BackgroundColour() const { return background_; }
    // Recolours the background only while FullWidth is set.
    void SetBackgroundColour(platform::Color colour);
    int BorderSpacing() const { return borderSpacing_; }
    void SetBorderSpacing(int spacing);
    int ButtonHeight() const { return buttonHeight_; }
    void SetButtonHeight(int height);
    // Whether the background strip shows (and the right arrow sits at the right edge).
    bool FullWidth() const;
    void SetFullWidth(bool fullWidth);

    // The first child shown, counted from 1; 0 before anything was laid out to fit.
    int FirstShown() const { return firstShown_; }
    QToolButton* LeftButton() const { return left_; }
    QToolButton* RightButton() const { return right_; }
    QFrame* Background() const { return shape_; }

    // Lays the children out again; it happens by itself on resizing and on children coming
    // and going.
    void Relayout();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

  private:
    std::vector<QWidget*> Buttons() const;
    void Step(int by);
    void PaintBackground();

    platform::Color background_ = platform::colors::kBtnShadow;
    int borderSpacing_ = 4;
    int buttonHeight_ = 25;
    int firstShown_ = 0;
    bool ready_ = false;
    bool relayoutQueued_ = false;
    QFrame* shape_;
    QToolButton* left_;
    QToolButton* right_;
};

}  // namespace lks::shell
