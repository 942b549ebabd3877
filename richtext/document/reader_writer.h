#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "richtext/document/attr.h"
#include "richtext/document/paragraph.h"
#include "richtext/document/persistent.h"

namespace lks::richtext {

class TRtRTFText;
class TTextHeader;

// The class names under which the input/output layer finds its readers and writers.
struct TDefaultReaderWriter {
    std::string TextWriterName = "TRtTextWriter";
    std::string RTFWriterName = "TRtRTFWriter";
    std::string HTMLWriterName = "TRtHTMLWriter";
    std::string TextReaderName = "TRtTextReader";
    std::string RTFReaderName = "TRtRTFReader";
    std::string HTMLReaderName = "TRtHTMLReader";
};

// Base of the document readers. A reader parses a stream into a chain of paragraphs that
// the caller then links into its text.
class TRtCustomTextReader : public TPersistent {
  public:
    // Handles one input byte that starts a special sequence; answers a reader status.
    virtual int ReadSpecialChar(char c) = 0;
    // Handles one input byte.
    virtual int ReadChar(char c) = 0;
    // Adds one character of the document to the current line.
    virtual int AddChar(char16_t c) = 0;
    virtual bool AddRawChar(char16_t c) = 0;
    virtual void SetStream(std::istream* stream) = 0;
    // Reads the whole stream; first receives the chain of paragraphs read.
    virtual void Parse(std::istream& stream, std::unique_ptr<TParagraph>& first) = 0;

    TRtRTFText* Text = nullptr;     // the text read into
    TTextHeader* Header = nullptr;  // its header
    int ErrorCode = 0;

  protected:
    TRtCustomTextReader() = default;

    TParagraph ParTemplate;  // properties of the next paragraph
    std::istream* Input = nullptr;
    std::string Buffer;
    TLine* CurrentLine = nullptr;
    TParagraph* CurrentPar = nullptr;
    int64_t CharCount = 0;
    int64_t ParCount = 0;
    TAttr CurrentAttr;
};

// Result codes of writers.
inline constexpr int kWriteOk = 0;
inline constexpr int kWriteError = 5;
inline constexpr int kWriteNothing = 6;

// Base of the document writers.
class TRtCustomTextWriter : public TPersistent {
  public:
    virtual void WriteNumber(std::string& out, int64_t number) = 0;
    virtual void WriteHexByte(std::string& out, uint8_t byte) = 0;
    virtual int WriteHexBlock(std::span<const uint8_t> data) = 0;
    virtual void Init() = 0;
    virtual int WriteHeader(std::ostream& stream) = 0;
    virtual int WriteBody(std::ostream& stream) = 0;
    virtual int WriteTrailer() = 0;
    virtual void WriteEscaped(std::u16string_view text, std::string& out) = 0;

    // Runs Init, then the header, body and trailer while the result stays kWriteOk.
    int Execute(std::ostream& stream);

    const TRtRTFText* Source = nullptr;
    const TParagraph* FirstPar = nullptr;
    TextPosition RangeStart;  // a null paragraph: from the start
    TextPosition RangeEnd;    // a null paragraph: to the end
    uint32_t Flags = 0;
    int Result = kWriteOk;

  protected:
    TRtCustomTextWriter() = default;

    std::ostream* Output = nullptr;
};

}  // namespace lks::richtext
