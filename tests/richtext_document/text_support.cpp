/*
 * Builds and reads back small documents for tests. SetLineText writes characters, terminator and
 * attributes straight into a line; the paragraph and line builders first make room in the model
 * and then fill it through that one path. None of them asks for an undo step, so a test that wants
 * one calls SaveUndo itself.
 */
#include "tests/richtext_document/text_support.h"

#include <algorithm>
#include <vector>

namespace lks::richtext::testing {

void SetLineText(TRtRTFText& text, TLine& line, std::u16string_view chars, TAttr attr) {
    const auto length = static_cast<int32_t>(chars.size());
    // The terminator goes to index length, so the capacity must be larger than the length: 5
    // characters in a line of capacity 5 ask for 9.
    if (line.Capacity() <= length) text.ReallocLine(line, length + 4);
    std::copy(chars.begin(), chars.end(), line.Chars().begin());
    line.SetLength(length);
    line.Chars()[length] = u'\0';
    if (line.HasAttrs()) {
        if (attr.Width == 0) attr.Width = 8;
        std::fill(line.Attrs().begin(), line.Attrs().begin() + length + 1, attr);
    }
}

TParagraph* AddParagraph(TRtRTFText& text, std::u16string_view chars) {
    TParagraph* last = text.FirstPar();
    while (last != nullptr && last->Next()) last = last->Next().get();
    // An empty text already has a paragraph, which is filled in place. Otherwise InsertParagraph
    // has to leave last at the new paragraph, because it is dereferenced below.
    if (last == nullptr || !text.IsEmpty()) {
        text.InsertParagraph(last, static_cast<int32_t>(chars.size()));
    }
    SetLineText(text, *last->FirstLine(), chars, text.CurrentAttr());
    return last;
}

TLine* AddLine(TRtRTFText& text, TParagraph& par, std::u16string_view chars) {
    TLine* line = LastLineOf(par);
    text.InsertLine(par, line, static_cast<int32_t>(chars.size()));
    SetLineText(text, *line, chars, text.CurrentAttr());
    return line;
}

void PlaceObject(TLine& line, int32_t index, const TTextObj& record) {
    line.Chars()[index] = kObjectChar;
    line.Attrs()[index].Style.Include(TOneWrtStyle::afsIsObject);
    line.Attrs()[index].Tag = record.Id;
}

std::u16string ParagraphText(const TRtRTFText& text, int n) {
    std::vector<char16_t> buffer(static_cast<size_t>(text.GetParagraphLengthAt(n)) + 2);
    const int32_t length = text.GetParagraphTextBuf(n, buffer);
    return std::u16string(buffer.data(), static_cast<size_t>(length));
}

std::u16string AllText(const TRtRTFText& text) {
    std::u16string all;
    int n = 0;
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get(), ++n) {
        if (n > 0) all += u'|';
        all += ParagraphText(text, n);
    }
    return all;
}

}  // namespace lks::richtext::testing
