/*
 * Builds paragraphs that hold merge-field markers and prints a text so that a test can compare it
 * with one short string. Building ties a marker to its field through the list key kept in the
 * attribute's Tag. Printing finds field values by their afsAutomatic style alone.
 */
#include "tests/richtext_document/merge_support.h"

#include <vector>

#include "tests/richtext_document/text_support.h"

namespace lks::richtext::testing {

// Characters and attributes are collected in step, one attribute for each character kept: "Hi
// %{A}!" gives the five characters "Hi %!" with the marker at index 3.
TParagraph* AddFieldParagraph(TRtRTFText& text, std::u16string_view written) {
    std::u16string chars;
    std::vector<TAttr> attrs;
    TAttr plain = text.CurrentAttr();
    plain.Width = 8;
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i] == u'%' && i + 1 < written.size() && written[i + 1] == u'{') {
            const size_t close = written.find(u'}', i);
            std::string name;
            for (size_t k = i + 2; k < close; ++k) name += static_cast<char>(written[k]);
            int32_t key = text.MergeFieldList().FindKeyByName(name);
            if (key == 0) key = text.MergeFieldList().AddName(name, {});
            TAttr marker = plain;
            marker.Style.Include(TOneWrtStyle::afsIsInsertpoint);
            marker.Tag = static_cast<uint16_t>(key);
            chars += u'%';
            attrs.push_back(marker);
            i = close;
            continue;
        }
        chars += written[i];
        attrs.push_back(plain);
    }
    TParagraph* par = AddParagraph(text, chars);
    TLine& line = *par->FirstLine();
    for (size_t i = 0; i < attrs.size(); ++i) line.Attrs()[i] = attrs[i];
    return par;
}

std::u16string MergedText(const TRtRTFText& text) {
    std::u16string out;
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        if (p != text.FirstPar()) out += u'|';
        // Lives across the lines of a paragraph, so a value that wraps stays one bracketed run;
        // two values with nothing between them also show as one.
        bool inValue = false;
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            for (int32_t i = 0; i < l->Length(); ++i) {
                const bool automatic = l->Attrs()[i].Style.Contains(TOneWrtStyle::afsAutomatic);
                if (automatic != inValue) out += automatic ? u'<' : u'>';
                inValue = automatic;
                const char16_t c = l->Chars()[i];
                out += c == u'\n' ? u'/' : c;
            }
        }
        if (inValue) out += u'>';
    }
    return out;
}

}  // namespace lks::richtext::testing
