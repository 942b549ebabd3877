#pragma once

#include <array>
#include <cstdint>

#include "platform/canvas.h"

namespace lks::richtext {

// The sizing frame's handles: corners and edge centres, clockwise from the top-left corner.
inline constexpr int kFrameHandles = 8;
inline constexpr int kFrameHandleSize = 7;  // pixels
inline constexpr int kFrameBorder = 4;      // pixels outside the object on every side
inline constexpr int kFrameBorderPixels = kFrameBorder;

// How a handle moves the frame: horizontal and vertical factors (-1 at a corner, which keeps
// the proportions; 0 ignores that direction) and whether it moves the left or top edge.
struct FrameHandle {
    int HorzFactor = 0;
    int VertFactor = 0;
    bool MovesLeft = false;
    bool MovesTop = false;
};
inline bool IsCorner(const FrameHandle& h) {
    return h.HorzFactor != 0 && h.VertFactor != 0;
}
const FrameHandle& HandleOf(int handle);

// Where each handle lies in a frame width by height pixels (its top-left corner).
std::array<platform::PixelRect, kFrameHandles> PlaceHandles(int width, int height);

// The sizing of an object with the frame's handles, in pixels: the frame is the object's
// rectangle grown by the border on every side.
class FrameSizing {
  public:
    // Starts sizing a frame at rect; ratio is the object's width over its height in twips
    // (0 when the height is 0); a horizontal rule may be as low as 8 pixels.
    FrameSizing(const platform::PixelRect& frame, double ratio, bool horizontalLine);

    // The handle moved dx, dy pixels since the last move; answers whether the frame changed.
    bool Move(int handle, int dx, int dy);
    const platform::PixelRect& Frame() const { return frame_; }
    bool PositionChanged() const { return positionChanged_; }

    // The object's size in twips when the sizing ends, at the screen's pixels per inch and
    // the zoom in percent: at least 10 twips, the height setting the width with the ratio kept.
    int32_t WidthTW(int ppi, int zoom) const;
    int32_t HeightTW(int ppi, int zoom) const;

  private:
    platform::PixelRect frame_;
    double ratio_;
    int minHeight_;
    bool keepRatio_ = false;
    bool positionChanged_ = false;
};

}  // namespace lks::richtext
