#pragma once

#include <string>
#include <string_view>

namespace lks::platform {

// Whether bytes are well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool IsValidUtf8(std::string_view bytes);
// Well-formed UTF-8 as UTF-16; a broken sequence gives U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-16 as UTF-8; an unpaired surrogate gives U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Appends UTF-16 code units to UTF-8 text one at a time, keeping a lead surrogate until its
// trail arrives.
class Utf16Appender {
  public:
    void Append(std::string& out, char16_t unit);

  private:
    char16_t lead_ = 0;
};

}  // namespace lks::platform
