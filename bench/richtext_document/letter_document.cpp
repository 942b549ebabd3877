/*
 * Fills a text with a fixed letter by writing characters and attributes directly into its lines,
 * and reads the heap's size so that callers can take the difference around a build. The words
 * depend only on page, paragraph and line number, so each build gives the same content. The text
 * passed in must be new, because its existing first paragraph becomes the letter's first.
 */
#include "bench/richtext_document/letter_document.h"

#include <malloc.h>

#include <algorithm>
#include <string>

namespace lks::richtext::bench {
namespace {

// One layout line of letter text, with a few characters from beyond Windows-1252.
std::u16string LineText(int n) {
    static const std::u16string words[] = {u"Dear",  u"customer,", u"thank", u"you",  u"for",
                                           u"your",  u"order",     u"from",  u"Łódź", u"and",
                                           u"Ωμέγα", u"東京",      u"we",    u"will", u"deliver"};
    std::u16string line;
    // Starts at word n % 15 and overshoots, then cuts to exactly 68 characters, perhaps within a
    // word.
    for (int i = n; static_cast<int>(line.size()) < kCharsPerLine; ++i) {
        line.append(words[i % 15]);
        line.push_back(u' ');
    }
    line.resize(kCharsPerLine);
    return line;
}

void FillLine(TRtRTFText& text, TLine& line, const std::u16string& chars) {
    const auto length = static_cast<int32_t>(chars.size());
    // The closing zero and its attribute sit at index length, so capacity must exceed length: 68
    // characters need at least 69 places, and a short line grows to 72.
    if (line.Capacity() <= length) text.ReallocLine(line, length + 4);
    std::copy(chars.begin(), chars.end(), line.Chars().begin());
    line.SetLength(length);
    line.Chars()[length] = u'\0';
    TAttr attr = text.CurrentAttr();
    attr.Width = 7;
    std::fill(line.Attrs().begin(), line.Attrs().begin() + length + 1, attr);
}

}  // namespace

void BuildLetter(TRtRTFText& text) {
    TParagraph* p = text.FirstPar();
    for (int page = 0; page < kPages; ++page) {
        for (int par = 0; par < kParagraphsPerPage; ++par) {
            if (page > 0 || par > 0) text.InsertParagraph(p, kCharsPerLine);
            // Properties follow from the paragraph before; only a page's first one breaks.
            p->SetParFlags(kParNeedsFormat | (par == 0 && page > 0 ? kParPageBreak : 0));
            TLine* line = p->FirstLine().get();
            for (int l = 0; l < kLinesPerParagraph; ++l) {
                if (l > 0) text.InsertLine(*p, line, kCharsPerLine);
                FillLine(text, *line, LineText(page + par + l));
            }
        }
    }
}

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

}  // namespace lks::richtext::bench
