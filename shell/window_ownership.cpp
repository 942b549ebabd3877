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

}  // namespace

WindowOwnership::WindowOwnership(QWidget& mainWindow) : QObject(&mainWindow), main_(mainWindow) {
    setObjectName("WindowOwnership");
    qApp->installEventFilter(this);
}

QWidget* WindowOwnership::OwnerFor(const QWidget& window) const {
    if (&window == &main_ || !TakesOwner(window)) return nullptr;
    QWidget* active = QApplication::activeWindow();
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
