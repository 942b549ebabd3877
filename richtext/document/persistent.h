#pragma once

#include <string>

namespace lks::richtext {

// Base of the engine's classes that copy themselves from one another and that the class
// registry creates by name (readers, writers, text objects).
class TPersistent {
  public:
    virtual ~TPersistent() = default;

    virtual std::string ClassName() const = 0;

    // Copies the state of source into this object. The base accepts no source and throws
    // std::invalid_argument naming both classes.
    virtual void Assign(const TPersistent& source);

  protected:
    TPersistent() = default;
    TPersistent(const TPersistent&) = default;
    TPersistent& operator=(const TPersistent&) = default;
};

}  // namespace lks::richtext
