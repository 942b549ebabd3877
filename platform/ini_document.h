#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::platform {

// The text of an INI file with the private-profile rules: sections and keys are found
// without regard to case and to blanks around them, and keep their spelling as written
// (a key may end in a blank). Lines the program does not touch, comments and blank lines
// included, come back out as they went in. New keys go to the end of their section, new
// sections to the end of the file. Where a section or key occurs twice the first counts.
class IniDocument {
  public:
    IniDocument() = default;

    // Accepts LF or CRLF line ends and a leading UTF-8 byte-order mark.
    static IniDocument Parse(std::string_view text);
    std::string Serialize() const;

    // The value after the "=", without surrounding blanks; nullopt when the section or
    // the key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    bool HasSection(std::string_view section) const;

    // Throws std::invalid_argument for a section or key that the file could not hold
    // (empty, a line break or NUL byte, "]" in a section, "=" in a key, a key starting
    // with "[") and for a value holding a line break or a NUL byte.
    void Set(std::string_view section, std::string_view key, std::string_view value);

  private:
    enum class LineKind { kOther, kSection, kEntry };
    struct Line {
        LineKind kind = LineKind::kOther;
        std::string text;  // the whole line as written, without its line end
        std::string name;  // section name or key, trimmed, for lookups
        std::string value;
    };

    static Line ParseLine(std::string_view text);
    // Index of the first line of `section`, or npos.
    size_t FindSection(std::string_view section) const;
    // Index one past the section's last line (the next header or the end).
    size_t SectionEnd(size_t header) const;
    size_t FindEntry(size_t header, std::string_view key) const;

    std::vector<Line> lines_;
    bool byte_order_mark_ = false;
};

// Case-insensitive equality of section and key names after trimming blanks and tabs.
bool IniNamesEqual(std::string_view a, std::string_view b);

}  // namespace lks::platform
