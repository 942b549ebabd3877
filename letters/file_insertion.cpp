#include "letters/file_insertion.h"

#include <fstream>
#include <limits>
#include <stdexcept>

#include "platform/scope_guard.h"
#include "richtext/document/command_undo.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

void InsertFileAtCaret(richtext::TRtCustomRtfEdit& editor, const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open file \"" + file + "\".");
    richtext::TRtRTFTextInput& text = editor.RtfText();
    // The file, the line after it and its alignment are one change: one undo takes them out.
    const richtext::CommandUndo undo(text, richtext::ukChanges);
    richtext::TLoadOptions& options = text.Header().LoadOptions();
    const richtext::TLoadOptions savedOptions = options;
    const richtext::TAttr savedAttr = text.CurrentAttr();
    const bool wasEmpty = text.IsEmpty();
    {
        const platform::Finally restore([&] { options = savedOptions; });
        options.Include(richtext::TOneLoadOption::loIgnorePageSize);
        editor.LoadFromStream(in, {});
    }
    if (wasEmpty) editor.SetCaretPos(std::numeric_limits<int32_t>::max());
    text.CurrentAttr() = savedAttr;
    editor.InputString(u"\r");
    // The text goes on left-aligned, whatever the file's last paragraph was.
    if (editor.BeginChange()) {
        text.SetAlignment(richtext::TParAlign::paralLeft);
        editor.DoChange();
    }
    editor.Reformat();
    editor.update();
}

}  // namespace lks::letters
