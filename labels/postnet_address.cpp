/*
 * Finds the ZIP code at the end of an address line and makes bar-code data of it. ExtractZipTail
 * collects a line's closing digits and dashes, Accepted judges them by length and dash places, and
 * GetPostnetDataFromAddress tries the lines from the last upward until one passes.
 */
#include "labels/postnet_address.h"

#include <algorithm>

namespace lks::labels {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool Accepted(const std::string& tail) {
    // Positions count from 1, so dashAt(6) looks at the character after the first five digits, as
    // in "99000-1234".
    const auto dashAt = [&tail](std::size_t position) { return tail[position - 1] == '-'; };
    switch (tail.size()) {
        case 5:
        case 9:
        case 11:
            return true;
        case 10:
            return dashAt(6);
        case 12:
            return dashAt(6) || dashAt(10);
        case 13:
            return dashAt(6) && dashAt(11);
        default:
            return false;
    }
}

}  // namespace

std::string ExtractZipTail(std::string_view line) {
    std::string tail;
    for (const char c : Trim(line)) {
        if (IsDigit(c)) {
            // The tail can grow to 14 characters, one more than the longest accepted form, so an
            // overlong number is refused instead of passing as its first 13.
            if (tail.size() <= 13) tail += c;
        } else if (c == '-' && (tail.size() == 5 || tail.size() == 9 || tail.size() == 10)) {
            tail += c;
        } else {
            tail.clear();
        }
    }
    return tail;
}

std::string GetPostnetDataFromAddress(std::span<const std::string> lines, bool useDeliveryPoint) {
    if (lines.size() < 2) return {};
    std::string data;
    std::size_t found = 0;
    for (std::size_t i = lines.size() - 1; i >= 1; --i) {
        std::string tail = ExtractZipTail(lines[i]);
        if (Accepted(tail)) {
            data = std::move(tail);
            found = i;
            break;
        }
    }
    if (data.empty()) return {};
    const auto digits = std::count_if(data.begin(), data.end(), IsDigit);
    if (useDeliveryPoint && found >= 1 && digits == 9) {
        const std::string& street = lines[found - 1];
        const auto end = std::find_if_not(street.begin(), street.end(), IsDigit);
        const std::string run(street.begin(), end);
        // With "99000-1234" below "500 Broadway" the run is "500" and "00" is added, giving
        // "99000-123400". A house number of 7 adds "07", and a street line that starts with no
        // digit adds nothing.
        if (run.size() == 1) data += "0" + run;
        if (run.size() >= 2) data += run.substr(run.size() - 2);
    }
    return data;
}

}  // namespace lks::labels
