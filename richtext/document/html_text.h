#pragma once

// Text of the objects' HTML elements: attribute values and element content are escaped when
// written and decoded, and cut to a bound, when read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lks::richtext {

// One attribute of an element the HTML reader met: its name and its value as written (with
// its quotes, character references not decoded).
struct HTMLAttribute {
    std::string Name;
    std::string Value;
};

// The longest attribute value an object takes, and the longest content (combo-box items,
// memo text), in UTF-8 bytes; the most items a combo box takes.
inline constexpr std::size_t kMaxHTMLValue = 32 * 1024;
inline constexpr std::size_t kMaxHTMLContent = 1024 * 1024;
inline constexpr std::size_t kMaxHTMLItems = 10000;
// The longest object name taken from an element.
inline constexpr std::size_t kMaxHTMLName = 255;
// The largest size (twips) an element's rows and columns give an object: 22 inches.
inline constexpr int32_t kMaxHTMLObjectTwips = 22 * 1440;

// text with "&", "<", ">", '"', "'" and control characters written as character references.
std::string EscapeHTML(std::string_view text);
// Character references decoded: "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;" and
// decimal or hexadecimal ones. A reference to no character (zero, a surrogate, past
// U+10FFFF) gives U+FFFD; one that is not well formed stays as written.
std::string DecodeHTML(std::string_view text);
// At most maxBytes bytes of UTF-8 text, never cutting a character in two.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);
// An attribute's text: ParseHTMLAttrText, decoded, cut to kMaxHTMLValue.
std::string HTMLAttrText(std::string_view value);

}  // namespace lks::richtext
