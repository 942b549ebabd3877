/*
 * Turns bar-code data into texts of bars and spaces for six symbologies. The UPC-A, EAN-13 and
 * Interleaved 2 of 5 builders index their tables by digit without testing, so ValidateBarcodeData
 * has to accept the data first; the add-on and Code 128 builders test their own input. UPC-A,
 * EAN-13, add-on and Code 128 patterns have one character per module and are widened by
 * ModulesToColumns, while the other builders write device columns directly. Code 128 runs through
 * Code128Values and then Code128Modules, and Code 39 through Code39Framed and then Code39Columns.
 * The functions share constant tables and keep nothing between calls.
 */
#include "labels/barcode_patterns.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/text_case.h"

namespace lks::labels {

namespace {

// Seven modules per digit for the left half, beginning with a space and ending with a bar. The
// kRight entry of a digit is the same pattern with bars and spaces exchanged: 0 is 0001101 here
// and 1110010 there.
constexpr std::array<std::string_view, 10> kLeftOdd{"0001101", "0011001", "0010011", "0111101",
                                                    "0100011", "0110001", "0101111", "0111011",
                                                    "0110111", "0001011"};
// The second left-half set, in which each entry is the kRight pattern read backwards, so 1110010
// gives 0100111. Which of the two left sets a digit uses carries information of its own, held in
// the parity tables below.
constexpr std::array<std::string_view, 10> kLeftEven{"0100111", "0110011", "0011011", "0100001",
                                                     "0011101", "0111001", "0000101", "0010001",
                                                     "0001001", "0010111"};
constexpr std::array<std::string_view, 10> kRight{"1110010", "1100110", "1101100", "1000010",
                                                  "1011100", "1001110", "1010000", "1000100",
                                                  "1001000", "1110100"};
// Parity of EAN-13 digits 2 to 7 by the first digit ("L" odd, "G" even).
constexpr std::array<std::string_view, 10> kEan13Parity{"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL",
                                                        "LGLLGG", "LGGLLG", "LGGGLL", "LGLGLG",
                                                        "LGLGGL", "LGGLGL"};
// Indexed by the two-digit number modulo 4.
constexpr std::array<std::string_view, 4> kEan2Parity{"LL", "LG", "GL", "GG"};
// Indexed by the weighted digit sum modulo 10 that AddOnModules computes.
constexpr std::array<std::string_view, 10> kEan5Parity{"GGLLL", "GLGLL", "GLLGL", "GLLLG", "LGGLL",
                                                       "LLGGL", "LLLGG", "LGLGL", "LGLLG", "LLGLG"};

// Bar and space widths of the Code 128 values 0 to 105 and the stop (106).
constexpr std::array<std::string_view, 107> kCode128{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Bars and spaces of the five elements of each digit ("n" narrow, "w" wide).
constexpr std::array<std::string_view, 10> kTwoOfFive{"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                                      "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};

// The position of a character here is its index in kCode39, so the two must change together. The
// frame character "*" is last, at index 43.
constexpr std::string_view kCode39Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
constexpr std::array<std::string_view, 44> kCode39{
    "nnnwwnwnn", "wnnwnnnnw", "nnwwnnnnw", "wnwwnnnnn", "nnnwwnnnw", "wnnwwnnnn", "nnwwwnnnn",
    "nnnwnnwnw", "wnnwnnwnn", "nnwwnnwnn", "wnnnnwnnw", "nnwnnwnnw", "wnwnnwnnn", "nnnnwwnnw",
    "wnnnwwnnn", "nnwnwwnnn", "nnnnnwwnw", "wnnnnwwnn", "nnwnnwwnn", "nnnnwwwnn", "wnnnnnnww",
    "nnwnnnnww", "wnwnnnnwn", "nnnnwnnww", "wnnnwnnwn", "nnwnwnnwn", "nnnnnnwww", "wnnnnnwwn",
    "nnwnnnwwn", "nnnnwnwwn", "wwnnnnnnw", "nwwnnnnnw", "wwwnnnnnn", "nwnnwnnnw", "wwnnwnnnn",
    "nwwnwnnnn", "nwnnnnwnw", "wwnnnnwnn", "nwwnnnwnn", "nwnwnwnnn", "nwnwnnnwn", "nwnnnwnwn",
    "nnnwnwnwn", "nwnnwnwnn"};

// Tall ("1") and short ("0") bars of each POSTNET digit.
constexpr std::array<std::string_view, 10> kPostnet{"11000", "00011", "00101", "00110", "01001",
                                                    "01010", "01100", "10001", "10010", "10100"};

// True for an empty text too, so a rule about length needs its own test.
bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The result indexes the pattern tables directly, so the character must already be known to be a
// digit.
int Digit(char c) {
    return c - '0';
}

// Appends `count` columns of `c`.
void Append(std::string& columns, char c, int count) {
    // A negative count is held at 0, because the cast to an unsigned size would turn it into a
    // huge one.
    columns.append(static_cast<std::size_t>(std::max(count, 0)), c);
}

// Codes each digit from the odd or the even set, by the parity letter at the same position. The
// parity must be at least as long as the digits, since it is indexed without a test. Digits "12"
// with parity "LG" give 0011001 and then 0011011.
std::string ParityModules(std::string_view digits, std::string_view parity) {
    std::string modules;
    for (std::size_t i = 0; i < digits.size(); ++i)
        modules += parity[i] == 'L' ? kLeftOdd[Digit(digits[i])] : kLeftEven[Digit(digits[i])];
    return modules;
}

// The right half has a single set, so no parity is needed.
std::string RightModules(std::string_view digits) {
    std::string modules;
    for (const char c : digits) modules += kRight[Digit(c)];
    return modules;
}

}  // namespace

// Throws at the first broken rule. For UPC-A and EAN-13 the length without a check digit passes
// only when calcCheckDigit is set: 11 UPC-A digits pass with it and fail without it, while 12 pass
// either way.
void ValidateBarcodeData(TBarCodeType type, std::string_view data, bool calcCheckDigit) {
    switch (type) {
        case TBarCodeType::bcUPC_A:
            if (data.size() != 11 && data.size() != 12)
                throw EBarCodeError("UPC-A barcodes must be 11 digits (12 with check digit)");
            if (data.size() == 11 && !calcCheckDigit)
                throw EBarCodeError("UPC-A barcodes must be 12 digits including the check digit");
            if (!AllDigits(data)) throw EBarCodeError("UPC-A barcodes must be numeric");
            return;
        case TBarCodeType::bcEAN_13:
            if (data.size() != 12 && data.size() != 13)
                throw EBarCodeError("EAN-13 barcodes must be 12 digits (13 with check digit)");
            if (data.size() == 12 && !calcCheckDigit)
                throw EBarCodeError("EAN-13 barcodes must be 13 digits including the check digit");
            if (!AllDigits(data)) throw EBarCodeError("EAN-13 barcodes must be numeric");
            return;
        case TBarCodeType::bcInt2of5:
            if (!AllDigits(data))
                throw EBarCodeError("Interleaved 2 of 5 barcodes must be numeric");
            // Digits are drawn in pairs, one in the bars and one in the spaces between them, so an
            // odd one would have no partner.
            if (data.size() % 2 != 0)
                throw EBarCodeError(
                    "Interleaved 2 of 5 barcodes must have an even number of digits");
            return;
        case TBarCodeType::bcCode39:
            for (std::size_t i = 0; i < data.size(); ++i) {
                const char c = data[i];
                const char upper = platform::AsciiUpper(c);
                // "*" is the start and stop character: only as the data's own frame.
                const bool frame = c == '*' && (i == 0 || i + 1 == data.size());
                // Lower-case letters pass because Code39Framed upper-cases them later. Both stars
                // of "*AB*" count as frame, while the one in "A*B" is refused.
                if ((c == '*' && !frame) || kCode39Chars.find(upper) == std::string_view::npos ||
                    static_cast<unsigned char>(c) >= 128)
                    throw EBarCodeError(
                        "Code 39 barcodes can only contain \"A\"-\"Z\", \"0\"-\"9\", \"$\", "
                        "\"%\", \"+\", \"-\", \".\", \"/\" or \" \"");
            }
            return;
        case TBarCodeType::bcPostnet:
            // Dashes pass because PostnetColumns steps over them, as in "12345-6789".
            if (!std::all_of(data.begin(), data.end(),
                             [](char c) { return c == '-' || (c >= '0' && c <= '9'); }))
                throw EBarCodeError("PostNet barcodes must be numeric");
            return;
        case TBarCodeType::bcCode128:
            return;
    }
}

// Weights the digits 3, 1, 3, 1 from the right, so the same code serves 11 and 12 digits. For "12"
// the sum is 2 * 3 + 1 * 1 = 7 and the check digit is "3". The digits must not include a check
// digit already, or the weights would shift by one place.
char UpcEanCheckDigit(std::string_view digits) {
    int sum = 0;
    int weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += Digit(*it) * weight;
        weight = 4 - weight;
    }
    // The outer modulo turns 10 into 0 when the sum is a multiple of ten.
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Lets a Code 128 control such as 209 arrive either as the UTF-8 pair C3 91 or as the lone byte D1
// when no continuation byte follows it.
std::vector<char32_t> CodePoints(std::string_view data) {
    std::vector<char32_t> points;
    std::size_t i = 0;
    while (i < data.size()) {
        const auto lead = static_cast<unsigned char>(data[i]);
        // The continuation bytes that the lead byte announces. ASCII, stray continuation bytes and
        // bytes that cannot begin a UTF-8 sequence count as 0 and are stored as they are.
        const std::size_t extra = lead >= 0xF0 && lead < 0xF5   ? 3
                                  : lead >= 0xE0 && lead < 0xF0 ? 2
                                  : lead >= 0xC2 && lead < 0xE0 ? 1
                                                                : 0;
        // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
        // three further bytes.
        char32_t point = lead & (0x3F >> extra);
        bool valid = extra > 0 && i + extra < data.size();
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(data[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        if (valid) {
            points.push_back(point);
            i += extra + 1;
        } else {
            // Consumes the lead byte only, so the bytes after a broken sequence are read afresh.
            points.push_back(lead);
            ++i;
        }
    }
    return points;
}

// Needs all twelve digits, so with eleven the result of UpcEanCheckDigit must be appended first.
// The left six use the odd set throughout.
std::string UpcAModules(std::string_view digits) {
    return "101" + ParityModules(digits.substr(0, 6), "LLLLLL") + "01010" +
           RightModules(digits.substr(6, 6)) + "101";
}

// The first digit is not drawn; it shows only in the parity of the next six. The symbol has 3 + 42
// + 5 + 42 + 3 = 95 modules.
std::string Ean13Modules(std::string_view digits) {
    return "101" + ParityModules(digits.substr(1, 6), kEan13Parity[Digit(digits[0])]) + "01010" +
           RightModules(digits.substr(7, 6)) + "101";
}

std::string AddOnModules(std::string_view digits) {
    if ((digits.size() != 2 && digits.size() != 5) || !AllDigits(digits)) return {};
    std::string_view parity;
    if (digits.size() == 2) {
        // For "34" the index is 34 % 4 = 2, which selects "GL".
        parity = kEan2Parity[(Digit(digits[0]) * 10 + Digit(digits[1])) % 4];
    } else {
        // For "51234" the sum is 3 * (5 + 2 + 4) + 9 * (1 + 3) = 69, so entry 9, "LLGLG", is used.
        // The add-on has no check digit of its own; the parity takes that part.
        const int sum = 3 * (Digit(digits[0]) + Digit(digits[2]) + Digit(digits[4])) +
                        9 * (Digit(digits[1]) + Digit(digits[3]));
        parity = kEan5Parity[sum % 10];
    }
    // There is a start guard and "01" between digits but no end guard, so two digits take 20
    // modules and five take 47.
    std::string modules = "1011";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0) modules += "01";
        modules += parity[i] == 'L' ? kLeftOdd[Digit(digits[i])] : kLeftEven[Digit(digits[i])];
    }
    return modules;
}

// Walks the characters while tracking the current code set, because the same character may have
// another value, or none, in another set. Character 209 followed by "A" gives 104, 33 and the
// check value 34.
std::vector<int> Code128Values(std::string_view data) {
    enum class Set { A, B, C };
    constexpr char32_t kFnc3 = 201, kFnc2 = 202, kShift = 203, kCodeC = 204, kCodeB = 205,
                       kCodeA = 206, kFnc1 = 207, kStartA = 208, kStartC = 210;
    const std::vector<char32_t> points = CodePoints(data);
    if (points.empty() || points[0] < kStartA || points[0] > kStartC)
        throw EBarCodeError(
            "A Code128 symbol MUST start with #208, #209 or #210. Please refer to the help "
            "file, since Code128 is different than the other symbologies");
    // Characters 208, 209 and 210 become the start values 103, 104 and 105, and the same offset
    // selects set A, B or C.
    std::vector<int> values{103 + static_cast<int>(points[0] - kStartA)};
    Set set = static_cast<Set>(points[0] - kStartA);
    bool shifted = false;  // the previous character was SHIFT
    for (std::size_t i = 1; i < points.size(); ++i) {
        const char32_t c = points[i];
        // The set of this character alone after a SHIFT.
        const Set charSet = shifted ? (set == Set::A ? Set::B : Set::A) : set;
        // Kept before the flag is cleared: a SHIFT covers one character, and a second SHIFT
        // straight after it is refused.
        const bool afterShift = shifted;
        shifted = false;
        if (c >= kStartA && c <= kStartC)
            throw EBarCodeError("You cannot have a START code in the middle of the symbol");
        // Each path through this branch continues or throws, so the code below deals with sets A
        // and B only.
        if (charSet == Set::C) {
            if (c >= kFnc3 && c <= kCodeC)
                throw EBarCodeError("CODE C does not utilize characters #201 through #204");
            if (c == kCodeB || c == kCodeA) {
                values.push_back(c == kCodeB ? 100 : 101);
                set = c == kCodeB ? Set::B : Set::A;
                continue;
            }
            if (c == kFnc1) {
                values.push_back(102);
                continue;
            }
            if (c < '0' || c > '9') throw EBarCodeError("The CODE C portion must be numeric");
            // The partner is tested before it is read. A control from 201 up also breaks the pair,
            // so "1" followed by CODE B counts as an odd number of digits.
            if (i + 1 >= points.size() || points[i + 1] >= kFnc3)
                throw EBarCodeError("The CODE C portion must contain an even number of digits");
            const char32_t next = points[i + 1];
            if (next < '0' || next > '9') throw EBarCodeError("The CODE C portion must be numeric");
            // The digits "4" and "2" become the single value 42, and the extra step of the index
            // passes over the second one.
            values.push_back(static_cast<int>((c - '0') * 10 + (next - '0')));
            ++i;
            continue;
        }
        switch (c) {
            case kFnc3:
                values.push_back(96);
                continue;
            case kFnc2:
                values.push_back(97);
                continue;
            case kShift:
                if (afterShift) throw EBarCodeError("You cannot have two shift codes in a row");
                values.push_back(98);
                shifted = true;
                continue;
            case kCodeC:
                values.push_back(99);
                set = Set::C;
                continue;
            case kCodeB:
                // Choosing the set in which this character is already read adds no value.
                if (charSet == Set::A) {
                    values.push_back(100);
                    set = Set::B;
                }
                continue;
            case kCodeA:
                if (charSet == Set::B) {
                    values.push_back(101);
                    set = Set::A;
                }
                continue;
            case kFnc1:
                values.push_back(102);
                continue;
            default:
                break;
        }
        // Characters 211 to 242 stand for the values 64 to 95 of set A, the range that set B uses
        // for characters 96 to 127.
        if (c >= 211 && c <= 242) {
            if (charSet != Set::A)
                throw EBarCodeError("Only CODE A can contain characters #211 through #242");
            values.push_back(static_cast<int>(c - 211 + 64));
        } else if (c >= 32 && c <= 95) {
            values.push_back(static_cast<int>(c - 32));
        } else if (c >= 96 && c <= 127) {
            if (charSet != Set::B) {
                std::string shown;
                shown += static_cast<char>(c);
                throw EBarCodeError("Only CODE B can contain the character \"" + shown + "\"");
            }
            values.push_back(static_cast<int>(c - 32));
        }
        // Anything else in sets A and B is left out.
    }
    // The start value counts once and each later value is multiplied by its position. For 104 and
    // 33 that is 104 + 33 * 1 = 137, and 137 % 103 = 34.
    long sum = values[0];
    for (std::size_t i = 1; i < values.size(); ++i) sum += static_cast<long>(values[i]) * i;
    values.push_back(static_cast<int>(sum % 103));
    return values;
}

// Expands each value's widths into alternating bars and spaces, beginning with a bar: "212222"
// becomes 11011001100. Six widths end on a space, so the next value can begin with a bar again;
// the stop has a seventh width and closes the symbol with one. Values index the table unchecked
// and must lie within 0 to 106.
std::string Code128Modules(const std::vector<int>& values) {
    std::string modules;
    const auto add = [&modules](std::string_view widths) {
        char c = '1';
        for (const char w : widths) {
            modules.append(static_cast<std::size_t>(w - '0'), c);
            c = c == '1' ? '0' : '1';
        }
    };
    for (const int value : values) add(kCode128[value]);
    add(kCode128[106]);
    return modules;
}

// Repeats each module, so "101" at a width of 2 becomes "110011". A width of 0 or less gives an
// empty text.
std::string ModulesToColumns(std::string_view modules, int narrow) {
    std::string columns;
    columns.reserve(modules.size() * static_cast<std::size_t>(std::max(narrow, 0)));
    for (const char m : modules) Append(columns, m, narrow);
    return columns;
}

// The first digit of a pair sets the widths of five bars and the second those of the five spaces
// between them. With widths 1 and 3, "10" becomes 111010100010001110.
std::string Interleaved2of5Columns(std::string_view digits, const ElementWidths& widths) {
    std::string columns;
    const auto add = [&](char c, char width) {
        Append(columns, c, width == 'w' ? widths.wide : widths.narrow);
    };
    // The start pattern is bar, space, bar, space, all narrow.
    for (int i = 0; i < 4; ++i) add(i % 2 == 0 ? '1' : '0', 'n');
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        const std::string_view bars = kTwoOfFive[Digit(digits[i])];
        const std::string_view spaces = kTwoOfFive[Digit(digits[i + 1])];
        for (int k = 0; k < 5; ++k) {
            add('1', bars[k]);
            add('0', spaces[k]);
        }
    }
    // The stop pattern begins with a wide bar, which tells it from the start.
    add('1', 'w');
    add('0', 'n');
    add('1', 'n');
    return columns;
}

// Each end is completed on its own, so "*ab" becomes "*AB*".
std::string Code39Framed(std::string_view data) {
    std::string framed = platform::AsciiUpperCase(data);
    if (framed.empty() || framed.front() != '*') framed.insert(framed.begin(), '*');
    // The size test gives a lone "*" its second star, as that one character would otherwise count
    // as both ends.
    if (framed.size() < 2 || framed.back() != '*') framed += '*';
    return framed;
}

// Expects the text from Code39Framed, since lower-case letters are not in the table and would be
// skipped. Elements alternate from a bar, so the nine of a character end on a bar and the gap must
// part it from the next. At the default widths "0" takes 15 columns and a gap of 2.
std::string Code39Columns(std::string_view framed, const ElementWidths& widths) {
    std::string columns;
    for (const char c : framed) {
        const std::size_t index = kCode39Chars.find(c);
        if (index == std::string_view::npos) continue;
        const std::string_view elements = kCode39[index];
        for (std::size_t k = 0; k < elements.size(); ++k)
            Append(columns, k % 2 == 0 ? '1' : '0',
                   elements[k] == 'w' ? widths.wide : widths.narrow);
        Append(columns, '0', widths.gap);
    }
    return columns;
}

// Collects the bars as tall or short first and turns them into columns afterwards, so the gap can
// be left out after the last bar. Five digits give 1 + 25 + 5 + 1 = 32 bars.
std::string PostnetColumns(std::string_view data, int bar, int gap) {
    std::string tallShort = "1";  // the frame bars are tall
    int sum = 0;
    for (const char c : data) {
        if (c < '0' || c > '9') continue;
        tallShort += kPostnet[Digit(c)];
        sum += Digit(c);
    }
    // The correction digit brings the digit sum to a multiple of ten: "12345" adds up to 15, so it
    // is 5.
    tallShort += kPostnet[(10 - sum % 10) % 10];
    tallShort += '1';
    std::string columns;
    for (std::size_t i = 0; i < tallShort.size(); ++i) {
        Append(columns, tallShort[i] == '1' ? '2' : '1', bar);
        if (i + 1 < tallShort.size()) Append(columns, '0', gap);
    }
    return columns;
}

}  // namespace lks::labels
