#include "shell/window_ownership.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace lks::shell {

namespace {

// Windows and dialogs take an owner; menus, tool tips and the like have their own.
bool TakesOwner(const QWidget& widget) {
    if (!widget.isWindow() || widget.parentWidget() != nullptr) return false;
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

// The window a window belongs to: its parent widget's, or else the one it is transient for.
QWidget* OwnerOf(const QWidget& window) {
    if (QWidget* parent = window.parentWidget()) return parent->window();
    const QWindow* handle = window.windowHandle();
    const QWindow* up = handle != nullptr ? handle->transientParent() : nullptr;
    if (up == nullptr) return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == up) return top;
    return nullptr;
}

}  // namespace

WindowOwnership::WindowOwnership(QWidget& mainWindow) : QObject(&mainWindow), main_(mainWindow) {
    setObjectName("WindowOwnership");
    qApp->installEventFilter(this);
}

QWidget* WindowOwnership::WorkingWindow() const {
    if (QWidget* active = QApplication::activeWindow()) return active;
    return lastActive_.data();
}

QWidget* WindowOwnership::OwnerFor(const QWidget& window) const {
    if (&window == &main_ || !TakesOwner(window)) return nullptr;
    QWidget* active = WorkingWindow();
    if (active != nullptr && active != &window && active->isVisible()) {
        // Never a cycle: a window does not come to own its own owner.
        bool ownsActive = false;
        for (const QWindow* up = active->windowHandle(); up != nullptr; up = up->transientParent())
            if (up == window.windowHandle()) ownsActive = true;
        if (!ownsActive) return active;
    }
    return main_.isVisible() ? &main_ : nullptr;
}

bool WindowOwnership::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) lastActive_ = widget;
    } else if (event->type() == QEvent::Hide && watched == lastActive_.data()) {
        // A box that closes gives the activation back to the window it belonged to, though the
        // window manager takes a moment to do so.
        QWidget* owner = OwnerOf(*lastActive_);
        for (int depth = 0; owner != nullptr && !owner->isVisible() && depth < 16; ++depth)
            owner = OwnerOf(*owner);
        lastActive_ = owner;
    }
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        QWindow* handle = window->windowHandle();
        if (handle != nullptr && handle->transientParent() == nullptr) {
            if (QWidget* owner = OwnerFor(*window); owner != nullptr && owner->windowHandle())
                handle->setTransientParent(owner->windowHandle());
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lks::shell
