#pragma once

#include "richtext/document/window_control.h"

namespace lks::richtext {

// A control host that counts what it is told. Declare it before the objects it hosts, so
// that it outlives them.
class RecordingControlHost final : public ControlHost {
  public:
    void ControlChanged(WindowControl& control) override {
        ++changes;
        last = &control;
    }
    void ControlRemoved(WindowControl& control) override {
        ++removals;
        if (last == &control) last = nullptr;
    }

    int changes = 0;
    int removals = 0;
    WindowControl* last = nullptr;
};

}  // namespace lks::richtext
