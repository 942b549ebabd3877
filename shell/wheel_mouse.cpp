/*
 * Takes wheel turns off a form's native window and routes them to the widget with the focus
 * instead of the one under the pointer. eventFilter passes a turn to HandleWheel, which picks a
 * route from the control's own entry, then its shown scroll bars, then the general hand-over, and
 * either calls Scroll with whole notches or sends the control a copy of the event. WatchWindow
 * must run whenever the form's native window changes, or turns go unseen. remainder_ belongs to
 * lastTarget_, the control of the previous turn.
 */
#include "shell/wheel_mouse.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

namespace lks::shell {

namespace {

constexpr int kNotch = 120;

struct Bars {
    QScrollBar* vertical = nullptr;
    QScrollBar* horizontal = nullptr;
};

// The scroll bars the control shows.
Bars ShownBars(QWidget& target) {
    Bars bars;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(&target)) {
        if (area->verticalScrollBar()->isVisibleTo(area)) bars.vertical = area->verticalScrollBar();
        if (area->horizontalScrollBar()->isVisibleTo(area))
            bars.horizontal = area->horizontalScrollBar();
    }
    return bars;
}

}  // namespace

WheelSettings ReadWheelSettings() {
    WheelSettings settings;
    settings.ScrollLines = QApplication::wheelScrollLines();
    return settings;
}

// --- TWheelCtrlList ---

void TWheelCtrlList::DropDestroyed() const {
    // A destroyed control leaves a null QPointer behind. The list is swept on access rather than
    // on destruction, which is why entries_ is mutable.
    std::erase_if(entries_, [](const WheelRouting& e) { return e.control.isNull(); });
}

void TWheelCtrlList::Add(QWidget* control, std::uint8_t kind, std::uint8_t subKind) {
    if (control == nullptr) return;
    DropDestroyed();
    for (WheelRouting& e : entries_) {
        if (e.control == control) {
            e.kind = kind;
            e.subKind = subKind;
            return;
        }
    }
    entries_.push_back({control, kind, subKind});
}

void TWheelCtrlList::Delete(int index) {
    DropDestroyed();
    if (index < 0 || index >= static_cast<int>(entries_.size()))
        throw EWheelMouseError("Invalid index to Delete procedure");
    entries_.erase(entries_.begin() + index);
}

int TWheelCtrlList::Count() const {
    DropDestroyed();
    return static_cast<int>(entries_.size());
}

WheelRouting TWheelCtrlList::At(int index) const {
    DropDestroyed();
    // The cast turns a negative index into a huge one, so at() throws std::out_of_range for it
    // too.
    return entries_.at(static_cast<std::size_t>(index));
}

std::optional<WheelRouting> TWheelCtrlList::Find(const QWidget* control) const {
    // After the sweep no entry has a null control, so looking up null finds nothing.
    DropDestroyed();
    for (const WheelRouting& e : entries_)
        if (e.control == control) return e;
    return std::nullopt;
}

// --- TWheelMouse ---

TWheelMouse::TWheelMouse(QWidget* owner) : QObject(owner), owner_(owner) {
    if (owner == nullptr || !owner->isWindow())
        throw EWheelMouseError("TWheelMouse can only be placed on a TCustomForm descendant");
    settings_ = ReadWheelSettings();
    owner->installEventFilter(this);
    WatchWindow();
}

TWheelMouse::~TWheelMouse() {
    if (window_) window_->removeEventFilter(this);
    if (owner_) owner_->removeEventFilter(this);
}

// Wheel turns reach the form's window before any of its controls: watching the window is
// what sees them first, and once.
void TWheelMouse::WatchWindow() {
    // Null until the form has a native window, which may come after construction; the Show and
    // WinIdChange events call this again.
    QWindow* window = owner_ ? owner_->windowHandle() : nullptr;
    if (window == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

bool TWheelMouse::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_) {
        if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) WatchWindow();
        if (event->type() == QEvent::ThemeChange && AutoUpdate) settings_ = ReadWheelSettings();
        return false;
    }
    // sending_ lets a turn through that reaches the window while HandleWheel is handing one on, so
    // it is not routed twice.
    if (watched != window_ || event->type() != QEvent::Wheel || sending_) return false;
    if (QApplication::applicationState() != Qt::ApplicationActive ||
        QApplication::activeWindow() != owner_)
        return false;
    return HandleWheel(static_cast<QWheelEvent&>(*event));
}

bool TWheelMouse::HandleWheel(QWheelEvent& event) {
    const int delta = event.angleDelta().y();
    if (delta == 0) return false;  // a sideways turn: left to the controls
    QWidget* target = owner_->focusWidget();
    // Part of a notch gathered for one control must not scroll the next one.
    if (target != lastTarget_) {
        lastTarget_ = target;
        remainder_ = 0;
    }
    const QPoint global = event.globalPosition().toPoint();
    if (OnRawScroll) OnRawScroll(delta, global, settings_.ScrollLines);
    // Without a focused control the turn is still used up, after OnRawScroll has seen it.
    if (target == nullptr) return true;

    const Bars bars = ShownBars(*target);
    const bool hasBar = bars.vertical != nullptr || bars.horizontal != nullptr;
    std::uint8_t kind = 0, subKind = 0;
    // An entry wins even with kind 0, which leaves the turn to the form although the control has
    // scroll bars.
    if (const auto entry = special_.Find(target)) {
        kind = entry->kind;
        subKind = entry->subKind;
    } else if (AutoMoveSBars && hasBar) {
        kind = 2;
        subKind = 2;
    } else if (SendWMToAll) {
        kind = 1;
    }
    if (kind == 0) return false;

    // A turn may be only part of a notch. Three turns of 50 give sums of 50, 100 and 150: no step
    // twice, then one step with 30 kept. Division truncates towards zero, so downward turns mirror
    // this with negative values.
    const int sum = delta + remainder_;
    int steps = sum / kNotch;
    remainder_ = sum % kNotch;
    int pages = 0;
    int linesPerStep = settings_.ScrollLines;
    // In page mode OnScroll is told 0 lines and the page count; the count goes back into steps
    // below for Scroll.
    if (settings_.ScrollLines == -1) {
        pages = steps;
        steps = 0;
        linesPerStep = 1;
    }
    if (OnScroll)
        OnScroll(target, event.modifiers(), target->mapFromGlobal(global), steps * linesPerStep,
                 pages);

    // The copy carries the full angle, not whole notches, so it is sent even when steps is 0.
    if (kind == 1) {
        // Turns arrive where the pointer is, not at the focused control: hand it over.
        QWheelEvent turn(target->mapFromGlobal(event.globalPosition()), event.globalPosition(),
                         event.pixelDelta(), event.angleDelta(), event.buttons(), event.modifiers(),
                         event.phase(), event.inverted());
        sending_ = true;
        QApplication::sendEvent(target, &turn);
        sending_ = false;
    }
    if (pages != 0) steps = pages;
    // A hidden or disabled control is not scrolled, yet the turn is still used up.
    if (kind == 2 && target->isVisible() && target->isEnabled())
        Scroll(*target, subKind, steps, linesPerStep, pages != 0);
    return true;
}

void TWheelMouse::Scroll(QWidget& target, std::uint8_t subKind, int steps, int linesPerStep,
                         bool pages) {
    if (steps == 0) return;
    if (subKind == 3 || subKind == 4) {
        const Qt::Key key = subKind == 3 ? (steps > 0 ? Qt::Key_Up : Qt::Key_Down)
                                         : (steps > 0 ? Qt::Key_Right : Qt::Key_Left);
        // One key press per notch: linesPerStep does not count here.
        for (int i = 0; i < std::abs(steps); ++i) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(&target, &release);
        }
        return;
    }
    if (subKind > 2) return;
    const Bars bars = ShownBars(target);
    QScrollBar* bar = subKind == 0               ? bars.vertical
                      : subKind == 1             ? bars.horizontal
                      : bars.vertical != nullptr ? bars.vertical
                                                 : bars.horizontal;
    if (bar == nullptr) return;
    const QAbstractSlider::SliderAction action =
        pages
            ? (steps > 0 ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd)
            : (steps > 0 ? QAbstractSlider::SliderSingleStepSub
                         : QAbstractSlider::SliderSingleStepAdd);
    // Two notches down at 3 lines give steps -2 and 6 single steps; in page mode linesPerStep is
    // 1, so they give 2 page steps.
    const int times = std::abs(steps * linesPerStep);
    for (int i = 0; i < times; ++i) bar->triggerAction(action);
}

}  // namespace lks::shell
