/*
 * Helpers that read a string into a text model and flatten the model again, so that tests can
 * compare it with plain strings. The two read functions wrap the bytes in a stream and pass it
 * with a fresh reader to ReadDocument, returning its status. The others walk the chain of
 * paragraphs, and within it the chain of lines, without changing either.
 */
#include "tests/richtext_document/rtf_read_support.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/utf16.h"
#include "richtext/document/document_reader.h"
#include "richtext/document/rtf_reader.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext::testing {

ReadStatus ReadRtf(TRtRTFText& text, std::string_view rtf) {
    // The outer braces matter: with parentheses the line would declare a function. The stream
    // holds its own copy of the bytes.
    std::istringstream in{std::string(rtf)};
    TRtRtfReader reader;
    return ReadDocument(text, reader, in);
}

ReadStatus ReadPlain(TRtRTFText& text, std::string_view bytes) {
    std::istringstream in{std::string(bytes)};
    TRtTextReader reader;
    return ReadDocument(text, reader, in);
}

std::string ToUtf8(std::u16string_view text) {
    return platform::Utf16ToUtf8(text);
}

std::string Paragraphs(const TRtRTFText& text) {
    return ToUtf8(AllText(text));
}

// Lines and paragraphs are joined without a separator, so a position in the result is also the
// index that AttrAt takes.
std::u16string Chars(const TRtRTFText& text) {
    std::u16string all;
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get())
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            all += l->Text();
    return all;
}

const TAttr& AttrAt(const TRtRTFText& text, int index) {
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            // The index shrinks by the length of each line passed. With lines of 3 and 2
            // characters, index 4 becomes 1 in the second line. An empty line can never match.
            if (index < l->Length()) return l->Attrs().at(static_cast<std::size_t>(index));
            index -= l->Length();
        }
    }
    throw std::out_of_range("no such character");
}

std::string TableGroups(const TParagraph* first) {
    std::vector<int32_t> seen;
    std::string groups;
    for (const TParagraph* p = first; p != nullptr; p = p->Next().get()) {
        const TParObjectTable* cell = TRtRTFText::CellDataOf(*p);
        if (cell == nullptr || !p->IsTableCell()) {
            groups += '-';
            continue;
        }
        auto at = std::find(seen.begin(), seen.end(), cell->TableId());
        // insert may move the vector's storage, so its returned iterator replaces the old one.
        if (at == seen.end()) at = seen.insert(seen.end(), cell->TableId());
        // The label is the table's place in seen, counted from '1'; beyond nine tables it would no
        // longer be a digit.
        groups += static_cast<char>('1' + (at - seen.begin()));
    }
    return groups;
}

}  // namespace lks::richtext::testing
