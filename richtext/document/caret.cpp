/*
 * Keeps the caret's bounds and decides when the window's caret is created, moved and destroyed.
 * Show is the one place that creates it, and only while the caret is active, enabled and the
 * window has a handle and the focus. Hiding destroys it, so showing it again creates a new one
 * with the current size.
 */
#include "richtext/document/caret.h"

#include <algorithm>

#include "richtext/document/rtf_text.h"

namespace lks::richtext {

bool TCaret::ConvertsUnits() const {
    return engine_ != nullptr && engine_->Options().UseLayoutResolution;
}

// Uses engine_ without a null check, so callers must ask ConvertsUnits first.
int32_t TCaret::ToScreen(int32_t n) const {
    return engine_->LayoutToScreen(n);
}

void TCaret::SetActive(bool active) {
    active_ = active;
    // The handle is looked up only on activation; a window that gets its handle later needs
    // another SetActive(true).
    if (active) hasHandle_ = window_.HasHandle();
}

void TCaret::SetDisabled(bool disabled) {
    disabled_ = disabled;
    if (disabled) Destroy();
}

void TCaret::Destroy() {
    if (created_) window_.DestroyCaret();
    created_ = false;
    visible_ = false;
}

void TCaret::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (ConvertsUnits()) {
        x = ToScreen(x);
        y = ToScreen(y);
        // Keeps a thin caret from being scaled down to zero width.
        width = std::max(ToScreen(width), 1);
        height = ToScreen(height);
    }
    if (height < kMinimumHeight) height = kMinimumHeight;
    // The size is given when the window's caret is created, so a visible caret must be destroyed
    // and recreated to change it.
    if ((width != width_ || height != height_) && visible_) {
        Show(false);
        width_ = width;
        height_ = height;
        Show(true);
    } else {
        width_ = width;
        height_ = height;
    }
    x_ = x;
    y_ = y;
    ApplyPosition();
}

void TCaret::SetWidth(int32_t width) {
    if (ConvertsUnits()) width = std::max(ToScreen(width), 1);
    width_ = width;
    if (created_) {
        // Destroy resets visible_, so the state has to be saved beforehand.
        const bool wasVisible = visible_;
        Destroy();
        Show(wasVisible);
    }
}

void TCaret::Show(bool show) {
    if (!show) {
        Destroy();
        return;
    }
    if (!active_ || !hasHandle_ || disabled_ || !window_.HasFocus()) return;
    if (!created_) {
        window_.CreateCaret(width_, height_);
        created_ = true;
    }
    ApplyPosition();
    window_.ShowCaret();
    visible_ = true;
}

void TCaret::ApplyPosition() {
    if (created_ && active_ && window_.HasFocus()) window_.SetCaretPos(x_, y_);
}

}  // namespace lks::richtext
