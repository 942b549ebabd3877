#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "richtext/document/reader_writer.h"

namespace lks::richtext {

// Writer flags (TRtCustomTextWriter::Flags).
inline constexpr uint32_t kWriterHideInsertPoints = 0x1;  // leave merge-field markers out
inline constexpr uint32_t kWriterHideAutomatic = 0x2;     // leave merged values out
inline constexpr uint32_t kWriterOmitNul = 0x4;           // no closing NUL byte
inline constexpr uint32_t kWriterNoShadowWords = 0x8;     // RTF: protected text without "\shad"
inline constexpr uint32_t kWriterNoBorders = 0x10;        // RTF: no border words

// Writes a text, or a range of it, as UTF-8 plain text: paragraphs separated by CR LF (every
// line ended by CR LF with soHardLineBreaks), then a NUL byte unless kWriterOmitNul.
class TRtTextWriter : public TRtCustomTextWriter {
  public:
    std::string ClassName() const override { return "TRtTextWriter"; }

    // Appends the decimal digits of number (a minus sign before a negative one).
    void WriteNumber(std::string& out, int64_t number) override;
    // Appends the byte as two lower-case hexadecimal digits.
    void WriteHexByte(std::string& out, uint8_t byte) override;
    int WriteHexBlock(std::span<const uint8_t> data) override;
    void Init() override;
    int WriteHeader(std::ostream& stream) override;
    int WriteBody(std::ostream& stream) override;
    int WriteTrailer() override;
    // Every character up to the blank as "\'hh", backslash and braces behind a backslash.
    void WriteEscaped(std::u16string_view text, std::string& out) override;

  protected:
    // Writes count characters of the line from index; answers a result code.
    virtual int WriteChars(const TLine& line, int32_t index, int32_t count);
    virtual int EndLine();
    virtual int EndParagraph(bool hasNext);
    // The text an object shows in the text: a field's, none for others.
    virtual int WriteObjectText(uint16_t id);
    int Put(std::string_view bytes);
};

}  // namespace lks::richtext
