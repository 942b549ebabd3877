#pragma once

#include "platform/key_state.h"

namespace lks::platform {

// A KeyState for tests: reports what it is told.
class FakeKeyState final : public KeyState {
  public:
    FakeKeyState(bool shift = false, bool control = false) : shift_(shift), control_(control) {}

    bool IsHeld(ModifierKey key) const override {
        return key == ModifierKey::Shift ? shift_ : control_;
    }
    void Hold(ModifierKey key, bool held = true) {
        (key == ModifierKey::Shift ? shift_ : control_) = held;
    }

  private:
    bool shift_;
    bool control_;
};

}  // namespace lks::platform
