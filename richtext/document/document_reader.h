#pragma once

#include <cstdint>
#include <istream>
#include <memory>

#include "richtext/document/text_reader.h"

namespace lks::richtext {

class TRtRTFText;
class EngineState;

// What the start of a stream holds.
enum class SniffedFormat : uint8_t { Text, Rtf, Html };

// Looks at the stream from its position, which is kept: "{\rtf" after blanks is RTF; else an
// HTML tag (html, b, p, br, title, body or h1) within the first 2000 bytes is HTML.
SniffedFormat SniffFormat(std::istream& stream);

// The reader a stream needs: RTF when it starts, after blanks, with "{\rtf", else plain
// text. The stream's position is kept.
std::unique_ptr<TRtTextReader> ReaderForStream(std::istream& stream);

// Reads a whole document into text with reader: the text is emptied first, and reading starts
// in its first paragraph. Answers how completely the stream was read; the reader's own
// exceptions pass (the text is emptied again).
ReadStatus ReadDocument(TRtRTFText& text, TRtTextReader& reader, std::istream& stream);

// ReadDocument with the reader the stream needs.
ReadStatus ReadDocument(TRtRTFText& text, std::istream& stream);

// Registers the readers and writers by their class names.
void RegisterReaderWriterClasses(EngineState& engine);

}  // namespace lks::richtext
