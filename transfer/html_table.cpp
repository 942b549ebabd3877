/*
 * Turns the bytes of an HTML page into UTF-8 and the page's first table into a grid of strings.
 * The two steps are separate calls: HtmlPageToUtf8 settles the encoding from the byte order mark,
 * the declared charset or the bytes themselves, and ReadHtmlTable expects its result. Reading goes
 * in two passes: TableReader walks the markup once and collects the cells of each row as written,
 * with their spans, then ReadHtmlTable places them in columns. Broken markup raises no error;
 * unclosed tags, cells and rows end where the next one starts or the page ends.
 */
#include "transfer/html_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/text_codec.h"
#include "platform/utf16.h"
#include "platform/windows1252.h"

namespace lks::transfer {

namespace {

// One named reference. Reference finds it by binary search comparing bytes, so the table has to
// stay in byte order: capitals before small letters, digits before letters, a short name before a
// longer one that starts with it ("sup", "sup1"). Names differ by case: "Dagger" and "dagger" are
// two characters.
struct Entity {
    std::string_view name;
    char32_t code;
};

// The named character references of HTML 4, sorted by name.
constexpr Entity kEntities[] = {
    {"AElig", 0xC6},     {"Aacute", 0xC1},    {"Acirc", 0xC2},    {"Agrave", 0xC0},
    {"Alpha", 0x391},    {"Aring", 0xC5},     {"Atilde", 0xC3},   {"Auml", 0xC4},
    {"Beta", 0x392},     {"Ccedil", 0xC7},    {"Chi", 0x3A7},     {"Dagger", 0x2021},
    {"Delta", 0x394},    {"ETH", 0xD0},       {"Eacute", 0xC9},   {"Ecirc", 0xCA},
    {"Egrave", 0xC8},    {"Epsilon", 0x395},  {"Eta", 0x397},     {"Euml", 0xCB},
    {"Gamma", 0x393},    {"Iacute", 0xCD},    {"Icirc", 0xCE},    {"Igrave", 0xCC},
    {"Iota", 0x399},     {"Iuml", 0xCF},      {"Kappa", 0x39A},   {"Lambda", 0x39B},
    {"Mu", 0x39C},       {"Ntilde", 0xD1},    {"Nu", 0x39D},      {"OElig", 0x152},
    {"Oacute", 0xD3},    {"Ocirc", 0xD4},     {"Ograve", 0xD2},   {"Omega", 0x3A9},
    {"Omicron", 0x39F},  {"Oslash", 0xD8},    {"Otilde", 0xD5},   {"Ouml", 0xD6},
    {"Phi", 0x3A6},      {"Pi", 0x3A0},       {"Prime", 0x2033},  {"Psi", 0x3A8},
    {"Rho", 0x3A1},      {"Scaron", 0x160},   {"Sigma", 0x3A3},   {"THORN", 0xDE},
    {"Tau", 0x3A4},      {"Theta", 0x398},    {"Uacute", 0xDA},   {"Ucirc", 0xDB},
    {"Ugrave", 0xD9},    {"Upsilon", 0x3A5},  {"Uuml", 0xDC},     {"Xi", 0x39E},
    {"Yacute", 0xDD},    {"Yuml", 0x178},     {"Zeta", 0x396},    {"aacute", 0xE1},
    {"acirc", 0xE2},     {"acute", 0xB4},     {"aelig", 0xE6},    {"agrave", 0xE0},
    {"alefsym", 0x2135}, {"alpha", 0x3B1},    {"amp", 0x26},      {"and", 0x2227},
    {"ang", 0x2220},     {"aring", 0xE5},     {"asymp", 0x2248},  {"atilde", 0xE3},
    {"auml", 0xE4},      {"bdquo", 0x201E},   {"beta", 0x3B2},    {"brvbar", 0xA6},
    {"bull", 0x2022},    {"cap", 0x2229},     {"ccedil", 0xE7},   {"cedil", 0xB8},
    {"cent", 0xA2},      {"chi", 0x3C7},      {"circ", 0x2C6},    {"clubs", 0x2663},
    {"cong", 0x2245},    {"copy", 0xA9},      {"crarr", 0x21B5},  {"cup", 0x222A},
    {"curren", 0xA4},    {"dArr", 0x21D3},    {"dagger", 0x2020}, {"darr", 0x2193},
    {"deg", 0xB0},       {"delta", 0x3B4},    {"diams", 0x2666},  {"divide", 0xF7},
    {"eacute", 0xE9},    {"ecirc", 0xEA},     {"egrave", 0xE8},   {"empty", 0x2205},
    {"emsp", 0x2003},    {"ensp", 0x2002},    {"epsilon", 0x3B5}, {"equiv", 0x2261},
    {"eta", 0x3B7},      {"eth", 0xF0},       {"euml", 0xEB},     {"euro", 0x20AC},
    {"exist", 0x2203},   {"fnof", 0x192},     {"forall", 0x2200}, {"frac12", 0xBD},
    {"frac14", 0xBC},    {"frac34", 0xBE},    {"frasl", 0x2044},  {"gamma", 0x3B3},
    {"ge", 0x2265},      {"gt", 0x3E},        {"hArr", 0x21D4},   {"harr", 0x2194},
    {"hearts", 0x2665},  {"hellip", 0x2026},  {"iacute", 0xED},   {"icirc", 0xEE},
    {"iexcl", 0xA1},     {"igrave", 0xEC},    {"image", 0x2111},  {"infin", 0x221E},
    {"int", 0x222B},     {"iota", 0x3B9},     {"iquest", 0xBF},   {"isin", 0x2208},
    {"iuml", 0xEF},      {"kappa", 0x3BA},    {"lArr", 0x21D0},   {"lambda", 0x3BB},
    {"lang", 0x2329},    {"laquo", 0xAB},     {"larr", 0x2190},   {"lceil", 0x2308},
    {"ldquo", 0x201C},   {"le", 0x2264},      {"lfloor", 0x230A}, {"lowast", 0x2217},
    {"loz", 0x25CA},     {"lrm", 0x200E},     {"lsaquo", 0x2039}, {"lsquo", 0x2018},
    {"lt", 0x3C},        {"macr", 0xAF},      {"mdash", 0x2014},  {"micro", 0xB5},
    {"middot", 0xB7},    {"minus", 0x2212},   {"mu", 0x3BC},      {"nabla", 0x2207},
    {"nbsp", 0xA0},      {"ndash", 0x2013},   {"ne", 0x2260},     {"ni", 0x220B},
    {"not", 0xAC},       {"notin", 0x2209},   {"nsub", 0x2284},   {"ntilde", 0xF1},
    {"nu", 0x3BD},       {"oacute", 0xF3},    {"ocirc", 0xF4},    {"oelig", 0x153},
    {"ograve", 0xF2},    {"oline", 0x203E},   {"omega", 0x3C9},   {"omicron", 0x3BF},
    {"oplus", 0x2295},   {"or", 0x2228},      {"ordf", 0xAA},     {"ordm", 0xBA},
    {"oslash", 0xF8},    {"otilde", 0xF5},    {"otimes", 0x2297}, {"ouml", 0xF6},
    {"para", 0xB6},      {"part", 0x2202},    {"permil", 0x2030}, {"perp", 0x22A5},
    {"phi", 0x3C6},      {"pi", 0x3C0},       {"piv", 0x3D6},     {"plusmn", 0xB1},
    {"pound", 0xA3},     {"prime", 0x2032},   {"prod", 0x220F},   {"prop", 0x221D},
    {"psi", 0x3C8},      {"quot", 0x22},      {"rArr", 0x21D2},   {"radic", 0x221A},
    {"rang", 0x232A},    {"raquo", 0xBB},     {"rarr", 0x2192},   {"rceil", 0x2309},
    {"rdquo", 0x201D},   {"real", 0x211C},    {"reg", 0xAE},      {"rfloor", 0x230B},
    {"rho", 0x3C1},      {"rlm", 0x200F},     {"rsaquo", 0x203A}, {"rsquo", 0x2019},
    {"sbquo", 0x201A},   {"scaron", 0x161},   {"sdot", 0x22C5},   {"sect", 0xA7},
    {"shy", 0xAD},       {"sigma", 0x3C3},    {"sigmaf", 0x3C2},  {"sim", 0x223C},
    {"spades", 0x2660},  {"sub", 0x2282},     {"sube", 0x2286},   {"sum", 0x2211},
    {"sup", 0x2283},     {"sup1", 0xB9},      {"sup2", 0xB2},     {"sup3", 0xB3},
    {"supe", 0x2287},    {"szlig", 0xDF},     {"tau", 0x3C4},     {"there4", 0x2234},
    {"theta", 0x3B8},    {"thetasym", 0x3D1}, {"thinsp", 0x2009}, {"thorn", 0xFE},
    {"tilde", 0x2DC},    {"times", 0xD7},     {"trade", 0x2122},  {"uArr", 0x21D1},
    {"uacute", 0xFA},    {"uarr", 0x2191},    {"ucirc", 0xFB},    {"ugrave", 0xF9},
    {"uml", 0xA8},       {"upsih", 0x3D2},    {"upsilon", 0x3C5}, {"uuml", 0xFC},
    {"weierp", 0x2118},  {"xi", 0x3BE},       {"yacute", 0xFD},   {"yen", 0xA5},
    {"yuml", 0xFF},      {"zeta", 0x3B6},     {"zwj", 0x200D},    {"zwnj", 0x200C},
};

// The bytes before the declaration a browser would still honour.
constexpr std::size_t kDeclarationReach = 4096;
// Span holds its value to this after each digit, so a long run of digits cannot overflow the int.
constexpr int kMaxSpan = 65534;
// Bounds the run of letters and digits Reference takes as a name, so that a '&' before a very long
// word costs little.
constexpr std::size_t kMaxEntityName = 32;

// The cast matters: bytes of UTF-8 text from 0x80 up can be negative as char, and std::tolower is
// undefined for those.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string LowerText(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The prefix must be in lower case already, as just the text is lowered. `at` must not lie past
// the end of the text, or the unsigned subtraction would wrap round and let the loop read outside
// it.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[at + i]) != prefix[i]) return false;
    return true;
}

struct Tag {
    std::string name;  // lower case
    bool closing = false;
    std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case
    std::size_t end = 0;                                          // past its '>'

    // The first attribute of that name wins when a tag repeats it; null when it has none. The
    // pointer leads into this tag and is good as long as the tag lives unchanged.
    const std::string* Attribute(std::string_view wanted) const {
        for (const auto& [name, value] : attributes)
            if (name == wanted) return &value;
        return nullptr;
    }
};

// The tag that starts at page[at] ('<'); none when the '<' starts no tag.
std::optional<Tag> ParseTag(std::string_view page, std::size_t at) {
    Tag tag;
    std::size_t i = at + 1;
    if (i < page.size() && page[i] == '/') {
        tag.closing = true;
        ++i;
    }
    // A letter must follow '<' or '</'. So "a < b" and "<5" yield no tag, and neither do "<!" and
    // "<?"; TableReader::Read decides which of these are text and which are skipped.
    if (i >= page.size() || std::isalpha(static_cast<unsigned char>(page[i])) == 0)
        return std::nullopt;
    while (i < page.size() && !IsSpace(page[i]) && page[i] != '/' && page[i] != '>')
        tag.name += Lower(page[i++]);
    // Each round skips one space or slash, or reads one attribute. Slashes count as separators, so
    // "<br/>" gives the name "br" and no attribute.
    while (i < page.size() && page[i] != '>') {
        if (IsSpace(page[i]) || page[i] == '/') {
            ++i;
            continue;
        }
        std::string name;
        while (i < page.size() && !IsSpace(page[i]) && page[i] != '=' && page[i] != '>' &&
               page[i] != '/')
            name += Lower(page[i++]);
        // The name can be empty here just when the loop above stopped at once on '='. Taking that
        // character as the name moves i on; without it the outer loop would not end.
        if (name.empty()) name += page[i++];  // a stray '='
        while (i < page.size() && IsSpace(page[i])) ++i;
        std::string value;
        if (i < page.size() && page[i] == '=') {
            ++i;
            while (i < page.size() && IsSpace(page[i])) ++i;
            // A quoted value may hold spaces and '>', which therefore do not end the tag. When the
            // closing quote is missing, the value runs to the end of the page, and both std::min
            // calls keep the positions within it.
            if (i < page.size() && (page[i] == '"' || page[i] == '\'')) {
                const char quote = page[i++];
                const std::size_t close = std::min(page.find(quote, i), page.size());
                value = page.substr(i, close - i);
                i = std::min(close + 1, page.size());
            } else {
                while (i < page.size() && !IsSpace(page[i]) && page[i] != '>') value += page[i++];
            }
        }
        tag.attributes.emplace_back(std::move(name), std::move(value));
    }
    tag.end = std::min(i + 1, page.size());
    return tag;
}

// Where markup that is no element ends: comments, declarations, processing instructions.
std::size_t SkipOther(std::string_view page, std::size_t at) {
    // A comment may contain '>' and whole tags, so it ends at "-->" and not at the first '>'. One
    // left open takes the rest of the page with it.
    if (page.compare(at, 4, "<!--") == 0) {
        const std::size_t close = page.find("-->", at + 4);
        return close == std::string_view::npos ? page.size() : close + 3;
    }
    const std::size_t close = page.find('>', at);
    return close == std::string_view::npos ? page.size() : close + 1;
}

// Past the closing tag of a raw-text element (script, style...) whose start tag ended at `at`.
std::size_t SkipRawText(std::string_view page, std::size_t at, const std::string& name) {
    // The content of these elements is not markup: a "<table>" or "<td>" written in a script must
    // not open a table or a cell. Each '<' is tried as the start of the closing tag, and `name`
    // comes in lower case from ParseTag, as StartsWithNoCase needs.
    const std::string close = "</" + name;
    for (std::size_t i = page.find('<', at); i != std::string_view::npos;
         i = page.find('<', i + 1)) {
        if (StartsWithNoCase(page, i, close)) {
            const std::size_t end = page.find('>', i);
            return end == std::string_view::npos ? page.size() : end + 1;
        }
    }
    return page.size();
}

bool IsRawText(const std::string& name) {
    return name == "script" || name == "style" || name == "textarea" || name == "title" ||
           name == "xmp";
}

// The table, row and cell names are here for tables nested in a cell: OnTag handles the outer
// table's own rows and cells itself, while the nested ones reach Markup and break the line.
bool IsBlock(const std::string& name) {
    static constexpr std::array<std::string_view, 22> kBlocks = {
        "p",  "div", "li", "ul",  "ol", "dl", "dt", "dd", "h1",    "h2",         "h3",
        "h4", "h5",  "h6", "pre", "hr", "tr", "td", "th", "table", "blockquote", "address"};
    return std::find(kBlocks.begin(), kBlocks.end(), name) != kBlocks.end();
}

// The charset a <meta> element declares near the top of the page, in lower case.
std::string DeclaredCharset(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, kDeclarationReach);
    for (std::size_t i = head.find('<'); i != std::string_view::npos; i = head.find('<', i + 1)) {
        if (!StartsWithNoCase(head, i, "<meta")) continue;
        const std::optional<Tag> tag = ParseTag(head, i);
        // The prefix test above also lets longer names such as "<metadata" through; the parsed
        // name settles it.
        if (!tag || tag->name != "meta") continue;
        if (const std::string* charset = tag->Attribute("charset")) return LowerText(*charset);
        if (const std::string* content = tag->Attribute("content")) {
            const std::string lower = LowerText(*content);
            const std::size_t at = lower.find("charset=");
            // A <meta> whose content names no charset, such as a description, does not end the
            // search. With "text/html; charset=iso-8859-1" the match is at 11, the name starts 8
            // further on at 19, and the result is "iso-8859-1".
            if (at == std::string::npos) continue;
            std::string name = lower.substr(at + 8);
            name.erase(0, name.find_first_not_of("\"' "));
            return name.substr(0, name.find_first_of("\"'; "));
        }
    }
    return {};
}

// The Windows code page a character set name stands for; none for UTF-8 and unknown names.
std::optional<int> CodePageOf(const std::string& charset) {
    for (std::string_view prefix : {"windows-", "cp", "x-cp"}) {
        if (charset.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = charset.substr(prefix.size());
        // At most four digits, so std::stoi cannot overflow, and "cp1252" gives 1252. "cp65001"
        // has five and gives none, which sends the page on to the UTF-8 check in HtmlPageToUtf8.
        if (digits.empty() || digits.size() > 4 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return std::nullopt;
        return std::stoi(digits);
    }
    static constexpr std::array<std::string_view, 7> kWestern = {
        "iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1", "us-ascii", "ascii"};
    // Browsers read Latin-1 and ASCII labels as Windows-1252, which has printable characters where
    // Latin-1 has the control codes 0x80 to 0x9F.
    if (std::find(kWestern.begin(), kWestern.end(), charset) != kWestern.end()) return 1252;
    return std::nullopt;
}

std::string Utf16AsUtf8(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Takes the bytes in pairs; an odd byte at the end is dropped. The unsigned casts keep a byte
    // from 0x80 up from spreading its sign over the other half: 0x41 0x00 in little-endian order
    // gives 0x0041, "A".
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(
            static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    return platform::Utf16ToUtf8(units);
}

std::string Utf8OrWindows1252(std::string_view bytes) {
    // Validity decides, not the declaration: Windows-1252 text with accented letters seldom
    // happens to be valid UTF-8, and plain ASCII reads the same either way.
    if (platform::IsValidUtf8(bytes)) return std::string(bytes);
    return platform::Windows1252ToUtf8(bytes);
}

// A cell's text as it is built: white space folded, line breaks kept.
class CellText {
  public:
    // White space is merely noted and gets written, as one space, when more text follows. So "a",
    // a line end, two spaces and "b" become "a b". Other bytes pass unchanged, which keeps UTF-8
    // sequences whole.
    void Add(char c) {
        if (IsSpace(c)) {
            space_ = true;
            return;
        }
        Separate();
        text_ += c;
    }
    void AddCode(char32_t code) {
        Separate();
        // A no-break space stays a space of its own.
        if (code == 0xA0)
            text_ += ' ';
        else
            platform::AppendUtf8(text_, code);
    }
    // Unlike BlockBreak this adds a break each time, so two <br> in a row leave an empty line.
    // Spaces before the break go, and those after it are dropped by Separate.
    void LineBreak() {
        TrimEnd();
        text_ += "\r\n";
        space_ = false;
    }
    // A block's edge: one line break between blocks, none before the first.
    void BlockBreak() {
        TrimEnd();
        if (!text_.empty() && text_.back() != '\n') text_ += "\r\n";
        space_ = false;
    }
    // Trims spaces and line breaks at both ends, among them the break that a closing </p> leaves
    // behind. The end is cut first, which leaves `first` valid. The object is not reset; EndCell
    // puts a new one in its place.
    std::string Take() {
        const std::size_t first = text_.find_first_not_of(" \r\n");
        if (first == std::string::npos) return {};
        text_.erase(text_.find_last_not_of(" \r\n") + 1);
        return text_.substr(first);
    }

  private:
    // The space folded from the white space before the text that follows.
    void Separate() {
        if (space_ && !text_.empty() && text_.back() != '\n') text_ += ' ';
        space_ = false;
    }
    void TrimEnd() {
        while (!text_.empty() && text_.back() == ' ') text_.pop_back();
    }
    std::string text_;
    bool space_ = false;
};

// The character of a reference that starts at page[at] ('&') and where it ends; none when the
// '&' starts no reference.
std::optional<std::pair<char32_t, std::size_t>> Reference(std::string_view page, std::size_t at) {
    std::size_t i = at + 1;
    if (i < page.size() && page[i] == '#') {
        ++i;
        const bool hex = i < page.size() && (page[i] == 'x' || page[i] == 'X');
        if (hex) ++i;
        const std::size_t digits = i;
        std::uint32_t code = 0;
        // Decimal references stop at the first letter, hexadecimal ones take a to f as well. The
        // value is held at 0x110000, one past the last code point, so any number of digits fits in
        // 32 bits and still ends up as U+FFFD below.
        while (i < page.size() && std::isxdigit(static_cast<unsigned char>(page[i])) != 0 &&
               (hex || std::isdigit(static_cast<unsigned char>(page[i])) != 0)) {
            const char c = Lower(page[i++]);
            code = std::min<std::uint32_t>(
                code * (hex ? 16 : 10) +
                    static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10),
                0x110000);
        }
        // "&#;" and "&#x" without digits are no reference, so the '&' stays in the cell as text.
        // The closing semicolon, in contrast, may be missing.
        if (i == digits) return std::nullopt;
        if (i < page.size() && page[i] == ';') ++i;
        // Browsers read the C1 range as Windows-1252 and refuse what is no character.
        if (code >= 0x80 && code <= 0x9F)
            code = platform::Windows1252ToUnicode(static_cast<unsigned char>(code));
        // Zero, surrogate halves and values past the last code point become the replacement
        // character, since none of them can be encoded as valid UTF-8 text.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
        return std::pair{static_cast<char32_t>(code), i};
    }
    while (i < page.size() && i - at <= kMaxEntityName &&
           std::isalnum(static_cast<unsigned char>(page[i])) != 0)
        ++i;
    const std::string_view name = page.substr(at + 1, i - at - 1);
    const auto found =
        std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                         [](const Entity& e, std::string_view n) { return e.name < n; });
    if (found == std::end(kEntities) || found->name != name) return std::nullopt;
    if (i < page.size() && page[i] == ';') ++i;
    return std::pair{found->code, i};
}

struct Cell {
    std::string text;
    int columns = 1;
    int rows = 1;
};

// Reads the leading digits, so "2px" gives 2; a missing attribute or a value that starts with no
// digit gives 1. The result is at least 1, which ReadHtmlTable relies on when it moves from column
// to column.
int Span(const Tag& tag, std::string_view name) {
    const std::string* value = tag.Attribute(name);
    if (value == nullptr) return 1;
    int span = 0;
    for (char c : *value) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) break;
        span = std::min(span * 10 + (c - '0'), kMaxSpan);
    }
    return std::max(span, 1);
}

// The cells of the first table, row by row, as the page writes them.
class TableReader {
  public:
    // One pass over the page, ending at the outer table's closing tag or at the page's end. Text
    // and references count while a cell is open and are passed over elsewhere. A reader serves for
    // one page, as the rows are moved out and the state is not reset.
    std::vector<std::vector<Cell>> Read(std::string_view page) {
        for (std::size_t i = 0; i < page.size() && !done_;) {
            const char c = page[i];
            if (c == '&' && cell_) {
                if (const auto reference = Reference(page, i)) {
                    text_.AddCode(reference->first);
                    i = reference->second;
                    continue;
                }
            }
            if (c != '<') {
                if (cell_) text_.Add(c);
                ++i;
                continue;
            }
            const std::optional<Tag> tag = ParseTag(page, i);
            if (!tag) {
                if (page.compare(i, 2, "<!") == 0 || page.compare(i, 2, "<?") == 0 ||
                    page.compare(i, 2, "</") == 0) {
                    i = SkipOther(page, i);
                    continue;
                }
                // A '<' that starts no markup, as in "a < b", is text of the cell.
                if (cell_) text_.Add(c);
                ++i;
                continue;
            }
            i = tag->end;
            if (!tag->closing && IsRawText(tag->name)) {
                i = SkipRawText(page, i, tag->name);
                continue;
            }
            OnTag(*tag);
        }
        // Saves the last cell and row when the page or the table ends without closing them.
        EndRow();
        return std::move(rows_);
    }

  private:
    // depth_ counts open tables: 0 before the first, 1 in it, more in nested ones. Rows and cells
    // are taken at depth 1 alone, so a nested table cannot split the outer row.
    void OnTag(const Tag& tag) {
        if (depth_ == 0) {
            if (tag.name == "table" && !tag.closing) depth_ = 1;
            return;
        }
        if (tag.name == "table") {
            if (tag.closing && depth_ == 1) {
                done_ = true;
                return;
            }
            depth_ += tag.closing ? -1 : 1;
        }
        // The name is tested too because a nested "</table>" has just brought the depth back to 1,
        // yet still belongs to the cell's text.
        if (depth_ > 1 || tag.name == "table") {
            // A table inside a cell is read as the cell's text.
            if (cell_) Markup(tag);
            return;
        }
        if (tag.name == "tr") {
            // Both <tr> and </tr> end the open row, so a missing </tr> does no harm. An empty
            // <tr></tr> still yields a row without cells, because row_ was set.
            EndRow();
            if (!tag.closing) row_ = true;
        } else if (tag.name == "td" || tag.name == "th") {
            // A new cell closes the one before it, since HTML lets </td> and </th> be left out.
            EndCell();
            if (tag.closing) return;
            if (!row_) {
                EndRow();
                row_ = true;
            }
            cell_ = true;
            // The spans wait here until EndCell stores them with the text, which is complete just
            // then.
            columns_ = Span(tag, "colspan");
            rowSpan_ = Span(tag, "rowspan");
        } else if (tag.name == "thead" || tag.name == "tbody" || tag.name == "tfoot" ||
                   tag.name == "caption" || tag.name == "colgroup" || tag.name == "col") {
            // These stand between rows. With no cell open after this, the text of a caption is not
            // collected.
            EndRow();
        } else if (cell_) {
            Markup(tag);
        }
    }
    // Markup within a cell: its line breaks.
    void Markup(const Tag& tag) {
        // A <br> breaks once, at its start tag, while blocks break at both edges.
        // "<p>a</p><p>b</p>" still gives a single break between a and b, as BlockBreak adds none
        // after another.
        if (tag.name == "br" && !tag.closing)
            text_.LineBreak();
        else if (IsBlock(tag.name))
            text_.BlockBreak();
    }
    void EndCell() {
        if (!cell_) return;
        cells_.push_back({text_.Take(), columns_, rowSpan_});
        text_ = CellText();
        cell_ = false;
    }
    void EndRow() {
        EndCell();
        if (row_ || !cells_.empty()) rows_.push_back(std::move(cells_));
        // A moved-from vector has no guaranteed content, so it is cleared before the next row uses
        // it.
        cells_.clear();
        row_ = false;
    }

    int depth_ = 0;
    bool done_ = false;
    bool row_ = false;
    bool cell_ = false;
    int columns_ = 1;
    int rowSpan_ = 1;
    CellText text_;
    std::vector<Cell> cells_;
    std::vector<std::vector<Cell>> rows_;
};

}  // namespace

std::string HtmlPageToUtf8(std::string_view bytes) {
    // A byte order mark outranks any declaration and is cut off, so it cannot end up in the text.
    // UTF-16 has to be settled before DeclaredCharset, whose search for "<meta" works on single
    // bytes.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return Utf8OrWindows1252(bytes.substr(3));
    if (bytes.substr(0, 2) == "\xFF\xFE") return Utf16AsUtf8(bytes.substr(2), false);
    if (bytes.substr(0, 2) == "\xFE\xFF") return Utf16AsUtf8(bytes.substr(2), true);
    const std::string charset = DeclaredCharset(bytes);
    if (const std::optional<int> codePage = CodePageOf(charset))
        return platform::TextCodec(*codePage).Decode(bytes);
    return Utf8OrWindows1252(bytes);
}

HtmlTable ReadHtmlTable(std::string_view page) {
    const std::vector<std::vector<Cell>> rows = TableReader().Read(page);
    HtmlTable table;
    // The width is the largest number of cells written in one row; colspan does not count, so an
    // oversized span adds no columns. Rows are not padded to this width and may be shorter.
    for (const std::vector<Cell>& row : rows) table.width = std::max(table.width, row.size());
    const std::size_t width = table.width;
    table.rows.resize(rows.size());
    // Per column, the rows still covered by a cell above, counting this one.
    std::vector<std::size_t> covered;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<Cell>& cells = rows[r];
        auto coveredCount = static_cast<std::size_t>(
            std::count_if(covered.begin(), covered.end(), [](std::size_t n) { return n > 0; }));
        // Cells from above give way where the row's own cells need the room.
        if (coveredCount + cells.size() > width) {
            std::fill(covered.begin(), covered.end(), 0);
            coveredCount = 0;
        }
        std::vector<std::string>& line = table.rows[r];
        std::size_t column = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Steps over columns taken by a cell above. From here on coveredCount stands for the
            // covered columns still ahead. With A (rowspan 2) and B over C, C skips column 0 and
            // its row becomes "", "C".
            while (column < covered.size() && covered[column] > 0) {
                ++column;
                --coveredCount;
            }
            // Room for the cells after this one and the columns covered from above.
            const std::size_t after = cells.size() - i - 1;
            const std::size_t used = column + after + coveredCount;
            // A span is cut to the room left. At width 3, a first cell with colspan 5 and one cell
            // after it has used = 1, so it gets 2 columns and the other cell lands in column 2.
            const std::size_t across = std::clamp<std::size_t>(
                static_cast<std::size_t>(cells[i].columns), 1, used < width ? width - used : 1);
            // Growing the line fills the skipped columns with empty strings, so the text of a
            // spanning cell appears once, in its first column.
            line.resize(column + 1);
            line[column] = cells[i].text;
            // Covered columns that this cell spreads over now lie behind the next position and
            // must not be reserved a second time.
            for (std::size_t c = column + 1; c < column + across && c < covered.size(); ++c)
                if (covered[c] > 0) --coveredCount;
            // Counts this row too and stops at the last row, so a huge rowspan reaches no further
            // than the table.
            const std::size_t down =
                std::min<std::size_t>(static_cast<std::size_t>(cells[i].rows), rows.size() - r);
            if (down > 1) {
                covered.resize(std::max(covered.size(), column + across));
                for (std::size_t c = column; c < column + across; ++c) covered[c] = down;
            }
            column += across;
        }
        // This row is done, so each cover loses one: a rowspan of 2 is stored as 2, drops to 1
        // here and blocks its columns in exactly one more row.
        for (std::size_t& rest : covered)
            if (rest > 0) --rest;
    }
    return table;
}

}  // namespace lks::transfer
