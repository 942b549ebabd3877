/*
 * Cuts a list of names at its semicolons into separate strings that own their text, so the result
 * may outlive the list.
 */
#include "dataset/dataset_text.h"

namespace lks::dataset {

std::vector<std::string> SplitNames(std::string_view list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // "A; B;" gives "A", "B" and an empty last item, which is skipped. When no semicolon is left,
    // `end` becomes the size and `start` moves past it, which ends the loop.
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view item = list.substr(start, end - start);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (!item.empty()) names.emplace_back(item);
        start = end + 1;
    }
    return names;
}

}  // namespace lks::dataset
