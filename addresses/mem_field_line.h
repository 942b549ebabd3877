#pragma once

#include "dataset/field_def.h"

#include <string>
#include <string_view>

namespace lks::addresses {

// One field definition as a text line: name, type code, size and required flag separated by
// ";" ("DESCRIPT;1;50;0").
std::string FormatMemFieldLine(const dataset::TFieldDef& def);

// Reads a field line into `defs`: a missing or non-numeric type code or size counts as 1, the
// required flag is set only by "1". Raises "Field name missing" or "Duplicate field name '%s'".
void ParseMemFieldLine(std::string_view line, dataset::TFieldDefs& defs);

}  // namespace lks::addresses
