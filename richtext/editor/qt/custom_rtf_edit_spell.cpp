// What the spell checker and word completion read and change: the selection as character
// positions, the character and word at the caret, and a scan over the words of the text.
#include <algorithm>
#include <cassert>

#include "platform/scope_guard.h"
#include "richtext/editor/click_selection.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::richtext {

namespace {

// SetSelText inserts at most this many UTF-16 units and drops the rest; ReplaceScannedWord has no
// such limit.
constexpr std::size_t kMaxInsertedChars = 255;

// The text as positions count it: each paragraph end one CR; hidden characters blanked out.
std::u16string PositionText(const TRtRTFTextInput& text, const TWrtStyle& hidden) {
    std::u16string out;
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            for (int32_t i = 0; i < l->Length(); ++i) {
                // A hidden character becomes a blank instead of being left out, so that an index
                // into the result is still a character position. It also splits a word there, as a
                // real blank would.
                const bool isHidden = l->HasAttrs() && (l->Attrs()[i].Style & hidden).Bits() != 0;
                out += isHidden ? u' ' : l->Chars()[i];
            }
        // The last paragraph adds no CR, the same count as in CharacterCount: paragraphs "ab" and
        // "c" give "ab", CR, "c", which is 4 positions.
        if (p->Next()) out += kReturnChar;
    }
    return out;
}

// A word character, or an apostrophe between two of them.
bool InWord(std::u16string_view text, std::size_t i) {
    if (IsWordChar(text[i])) return true;
    // The neighbours decide: "don't" is one word, while the quotes around 'cat' stay outside it.
    // The bounds come first, so that neither neighbour is read past the ends of the text.
    return (text[i] == u'\'' || text[i] == 0x2019) && i > 0 && i + 1 < text.size() &&
           IsWordChar(text[i - 1]) && IsWordChar(text[i + 1]);
}

// The attribute new text takes: the word check looks at it afresh.
TAttr WithoutCheckMarks(TAttr attr) {
    for (const TOneWrtStyle style :
         {TOneWrtStyle::afsMisSpelled, TOneWrtStyle::afsHyphen, TOneWrtStyle::afsWasChecked})
        attr.Style.Exclude(style);
    return attr;
}

// The caret is unset (no text yet) or names a line of the text and an offset within it.
bool CaretInItsParagraph(const TRtRTFTextInput& text) {
    return text.Cursor().Line == nullptr || text.PointsIntoChain(text.Cursor());
}

}  // namespace

int32_t TRtCustomRtfEdit::CharacterCount() const {
    int32_t length = 0;
    for (const TParagraph* p = input_.FirstPar(); p != nullptr; p = p->Next().get())
        length += ParagraphTextLength(*p) + (p->Next() ? 1 : 0);
    return length;
}

// Answers 0 both for a selection at the very start and for none at all, so callers tell the two
// apart by GetSelLength.
int32_t TRtCustomRtfEdit::GetSelStart() const {
    int32_t start = 0;
    int32_t length = 0;
    return input_.GetSelectionRange(start, length) && length > 0 ? start : 0;
}

int32_t TRtCustomRtfEdit::GetSelLength() const {
    int32_t start = 0;
    int32_t length = 0;
    return input_.GetSelectionRange(start, length) ? std::max(length, 0) : 0;
}

void TRtCustomRtfEdit::SetSelStart(int32_t position) {
    input_.SetSelStart(position);
    update();
}

void TRtCustomRtfEdit::SetSelLength(int32_t length) {
    // Zero or a negative length takes the selection away and is not passed on to the input.
    if (length <= 0) {
        HideSelection();
        return;
    }
    input_.SetSelLength(length);
    update();
}

std::u16string TRtCustomRtfEdit::GetSelectedText() const {
    const int32_t length = GetSelLength();
    if (length <= 0) return {};
    // Both buffers hold one element more than the limit given to CopySelection. The resize
    // afterwards cuts the text to what was really copied and takes a negative count as nothing.
    std::u16string chars(static_cast<std::size_t>(length) + 1, u'\0');
    std::vector<TAttr> attrs(chars.size());
    const int32_t copied = input_.CopySelection(chars, attrs, length);
    chars.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return chars;
}

void TRtCustomRtfEdit::SetSelText(std::u16string_view text) {
    // A refused change leaves text and selection as they are.
    if (!BeginChange()) return;
    const int32_t start = GetSelStart();
    const int32_t length = GetSelLength();
    if (text.empty()) {
        if (length > 0) input_.DeleteSelection();
        AfterEdit();
        return;
    }
    // Text only replaces here: without a selection it is dropped, not inserted at the caret.
    if (length <= 0) return;
    // The caret goes to the start first, so that GetAttrAtCaret reads the first replaced
    // character. The new text then takes that look, less the check marks.
    input_.SetCursorCharPos(start);
    input_.CurrentAttr() = WithoutCheckMarks(GetAttrAtCaret());
    // Typed over the selection, the text takes its place in one undo step.
    const std::u16string_view inserted = text.substr(0, kMaxInsertedChars);
    input_.InputText(inserted);
    // The new text is left selected; a caller that wants a bare caret has to hide the selection,
    // as ReplaceWordAtCaret does.
    SelectText(start, static_cast<int32_t>(inserted.size()));
    AfterEdit();
}

char16_t TRtCustomRtfEdit::GetCharAtCaret() const {
    assert(CaretInItsParagraph(input_));
    const TextPosition& cur = input_.Cursor();
    // Past the last character of any line the answer is kReturnChar, also where the paragraph goes
    // on in a next line.
    if (cur.Line == nullptr || cur.Pos >= cur.Line->Length()) return kReturnChar;
    return cur.Line->Chars()[cur.Pos];
}

TAttr TRtCustomRtfEdit::GetAttrAtCaret() const {
    assert(CaretInItsParagraph(input_));
    const TextPosition& cur = input_.Cursor();
    // With no character under the caret, or a line without attributes, the input's current
    // attribute stands in.
    if (cur.Line == nullptr || cur.Pos >= cur.Line->Length() || !cur.Line->HasAttrs())
        return input_.CurrentAttr();
    return cur.Line->Attrs()[cur.Pos];
}

void TRtCustomRtfEdit::CaretForward() {
    assert(CaretInItsParagraph(input_));
    TextPosition cur = input_.Cursor();
    if (cur.Par == nullptr) return;
    // Marked before the step, because the step may change cur.Par to the next paragraph. The step
    // works on a copy, and the caret is set and reported only if it succeeds.
    cur.Par->MarkForFormat();
    if (input_.StepForward(cur.Par, cur.Line, cur.Pos)) {
        input_.SetCursor(cur);
        if (input_.InputNotify().OnCaretPosition) input_.InputNotify().OnCaretPosition();
    }
}

void TRtCustomRtfEdit::CaretBack() {
    assert(CaretInItsParagraph(input_));
    TextPosition cur = input_.Cursor();
    if (cur.Par == nullptr) return;
    cur.Par->MarkForFormat();
    if (input_.StepBack(cur.Par, cur.Line, cur.Pos)) {
        input_.SetCursor(cur);
        if (input_.InputNotify().OnCaretPosition) input_.InputNotify().OnCaretPosition();
    }
}

std::u16string TRtCustomRtfEdit::GetWordAtCaret() const {
    assert(CaretInItsParagraph(input_));
    const TextPosition& cur = input_.Cursor();
    if (cur.Line == nullptr) return {};
    const TLine& line = *cur.Line;
    // A caret right behind a word still means that word: in "cat dog" at 3 the blank sends i back
    // to 2, and the walk to the left ends at 0. Words here are runs of IsWordChar within one line,
    // without the apostrophe rule of InWord.
    int32_t i = std::min(cur.Pos, line.Length());
    if (i >= line.Length() || !IsWordChar(line.Chars()[i])) --i;
    if (i < 0 || !IsWordChar(line.Chars()[i])) return {};
    while (i > 0 && IsWordChar(line.Chars()[i - 1])) --i;
    // An insert point at the head of the word is not part of what the caller gets.
    if (line.HasAttrs() && line.Attrs()[i].Style.Contains(TOneWrtStyle::afsIsInsertpoint)) ++i;
    // While completing, the word stops at the caret: "cat" with the caret at 2 gives "ca".
    // Otherwise it runs to its end.
    const int32_t end = keys_.Completing ? cur.Pos : line.Length();
    std::u16string word;
    while (i < end && IsWordChar(line.Chars()[i])) word += line.Chars()[i++];
    return word;
}

void TRtCustomRtfEdit::ReplaceWordAtCaret(std::u16string_view text) {
    const std::u16string word = GetWordAtCaret();
    if (text == word || word.empty()) return;
    const TextPosition& cur = input_.Cursor();
    const TLine& line = *cur.Line;
    int32_t i = std::min(cur.Pos, line.Length());
    // A word that is not empty proves that the line is set and that a word character stands at the
    // caret or just before it, so i cannot drop below 0 here.
    if (i >= line.Length() || !IsWordChar(line.Chars()[i])) --i;
    while (i > 0 && IsWordChar(line.Chars()[i - 1])) --i;
    // The whole run is replaced, also while completing, when GetWordAtCaret read only the part
    // before the caret.
    int32_t end = i;
    while (end < line.Length() && IsWordChar(line.Chars()[end])) ++end;
    // Offsets in the line become text positions before the edit, since cur and line refer to text
    // the edit changes. With the line at 10 and the word at 4 to 7, this selects 3 characters from
    // 14, and a new word of 5 leaves the caret at 19.
    const int32_t lineStart = input_.GetPositionInfo(cur.Par, cur.Line, 0).AbsolutePos;
    SelectText(lineStart + i, end - i);
    if (text.empty()) {
        DeleteSelection();
        return;
    }
    SetSelText(text);
    HideSelection();
    SetCaretPos(lineStart + i + static_cast<int32_t>(text.size()));
}

// Comes first in a scan; GetNextWord is then called until it returns an empty string, which means
// the end of the text. Between two calls the word found may be selected or replaced.
void TRtCustomRtfEdit::StartWordScan() {
    scan_ = {};
}

std::u16string TRtCustomRtfEdit::GetNextWord() {
    assert(scan_.Sound());
    // Built anew on each call, so that edits made between two calls are seen.
    const std::u16string text = PositionText(input_, input_.HiddenMask());
    // Continuing, the scan starts at the caret: the end of a selected word.
    const int32_t caret =
        GetSelLength() > 0 ? GetSelStart() + GetSelLength() : input_.GetCursorCharPos();
    // Clamped, since the text may have become shorter since the last call. From 2 in "hello world"
    // the first loop below moves to 5 and the second to 6, so the word found is "world".
    std::size_t i = static_cast<std::size_t>(std::clamp<int32_t>(
        scan_.Continues() ? caret : scan_.Next(), 0, static_cast<int32_t>(text.size())));
    scan_.SetContinues(false);
    // A scan resumed inside a word starts after it.
    while (i > 0 && i < text.size() && InWord(text, i) && InWord(text, i - 1)) ++i;
    while (i < text.size() && !InWord(text, i)) ++i;
    std::size_t end = i;
    while (end < text.size() && InWord(text, end)) ++end;
    // The range that SelectScannedWord and ReplaceScannedWord work on. At the end of the text its
    // length is 0, and neither of them then touches the text.
    scan_.Found(static_cast<int32_t>(i), static_cast<int32_t>(end - i));
    return text.substr(i, end - i);
}

void TRtCustomRtfEdit::SelectScannedWord() {
    assert(scan_.Sound());
    if (scan_.Length() > 0) SelectText(scan_.Start(), scan_.Length());
    input_.ShowCaret();
    // The next GetNextWord starts from the selection or caret as it is by then, not from the
    // stored position. Until that call ReplaceScannedWord does nothing.
    scan_.SetContinues(true);
}

void TRtCustomRtfEdit::ReplaceScannedWord(std::u16string_view text) {
    assert(scan_.Sound());
    // BeginChange is tested last, so that no change is begun when there is no word to replace.
    if (scan_.Continues() || scan_.Length() <= 0 || !BeginChange()) return;
    input_.SelectRange(scan_.Start(), scan_.Length());
    // Read while the old word is selected and put back after the caret is set, so that the new
    // word is typed in the old one's look.
    const TAttr attr = WithoutCheckMarks(input_.CurrentAttr());
    // Typed over the selection, the word takes its place in one undo step.
    if (text.empty()) input_.DeleteSelection();
    input_.SetCursorCharPos(scan_.Start());
    input_.CurrentAttr() = attr;
    input_.InputText(text);
    // Stores the new length, so that later steps use the word as it now stands: 5 letters put over
    // 3 at position 10 make the range 10 to 15.
    scan_.Found(scan_.Start(), static_cast<int32_t>(text.size()));
    AfterEdit();
}

}  // namespace lks::richtext
