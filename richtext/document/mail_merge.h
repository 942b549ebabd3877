#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "richtext/document/paragraph.h"
#include "richtext/document/persistent.h"
#include "richtext/document/text_object.h"

namespace lks::richtext {

class TRtRTFTextIo;

// Option bits a merge handler sets in TRtMMInsertTextContents::Options.
inline constexpr uint16_t mmStop = 0x0001;             // merge this field, then stop
inline constexpr uint16_t mmTrimValue = 0x0002;        // trim CR, LF and blanks off a plain value
inline constexpr uint16_t mmKeepParProps = 0x0004;     // a formatted value keeps the paragraph's
inline constexpr uint16_t mmParPropsToValue = 0x0008;  // ... and hands them to its paragraphs
inline constexpr uint16_t mmValueIsRTF = 0x0010;
inline constexpr uint16_t mmValueIsHTML = 0x0020;
inline constexpr uint16_t mmValueEmpty = 0x0040;     // drop the tabs and blanks after the field
inline constexpr uint16_t mmValueIsObject = 0x0080;  // Control is an object to insert
inline constexpr uint16_t mmDeleteEmptyPar = 0x0100;
inline constexpr uint16_t mmSkipToBracket = 0x0200;  // drop the text up to the closing bracket
inline constexpr uint16_t mmKeepOldValue = 0x0400;

// What the merge asks of its handler for one field, and what the handler answers. One
// record serves every field of a paragraph; the merge resets the answers before each call.
struct TRtMMInsertTextContents {
    TRtMMInsertTextContents();
    ~TRtMMInsertTextContents();
    TRtMMInsertTextContents(const TRtMMInsertTextContents&) = delete;
    TRtMMInsertTextContents& operator=(const TRtMMInsertTextContents&) = delete;

    std::string SpareText;  // neither read nor written by the merge
    // A value given as an object: a text object to insert (with mmValueIsObject) or an
    // engine whose document is the value.
    std::shared_ptr<TPersistent> Control;
    std::unique_ptr<std::stringstream> Stream;  // not read by the merge
    TRtRTFTextIo* Engine = nullptr;
    std::string FieldText;  // passed empty
    std::string FieldName;
    TParagraph* Par = nullptr;
    TLine* Line = nullptr;  // the marker's old line, valid during the call only
    int32_t Position = 0;   // 1-based position of the marker in Line
    std::string SpareText2;
    std::shared_ptr<TRtObjectBase> RtObject;  // the object of the field's old value
    // The value (UTF-8, or RTF or HTML text). The record owns it, so a handler may hand
    // over a temporary.
    std::optional<std::string> Value;
    uint16_t Options = 0;
    uint16_t FieldKey = 0;
    char16_t MarkerChar = 0;
};

}  // namespace lks::richtext
