#pragma once

#include <QPoint>
#include <QTest>
#include <QWidget>

namespace lks::testing {

// Qt takes the modifier keys of the last input event a test sends as the keys the user holds
// (QGuiApplication::keyboardModifiers(), and queryKeyboardModifiers() on the offscreen
// platform), so a click sent with Shift held leaves Shift held for every test after it.
// Sends an input event without modifiers, as releasing the keys does: no key is held after.
inline void ReleaseModifierKeys() {
    QWidget target;
    QTest::mouseRelease(&target, Qt::NoButton, Qt::NoModifier);
}

// A click with the modifier keys held, the keys released after it as a user's hand does.
inline void ClickHolding(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers held,
                         QPoint at) {
    QTest::mouseClick(widget, button, held, at);
    ReleaseModifierKeys();
}

}  // namespace lks::testing
