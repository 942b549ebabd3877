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

    TRtRTFText* Text() const { return text_; }
    void SetText(TRtRTFText* value) { text_ = value; }
    TTextHeader* Header() const { return header_; }
    void SetHeader(TTextHeader* value) { header_ = value; }
    int ErrorCode() const { return errorCode_; }
    void SetErrorCode(int value) { errorCode_ = value; }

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

  private:
    TRtRTFText* text_ = nullptr;     // the text read into
    TTextHeader* header_ = nullptr;  // its header
    int errorCode_ = 0;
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

    const TRtRTFText* Source() const { return source_; }
    void SetSource(const TRtRTFText* value) { source_ = value; }
    const TParagraph* FirstPar() const { return firstPar_; }
    void SetFirstPar(const TParagraph* value) { firstPar_ = value; }
    const TextPosition& RangeStart() const { return rangeStart_; }
    TextPosition& RangeStart() { return rangeStart_; }
    void SetRangeStart(TextPosition value) { rangeStart_ = value; }
    const TextPosition& RangeEnd() const { return rangeEnd_; }
    TextPosition& RangeEnd() { return rangeEnd_; }
    void SetRangeEnd(TextPosition value) { rangeEnd_ = value; }
    uint32_t Flags() const { return flags_; }
    void SetFlags(uint32_t value) { flags_ = value; }
    void SetResult(int value) { result_ = value; }

  protected:
    TRtCustomTextWriter() = default;

    std::ostream* Output = nullptr;

  private:
    const TRtRTFText* source_ = nullptr;
    const TParagraph* firstPar_ = nullptr;
    TextPosition rangeStart_;  // a null paragraph: from the start
    TextPosition rangeEnd_;    // a null paragraph: to the end
    uint32_t flags_ = 0;
    int result_ = kWriteOk;
};

}  // namespace lks::richtext
