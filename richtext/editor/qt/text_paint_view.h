#pragma once

#include <QEvent>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "richtext/editor/editor_window.h"
#include "richtext/editor/qt/border_style.h"
#include "richtext/editor/qt/form_control_host.h"

namespace lks::richtext {

class TRtRTFTextPaint;

// The window that shows an editor engine: paints it through a canvas over QPainter (mapped
// to the engine's canvas extent in the twips mode), moves its pixels when it scrolls, takes
// its deferred-update message and draws its caret while it has the focus. The engine is not
// owned and must outlive the view.
class TextPaintView : public QWidget, public EditorWindow {
    Q_OBJECT

  public:
    // The type of the deferred-update event (window message 1029).
    static const QEvent::Type kUpdateEvent;

    explicit TextPaintView(TRtRTFTextPaint& engine, QWidget* parent = nullptr);
    // A view that owns its engine.
    explicit TextPaintView(std::unique_ptr<TRtRTFTextPaint> engine, QWidget* parent = nullptr);
    ~TextPaintView() override;

    TRtRTFTextPaint& Engine() const { return engine_; }
    // How many deferred-update messages were handled.
    int HandledUpdates() const { return handledUpdates_; }

    bool PostUpdateMessage() override;
    void ScrollContent(int dx, int dy, const platform::PixelRect& clip) override;
    void InvalidateAll() override { update(); }
    // Qt repaints only what a moved or shown child widget uncovers, which does need
    // painting; nothing else is pending here, so this only counts the calls.
    void ValidateEditorArea() override { ++validations_; }
    int Validations() const { return validations_; }
    // The caret is not drawn while disabled.
    bool CaretDisabled() const { return caretDisabled_; }
    void SetCaretDisabled(bool value);
    // bsSingle draws a one-pixel line along the window's edges (a bare view has none). The
    // text keeps its coordinates: the line lies over the client area's first column and row,
    // and the client size leaves out the last ones.
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    int BorderWidth() const { return borderStyle_ == TBorderStyle::bsSingle ? 1 : 0; }
    // Lets draw paint over the text at the next repaint only, in the window's own pixels,
    // as a picture drawn straight onto the window lasts until the window repaints. Drawings
    // asked for before that repaint are made in turn.
    void PaintOnceOverText(std::function<void(platform::Canvas&)> draw);
    // The host of the live form controls over the view.
    FormControlHost* Controls() override { return controls_.get(); }

  signals:
    // The update kinds (bit n for kind n) read when the deferred-update message arrived.
    void UpdatesArrived(uint32_t kinds);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    // The client area changed with the border; the view sizes the text to what lies inside.
    virtual void BorderChanged();

  private:
    std::unique_ptr<TRtRTFTextPaint> ownedEngine_;
    TRtRTFTextPaint& engine_;
    std::unique_ptr<FormControlHost> controls_;
    int handledUpdates_ = 0;
    bool caretDisabled_ = false;
    TBorderStyle borderStyle_ = TBorderStyle::bsNone;
    std::vector<std::function<void(platform::Canvas&)>> paintOnce_;
    int validations_ = 0;
};

}  // namespace lks::richtext
