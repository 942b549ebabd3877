/*
 * Places a sizing frame's eight handles, turns their movement into a new frame rectangle, and
 * gives the object's final size in twips. The handle table and PlaceHandles share one order, so a
 * number means the same handle in both. Move keeps the edges opposite the handle fixed and records
 * in keepRatio_ whether the last accepted move was proportional; WidthTW relies on that to choose
 * between measuring the frame and deriving the width from the height.
 */
#include "richtext/editor/frame_geometry.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

namespace lks::richtext {

namespace {

constexpr std::array<FrameHandle, kFrameHandles> kHandles{{
    {-1, -1, true, true},    // 0 top-left
    {0, 1, false, true},     // 1 top centre
    {-1, -1, false, true},   // 2 top-right
    {1, 0, false, false},    // 3 right centre
    {-1, -1, false, false},  // 4 bottom-right
    {0, 1, false, false},    // 5 bottom centre
    {-1, -1, true, false},   // 6 bottom-left
    {1, 0, true, false},     // 7 left centre
}};

constexpr int kMinSize = 16;
constexpr int kMinLineHeight = 8;

}  // namespace

const FrameHandle& HandleOf(int handle) {
    assert(handle >= 0 && handle < kFrameHandles);
    return kHandles[static_cast<std::size_t>(handle)];
}

std::array<platform::PixelRect, kFrameHandles> PlaceHandles(int width, int height) {
    const int w = kFrameHandleSize;
    const auto at = [](int x, int y) { return platform::PixelRect{x, y, x + w, y + w}; };
    return {at(0, 0),
            at((width - w) / 2, 0),
            at(width - w, 0),
            at(width - w, (height - w) / 2),
            at(width - w, height - w),
            at((width - w) / 2, height - w),
            at(0, height - w),
            at(0, (height - w) / 2)};
}

FrameSizing::FrameSizing(const platform::PixelRect& frame, double ratio, bool horizontalLine)
    : frame_(frame), ratio_(ratio), minHeight_(horizontalLine ? kMinLineHeight : kMinSize) {}

bool FrameSizing::Move(int handle, int dx, int dy) {
    const FrameHandle& h = HandleOf(handle);
    // Ignored only when both distances are within one pixel; a move of (1, 2) goes on.
    if (std::abs(dx) <= 1 && std::abs(dy) <= 1) return false;
    if (h.HorzFactor == 0) dx = 0;
    if (h.VertFactor == 0) dy = 0;
    // Moving the left or top edge right or down makes the frame smaller.
    int dw = h.MovesLeft ? -dx : dx;
    int dh = h.MovesTop ? -dy : dy;
    keepRatio_ = IsCorner(h) && ratio_ > 0;
    if (IsCorner(h)) {
        // Both sides change by the smaller of the two changes.
        const int d = std::abs(dw) < std::abs(dh) ? dw : dh;
        // Dragging the bottom-right corner by (10, 4) changes both sides by 4.
        dw = dh = d;
    }
    int width = std::max(frame_.Width() + dw, kMinSize);
    const int height = std::max(frame_.Height() + dh, minHeight_);
    if (keepRatio_) {
        // The ratio belongs to the object, not the frame, so the border comes off first. With
        // ratio 2 and a frame 108 high, the object is 100 high and the frame becomes 208 wide.
        const int inner = height - 2 * kFrameBorder;
        width =
            std::max(static_cast<int>(std::lround(2 * kFrameBorder + ratio_ * inner)), kMinSize);
    }
    if (h.MovesLeft) {
        // The right edge stays put, so the minimum width cannot push the frame sideways.
        frame_.left = frame_.right - width;
        positionChanged_ = true;
    } else {
        frame_.right = frame_.left + width;
    }
    if (h.MovesTop) {
        frame_.top = frame_.bottom - height;
        positionChanged_ = true;
    } else {
        frame_.bottom = frame_.top + height;
    }
    return true;
}

int32_t FrameSizing::HeightTW(int ppi, int zoom) const {
    // Pixels per inch at the zoom: 96 at 200 percent gives 192, so a frame 200 pixels high holds
    // an object of 192 pixels, or 1,440 twips.
    const double perInch = std::max(ppi, 1) * std::max(zoom, 1) / 100.0;
    const double twips = (frame_.Height() - 2 * kFrameBorder) * 1440.0 / perInch;
    return std::max<int32_t>(static_cast<int32_t>(std::lround(twips)), 10);
}

int32_t FrameSizing::WidthTW(int ppi, int zoom) const {
    // Taken from the height in twips, so the rounding of the frame's pixel width does not enter
    // the result.
    if (keepRatio_) return static_cast<int32_t>(std::lround(ratio_ * HeightTW(ppi, zoom)));
    const double perInch = std::max(ppi, 1) * std::max(zoom, 1) / 100.0;
    const double twips = (frame_.Width() - 2 * kFrameBorder) * 1440.0 / perInch;
    return std::max<int32_t>(static_cast<int32_t>(std::lround(twips)), 10);
}

}  // namespace lks::richtext
