#pragma once

#include <cstdint>

#include "platform/canvas.h"

namespace lks::richtext {

// The window an editor engine shows in, as the engine asks things of it. The Qt editor
// view implements it; tests record the calls.
class EditorWindow {
  public:
    virtual ~EditorWindow() = default;

    // Puts the deferred-update message in the window's queue; false when the window cannot
    // take it yet.
    virtual bool PostUpdateMessage() = 0;
    // Moves the pixels inside clip by (dx, dy) client pixels; the window repaints the strip
    // that the move uncovers.
    virtual void ScrollContent(int dx, int dy, const platform::PixelRect& clip) = 0;
    // Asks for a repaint of the whole client area.
    virtual void InvalidateAll() = 0;
};

}  // namespace lks::richtext
