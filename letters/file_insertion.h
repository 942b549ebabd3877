#pragma once

// Reads a document file into an editor at its caret, as a letterhead goes at the top of a
// letter or a cover page.

#include <string>

namespace lks::richtext {
class TRtCustomRtfEdit;
}

namespace lks::letters {

// Reads the file in at the caret, keeping the editor's page size, margins and the attributes
// of new text, and starts a new left-aligned paragraph after it. An empty text takes the file
// as a whole, the caret left after it. Throws when the file cannot be read.
void InsertFileAtCaret(richtext::TRtCustomRtfEdit& editor, const std::string& file);

}  // namespace lks::letters
