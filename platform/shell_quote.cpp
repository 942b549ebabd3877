/*
 * Leaves a word of plain characters alone and wraps any other in single quotes.
 */
#include "platform/shell_quote.h"

#include <algorithm>

namespace lks::platform {

namespace {

bool PlainInShell(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

}  // namespace

std::string QuotedForShell(std::string_view word) {
    // all_of is true for an empty word, which without the first test would vanish from the command
    // instead of becoming ''.
    if (!word.empty() && std::all_of(word.begin(), word.end(), PlainInShell))
        return std::string(word);
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace lks::platform
