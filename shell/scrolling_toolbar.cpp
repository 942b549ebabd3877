/*
 * Lays child widgets out in a row between two arrows and scrolls by whole buttons. Resizing, size
 * settings, arrow clicks and child changes lead to Relayout, which recomputes the positions from
 * the current children. firstShown_ carries the scroll position between those runs: Step moves it
 * and Relayout sets it to 1 once everything fits. ready_ keeps Relayout idle until the background
 * and both arrows exist.
 */
#include "shell/scrolling_toolbar.h"

#include <QChildEvent>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "platform/qt/qt_color.h"

namespace lks::shell {

namespace {

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow, const QString& hint) {
    auto* button = new QToolButton(parent);  // owned by the toolbar
    button->setArrowType(arrow);
    // Holding the arrow down repeats the click, so the row keeps scrolling.
    button->setAutoRepeat(true);
    button->setToolTip(hint);
    button->setFixedWidth(TScrollingToolbar::kArrowWidth);
    return button;
}

}  // namespace

TScrollingToolbar::TScrollingToolbar(QWidget* parent) : QFrame(parent) {
    shape_ = new QFrame(this);
    shape_->setAutoFillBackground(true);
    left_ = MakeArrow(this, Qt::LeftArrow, "Move left");
    right_ = MakeArrow(this, Qt::RightArrow, "Move right");
    connect(left_, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(right_, &QToolButton::clicked, this, [this] { Step(1); });
    PaintBackground();
    shape_->lower();
    // Creating the children above already triggers childEvent, at a time when the pointers that
    // Buttons() compares against are not all set.
    ready_ = true;
    Relayout();
}

void TScrollingToolbar::PaintBackground() {
    QPalette p = shape_->palette();
    p.setColor(QPalette::Window, platform::ToQColor(background_, palette()));
    shape_->setPalette(p);
}

void TScrollingToolbar::SetBackgroundColour(platform::Color colour) {
    background_ = colour;
    if (FullWidth()) PaintBackground();
}

void TScrollingToolbar::SetBorderSpacing(int spacing) {
    borderSpacing_ = spacing;
    Relayout();
}

void TScrollingToolbar::SetButtonHeight(int height) {
    buttonHeight_ = height;
    Relayout();
}

bool TScrollingToolbar::FullWidth() const {
    // Asks for the strip's own hidden state, since isVisible() would also be false while the
    // toolbar itself is not on screen.
    return !shape_->isHidden();
}

void TScrollingToolbar::SetFullWidth(bool fullWidth) {
    shape_->setVisible(fullWidth);
    Relayout();
}

std::vector<QWidget*> TScrollingToolbar::Buttons() const {
    std::vector<QWidget*> buttons;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget == shape_ || widget == left_ || widget == right_ ||
            widget->isWindow() || widget->isHidden())
            continue;
        buttons.push_back(widget);
    }
    return buttons;
}

void TScrollingToolbar::Step(int by) {
    firstShown_ = std::max(firstShown_ + by, 0);
    Relayout();
}

void TScrollingToolbar::Relayout() {
    if (!ready_) return;
    const int spacing = borderSpacing_;
    const int step = kArrowWidth + spacing;
    const std::vector<QWidget*> buttons = Buttons();
    // With the default spacing 4, step is 17, so three buttons of 25 need 34 + 75 = 109.
    int needed = 2 * step;
    for (QWidget* b : buttons) needed += b->width();
    if (width() >= needed) firstShown_ = 1;

    setFixedHeight(2 * spacing + buttonHeight_);
    left_->setGeometry(spacing, spacing, kArrowWidth, buttonHeight_);
    left_->setEnabled(firstShown_ > 1);

    int x = left_->geometry().x() + left_->width();
    bool cut = false;
    int k = 0;
    for (QWidget* b : buttons) {
        ++k;
        const int w = b->width();
        // At width 100 those three buttons start at 17, 42 and 67. The third would need 67 + 25 +
        // 16 = 108, so it is cut and the right arrow is enabled. Once set, cut stays set, so a
        // narrower later button cannot slip in out of order.
        if (k >= firstShown_ && width() < x + w + step - 1) cut = true;
        if (k < firstShown_ || cut) {
            // Parked just beyond the left edge instead of hidden, because Buttons() skips hidden
            // widgets and would lose it at the next layout.
            b->setGeometry(-w, spacing, w, buttonHeight_);
        } else {
            b->setGeometry(x, spacing, w, buttonHeight_);
            x += w;
        }
    }
    shape_->setGeometry(spacing, spacing, width() - 2 * spacing, buttonHeight_);
    // The lower limit keeps the right arrow from sliding over the left one: at width 20 with full
    // width on, 3 becomes 17.
    const int rightX = std::max(FullWidth() ? width() - step : x, step);
    right_->setGeometry(rightX, spacing, kArrowWidth, buttonHeight_);
    right_->setEnabled(cut);
    left_->raise();
    right_->raise();
}

void TScrollingToolbar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Relayout();
}

void TScrollingToolbar::childEvent(QChildEvent* event) {
    QFrame::childEvent(event);
    if (!ready_) return;
    if (event->removed()) {
        Relayout();
    } else if ((event->added() || event->polished()) && !relayoutQueued_) {
        // A child being added is not built yet: lay out once it is.
        relayoutQueued_ = true;
        // The flag merges several added children into one layout, and passing this as context
        // drops the call if the toolbar is destroyed first.
        QTimer::singleShot(0, this, [this] {
            relayoutQueued_ = false;
            Relayout();
        });
    }
}

}  // namespace lks::shell
