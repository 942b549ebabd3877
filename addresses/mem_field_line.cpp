/*
 * Converts a field definition to and from one text line of four parts in a fixed order. Names are
 * written without escaping, so a name must not contain a semicolon if the line is to be read back.
 */
#include "addresses/mem_field_line.h"

#include <charconv>
#include <vector>

namespace lks::addresses {
namespace {

// The whole text must be a number. For "12x" it returns false but has already stored 12 in out,
// which is why the caller sets its default again.
bool ToInt(std::string_view text, int& out) {
    if (text.empty()) return false;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

}  // namespace

std::string FormatMemFieldLine(const dataset::TFieldDef& def) {
    return def.Name + ";" + std::to_string(static_cast<int>(def.DataType)) + ";" +
           std::to_string(def.Size) + ";" + (def.Required ? "1" : "0");
}

void ParseMemFieldLine(std::string_view line, dataset::TFieldDefs& defs) {
    std::vector<std::string_view> items;
    std::size_t start = 0;
    // Empty parts are kept, and there is at least one item, so items[0] exists even for an empty
    // line.
    for (;;) {
        const std::size_t end = line.find(';', start);
        items.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    int type = 1;
    int size = 1;
    if (items.size() < 2 || !ToInt(items[1], type)) type = 1;
    if (items.size() < 3 || !ToInt(items[2], size)) size = 1;
    const bool required = items.size() >= 4 && items[3] == "1";
    // Codes that do not fit a type byte stay unsupported; the layout reports them.
    const auto code = static_cast<dataset::FieldType>(type >= 0 && type <= 255 ? type : 255);
    defs.Add(items[0], code, size, required);
}

}  // namespace lks::addresses
