/*
 * Each listed number gets its Qt shape through one switch, and the rest, such as 0, -5 and
 * positive numbers, fall to the default.
 */
#include "richtext/editor/qt/cursor_numbers.h"

namespace lks::richtext {

// Two pairs share a shape (-13 with -18, -17 with -19), so a shape cannot be turned back into one
// number. -1 answers BlankCursor, a real shape that hides the pointer, which callers must keep
// apart from nullopt.
std::optional<Qt::CursorShape> CursorShapeOf(int16_t number) {
    switch (number) {
        case -1:
            return Qt::BlankCursor;
        case -2:
            return Qt::ArrowCursor;
        case -3:
            return Qt::CrossCursor;
        case -4:
            return Qt::IBeamCursor;
        case -6:
            return Qt::SizeBDiagCursor;
        case -7:
            return Qt::SizeVerCursor;
        case -8:
            return Qt::SizeFDiagCursor;
        case -9:
            return Qt::SizeHorCursor;
        case -10:
            return Qt::UpArrowCursor;
        case -11:
            return Qt::WaitCursor;
        case -12:
            return Qt::DragMoveCursor;
        case -13:
        case -18:
            return Qt::ForbiddenCursor;
        case -14:
            return Qt::SplitHCursor;
        case -15:
            return Qt::SplitVCursor;
        case -16:
            return Qt::DragCopyCursor;
        case -17:
        case -19:
            return Qt::BusyCursor;
        case -20:
            return Qt::WhatsThisCursor;
        case -21:
            return Qt::PointingHandCursor;
        case -22:
            return Qt::SizeAllCursor;
        default:
            return std::nullopt;
    }
}

}  // namespace lks::richtext
