#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "richtext/editor/text_input.h"
#include "tests/doubles/platform/fixed_font_metrics.h"

namespace lks::richtext::testing {

// Counts what the engine asks of its window.
class CountingWindow final : public EditorWindow {
  public:
    bool PostUpdateMessage() override {
        ++posted;
        return true;
    }
    void ScrollContent(int, int, const platform::PixelRect&) override { ++scrolls; }
    void InvalidateAll() override { ++invalidated; }
    void ValidateEditorArea() override {}

    int posted = 0;
    int scrolls = 0;
    int invalidated = 0;
};

// A caret or selection end as paragraph index and offset within the paragraph.
struct Spot {
    int par = 0;
    int offset = 0;
    bool operator==(const Spot&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Spot& s) {
    return os << "(" << s.par << "," << s.offset << ")";
}

// An editing engine in the twips mode with fixed metrics, 10-point text: letters 100 wide,
// blanks 50, lines 240 high, in a text area 1000 wide (nine letters and a blank a line),
// shown in a window of 400 by 160 pixels.
class InputEngine {
  public:
    InputEngine() {
        text.SetFontMetrics(&metrics);
        text.SetResolutionMode(TRtScreenResMode::rm1440);
        text.SetXOffset(0);
        text.SetEditorWindow(&window);
        text.SetClientSize(400, 160);
        attr.Size = 10;
        text.Clear();
        text.CurrentAttr() = attr;
        TTextHeader& h = text.Header();
        h.SetLeftMargin(1000);
        h.SetRightMargin(h.PageWidth() - 2000);
        text.UpdatePageMetrics(false);
        text.Options().EditOptions.Include(TRtEditOption::rtActivateUndo);
    }

    // Fills the text with paragraphs separated by '|' and formats it.
    void Load(std::u16string_view paragraphs) {
        std::vector<std::u16string> parts(1);
        for (char16_t c : paragraphs) {
            if (c == u'|')
                parts.emplace_back();
            else
                parts.back().push_back(c);
        }
        text.SetParagraphText(0, parts[0], &attr);
        for (std::size_t i = 1; i < parts.size(); ++i)
            text.InsertParagraphText(static_cast<int>(i), parts[i], &attr);
        text.FormatAll();
        text.CurrentAttr() = attr;
        text.FreeUndoSteps();
        Place({0, 0});
    }

    TParagraph* Par(int n) const { return text.ParagraphAt(n); }

    // Puts the caret at offset within paragraph n, on the line that holds it.
    void Place(Spot s) { text.SetCursor(Position(s)); }

    TextPosition Position(Spot s) const {
        TParagraph* p = Par(s.par);
        TLine* l = p->FirstLine().get();
        int32_t o = s.offset;
        while (l->Next() && o >= l->Length()) {
            o -= l->Length();
            l = l->Next().get();
        }
        return {p, l, o};
    }

    Spot SpotOf(const TextPosition& pos) const {
        Spot s;
        for (TParagraph* p = text.FirstPar(); p != nullptr && p != pos.Par; p = p->Next().get())
            ++s.par;
        for (TLine* l = pos.Par->FirstLine().get(); l != nullptr && l != pos.Line;
             l = l->Next().get())
            s.offset += l->Length();
        s.offset += pos.Pos;
        return s;
    }

    Spot Caret() const { return SpotOf(text.Cursor()); }

    // The text with '|' between paragraphs and '^' before a paragraph that starts a page.
    std::u16string Dump() const {
        std::u16string out;
        for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
            if (p != text.FirstPar()) out += u'|';
            if (p->HasFlag(kParPageBreak)) out += u'^';
            for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
                out += l->Text();
        }
        return out;
    }

    // Each character as one keystroke.
    void Keys(std::u16string_view keys) {
        for (char16_t c : keys) text.InputString(std::u16string_view(&c, 1));
    }

    // Selects from a to b (b before a makes a backwards selection).
    void Select(Spot a, Spot b) {
        Place(a);
        const TextPosition pa = Position(a), pb = Position(b);
        text.SetSelection(pa.Par, pa.Line, false, false, pa.Pos);
        text.SetSelection(pb.Par, pb.Line, false, true, pb.Pos);
        text.SetCursor(pb);
    }

    platform::FixedFontMetrics metrics;
    CountingWindow window;
    TRtRTFTextInput text;
    TAttr attr;
};

inline std::string Narrow(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace lks::richtext::testing
