/*
 * Builds error texts from templates and throws them as EDatabaseError. The helpers hand on the
 * source position they receive, so the exception names their caller's place and not this one.
 */
#include "dataset/dataset_error.h"

namespace lks::dataset {

std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() &&
            (pattern[i + 1] == 's' || pattern[i + 1] == 'd')) {
            // With too few arguments the placeholder is dropped, and surplus arguments are
            // ignored. Inserted text is not scanned again, so a "%s" inside an argument stays as
            // it is.
            if (next != args.end()) out.append(*next++);
            ++i;
        } else {
            // A "%" at the end or before another character is ordinary text.
            out.push_back(c);
        }
    }
    return out;
}

void DatabaseError(std::string_view message, std::source_location where) {
    throw EDatabaseError(std::string(message), where);
}

void DatabaseErrorFmt(std::string_view pattern, std::initializer_list<std::string_view> args,
                      std::source_location where) {
    throw EDatabaseError(FormatMessage(pattern, args), where);
}

}  // namespace lks::dataset
