// Saving a document: the writer is chosen by name and writes the whole text, a range or the
// selection; files are replaced atomically; the stored property "Data" and header and footer
// texts go through the same writers.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/atomic_file.h"
#include "platform/file_case.h"
#include "platform/scope_guard.h"
#include "platform/text_case.h"
#include "richtext/document/document_reader.h"
#include "richtext/document/engine_error.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/text_writer.h"

namespace lks::richtext {

namespace {

// Stored by SaveToStream, SaveSelectionToStream and SaveWithFormat before they look for a writer,
// so an exception on the way leaves a failure behind and not the result of an earlier save.
constexpr int kSaveFailed = 5;

std::string UpperExtension(const std::filesystem::path& fileName) {
    // The result keeps its dot and is upper case, which is what lets WriterName compare it
    // exactly: "notes.Htm" gives ".HTM", a name without extension gives an empty string.
    return platform::AsciiUpperCase(fileName.extension().string());
}

// The writer class a save uses: the file's extension while saving a file in "AUTO", else
// what format names.
std::string WriterName(const TRtRTFTextIo& text, std::string_view format,
                       std::string_view extension) {
    const TDefaultReaderWriter& names = Engine().DefaultReaderWriter();
    // No format at all counts as "AUTO".
    const bool automatic = format.empty() || platform::EqualsIgnoringAsciiCase(format, "AUTO");
    // An explicit format beats the extension: "HTML" with ".RTF" still picks the HTML writer. In
    // "AUTO" an extension not listed here, such as ".XYZ", falls through to the choice by content
    // below.
    if (!extension.empty() && automatic) {
        if (extension == ".RTF" || extension == ".DOC") return names.RTFWriterName;
        if (extension == ".HTM" || extension == ".HTML") return names.HTMLWriterName;
        if (extension == ".TXT") return names.TextWriterName;
    }
    if (platform::EqualsIgnoringAsciiCase(format, "RTF")) return names.RTFWriterName;
    if (platform::EqualsIgnoringAsciiCase(format, "HTML")) return names.HTMLWriterName;
    if (platform::EqualsIgnoringAsciiCase(format, "ANSI")) return names.TextWriterName;
    // Any other name is taken as the class name of a writer; CreateWriter throws if no such class
    // is registered.
    if (!automatic) return std::string(format);
    // The content decides last. An empty body counts as plain text only when there is no header or
    // footer text either; otherwise the RTF writer is taken.
    const bool plain = text.MemoryFormat() == TRtMemoryFormat::fmPlainText;
    if (plain || (text.IsEmpty() && !text.HasHeaderFooterText())) return names.TextWriterName;
    return names.RTFWriterName;
}

std::unique_ptr<TRtCustomTextWriter> CreateWriter(const std::string& name) {
    if (Engine().ClassRegistry().FindClass(name) == nullptr)
        throw ERtEngineError("Text-Writer class not found " + name);
    // The registry creates any persistent class, so the type is checked before ownership passes
    // on. Until release() the object belongs to created, which frees it when the check throws.
    std::unique_ptr<TPersistent> created = Engine().ClassRegistry().CreateByName(name);
    if (dynamic_cast<TRtCustomTextWriter*>(created.get()) == nullptr)
        throw ERtEngineError("Incorrect IO Class :" + name);
    return std::unique_ptr<TRtCustomTextWriter>(
        static_cast<TRtCustomTextWriter*>(created.release()));
}

// Marks the colours the text uses (borders, shadings, characters), for writers that write
// only the used entries of a 256-colour table.
void MarkUsedColors(TRtRTFText& text) {
    TColorTable& colors = text.Header().ColorTable();
    // Marks left by an earlier save are cleared first, since the loop below can only add marks.
    for (ColorEntry& e : colors.Entries()) e.Used = false;
    const bool mode256 = text.Options().ColorMode256;
    // Only the low byte of an index counts, so -1 marks entry 255 and 256 marks entry 0. The table
    // therefore needs 256 entries.
    const auto mark = [&colors](int index) {
        colors.Entries()[static_cast<std::size_t>(index & 0xFF)].Used = true;
    };
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        mark(p->ShadingColor());
        mark(p->Border().TopColor);
        mark(p->Border().BottomColor);
        mark(p->Border().LeftColor);
        mark(p->Border().RightColor);
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            if (!l->HasAttrs()) continue;
            for (int32_t i = 0; i < l->Length(); ++i) {
                const TAttr& a = l->Attrs()[static_cast<std::size_t>(i)];
                mark(TextColorIndex(a, mode256));
                mark(BackColorIndex(a, mode256));
            }
        }
    }
}

TextPosition TextEnd(const TRtRTFText& text) {
    TParagraph* last = text.FirstPar();
    // An empty text has no end: the position returned has no paragraph, and the caller then passes
    // on an open end.
    if (last == nullptr) return {};
    while (last->Next()) last = last->Next().get();
    TLine* line = text.GetLastLine(last);
    return {last, line, line != nullptr ? line->Length() : 0};
}

}  // namespace

uint32_t TRtRTFTextIo::WriterFlags() const {
    // Worked out anew for every write, because savingToFile_ and the view options can change
    // between two saves. Bits are only added to the stored option flags.
    uint32_t flags = writerOptionFlags_;
    if ((Options().ViewOptions & kViewHideInsertPoints) != 0) flags |= kWriterHideInsertPoints;
    if ((Options().ViewOptions & kViewHideAutomaticText) != 0) flags |= kWriterHideAutomatic;
    // While SaveToFile runs, NUL characters are left out whatever the store options say; a plain
    // stream save needs soNoNULLChar for that.
    if (savingToFile_ || Header().StoreOptions().Contains(TOneStoreOption::soNoNULLChar))
        flags |= kWriterOmitNul;
    return flags;
}

int TRtRTFTextIo::WriteWithWriter(std::ostream& stream, TRtCustomTextWriter& writer) {
    writer.SetSource(this);
    writer.SetFirstPar(FirstPar());
    // Empty ends stand for the whole text. They are set explicitly so that a range left in the
    // writer from an earlier use cannot limit this one.
    writer.SetRangeStart({});
    writer.SetRangeEnd({});
    writer.SetFlags(WriterFlags());
    // The marks must be in the colour table before Execute, where the writer may consult them.
    if ((Options().ViewOptions & kViewMarkColors) != 0) MarkUsedColors(*this);
    return writer.Execute(stream);
}

int TRtRTFTextIo::WriteRangeWithWriter(const TextPosition& start, const TextPosition& end,
                                       TRtCustomTextWriter& writer, std::ostream& stream) {
    writer.SetSource(this);
    writer.SetFirstPar(FirstPar());
    writer.SetRangeStart(start);
    writer.SetRangeEnd(end);
    // One missing end is filled in: no start means the first character of the text, no end means
    // the position from TextEnd. If both are missing they stay empty, as in WriteWithWriter.
    if (start.Par == nullptr && end.Par != nullptr) {
        writer.SetRangeStart({FirstPar(), FirstPar()->FirstLine().get(), 0});
    } else if (start.Par != nullptr && end.Par == nullptr) {
        writer.SetRangeEnd(TextEnd(*this));
    }
    writer.SetFlags(WriterFlags());
    return writer.Execute(stream);
}

int TRtRTFTextIo::WriteSelectionWithWriter(std::ostream& stream, TRtCustomTextWriter& writer) {
    const TextSelection& s = Selection();
    // Without a selection nothing is written, and that counts as success.
    if (s.A.Par == nullptr || s.B.Par == nullptr) return kWriteOk;
    // The selection's ends may lie in either order; AFirst says which comes first, so the writer
    // gets them in text order.
    return WriteRangeWithWriter(s.AFirst ? s.A : s.B, s.AFirst ? s.B : s.A, writer, stream);
}

void TRtRTFTextIo::SaveToStream(std::ostream& stream) {
    lastIOResult_ = kSaveFailed;
    std::unique_ptr<TRtCustomTextWriter> writer =
        CreateWriter(WriterName(*this, Options().TextSaveFormat, fileExtension_));
    lastIOResult_ = WriteWithWriter(stream, *writer);
}

void TRtRTFTextIo::SaveSelectionToStream(std::ostream& stream) {
    lastIOResult_ = kSaveFailed;
    std::unique_ptr<TRtCustomTextWriter> writer =
        CreateWriter(WriterName(*this, Options().TextSaveFormat, fileExtension_));
    const TextSelection& s = Selection();
    // A selected object without a text selection is saved by selecting its place in the text for
    // the time of the write. The id is copied first, so the calls below do not depend on the
    // member staying unchanged.
    const bool objectOnly = (s.A.Par == nullptr || s.B.Par == nullptr) && selectedObjectId_ != 0;
    const uint16_t objectId = selectedObjectId_;
    if (objectOnly) LocateObject(objectId, true, true);
    // Takes back only a selection made here, also when the writer throws; one that was there
    // before the call is kept.
    platform::Finally forget([this, objectOnly] {
        if (objectOnly) SetSelectionEnds({});
    });
    lastIOResult_ = WriteSelectionWithWriter(stream, *writer);
}

void TRtRTFTextIo::SaveWithFormat(std::string_view format, const TextPosition& start,
                                  const TextPosition& end, std::ostream& stream) {
    lastIOResult_ = kSaveFailed;
    // The empty extension keeps file names out of the choice: "AUTO" is decided by the content
    // here.
    std::unique_ptr<TRtCustomTextWriter> writer = CreateWriter(WriterName(*this, format, {}));
    if (start.Par == nullptr && end.Par == nullptr) {
        lastIOResult_ = WriteWithWriter(stream, *writer);
    } else {
        lastIOResult_ = WriteRangeWithWriter(start, end, *writer, stream);
    }
}

void TRtRTFTextIo::SaveToFile(const std::filesystem::path& fileName, bool overwritePartialSource) {
    const std::filesystem::path target = platform::ResolveFileCase(fileName);
    if (!overwritePartialSource && !partialSource_.empty()) {
        std::error_code error;
        // The files themselves are compared, not their names, so another spelling of the path or a
        // link is recognised too. An error, for instance because the target does not exist yet,
        // gives false and the save goes on.
        if (std::filesystem::equivalent(target, partialSource_, error))
            throw ERtEngineError("The document was read only in part; saving would overwrite " +
                                 target.string());
    }
    fileExtension_ = UpperExtension(fileName);
    // SaveToStream reads the extension, and WriterFlags reads this flag. The guard resets both on
    // every way out, so later stream saves are not treated as file saves.
    savingToFile_ = true;
    platform::Finally clear([this] {
        fileExtension_.clear();
        savingToFile_ = false;
    });
    // The whole output is built in memory first; if a writer throws, the target file has not been
    // touched.
    std::ostringstream out;
    SaveToStream(out);
    platform::WriteFileAtomicallyOwnerOnly(target, out.view());
    if (!partialSource_.empty()) {
        std::error_code error;
        // The file now holds this text, so it no longer has unread parts to protect and later
        // saves to it are allowed. After a save to some other file the mark stays.
        if (std::filesystem::equivalent(target, partialSource_, error)) partialSource_.clear();
    }
}

void TRtRTFTextIo::LoadFromFile(const std::filesystem::path& fileName) {
    const std::filesystem::path source = platform::ResolveFileCase(fileName);
    std::ifstream in(source, std::ios::binary);
    if (!in) throw ERtEngineError("Cannot open file " + source.string());
    fileExtension_ = UpperExtension(fileName);
    platform::Finally clear([this] { fileExtension_.clear(); });
    LoadFromStream(in);
    partialSource_.clear();
    // Kept as an absolute path, so the comparison in SaveToFile still finds the file after a
    // change of the working directory.
    if (lastReadStatus_.Partial) partialSource_ = std::filesystem::absolute(source);
}

void TRtRTFTextIo::SaveHeaderFooterToStream(bool isHeader, uint8_t range, std::ostream& stream) {
    TRtRTFTextIo copy(ScreenPixelsPerInch());
    // The copy is a document of its own with its own options; only the save format is carried
    // over, so a header is written in the format the main text would use.
    copy.Options().TextSaveFormat = Options().TextSaveFormat;
    CopyHeaderFooterTo(isHeader, range, copy);
    copy.SaveToStream(stream);
    // The work was done by the copy, but callers ask this object for the result.
    lastIOResult_ = copy.lastIOResult_;
}

void TRtRTFTextIo::LoadHeaderFooterFromStream(bool isHeader, uint8_t range, std::istream& stream) {
    TRtRTFTextIo loaded(ScreenPixelsPerInch());
    loaded.Options().TextLoadFormat = Options().TextLoadFormat;
    loaded.LoadFromStream(stream);
    lastIOResult_ = loaded.lastIOResult_;
    SetHeaderFooterFrom(isHeader, range, &loaded);
}

void TRtRTFTextIo::WriteData(std::ostream& stream) {
    std::unique_ptr<TRtCustomTextWriter> writer =
        CreateWriter(Engine().DefaultReaderWriter().RTFWriterName);
    lastIOResult_ = WriteWithWriter(stream, *writer);
    static constexpr char kTrailer[4] = {0, 0, 0, 0};
    // Four zero bytes close the data, whatever result the writer returned.
    stream.write(kTrailer, sizeof kTrailer);
}

void TRtRTFTextIo::ReadData(std::istream& stream) {
    const std::string& name = Engine().DefaultReaderWriter().RTFReaderName;
    std::unique_ptr<TPersistent> created = Engine().ClassRegistry().CreateByName(name);
    // A class that is not registered as a reader, or a null result, ends in the same null pointer
    // and the error below.
    auto* reader = dynamic_cast<TRtTextReader*>(created.get());
    if (reader == nullptr) throw ERtEngineError("Text-Reader class not found " + name);
    // Stands until the reader's own code replaces it, so an exception from ReadDocument or
    // Paginate does not leave an older result behind.
    lastIOResult_ = 6;
    lastReadStatus_ = ReadDocument(*this, *reader, stream);
    Paginate();
    lastIOResult_ = reader->ErrorCode();
}

}  // namespace lks::richtext
