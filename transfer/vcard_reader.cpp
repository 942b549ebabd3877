/*
 * Reads contacts from vCard text in steps: LogicalLines joins continued lines, ParseProperty
 * splits each into name, types and decoded value, and ReadVCards stores the value in the contact
 * begun last. The order matters, since a value has to be whole before quoted-printable is decoded,
 * and decoded before its character set is judged and Components resolves the escapes. Properties
 * outside BEGIN and END are ignored, and a card that lacks its END is still kept.
 */
#include "transfer/vcard_reader.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/utf16.h"
#include "platform/windows1252.h"

namespace lks::transfer {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The cast is needed because std::tolower is undefined for the negative values a plain char
    // can have in non-ASCII text.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

struct Property {
    std::string name;  // upper case, group removed
    // Lower case, gathered from type=, from bare parameters and from pref=.
    std::vector<std::string> types;
    bool quotedPrintable = false;
    std::string charset;
    std::string value;
};

// The logical lines: folded lines joined, quoted-printable soft breaks kept for later.
std::vector<std::string> LogicalLines(std::string_view text) {
    static constexpr std::string_view kQuotedPrintable = "quoted-printable";
    std::vector<std::string> lines;
    // Of the last line: where its name and parameters end (npos while it has no colon) and
    // whether they name the quoted-printable encoding. Both follow the line as it grows, so
    // that a long run of continued lines is read in one pass.
    std::size_t headEnd = std::string::npos;
    bool quotedPrintable = false;
    // The last line grew from `from` on: its head may reach further.
    const auto grown = [&](std::size_t from) {
        // Once the colon is found the head is complete; later growth is value text and cannot
        // change the encoding.
        if (headEnd != std::string::npos) return;
        const std::string& line = lines.back();
        headEnd = line.find(':', from);
        const std::size_t end = headEnd == std::string::npos ? line.size() : headEnd;
        // Starts 16 characters, the length of the encoding's name, before the added text, so that
        // a name cut in two by a fold is still found.
        const std::size_t start =
            from < kQuotedPrintable.size() ? 0 : from - kQuotedPrintable.size();
        if (!quotedPrintable && end > start)
            quotedPrintable =
                Lower(std::string_view(line).substr(start, end - start)).find(kQuotedPrintable) !=
                std::string::npos;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // For a last line without LF this moves past the end of the text, which ends the loop.
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const bool folded = !line.empty() && (line.front() == ' ' || line.front() == '\t');
        if (folded && !lines.empty()) {
            const std::size_t from = lines.back().size();
            // Just the one blank or tab that marks the fold is dropped; further blanks belong to
            // the text.
            lines.back() += line.substr(1);
            grown(from);
            continue;
        }
        // A quoted-printable value ending in a soft break takes the next line as it stands.
        if (!lines.empty() && !lines.back().empty() && lines.back().back() == '=' &&
            quotedPrintable) {
            // The "=" goes before the lines are joined, so "ab=" followed by "cd" gives "abcd".
            // `from` is measured after that, where the new text really begins.
            lines.back().pop_back();
            const std::size_t from = lines.back().size();
            lines.back() += line;
            grown(from);
            continue;
        }
        lines.emplace_back(line);
        // Both values still describe the previous line, so they are reset before grown scans the
        // new one from its start.
        headEnd = std::string::npos;
        quotedPrintable = false;
        grown(0);
    }
    return lines;
}

std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An "=" without two hex digits after it is copied as it stands, so malformed text passes
        // through. The digit test also keeps std::stoi from throwing; "=41" gives A.
        if (text[i] == '=' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(
                static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool ParseProperty(const std::string& line, Property& property) {
    // The colon that ends the name and parameters lies outside quoted parameter values.
    bool quoted = false;
    std::size_t colon = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos) return false;
    std::string head = line.substr(0, colon);
    property.value = line.substr(colon + 1);
    std::vector<std::string> parts;
    // The "<=" lets an empty last piece through and makes the loop run at least once, so
    // parts.front() exists even for an empty head.
    for (std::size_t at = 0; at <= head.size();) {
        std::size_t end = head.find(';', at);
        if (end == std::string::npos) end = head.size();
        parts.push_back(head.substr(at, end - at));
        at = end + 1;
    }
    std::string name = parts.front();
    // Drops the group: item1.TEL is read as TEL.
    if (const auto dot = name.find('.'); dot != std::string::npos) name = name.substr(dot + 1);
    property.name.clear();
    for (const char c : name)
        property.name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    for (std::size_t p = 1; p < parts.size(); ++p) {
        const std::string part = Lower(parts[p]);
        const auto equals = part.find('=');
        // A parameter without "=" counts as a type, the short 2.1 form: TEL;HOME gives the type
        // "home".
        const std::string key = equals == std::string::npos ? "type" : part.substr(0, equals);
        std::string values = equals == std::string::npos ? part : part.substr(equals + 1);
        // Quotes go before the list is split, so type="work,voice" gives the two types work and
        // voice.
        std::erase(values, '"');
        if (key == "encoding") {
            property.quotedPrintable = values == "quoted-printable";
        } else if (key == "charset") {
            property.charset = values;
        } else if (key == "type") {
            for (std::size_t at = 0; at <= values.size();) {
                std::size_t end = values.find(',', at);
                if (end == std::string::npos) end = values.size();
                property.types.push_back(values.substr(at, end - at));
                at = end + 1;
            }
        } else if (key == "pref") {
            // The rank is not kept: pref=1 and pref=50 leave the same mark.
            property.types.push_back("pref");
        }
    }
    // The bare form ;QUOTED-PRINTABLE has landed among the types above, so it is looked up there
    // as well.
    property.quotedPrintable =
        property.quotedPrintable || std::find(property.types.begin(), property.types.end(),
                                              "quoted-printable") != property.types.end();
    if (property.quotedPrintable) property.value = DecodeQuotedPrintable(property.value);
    // Has to follow the decoding, as the test needs the real bytes. The byte from "=FC" alone is
    // not valid UTF-8 and is therefore read as Windows-1252, giving ü.
    if (!platform::IsValidUtf8(property.value))
        property.value = platform::Windows1252ToUtf8(property.value);
    return true;
}

// The components of a structured value, escapes resolved.
std::vector<std::string> Components(std::string_view value) {
    // Starting with one empty part keeps parts.back() valid and gives even an empty value one
    // component.
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // An escaped separator is data: a\;b;c gives "a;b" and "c". A backslash at the very end
        // has nothing to escape and is kept.
        if (c == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            if (next == 'n' || next == 'N')
                parts.back() += "\r\n";
            else
                parts.back().push_back(next);
        } else if (c == ';') {
            parts.emplace_back();
        } else {
            parts.back().push_back(c);
        }
    }
    return parts;
}

std::string Part(const std::vector<std::string>& parts, std::size_t index) {
    // Components left off at the end read as empty, so an N with two parts fills the last and
    // first name and leaves the rest blank.
    return index < parts.size() ? parts[index] : std::string();
}

// A street with list commas for its lines (3.0 and 4.0) gets line breaks for them.
std::string StreetLines(const std::string& street) {
    std::string lines = street;
    // Puts a CR before each LF that lacks one. In "a\nb" the LF at 1 moves to 2 through the
    // insertion; at++ follows it, and the search resumes at 3 instead of finding the same LF
    // again.
    for (std::size_t at = 0; (at = lines.find('\n', at)) != std::string::npos; at += 1)
        if (at == 0 || lines[at - 1] != '\r') lines.insert(at++, 1, '\r');
    return lines;
}

}  // namespace

// The comparison is exact and ReadVCards stores types in lower case, so `type` must be lower case
// too: "WORK" finds nothing there.
bool VCardContact::HasType(const std::vector<std::string>& types, std::string_view type) const {
    return std::find(types.begin(), types.end(), type) != types.end();
}

std::vector<VCardContact> ReadVCards(std::string_view text) {
    std::vector<VCardContact> contacts;
    bool inside = false;
    for (const std::string& line : LogicalLines(text)) {
        Property property;
        if (!ParseProperty(line, property)) continue;
        if (property.name == "BEGIN" && Lower(property.value) == "vcard") {
            contacts.emplace_back();
            inside = true;
            continue;
        }
        if (property.name == "END") {
            inside = false;
            continue;
        }
        if (!inside) continue;
        // `inside` is set only after a contact was added, so back() has an element to refer to.
        VCardContact& contact = contacts.back();
        const auto parts = Components(property.value);
        if (property.name == "FN") {
            contact.fullName = Part(parts, 0);
        } else if (property.name == "N") {
            contact.lastName = Part(parts, 0);
            contact.firstName = Part(parts, 1);
            contact.middleName = Part(parts, 2);
            contact.prefix = Part(parts, 3);
            contact.suffix = Part(parts, 4);
        } else if (property.name == "ORG") {
            contact.organization = Part(parts, 0);
        } else if (property.name == "TITLE") {
            contact.jobTitle = Part(parts, 0);
        } else if (property.name == "NOTE") {
            contact.note = Part(parts, 0);
        } else if (property.name == "ADR") {
            VCardAddress address;
            address.types = property.types;
            std::string street = Part(parts, 2);
            // A filled second component goes on a line of its own above the street: "Flat 2" and
            // "Main Road 1" become two lines, and StreetLines then turns the LF into CR LF.
            if (std::string first = Part(parts, 1); !first.empty())
                street = std::move(first.append("\n").append(street));
            address.street = StreetLines(street);
            address.city = Part(parts, 3);
            address.state = Part(parts, 4);
            address.postalCode = Part(parts, 5);
            address.country = Part(parts, 6);
            contact.addresses.push_back(std::move(address));
        } else if (property.name == "TEL") {
            std::string number = property.value;
            // Searching backwards from position 0 tests the start of the text only; tel:+1-555
            // becomes +1-555.
            if (number.rfind("tel:", 0) == 0) number = number.substr(4);
            contact.phones.push_back({property.types, number});
        } else if (property.name == "EMAIL") {
            contact.emails.push_back(property.value);
        }
    }
    return contacts;
}

}  // namespace lks::transfer
