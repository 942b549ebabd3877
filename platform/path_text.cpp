/*
 * Fits paths to a display width counted in UTF-16 units, and screens file names with a plain
 * character search.
 */
#include "platform/path_text.h"

#include "platform/utf16.h"

#include <algorithm>

namespace lks::platform {

std::string ShortenPathText(std::string_view path, int maximum) {
    const std::size_t limit = static_cast<std::size_t>(std::clamp(maximum, 0, 255));
    const std::u16string text = Utf8ToUtf16(path);
    const std::size_t slash = text.rfind(u'/');
    if (text.size() <= limit || slash == std::u16string::npos) return std::string(path);
    const std::u16string_view tail = std::u16string_view(text).substr(slash);
    if (tail.size() >= limit) return Utf16ToUtf8(tail);
    // With limit 20 and a tail of 10, room is 10 and head 7: 7 + 3 + 10 = 20. When room is 3 or
    // less the head is empty but the dots still go in, so the text can pass the limit by up to 2.
    const std::size_t room = limit - tail.size();
    const std::size_t head = room > 3 ? room - 3 : 0;
    return Utf16ToUtf8(std::u16string_view(text).substr(0, head)) + "..." + Utf16ToUtf8(tail);
}

bool NamesFileInItsFolder(std::string_view name) {
    // The explicit length 2 keeps the NUL in the searched set; a plain literal would end before
    // it.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace lks::platform
