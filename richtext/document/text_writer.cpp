/*
 * Writes a text, or a range of it, as plain UTF-8, and offers number, hex and escaping helpers.
 * WriteBody walks the paragraphs and lines, puts list labels in front, leaves out hidden
 * characters and has WriteObjectText supply the text of fields. Output goes through Put, which
 * needs the stream that WriteHeader or WriteBody sets. Result codes are passed up, and the loops
 * stop at the first one that is not kWriteOk.
 */
#include "richtext/document/text_writer.h"

#include <algorithm>

#include "platform/utf16.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/text_fields.h"

namespace lks::richtext {

void TRtTextWriter::WriteNumber(std::string& out, int64_t number) {
    out += std::to_string(number);
}

void TRtTextWriter::WriteHexByte(std::string& out, uint8_t byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
}

int TRtTextWriter::WriteHexBlock(std::span<const uint8_t> data) {
    // In pieces, so a large picture never needs a second copy of itself as text.
    constexpr std::size_t kPiece = 32 * 1024;
    std::string hex;
    hex.reserve(std::min(data.size(), kPiece) * 2);
    // Each byte becomes two digits, so the string never grows past 64 KiB, and clear lets the next
    // piece use the same storage.
    for (std::size_t at = 0; at < data.size(); at += kPiece) {
        hex.clear();
        for (uint8_t b : data.subspan(at, std::min(kPiece, data.size() - at))) WriteHexByte(hex, b);
        if (const int result = Put(hex); result != kWriteOk) return result;
    }
    return kWriteOk;
}

void TRtTextWriter::Init() {
    SetResult(kWriteOk);
}

int TRtTextWriter::WriteHeader(std::ostream& stream) {
    Output = &stream;
    return kWriteOk;
}

int TRtTextWriter::Put(std::string_view bytes) {
    if (Output == nullptr) return kWriteError;
    Output->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that has failed stays failed, so later calls report the error as well.
    return Output->good() ? kWriteOk : kWriteError;
}

int TRtTextWriter::WriteChars(const TLine& line, int32_t index, int32_t count) {
    return Put(platform::Utf16ToUtf8(
        line.Text().substr(static_cast<std::size_t>(index), static_cast<std::size_t>(count))));
}

// Works as a pair with EndParagraph; for a given option setting only one of them writes breaks.
// Take a paragraph with lines "a" and "b" followed by a paragraph "c": with soHardLineBreaks each
// line gets its own CR LF, the last one too. Without it the lines run together as "ab", one CR LF
// follows, and "c" ends the text with no break.
int TRtTextWriter::EndLine() {
    if (Source() != nullptr &&
        Source()->Header().StoreOptions().Contains(TOneStoreOption::soHardLineBreaks))
        return Put("\r\n");
    return kWriteOk;
}

int TRtTextWriter::EndParagraph(bool hasNext) {
    if (Source() != nullptr &&
        !Source()->Header().StoreOptions().Contains(TOneStoreOption::soHardLineBreaks) && hasNext)
        return Put("\r\n");
    return kWriteOk;
}

int TRtTextWriter::WriteBody(std::ostream& stream) {
    Output = &stream;
    // The list labels are written as the text numbers them now, whether or not it was laid
    // out since it was read or last changed.
    if (auto* io = dynamic_cast<const TRtRTFTextIo*>(Source()))
        const_cast<TRtRTFTextIo*>(io)->UpdateNumbering();
    // The start of the range comes first, then the paragraph chain given to the writer, then the
    // source's own text. With none of them there is nothing to write, which has its own result
    // code.
    const TParagraph* first = RangeStart().Par != nullptr ? RangeStart().Par
                              : FirstPar() != nullptr     ? FirstPar()
                              : Source() != nullptr       ? Source()->FirstPar()
                                                          : nullptr;
    if (first == nullptr) return kWriteNothing;
    const bool hideMarkers = (Flags() & kWriterHideInsertPoints) != 0;
    const bool hideAutomatic = (Flags() & kWriterHideAutomatic) != 0;
    int result = kWriteOk;
    for (const TParagraph* p = first; p != nullptr && result == kWriteOk; p = p->Next().get()) {
        const TLine* startLine = p == RangeStart().Par && RangeStart().Line != nullptr
                                     ? RangeStart().Line
                                     : p->FirstLine().get();
        // Without an end paragraph in the range this is never true, and writing goes on to the end
        // of the chain.
        const bool endPar = p == RangeEnd().Par;
        // A numbered paragraph written from its start begins with its label, as text files of
        // lists are written: four blanks a level, the label and one blank. A level that shows
        // no label gives its blanks alone, two more where nothing follows the empty label.
        if (startLine == p->FirstLine().get() && (p != RangeStart().Par || RangeStart().Pos == 0) &&
            (p->NumberStyle() != 0 || (p->OutlineLevel() & 0x0F) != 0)) {
            const std::u16string label =
                const_cast<TRtRTFText*>(Source())->GetNumberingText(const_cast<TParagraph&>(*p));
            // A paragraph with a number style but level 0 is indented as level 1. A level 2
            // paragraph labelled "1." begins with eight blanks, the label and one blank.
            const int level = std::max(p->OutlineLevel() & 0x0F, 1);
            const NumberStyleRec& style =
                const_cast<TRtRTFText*>(Source())->GetParNumberStyle(const_cast<TParagraph&>(*p));
            if (!label.empty())
                result = Put(std::string(static_cast<std::size_t>(4 * level), ' ') +
                             platform::Utf16ToUtf8(label) + " ");
            else if (p->NumberStyle() != 0 && StyleKind(style) == TRtNumberStyle::wp_none)
                result = Put(std::string(
                    static_cast<std::size_t>(4 * level + (style.Follow == 2 ? 3 : 1)), ' '));
        }
        for (const TLine* l = startLine; l != nullptr && result == kWriteOk; l = l->Next().get()) {
            const int32_t from = l == RangeStart().Line ? RangeStart().Pos : 0;
            const bool endLine = endPar && l == RangeEnd().Line;
            // The end position is cut to the line's length, so a range that reaches past the text
            // does not read beyond it.
            const int32_t to = endLine ? std::min(RangeEnd().Pos, l->Length()) : l->Length();
            // Runs of characters that are written or left out together.
            int32_t runStart = from;
            // Goes one step past the last character so that the final run is written too. With
            // "ab", an object and "cd", i = 2 writes "ab" and moves runStart to 3, and i = 5
            // writes "cd". The attributes are not looked at in that extra step.
            for (int32_t i = from; i <= to && result == kWriteOk; ++i) {
                bool skip = false;
                bool object = false;
                if (i < to && l->HasAttrs()) {
                    const TAttr& attr = l->Attrs()[static_cast<std::size_t>(i)];
                    const TWrtStyle s = attr.Style;
                    skip = (hideMarkers && s.Contains(TOneWrtStyle::afsIsInsertpoint)) ||
                           (hideAutomatic && s.Contains(TOneWrtStyle::afsAutomatic));
                    object = l->Chars()[static_cast<std::size_t>(i)] == kObjectChar &&
                             s.Contains(TOneWrtStyle::afsIsObject);
                    // An inner table's row that ends the paragraph: the paragraph's end ends
                    // its line.
                    skip = skip || (s.Contains(TOneWrtStyle::afsNestedRow) &&
                                    i == l->Length() - 1 && l->Next() == nullptr);
                }
                if (i == to || skip || object) {
                    if (i > runStart) result = WriteChars(*l, runStart, i - runStart);
                    runStart = i + 1;
                }
                // A field shows its text; pictures and other objects have none.
                if (object && !skip && result == kWriteOk)
                    result = WriteObjectText(l->Attrs()[static_cast<std::size_t>(i)].Tag);
            }
            // The range stops inside this line, so neither a line break nor a paragraph break
            // follows it.
            if (endLine) break;
            if (result == kWriteOk) result = EndLine();
        }
        if (endPar) break;
        if (result == kWriteOk) result = EndParagraph(p->Next() != nullptr);
    }
    return result;
}

// Finds the placement by the id that the object character carries as its tag. An unknown id, or an
// object that is not a field, writes nothing and still counts as success, so the rest of the text
// follows.
int TRtTextWriter::WriteObjectText(uint16_t id) {
    if (Source() == nullptr) return kWriteOk;
    for (const TTextObj& record : Source()->TextObjects()) {
        if (record.Id != id) continue;
        auto* field = dynamic_cast<TRtObjectField*>(record.Object.get());
        if (field == nullptr) return kWriteOk;
        std::u16string text;
        field->GetFieldText(false, text);
        return Put(platform::Utf16ToUtf8(text));
    }
    return kWriteOk;
}

int TRtTextWriter::WriteTrailer() {
    if ((Flags() & kWriterOmitNul) != 0) return kWriteOk;
    // The length is given because a view made from the literal alone would stop at the NUL and be
    // empty. TRtTextReader takes this byte as the end of the text.
    return Put(std::string_view("\0", 1));
}

void TRtTextWriter::WriteEscaped(std::u16string_view text, std::string& out) {
    platform::Utf16Appender appender;
    for (char16_t c : text) {
        // Control characters and the blank are written as \' with two hex digits, while backslash
        // and braces get a backslash in front, so "a {b" becomes "a\'20\{b". Everything else goes
        // out as UTF-8.
        if (c <= 32) {
            out += "\\'";
            WriteHexByte(out, static_cast<uint8_t>(c));
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else {
            appender.Append(out, c);
        }
    }
}

}  // namespace lks::richtext
