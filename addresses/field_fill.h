#pragma once

// Putting one value into a field of many records of the address table.

#include <string>
#include <string_view>

namespace lks::tabledb {
class TLksTable;
}

namespace lks::addresses {

class TMemLoadProgress;

struct FieldFill {
    std::string FieldName;
    // The value looked for, compared without regard to case (a to z); "*" takes every record.
    std::string LookedFor;
    // Only records whose TAG is "T".
    bool TaggedOnly = false;
    std::string NewValue;
};

// Walks the table in storage order and stores the new value in the field of every record
// that the fill takes; returns how many records changed. The table's index, its controls and
// its current record are restored afterwards, also on failure. `progress` (may be null) shows
// how far the walk is and lets the window paint.
int ReplaceFieldValue(tabledb::TLksTable& table, const FieldFill& fill,
                      TMemLoadProgress* progress = nullptr);

// The question asked before a fill: "Fill the " + display name + " field of all " [+ " tagged"]
// + " records That have  \"" + looked for + "\" in them with \"" + new value + "\"?\r\n".
std::string FillConfirmationText(std::string_view displayName, const FieldFill& fill);

}  // namespace lks::addresses
