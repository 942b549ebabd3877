/*
 * Queries the keyboard at the moment of the call, not as of the last event; any key but Shift is
 * answered as Control.
 */
#include "platform/qt/qt_key_state.h"

#include <QGuiApplication>

namespace lks::platform {

bool QtKeyState::IsHeld(ModifierKey key) const {
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return held.testFlag(key == ModifierKey::Shift ? Qt::ShiftModifier : Qt::ControlModifier);
}

}  // namespace lks::platform
