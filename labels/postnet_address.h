#pragma once

#include <span>
#include <string>
#include <string_view>

namespace lks::labels {

// The digits and dashes at the end of a trimmed line: a digit is appended while the tail has
// at most 13 characters, a dash when it has 5, 9 or 10 (else the tail starts again), any other
// character starts the tail again.
std::string ExtractZipTail(std::string_view line);

// The bar-code data of an address: the first ZIP code found from the last line up to the
// second (the first line is the name), with the delivery-point digits of the street line above
// it when `useDeliveryPoint` is on and the ZIP code has nine digits; empty when none is found.
std::string GetPostnetDataFromAddress(std::span<const std::string> lines, bool useDeliveryPoint);

}  // namespace lks::labels
