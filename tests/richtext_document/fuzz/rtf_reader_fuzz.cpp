// Reads the fuzzer's bytes as an RTF document and as plain text, then walks the model and
// paints every picture. Anything but a clean read or a partial-load status is a finding.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "richtext/document/document_reader.h"
#include "richtext/document/picture_object.h"
#include "richtext/document/rtf_reader.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/text_writer.h"

namespace {

using namespace lks::richtext;

// A trap ends the process, which the fuzzer reports as a crash, so a broken rule in the model
// shows up even when no memory error follows.
void Walk(TRtRTFText& text) {
    std::size_t chars = 0;
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            // Length has to stay below Capacity because the slot at index Length holds the closing
            // zero. The bound is tested first, so a bad length traps before it is used as an
            // index.
            if (l->Length() >= l->Capacity() ||
                l->Chars()[static_cast<std::size_t>(l->Length())] != 0)
                __builtin_trap();
            // Attributes run parallel to the characters, so when they are present both arrays need
            // the same size.
            if (l->HasAttrs() && l->Attrs().size() != l->Chars().size()) __builtin_trap();
            chars += static_cast<std::size_t>(l->Length());
        }
    }
    (void)chars;
    // The cast gives null for an empty record and for another kind of object, so both are passed
    // over.
    for (const TTextObj& record : text.TextObjects()) {
        if (const auto* image = dynamic_cast<const TRtOImage*>(record.Object.get()))
            (void)DecodeBitmapFile(image->Data());
    }
    TRtTextWriter writer;
    writer.SetSource(&text);
    std::ostringstream out;
    (void)writer.Execute(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Both passes read this one copy, each into a fresh document, so nothing carries over from the
    // RTF pass.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        TRtRTFText text;
        std::istringstream in(bytes);
        TRtRtfReader reader;
        (void)ReadDocument(text, reader, in);
        Walk(text);
    }
    {
        TRtRTFText text;
        std::istringstream in(bytes);
        TRtTextReader reader;
        (void)ReadDocument(text, reader, in);
        Walk(text);
    }
    return 0;
}
