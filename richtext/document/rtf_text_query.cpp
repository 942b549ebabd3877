/*
 * Answers questions about the document's text, such as cursor offsets, lengths, word and page
 * counts, and copies text out to buffers. Nearly everything is computed by walking the chain from
 * firstPar_, so results follow the current text without bookkeeping; the last page index is the
 * exception and is cached. Character offsets count one position for each paragraph end, and
 * SetCursorCharPos reads them the same way GetCursorAbsPos produces them. PointsIntoChain backs
 * the assertions that guard the stored cursor and selection against pointers outside the chain.
 */
#include <algorithm>
#include <cassert>
#include <limits>

#include "richtext/document/rtf_text.h"
#include "richtext/document/units.h"

namespace lks::richtext {

// The end of a wrapped line and the start of the next share one number, so the result alone can't
// tell them apart.
int32_t TRtRTFText::GetCursorAbsPos() const {
    if (cursor_.Par == nullptr) return 0;
    assert(PointsIntoChain(cursor_));
    int32_t position = 0;
    for (const TParagraph* p = firstPar_.get(); p != nullptr && p != cursor_.Par;
         p = p->Next().get()) {
        position += ParagraphTextLength(*p) + 1;
    }
    for (const TLine* l = cursor_.Par->FirstLine().get(); l != nullptr && l != cursor_.Line;
         l = l->Next().get()) {
        position += l->Length();
    }
    return position + cursor_.Pos;
}

// Negative offsets go to the start and offsets past the text to its end. With lines "abc" and "de"
// followed by a paragraph "f", 5 lands after "de", and 6 becomes 3, then 1, then 0 after the
// paragraph end, which is the start of "f".
void TRtRTFText::SetCursorCharPos(int32_t a) {
    a = std::max(a, 0);
    for (TParagraph* p = firstPar_.get(); p != nullptr; p = p->Next().get()) {
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            if (a <= l->Length()) {
                // On a line break the cursor goes to the start of the following line, unlike
                // FindPosition, which stays at the end of the earlier one.
                if (a == l->Length() && l->Next()) {
                    cursor_.Par = p;
                    cursor_.Line = l->Next().get();
                    cursor_.Pos = 0;
                } else {
                    cursor_.Par = p;
                    cursor_.Line = l;
                    cursor_.Pos = a;
                }
                return;
            }
            a -= l->Length();
        }
        if (p->Next()) --a;  // the paragraph end
    }
    TParagraph* last = firstPar_.get();
    while (last != nullptr && last->Next()) last = last->Next().get();
    cursor_.Par = last;
    cursor_.Line = GetLastLine(last);
    cursor_.Pos = cursor_.Line != nullptr ? cursor_.Line->Length() : 0;
}

bool TRtRTFText::CursorAtEnd() const {
    return cursor_.Par != nullptr && !cursor_.Par->Next() && cursor_.Line != nullptr &&
           !cursor_.Line->Next() && cursor_.Pos >= cursor_.Line->Length();
}

bool TRtRTFText::IsEmpty() const {
    const TParagraph* p = firstPar_.get();
    if (p == nullptr) return true;
    return !p->Next() && p->FirstLine() && !p->FirstLine()->Next() && p->FirstLine()->Length() == 0;
}

// A lone paragraph with an empty first line counts as none, which is also why CountWords and
// CountPages give 0 for an empty document.
int TRtRTFText::GetParagraphCount() const {
    const TParagraph* p = firstPar_.get();
    if (p == nullptr) return 0;
    if (!p->Next() && (!p->FirstLine() || p->FirstLine()->Length() == 0)) return 0;
    return CountParagraphs(p, nullptr);
}

int32_t TRtRTFText::GetParagraphLength(const TParagraph* par) const {
    return par == nullptr ? 0 : ParagraphTextLength(*par);
}

int32_t TRtRTFText::GetParagraphLengthAt(int n) const {
    return GetParagraphLength(ParagraphAt(n));
}

int32_t TRtRTFText::GetParagraphTextBuf(int n, std::span<char16_t> buffer) const {
    const TParagraph* p = ParagraphAt(n);
    if (p == nullptr || buffer.empty()) return 0;
    // Two slots are held back, so a buffer of 10 takes at most 8 characters plus the terminator. A
    // buffer of 1 gets only the terminator.
    const int32_t limit = static_cast<int32_t>(std::min<size_t>(
        buffer.size() >= 2 ? buffer.size() - 2 : 0, std::numeric_limits<int32_t>::max()));
    int32_t length = 0;
    for (const TLine* l = p->FirstLine().get(); l != nullptr && length < limit;
         l = l->Next().get()) {
        const int32_t take = std::min(l->Length(), limit - length);
        std::copy_n(l->Chars().data(), take, buffer.data() + length);
        length += take;
    }
    buffer[length] = u'\0';
    return length;
}

// The attribute at index Length sits one past the last character, so the attribute array has to be
// longer than the text.
TAttr TRtRTFText::LineEndAttr(const TLine& line) const {
    return line.HasAttrs() ? line.Attrs()[line.Length()] : currentAttr_;
}

// A span with null data is not written and sets no limit, so passing two such spans measures the
// text. Passing attributes changes the count: "abc" and "de" as two paragraphs give 7 without
// them, because of the added line feed, and 6 with them. A measuring call must therefore match the
// later copy in this respect.
int32_t TRtRTFText::CopyText(std::span<char16_t> chars, std::span<TAttr> attrs) const {
    const bool charsGiven = chars.data() != nullptr;
    const bool attrsGiven = attrs.data() != nullptr;
    size_t maximum = std::numeric_limits<size_t>::max();
    if (charsGiven) maximum = std::min(maximum, chars.size());
    if (attrsGiven) maximum = std::min(maximum, attrs.size());
    size_t count = 0;
    auto put = [&](char16_t c, const TAttr& a) {
        if (count >= maximum) return;
        if (charsGiven) chars[count] = c;
        if (attrsGiven) attrs[count] = a;
        ++count;
    };
    for (const TParagraph* p = firstPar_.get(); p != nullptr; p = p->Next().get()) {
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            for (int32_t i = 0; i < l->Length(); ++i) {
                if (!l->HasAttrs()) {
                    // Lines without attributes are copied in full, since the zero-width test below
                    // needs an attribute for each character.
                    put(l->Chars()[i], currentAttr_);
                } else if (l->Attrs()[i].Width != 0) {
                    put(l->Chars()[i], l->Attrs()[i]);
                }
            }
        }
        // A hidden paragraph loses only its separator here; its characters have already gone
        // through the loop above.
        if (p->Next() && !p->HasFlag(kParHidden)) {
            const TLine* last = LastLineOf(*p);
            const TAttr separator = last != nullptr ? LineEndAttr(*last) : currentAttr_;
            put(u'\r', separator);
            if (!attrsGiven) put(u'\n', separator);
        }
    }
    // When the text fills the buffer exactly or is cut off, no terminator is written, so callers
    // have to rely on the returned count.
    if (charsGiven && count < maximum) chars[count] = u'\0';
    return static_cast<int32_t>(count);
}

int TRtRTFText::CountWords() const {
    if (GetParagraphCount() == 0) return 0;
    int words = 0;
    for (const TParagraph* p = firstPar_.get(); p != nullptr; p = p->Next().get()) {
        bool first = true;
        char16_t previous = 0;
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            for (int32_t i = 0; i < l->Length(); ++i) {
                const char16_t c = l->Chars()[i];
                // A word starts where a code above 64 follows one of 64 or less, so digits, spaces
                // and common punctuation separate words: "don't" counts as two and "1234" as none.
                // previous survives the change of line, so a word split by wrapping counts once.
                if (c > 64 && (first || previous <= 64)) ++words;
                first = false;
                previous = c;
            }
        }
    }
    return words;
}

// Counts page starts recorded on the lines as well as paragraph breaks, so the result depends on
// the line flags being up to date.
int TRtRTFText::CountPages() const {
    if (GetParagraphCount() == 0) return 0;
    int pages = 1;
    for (const TParagraph* p = firstPar_.get(); p != nullptr; p = p->Next().get()) {
        if (p->HasFlag(kParPageBreak)) ++pages;
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            if (l->LineFlags() & kLineStartsPage) ++pages;
        }
    }
    return pages;
}

bool TRtRTFText::IsLastPage(int page) {
    // Code that changes the page layout has to reset pageCountValid_, or the old index keeps being
    // used. page counts from zero, and an empty document stores -1, which no real page matches.
    if (!pageCountValid_) {
        lastPageIndex_ = CountPages() - 1;
        pageCountValid_ = true;
    }
    return page == lastPageIndex_;
}

// With a layout resolution of 600 and a screen at 96, 48 becomes 300. LayoutToScreen swaps the two
// factors, so a round trip can differ by rounding.
int32_t TRtRTFText::ScreenToLayout(int32_t n) const {
    return options_.UseLayoutResolution ? MulDiv(n, options_.LayoutResolution, screenPpi_) : n;
}

int32_t TRtRTFText::LayoutToScreen(int32_t n) const {
    return options_.UseLayoutResolution ? MulDiv(n, screenPpi_, options_.LayoutResolution) : n;
}

// True only on the paragraph's first line, and only when exactly one tab in its set has a nonzero
// position and the decimal kind.
bool TRtRTFText::SingleDecimalTab(const TParagraph& par, const TLine& line) const {
    if (par.FirstLine().get() != &line) return false;
    int decimals = 0;
    for (int i = 0; i < kTabTableSize; ++i) {
        if (par.TabSet().Contains(i) && header_->TabPositions()[i] != 0 &&
            header_->TabKinds()[i] == tkDecimal) {
            ++decimals;
        }
    }
    return decimals == 1;
}

// Recognises a tab that is the very first character of a paragraph whose first line is indented to
// the left of the rest.
bool TRtRTFText::IsHangingIndentTab(const TParagraph& par, const TLine& line, int32_t index) const {
    return index == 0 && par.FirstLine().get() == &line && par.IndentFirst() < 0 &&
           line.Length() > 0 && line.Chars()[0] == u'\t';
}

}  // namespace lks::richtext

namespace lks::richtext {

// position.Par and position.Line are only compared, not dereferenced, so pointers to nodes that
// are gone can be tested too. Pos may equal the line length, which is the place after the last
// character. A line belonging to another paragraph fails.
bool TRtRTFText::PointsIntoChain(const TextPosition& position) const {
    for (const TParagraph* par = firstPar_.get(); par; par = par->Next().get()) {
        if (par != position.Par) continue;
        for (const TLine* line = par->FirstLine().get(); line; line = line->Next().get())
            if (line == position.Line) return position.Pos >= 0 && position.Pos <= line->Length();
        return false;
    }
    return false;
}

// Checks that back links mirror the forward links, that each paragraph has at least one line, and
// that stored positions point into the chain. A null Par passes, as it means no cursor or no
// selection end.
bool TRtRTFText::ChainIsSound() const {
    const TParagraph* before = nullptr;
    for (const TParagraph* par = firstPar_.get(); par; par = par->Next().get()) {
        if (par->Prev() != before || !par->FirstLine()) return false;
        const TLine* lineBefore = nullptr;
        for (const TLine* line = par->FirstLine().get(); line; line = line->Next().get()) {
            // A line without a buffer holds nothing.
            const bool fits =
                line->Capacity() == 0 ? line->Length() == 0 : line->Length() < line->Capacity();
            if (line->Prev() != lineBefore || line->Length() < 0 || !fits) return false;
            lineBefore = line;
        }
        before = par;
    }
    const auto standsInChain = [this](const TextPosition& p) {
        return p.Par == nullptr || PointsIntoChain(p);
    };
    return standsInChain(cursor_) && standsInChain(selection_.A) && standsInChain(selection_.B);
}

// A null Par fails the assertion, so callers such as SetCursorPosition have to filter it out
// first.
void TRtRTFText::SetCursor(const TextPosition& position) {
    assert(PointsIntoChain(position));
    cursor_ = position;
}

// Unlike the cursor, either end may have a null Par, which is how a selection is cleared.
void TRtRTFText::SetSelectionEnds(const TextSelection& selection) {
    assert(selection.A.Par == nullptr || PointsIntoChain(selection.A));
    assert(selection.B.Par == nullptr || PointsIntoChain(selection.B));
    selection_ = selection;
}

}  // namespace lks::richtext
