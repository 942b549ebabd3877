#pragma once

#include <vector>

#include "shell/core/envelope_objects.h"

namespace lks::shell {

// The objects the program runs with until their subsystem supplies the real one.

// The envelope layout object: no layout commands yet.
class StandInEnvelopeLayouts final : public EnvelopeLayouts {};

}  // namespace lks::shell
