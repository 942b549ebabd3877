#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct UConverter;

namespace lks::richtext {

// RTF font character sets (\fcharset) the reader knows.
inline constexpr int32_t kCharsetAnsi = 0;
inline constexpr int32_t kCharsetDefault = 1;
inline constexpr int32_t kCharsetMac = 77;
inline constexpr int32_t kCharsetShiftJis = 128;
inline constexpr int32_t kCharsetHangul = 129;
inline constexpr int32_t kCharsetJohab = 130;
inline constexpr int32_t kCharsetGb2312 = 134;
inline constexpr int32_t kCharsetBig5 = 136;
inline constexpr int32_t kCharsetGreek = 161;
inline constexpr int32_t kCharsetTurkish = 162;
inline constexpr int32_t kCharsetVietnamese = 163;
inline constexpr int32_t kCharsetHebrew = 177;
inline constexpr int32_t kCharsetArabic = 178;
inline constexpr int32_t kCharsetBaltic = 186;
inline constexpr int32_t kCharsetRussian = 204;
inline constexpr int32_t kCharsetThai = 222;
inline constexpr int32_t kCharsetEastEurope = 238;
inline constexpr int32_t kCharsetOem = 255;

// The Windows code page of a font character set; 0 for the symbol set, whose bytes are the
// font's own glyph numbers; defaultCodePage for ANSI, default and unknown sets.
int CodePageOfCharset(int32_t charset, int defaultCodePage);

// Turns bytes of one or more code pages into UTF-16, keeping the lead byte of a double-byte
// character until its trail byte arrives. Code page 0 passes bytes through as characters; a
// code page without a converter reads as Windows-1252.
class CodePageDecoder {
  public:
    CodePageDecoder();
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // Appends what the byte completes (nothing while a lead byte waits) to out.
    void Feed(int codePage, uint8_t byte, std::u16string& out);
    // A lead byte waits for its trail byte.
    bool Pending() const { return pending_; }
    // Drops a waiting lead byte.
    void Reset();

  private:
    UConverter* ConverterFor(int codePage);

    struct CloseConverter {
        void operator()(UConverter* c) const;
    };
    std::map<int, std::unique_ptr<UConverter, CloseConverter>> converters_;
    UConverter* pendingConverter_ = nullptr;
    bool pending_ = false;
};

}  // namespace lks::richtext
