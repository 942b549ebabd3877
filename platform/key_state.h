#pragma once

namespace lks::platform {

enum class ModifierKey { Shift, Control };

// Whether a modifier key is held down at this moment.
class KeyState {
  public:
    virtual ~KeyState() = default;

    virtual bool IsHeld(ModifierKey key) const = 0;
};

}  // namespace lks::platform
