/*
 * Builds a 256-entry byte-to-character table for a Windows code page, from the built-in mapping
 * for 1252 and otherwise by asking an ICU converter about one byte at a time.
 */
#include "platform/code_page_table.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <memory>
#include <string>

#include "platform/windows1252.h"

namespace lks::platform {
namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

CodePageTable Windows1252Table() {
    CodePageTable table{};
    for (std::size_t b = 0; b < table.size(); ++b)
        table[b] = Windows1252ToUnicode(static_cast<unsigned char>(b));
    return table;
}

std::optional<CodePageTable> IcuTable(int codePage) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU finds the converter by name, so 1251 becomes "windows-1251"; a name it can't open gives
    // nullopt.
    const std::string name = "windows-" + std::to_string(codePage);
    const std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || converter == nullptr) return std::nullopt;
    CodePageTable table{};
    // Byte 0 is skipped because the value-initialised table already holds U+0000 there.
    for (std::size_t b = 1; b < table.size(); ++b) {
        const char in = static_cast<char>(b);
        UChar out[4] = {};
        // ICU calls do nothing when handed a failed status, so one bad byte would otherwise spoil
        // all the later ones.
        status = U_ZERO_ERROR;
        ucnv_reset(converter.get());
        const int32_t n = ucnv_toUChars(converter.get(), out, 4, &in, 1, &status);
        // Stays U+FFFD when the conversion fails or yields no character.
        char32_t cp = 0xFFFD;
        if (U_SUCCESS(status) && n >= 1) {
            if (U16_IS_LEAD(out[0]) && n >= 2)
                cp = U16_GET_SUPPLEMENTARY(out[0], out[1]);
            else
                cp = out[0];
        }
        table[b] = cp;
    }
    return table;
}

}  // namespace

std::optional<CodePageTable> WindowsCodePageTable(int codePage) {
    if (codePage == 1252) return Windows1252Table();
    return IcuTable(codePage);
}

}  // namespace lks::platform
