#pragma once

#include "dataset/field_type.h"

namespace lks::tablestore {

// The size rule of a restructure field definition: strings, bytes and
// variable bytes 1 to 250, BCD 0 to 8 (its decimals), every other type 0.
// Any other size raises dataset::EDatabaseError "Invalid field size".
void CheckFieldDefSize(dataset::FieldType type, int size);

}  // namespace lks::tablestore
