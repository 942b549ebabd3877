#pragma once

#include <stdexcept>

namespace lks::richtext {

// An error the document engine raises; what() is the engine's message text.
class ERtEngineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace lks::richtext
