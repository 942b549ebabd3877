#pragma once

#include <cstdint>

#include "platform/canvas.h"
#include "richtext/document/window_control.h"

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
    // Marks the whole client area as painted, so that a control just shown over the text
    // causes no repaint of it.
    virtual void ValidateEditorArea() = 0;
    // The host that shows the text's form controls over the window as live widgets; null
    // for a window that shows them as pictures.
    virtual ControlHost* Controls() { return nullptr; }
};

}  // namespace lks::richtext
