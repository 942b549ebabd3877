#pragma once

#include <cstdint>

#include "richtext/document/rtf_text.h"

namespace lks::richtext {

// Makes the command that runs while it lives one undo step of the given kind: the whole text
// is recorded as it stands before the command, and undo puts it back as a whole.
class CommandUndo {
  public:
    CommandUndo(TRtRTFText& text, uint8_t reportedKind) : text_(text) {
        text_.BeginCommandUndo(reportedKind);
    }
    ~CommandUndo() { text_.EndCommandUndo(); }
    CommandUndo(const CommandUndo&) = delete;
    CommandUndo& operator=(const CommandUndo&) = delete;

  private:
    TRtRTFText& text_;
};

}  // namespace lks::richtext
