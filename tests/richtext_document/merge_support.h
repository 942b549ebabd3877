#pragma once

#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "richtext/document/reader_writer.h"
#include "richtext/document/rtf_text_io.h"

namespace lks::richtext::testing {

// Adds a paragraph written with merge fields: "%{NAME}" stands for a marker '%' of the field
// NAME (added to the merge-field list when missing); other characters are plain text.
TParagraph* AddFieldParagraph(TRtRTFText& text, std::u16string_view written);

// The text of every paragraph joined by '|', the markers as '%' and the characters of field
// values wrapped in <...> runs; soft line breaks show as '/'.
std::u16string MergedText(const TRtRTFText& text);

// A reader for the RTF values the tests use: "{\rtf1 " paragraphs separated by "\par "
// and a closing "}". It reads what an RTF reader reads from those texts.
class SimpleRtfReader final : public TRtCustomTextReader {
  public:
    std::string ClassName() const override { return "TRtRTFReader"; }
    int ReadSpecialChar(char) override { return 0; }
    int ReadChar(char) override { return 0; }
    int AddChar(char16_t) override { return 0; }
    bool AddRawChar(char16_t) override { return true; }
    void SetStream(std::istream* stream) override { Input = stream; }
    void Parse(std::istream& stream, std::unique_ptr<TParagraph>& first) override;
};

// Registers SimpleRtfReader under the RTF reader's name unless a reader is registered.
void RegisterRtfReader();

}  // namespace lks::richtext::testing
