#pragma once

// Windows on screens smaller than they are: the long part of a window scrolls inside it, so
// that its buttons never fall off the bottom of the screen; a window sized or placed to fit
// its screen's free area.

#include <QScrollArea>

class QWidget;

namespace lks::platform {

// A frameless scroll area around `content`. It asks for the whole content's size, so on a screen
// with room its window shows everything unscrolled; yet it lets its window shrink to a short
// screen, scrolling the content then. It is as wide as the content needs, so only the content's
// height ever scrolls. The content keeps the background of what lies behind the area.
class FittingScrollArea : public QScrollArea {
  public:
    explicit FittingScrollArea(QWidget* content, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// Gives a top-level window the size its layout asks for, bounded by its screen's free area less
// room for the window manager's frame; never below its layout's minimum. Called once the window
// is built and before it is shown; where it is placed stays the window system's choice.
void FitOnScreen(QWidget& window);
// Centres a top-level window on its screen's free area at the size its layout lets it have
// (never below what it was given); a window that does not fit there is maximised instead, so
// that none of it lies off the screen.
void PlaceCentredOnScreen(QWidget& window);

}  // namespace lks::platform
