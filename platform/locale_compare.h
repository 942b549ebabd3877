#pragma once

#include <string_view>

namespace lks::platform {

// Comparison of UTF-8 texts in the user's default locale without regard to case (ICU's
// collation of the default locale at secondary strength): negative, zero or positive as `a`
// sorts before, with or after `b`. Texts the collation takes as equal but that differ (in
// case) compare equal.
int CompareTextInUserLocale(std::string_view a, std::string_view b);

}  // namespace lks::platform
