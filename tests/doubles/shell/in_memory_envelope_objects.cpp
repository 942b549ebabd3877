/*
 * Looks up a return address by description and hands back its lines without the empty ones.
 */
#include "tests/doubles/shell/in_memory_envelope_objects.h"

namespace lks::shell {

void InMemoryReturnAddresses::GetLines(const std::string& description,
                                       std::vector<std::string>& lines) {
    const auto found = addresses.find(description);
    // An unknown description leaves the caller's lines as they were.
    if (found == addresses.end()) return;
    lines.clear();
    for (const std::string& line : found->second)
        if (!line.empty()) lines.push_back(line);
}

}  // namespace lks::shell
