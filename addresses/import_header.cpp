/*
 * Tells an import's title row from its data by comparing values with field names, and asks that
 * question only of the first row.
 */
#include "addresses/import_header.h"

#include "platform/text_case.h"

#include <algorithm>

namespace lks::addresses {

bool IsImportHeaderRow(std::span<const std::string> fieldNames,
                       std::span<const std::string> values) {
    bool named = false;
    const std::size_t count = std::min(fieldNames.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].empty()) continue;
        // A non-empty value beyond the last field name has nothing to match, so the row counts as
        // data.
        if (i >= count || !platform::SameText(values[i], fieldNames[i])) return false;
        named = true;
    }
    return named;
}

bool ImportHeaderFilter::Accept(std::span<const std::string> fieldNames,
                                std::span<const std::string> values) {
    if (firstRowSeen_) return true;
    firstRowSeen_ = true;
    return !IsImportHeaderRow(fieldNames, values);
}

}  // namespace lks::addresses
