/*
 * Turns small text files into lists of items and back. LoadOrCreatePickList reads through
 * ReadPickList, which decodes the bytes before SplitPickList cuts them, and falls back to the
 * caller's defaults, which WritePickList stores when no file is there.
 */
#include "addresses/pick_lists.h"

#include "platform/atomic_file.h"
#include "platform/utf16.h"
#include "platform/windows1252.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace lks::addresses {

namespace fs = std::filesystem;

PickList DefaultTitles() {
    return {"Mr", "Mrs", "Ms", "Mr & Mrs", "Dr", "Rev."};
}

PickList DefaultCategories() {
    return {"Customer", "Vendor", "Employee", "Social", "Prospect"};
}

PickList SplitPickList(std::string_view text) {
    PickList items;
    // A line end at the very end leaves nothing to loop over, so it adds no item, while "A\n\nB"
    // gives "A", "" and "B".
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        items.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return items;
}

std::optional<PickList> ReadPickList(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    const std::string text = bytes.str();
    return SplitPickList(platform::IsValidUtf8(text) ? text : platform::Windows1252ToUtf8(text));
}

void WritePickList(const fs::path& file, std::span<const std::string> items) {
    std::string text;
    // Ending the last item too preserves an empty one: "A" and "" become "A\r\n\r\n", which
    // SplitPickList reads back as two items.
    for (const std::string& item : items) text += item + "\r\n";
    platform::WriteFileAtomicallyOwnerOnly(file, text);
}

PickList LoadOrCreatePickList(const fs::path& file, std::span<const std::string> defaults,
                              std::string* problem) {
    // An empty file counts as read and gives an empty list, not the defaults.
    if (auto items = ReadPickList(file)) return *items;
    PickList fallback(defaults.begin(), defaults.end());
    std::error_code ec;
    if (fs::exists(file, ec)) {
        if (problem) *problem = "Cannot read " + file.string() + "; it is kept as it is";
        return fallback;
    }
    try {
        WritePickList(file, fallback);
    } catch (const std::exception& e) {
        // A failed write is only reported; the caller still gets the defaults.
        if (problem) *problem = e.what();
    }
    return fallback;
}

}  // namespace lks::addresses
