#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "shell/stretch_move_geometry.h"

class QRubberBand;

namespace lks::shell {

// Raised when the frame is asked to attach to a form.
class EBadChild : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A transparent frame laid over one control of a layout surface: dragging it moves the
// control, dragging its handles resizes it, with a rubber band showing where it will land;
// the arrow keys nudge it by one pixel. While attached it holds the mouse, and presses
// outside the control reach the control under the pointer (or the surface).
class TMyStretchMove : public QWidget {
  public:
    explicit TMyStretchMove(QWidget* parent = nullptr);
    ~TMyStretchMove() override;

    // Attaches the frame to `control` (in place of any attached one) and takes the mouse and
    // the focus. A window is refused with EBadChild; null does nothing.
    void AttachTo(QWidget* control);
    // Empties the list, clears Locked, and shrinks, disables and hides the frame.
    void Detach();
    bool IsAttached() const;

    // Moves and resizes the attached controls along with the frame (nothing while Locked).
    void SetBounds(int left, int top, int width, int height);

    // The outline or handles: Color while exactly one control is attached, else
    // SecondaryColor.
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    QColor SecondaryColor() const { return secondaryColor_; }
    void SetSecondaryColor(const QColor& color);

    bool Locked = false;
    std::uint8_t GridX = 1;
    std::uint8_t GridY = 1;
    // True when either grid step is above 1; setting it gives steps of 8, clearing it of 1.
    bool SnapToGrid() const { return GridX > 1 || GridY > 1; }
    void SetSnapToGrid(bool snap);
    // Whether the handles are drawn and the sizing cursors shown.
    bool Resizing() const { return resizing_; }
    void SetResizing(bool resizing);

    // The rubber band in the parent's coordinates; empty while none is shown.
    QRect RubberBand() const { return band_; }
    HandleKind Handle() const { return handle_; }
    bool Dragging() const { return dragging_; }

    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)> OnMouseDown;
    std::function<void(Qt::KeyboardModifiers, QPoint)> OnMouseMove;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)> OnMouseUp;
    std::function<void(int key, Qt::KeyboardModifiers)> OnKeyDown;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void StartDrag(const QPoint& at);
    QPoint Clamped(const QPoint& point) const;
    void DrawBand(const QPoint* drop);
    void PassThrough(QMouseEvent* event);
    void Release();
    std::vector<QWidget*> Controls() const;

    std::vector<QPointer<QWidget>> controls_;
    QColor color_{Qt::black};
    QColor secondaryColor_{Qt::gray};
    bool resizing_ = false;
    bool dragging_ = false;
    QPoint dragStart_;
    HandleKind handle_ = HandleKind::None;
    QRect band_;
    QPointer<QRubberBand> rubberBand_;  // owned by the parent
};

}  // namespace lks::shell
