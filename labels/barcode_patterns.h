#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lks::labels {

// A bad bar-code property or bad data, with the message the user sees.
class EBarCodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class TBarCodeType { bcUPC_A, bcEAN_13, bcInt2of5, bcCode128, bcCode39, bcPostnet };

// Widths of the elements of one symbol in device columns.
struct ElementWidths {
    int narrow = 1;  // a narrow element and one module
    int wide = 3;    // a wide element (Code 39, Interleaved 2 of 5)
    int gap = 2;     // the space after each Code 39 character
};

// Patterns are texts of device columns: "1" a bar column, "0" a space column; POSTNET uses
// "2" for a tall and "1" for a short bar column.

// Raises EBarCodeError with the user's message when the data cannot be encoded in the
// symbology (Code 128 is checked while its pattern is built).
void ValidateBarcodeData(TBarCodeType type, std::string_view data, bool calcCheckDigit);

// The standard modulo-10 check digit of UPC-A and EAN-13 data without its check digit.
char UpcEanCheckDigit(std::string_view digits);

// The characters of the data as code points: UTF-8 sequences decoded, any other byte taken
// as its own value.
std::vector<char32_t> CodePoints(std::string_view data);

// Module patterns ("1" bar, "0" space, one module each), guards included.
std::string UpcAModules(std::string_view twelveDigits);
std::string Ean13Modules(std::string_view thirteenDigits);
// An EAN-2 or EAN-5 add-on; empty for other lengths or non-digits.
std::string AddOnModules(std::string_view digits);
// The Code 128 values of the data (start, data, check, not the stop); raises EBarCodeError.
std::vector<int> Code128Values(std::string_view data);
std::string Code128Modules(const std::vector<int>& values);

// Column patterns at the given element widths.
std::string ModulesToColumns(std::string_view modules, int narrow);
std::string Interleaved2of5Columns(std::string_view digits, const ElementWidths& widths);
// Frames the data with "*" unless it is framed already and upper-cases it.
std::string Code39Framed(std::string_view data);
std::string Code39Columns(std::string_view framed, const ElementWidths& widths);
// POSTNET bars of `bar` columns separated by `gap` columns; dashes are skipped and the
// correction digit added.
std::string PostnetColumns(std::string_view data, int bar, int gap);

}  // namespace lks::labels
