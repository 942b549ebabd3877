#pragma once

#include "platform/key_state.h"

namespace lks::platform {

// Asks the window system for the modifier state. Under Wayland and on the offscreen
// platform the answer can be "nothing held" until a window of the program has focus.
class QtKeyState final : public KeyState {
  public:
    bool IsHeld(ModifierKey key) const override;
};

}  // namespace lks::platform
