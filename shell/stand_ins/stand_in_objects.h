#pragma once

#include <vector>

#include "shell/core/envelope_objects.h"

namespace lks::shell {

// The objects the program runs with until their subsystem supplies the real one.

// The office-label definitions: none yet, so the office-label menu stays empty.
class StandInOfficeLabels final : public OfficeLabelTable {
  public:
    std::vector<Definition> Definitions() const override { return {}; }
};

}  // namespace lks::shell
