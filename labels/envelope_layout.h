#pragma once

// Envelope layouts: the whole arrangement of one envelope saved under a name of the user's,
// per unit system and envelope number, in the layouts folder.
//
// A layout file is named name + "~" + unit digit (0 US, 1 metric) + "~" + envelope number
// (1 to 4) + ".lyt"; the name holds letters and digits only.
//
// OFFSET | SIZE | MEANING
// -------|------|----------------------------------------------------------------
//      0 |  837 | the envelope-type record (labels/envelope_type.h), nothing after it

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "labels/envelope_type.h"
#include "labels/layout_names.h"

namespace lks::labels {

// Raised with the message to show ("can't make ...", "Can't open ...", "Error reading
// envelope layout File").
class EnvelopeLayoutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file of a layout; `layoutsDir` ends in "/".
std::string EnvelopeLayoutFileName(std::string_view layoutsDir, std::string_view name,
                                   bool metricMode, int envelopeNumber);

struct EnvelopeLayoutEntry {
    std::string name;
    std::string file;  // full path
    friend bool operator==(const EnvelopeLayoutEntry&, const EnvelopeLayoutEntry&) = default;
};

// The layouts of the folder for the unit system and envelope, sorted by name; files whose
// unit or envelope digit is not a digit are left out.
std::vector<EnvelopeLayoutEntry> ListEnvelopeLayouts(const std::string& layoutsDir, bool metricMode,
                                                     int envelopeNumber);

// Writes the record as the layout file in one step (an earlier file stays whole when the
// write fails).
void SaveEnvelopeLayout(const std::string& fileName, const EnvelopeTypeRecord& record);
// Reads a layout file; a file cut short or holding more than one record, or a record that is
// not usable, is refused whole.
EnvelopeTypeRecord LoadEnvelopeLayout(const std::string& fileName);

}  // namespace lks::labels
