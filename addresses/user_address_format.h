#pragma once

// The rules of the user-defined address format dialog, apart from its widgets: which fields
// it offers, how it previews a line and how its line boxes become a format again.

#include "addresses/address_formats.h"

#include <string>
#include <vector>

namespace lks::addresses {

class TFldObj;

// The display names the dialog offers: the address fields, and with `showAll` the phone,
// e-mail, web, keyword, category and data fields after them.
std::vector<std::string> UserFormatFieldList(const TFldObj& fieldNames, bool showAll);

// The display names of a format line's non-empty slots (an empty text for a name the table
// does not hold).
std::vector<std::string> UserFormatLineItems(const TFldObj& fieldNames,
                                             const TAddressFormatLine& line);

// A line box's items as the preview shows them: each followed by two blanks, kept to at most
// 50 characters while it grows, then trimmed of blanks at both ends.
std::string UserFormatPreviewLine(const std::vector<std::string>& items);

// The edited format with its lines taken from the boxes (display names; boxes beyond
// `lineCount` count as empty): the internal names of each box's first five items, the sample
// line count `lineCount`, and a longest line outside 35-100 replaced by 40.
AddressFormat StoreUserFormat(const AddressFormat& edited,
                              const std::vector<std::vector<std::string>>& boxes, int lineCount,
                              const TFldObj& fieldNames);

}  // namespace lks::addresses
