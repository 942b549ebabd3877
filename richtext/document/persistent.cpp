/*
 * Rejects a copy between classes, naming both objects' dynamic classes through virtual ClassName.
 */
#include "richtext/document/persistent.h"

#include <stdexcept>

namespace lks::richtext {

void TPersistent::Assign(const TPersistent& source) {
    throw std::invalid_argument("Cannot assign a " + source.ClassName() + " to a " + ClassName());
}

}  // namespace lks::richtext
