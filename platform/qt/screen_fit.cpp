#include "platform/qt/screen_fit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cassert>

namespace lks::platform {

namespace {

// The height a scrolled content may shrink to: a few lines of it stay in view.
constexpr int kLeastScrolledHeight = 120;
// Room left on the screen for the title bar and borders the window manager adds.
constexpr int kFrameAllowance = 40;

// The screen the window is on, or will show on; none without a screen at all.
QScreen* ScreenOf(const QWidget& window) {
    return window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
}

}  // namespace

FittingScrollArea::FittingScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    assert(content != nullptr);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

QSize FittingScrollArea::sizeHint() const {
    const QWidget* content = widget();
    if (content == nullptr) return QScrollArea::sizeHint();
    const QMargins margins = contentsMargins();
    return content->sizeHint().expandedTo(content->minimumSizeHint()) +
           QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FittingScrollArea::minimumSizeHint() const {
    const QWidget* content = widget();
    if (content == nullptr) return QScrollArea::minimumSizeHint();
    const QSize least = content->minimumSizeHint();
    const QMargins margins = contentsMargins();
    // Room for the vertical scroll bar, which shows only when the height is short.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(least.width() + bar + margins.left() + margins.right(),
                 std::min(least.height(), kLeastScrolledHeight) + margins.top() + margins.bottom());
}

void FitOnScreen(QWidget& window) {
    assert(window.isWindow());
    const QScreen* screen = ScreenOf(window);
    if (screen == nullptr) return;
    // The window's least size is its layout's as last settled: settled again now, a layout
    // changed since does not hold the window at a stale size.
    if (QLayout* layout = window.layout()) layout->activate();
    const QSize room = screen->availableGeometry().size() - QSize(0, kFrameAllowance);
    QSize size = window.sizeHint();
    // Cut short, the scrolled part shows its scroll bar beside the content.
    if (size.height() > room.height())
        size.rwidth() += window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window);
    window.resize(size.boundedTo(room).expandedTo(window.minimumSizeHint()));
}

void PlaceCentredOnScreen(QWidget& window) {
    const QScreen* screen = ScreenOf(window);
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QSize size = window.size().expandedTo(window.minimumSizeHint());
    if (area.width() < size.width() || area.height() < size.height()) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return;
    }
    window.resize(size);
    window.move(area.center() - QRect(QPoint(), size).center());
}

}  // namespace lks::platform
