/*
 * Loads a whole document from a stream into a text object, choosing an RTF or plain text reader by
 * looking at the first bytes. The stream must be seekable, because sniffing reads ahead and then
 * returns to where it began. Loading empties the text, gives the reader its target and starting
 * attributes, parses, and formats last, when the paragraphs are in place. The readers and writers
 * are also registered here for creation by name.
 */
#include "richtext/document/document_reader.h"

#include <string>
#include <string_view>

#include "platform/text_case.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/rtf_reader.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/rtf_writer.h"
#include "richtext/document/text_writer.h"

namespace lks::richtext {

namespace {

constexpr int kHtmlScanLimit = 2000;

bool IsHtmlTagName(std::string_view name) {
    for (std::string_view tag : {"html", "b", "p", "br", "title", "body", "h1"}) {
        if (platform::EqualsIgnoringAsciiCase(name, tag)) return true;
    }
    return false;
}

bool StartsWithRtf(std::istream& stream) {
    int c = stream.get();
    while (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\b') c = stream.get();
    char head[5] = {static_cast<char>(c), 0, 0, 0, 0};
    if (c == EOF) return false;
    stream.read(head + 1, 4);
    return stream.gcount() == 4 && std::string_view(head, 5) == "{\\rtf";
}

bool HoldsHtmlTag(std::istream& stream) {
    bool inTag = false;
    std::string name;
    for (int n = 0; n < kHtmlScanLimit; ++n) {
        const int c = stream.get();
        if (c == EOF || c == 0) return false;
        if (!inTag) {
            inTag = c == '<';
            name.clear();
        } else if (c == '>') {
            // The name is everything between the brackets, so "<BODY>" counts, while "</b>" does
            // not.
            if (IsHtmlTagName(name)) return true;
            // A tenth character or a carriage return drops the candidate; the longest tag looked
            // for, "title", has five letters.
            inTag = false;
        } else if (c == '\r' || name.size() == 9) {
            inTag = false;
        } else {
            name += static_cast<char>(c);
        }
    }
    return false;
}

}  // namespace

SniffedFormat SniffFormat(std::istream& stream) {
    const auto start = stream.tellg();
    SniffedFormat format = SniffedFormat::Text;
    if (StartsWithRtf(stream)) {
        format = SniffedFormat::Rtf;
    } else {
        // Reading past the end sets failbit, and seekg does nothing while it is set, so the state
        // is cleared first.
        stream.clear();
        stream.seekg(start);
        if (HoldsHtmlTag(stream)) format = SniffedFormat::Html;
    }
    stream.clear();
    stream.seekg(start);
    return format;
}

std::unique_ptr<TRtTextReader> ReaderForStream(std::istream& stream) {
    // Html gets no reader of its own and is read as plain text.
    if (SniffFormat(stream) == SniffedFormat::Rtf) return std::make_unique<TRtRtfReader>();
    return std::make_unique<TRtTextReader>();
}

ReadStatus ReadDocument(TRtRTFText& text, TRtTextReader& reader, std::istream& stream) {
    // Must come before FirstPar is taken below, so that the reader starts in a paragraph of the
    // emptied text.
    text.Clear();
    text.ClearFootnotes();
    text.ClearNestedRows();
    TTextHeader& header = text.Header();
    // Reset here so that the previous document's title, subject and comment do not survive when
    // the new stream sets none.
    header.SetTitle({});
    header.SetSubject({});
    header.SetComment({});
    reader.SetText(&text);
    reader.SetHeader(&header);
    reader.SetTargetPar(text.FirstPar());
    reader.SetParIndexStart(0);
    reader.SetInserting(false);
    reader.SetStartAttr(text.CurrentAttr());
    reader.SetDefaultFont(text.CurrentAttr().FontNr);
    reader.SetDefaultSize(text.CurrentAttr().Size);
    std::unique_ptr<TParagraph> first;
    try {
        reader.Parse(stream, first);
    } catch (...) {
        // A parse that fails midway may have left part of a document in text. The bare throw
        // passes on the same exception.
        text.Clear();
        throw;
    }
    header.SetLastLoadFormat(reader.ClassName());
    text.FormatAll();
    return reader.Status();
}

ReadStatus ReadDocument(TRtRTFText& text, std::istream& stream) {
    const std::unique_ptr<TRtTextReader> reader = ReaderForStream(stream);
    return ReadDocument(text, *reader, stream);
}

void RegisterReaderWriterClasses(EngineState& engine) {
    engine.ClassRegistry().RegisterClassOnce(ClassInfoOf<TRtTextReader>("TRtTextReader"));
    engine.ClassRegistry().RegisterClassOnce(ClassInfoOf<TRtTextWriter>("TRtTextWriter"));
    // The registered name is spelled with "RTF" where the C++ class has "Rtf"; lookup ignores
    // ASCII case, so both spellings find it.
    engine.ClassRegistry().RegisterClassOnce(ClassInfoOf<TRtRtfReader>("TRtRTFReader"));
    engine.ClassRegistry().RegisterClassOnce(ClassInfoOf<TRtRtfWriter>("TRtRTFWriter"));
}

}  // namespace lks::richtext
