#pragma once

// Operating-system failures (errno values) as engine codes.

#include "tablestore/engine_error.h"

namespace lks::tablestore {

EngineErrorCode MapOsError(int errorNumber);

// The engine code of the failure, negated, as the file list answers it.
inline int NegatedOsError(int errorNumber) {
    return -static_cast<int>(MapOsError(errorNumber));
}

}  // namespace lks::tablestore
