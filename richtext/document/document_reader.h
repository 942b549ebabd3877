#pragma once

#include <istream>
#include <memory>

#include "richtext/document/text_reader.h"

namespace lks::richtext {

class TRtRTFText;
struct EngineState;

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
