/*
 * Turns the bytes of RTF text into UTF-16 through ICU converters. A font's character set is first
 * mapped to a code page, and that number then accompanies each byte into the decoder, which opens
 * a converter the first time a code page needs one and keeps it for later bytes. Bytes arrive one
 * at a time, so half of a double-byte character stays inside the ICU converter while the decoder
 * remembers which converter holds it. Bytes must therefore be fed in document order.
 */
#include "richtext/document/rtf_charset.h"

#include <unicode/ucnv.h>

#include "platform/windows1252.h"

namespace lks::richtext {
namespace {

// Null for a code page outside the list, 1361 among them; Feed then reads the bytes as
// Windows-1252.
const char* ConverterName(int codePage) {
    switch (codePage) {
        case 437:
            return "ibm-437";
        case 874:
            return "windows-874";
        case 932:
            return "windows-932";
        case 936:
            return "windows-936";
        case 949:
            return "windows-949";
        case 950:
            return "windows-950";
        case 1250:
            return "windows-1250";
        case 1251:
            return "windows-1251";
        case 1252:
            return "windows-1252";
        case 1253:
            return "windows-1253";
        case 1254:
            return "windows-1254";
        case 1255:
            return "windows-1255";
        case 1256:
            return "windows-1256";
        case 1257:
            return "windows-1257";
        case 1258:
            return "windows-1258";
        case 10000:
            return "macintosh";
        default:
            return nullptr;
    }
}

}  // namespace

int CodePageOfCharset(int32_t charset, int defaultCodePage) {
    switch (charset) {
        case 2:
            return 0;
        case kCharsetMac:
            return 10000;
        case kCharsetShiftJis:
            return 932;
        case kCharsetHangul:
            return 949;
        case kCharsetJohab:
            return 1361;
        case kCharsetGb2312:
            return 936;
        case kCharsetBig5:
            return 950;
        case kCharsetGreek:
            return 1253;
        case kCharsetTurkish:
            return 1254;
        case kCharsetVietnamese:
            return 1258;
        case kCharsetHebrew:
            return 1255;
        case kCharsetArabic:
            return 1256;
        case kCharsetBaltic:
            return 1257;
        case kCharsetRussian:
            return 1251;
        case kCharsetThai:
            return 874;
        case kCharsetEastEurope:
            return 1250;
        case kCharsetOem:
            return 437;
        default:
            return defaultCodePage;
    }
}

void CodePageDecoder::CloseConverter::operator()(UConverter* c) const {
    ucnv_close(c);
}

CodePageDecoder::CodePageDecoder() = default;
CodePageDecoder::~CodePageDecoder() = default;

// A null result is stored too, so a code page that cannot be opened is tried once and not again
// for each byte.
UConverter* CodePageDecoder::ConverterFor(int codePage) {
    const auto it = converters_.find(codePage);
    if (it != converters_.end()) return it->second.get();
    UConverter* converter = nullptr;
    if (const char* name = ConverterName(codePage)) {
        UErrorCode status = U_ZERO_ERROR;
        converter = ucnv_open(name, &status);
        if (U_FAILURE(status)) converter = nullptr;
    }
    if (converter != nullptr) {
        // Bytes without a character come out as U+FFFD rather than stopping the read.
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                            &status);
    }
    converters_[codePage].reset(converter);
    return converter;
}

void CodePageDecoder::Feed(int codePage, uint8_t byte, std::u16string& out) {
    if (codePage == 0) {
        // A lead byte still waiting from another code page is dropped here, or it would join the
        // next byte fed to its converter.
        Reset();
        out.push_back(static_cast<char16_t>(byte));
        return;
    }
    UConverter* converter = ConverterFor(codePage);
    if (converter == nullptr) {
        Reset();
        const char32_t cp = platform::Windows1252ToUnicode(byte);
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    // A change of code page in the middle of a character discards the waiting half without output.
    if (pending_ && pendingConverter_ != converter) Reset();
    const char in = static_cast<char>(byte);
    const char* source = &in;
    UChar buffer[4];
    UChar* target = buffer;
    UErrorCode status = U_ZERO_ERROR;
    // The false argument means more input may follow, so ICU keeps a lead byte instead of
    // reporting it as cut off. In code page 932, 0x82 yields nothing and sets pending_; 0xA0 then
    // completes U+3042.
    ucnv_toUnicode(converter, &target, buffer + 4, &source, &in + 1, nullptr, false, &status);
    const auto produced = static_cast<std::size_t>(target - buffer);
    out.append(reinterpret_cast<const char16_t*>(buffer), produced);
    // Success without output is the sign that the converter holds a lead byte.
    pending_ = U_SUCCESS(status) && produced == 0;
    pendingConverter_ = pending_ ? converter : nullptr;
    if (U_FAILURE(status)) ucnv_resetToUnicode(converter);
}

void CodePageDecoder::Reset() {
    // The converter's own state has to be cleared along with the flags, since the lead byte is
    // kept there.
    if (pendingConverter_ != nullptr) ucnv_resetToUnicode(pendingConverter_);
    pendingConverter_ = nullptr;
    pending_ = false;
}

}  // namespace lks::richtext
