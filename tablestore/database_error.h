#pragma once

#include <stdexcept>

namespace lks::tablestore {

// The class library's database error: failures of the dataset layer that are
// not engine errors, such as an invalid field definition.
class EDatabaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace lks::tablestore
