// Loading a document: the reader is chosen by name, then reads the whole text or a chain of
// paragraphs that goes in at the cursor.
#include <memory>
#include <string>

#include "platform/text_case.h"
#include "richtext/document/document_reader.h"
#include "richtext/document/engine_error.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/rtf_text_io.h"

namespace lks::richtext {

namespace {

// ReadStream stores this before it does anything else, so a load that throws leaves 5 behind;
// otherwise the reader's own error code replaces it.
constexpr int kLoadFailed = 5;

// The class name of the reader that format names: the file's extension while a file is
// loaded in "AUTO", else sniffing the stream for "AUTO".
std::string ReaderName(std::string_view format, std::string_view extension, std::istream& stream) {
    const TDefaultReaderWriter& names = Engine().DefaultReaderWriter();
    const bool automatic = format.empty() || platform::EqualsIgnoringAsciiCase(format, "AUTO");
    // The extension is compared exactly, dot and capitals included: ".TXT" picks the text reader,
    // while an unlisted one goes on to the sniffing below.
    if (!extension.empty() && automatic) {
        if (extension == ".RTF" || extension == ".DOC") return names.RTFReaderName;
        if (extension == ".HTM" || extension == ".HTML") return names.HTMLReaderName;
        if (extension == ".TXT") return names.TextReaderName;
    }
    if (platform::EqualsIgnoringAsciiCase(format, "RTF")) return names.RTFReaderName;
    if (platform::EqualsIgnoringAsciiCase(format, "HTML")) return names.HTMLReaderName;
    if (platform::EqualsIgnoringAsciiCase(format, "ANSI")) return names.TextReaderName;
    // Any other format is taken as a reader class name and passed back unchecked; ReadStream
    // throws if the registry does not know it.
    if (!format.empty() && !platform::EqualsIgnoringAsciiCase(format, "AUTO"))
        return std::string(format);
    switch (SniffFormat(stream)) {
        case SniffedFormat::Rtf:
            return names.RTFReaderName;
        case SniffedFormat::Html:
            // Text that merely looks like HTML stays readable while no HTML reader exists.
            if (Engine().ClassRegistry().FindClass(names.HTMLReaderName) != nullptr)
                return names.HTMLReaderName;
            break;
        case SniffedFormat::Text:
            break;
    }
    return names.TextReaderName;
}

// Reads a chain of paragraphs and inserts it at the text's cursor.
ReadStatus InsertFromReader(TRtRTFTextIo& text, TRtTextReader& reader, std::istream& stream) {
    // The selection goes first, so that the cursor read next is a position in the text as it
    // stands after the deletion. Nothing here brings it back if the reader yields no chain or the
    // insertion is refused.
    text.DeleteSelection();
    const TextPosition at = text.Cursor();
    reader.SetText(&text);
    reader.SetHeader(&text.Header());
    reader.SetTargetPar(nullptr);
    reader.SetParIndexStart(at.Par != nullptr ? at.Par->ParIndex() : 0);
    reader.SetInserting(true);
    reader.SetStartAttr(text.CurrentAttr());
    reader.SetDefaultFont(text.CurrentAttr().FontNr);
    reader.SetDefaultSize(text.CurrentAttr().Size);
    std::unique_ptr<TParagraph> chain;
    reader.Parse(stream, chain);
    if (!chain) return reader.Status();
    // Protection is tested before the handler runs: OnBeforeInsert is called only when the
    // position allows inserting, and it may still refuse through its second argument. Either
    // refusal frees the chain and returns the reader's status.
    bool allowed = at.Par == nullptr || !text.IsProtectedAt(at.Par, at.Line, at.Pos);
    if (allowed && text.OnBeforeInsert()) text.OnBeforeInsert()(chain.get(), allowed);
    if (!allowed) {
        text.FreeParagraphChain(std::move(chain));
        return reader.Status();
    }
    if (at.Par != nullptr) {
        const TRtRTFTextIo::InsertOptions& options = text.PasteOptions();
        for (TParagraph* p = chain.get(); p != nullptr; p = p->Next().get()) {
            if (options.Borders) p->SetBorder(at.Par->Border());
            if (options.Shading) {
                p->SetShadingColor(at.Par->ShadingColor());
                p->SetShadingValue(at.Par->ShadingValue());
            }
            if (options.Indents) {
                p->SetIndentFirst(at.Par->IndentFirst());
                p->SetIndentLeft(at.Par->IndentLeft());
                p->SetIndentRight(at.Par->IndentRight());
            }
        }
    }
    // at is const, so copies go into the insertion, and the same three variables then say where
    // the cursor is put. The move hands the chain over; a failed insertion returns before
    // SetCursor and FormatAll run.
    TParagraph* par = at.Par;
    TLine* line = at.Line;
    int32_t offset = at.Pos;
    if (!text.InsertParagraphChain(par, line, std::move(chain), offset)) return reader.Status();
    text.SetCursor({par, line, offset});
    text.FormatAll();
    return reader.Status();
}

}  // namespace

std::string TRtRTFTextIo::LoadFromStream(std::istream& stream) {
    return ReadStream(stream, true);
}

std::string TRtRTFTextIo::InsertFromStream(std::istream& stream) {
    return ReadStream(stream, false);
}

// A whole read needs an empty text, and with wholeWhenEmpty false one that has no paragraph at
// all; otherwise the input goes in at the cursor. An unknown class or one that is not a text
// reader throws to the caller, whereas a std::exception during reading is caught and gives an
// empty name.
std::string TRtRTFTextIo::ReadStream(std::istream& stream, bool wholeWhenEmpty) {
    lastIOResult_ = kLoadFailed;
    lastReadStatus_ = {};
    const std::string name = ReaderName(Options().TextLoadFormat, fileExtension_, stream);
    if (Engine().ClassRegistry().FindClass(name) == nullptr)
        throw ERtEngineError("Text-Reader class not found " + name);
    std::unique_ptr<TPersistent> created = Engine().ClassRegistry().CreateByName(name);
    auto* reader = dynamic_cast<TRtTextReader*>(created.get());
    if (reader == nullptr) throw ERtEngineError("Incorrect IO Class :" + name);
    const TAttr attr = CurrentAttr();
    try {
        if (IsEmpty() && (wholeWhenEmpty || FirstPar() == nullptr)) {
            lastReadStatus_ = ReadDocument(*this, *reader, stream);
            bool allowed = true;
            // After a whole read the handler is asked when the paragraphs are already in the text,
            // so a refusal has to clear them again.
            if (onBeforeInsert_) onBeforeInsert_(FirstPar(), allowed);
            if (!allowed) Clear();
        } else {
            lastReadStatus_ = InsertFromReader(*this, *reader, stream);
        }
    } catch (const std::exception&) {
        // A failed load is told by LastIOResult alone; a whole read has emptied the text.
        return {};
    }
    CurrentAttr() = attr;
    Paginate();
    lastIOResult_ = reader->ErrorCode();
    return reader->ClassName();
}

}  // namespace lks::richtext
