/*
 * Splits a paragraph into words, hands them to the spell-check callback and records the verdict in
 * the style flags of the characters. ScanWords gathers one word at a time into a WordScan and
 * passes it to ReportWord, which trims it, decides whether it needs checking and sets or clears
 * the marks. The afsWasChecked flag carries state between scans: a word is looked at again once
 * one of its gathered characters lacks it. CheckParagraphWords drives a forced check of the
 * cursor's paragraph and asks for a repaint when a misspelling mark changed.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "richtext/editor/text_paint.h"

namespace lks::richtext {

namespace {

// Digits and every code from "A" up form words; everything else separates them.
bool IsWordChar(char16_t c) {
    // The lower bound also admits "_", "[" and every code beyond ASCII, while "@" (64), the hyphen
    // and the plain apostrophe separate: "don't" is read as "don" and "t".
    return c >= 65 || (c >= u'0' && c <= u'9');
}

// Only the word's capitals are folded, so the ASCII text must be given in lower case.
bool EqualsAscii(std::u16string_view word, std::string_view ascii) {
    if (word.size() != ascii.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char16_t c = word[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(ascii[i])) return false;
    }
    return true;
}

}  // namespace

// The word being gathered by ScanWords.
struct WordScan {
    TParagraph* Par = nullptr;
    // Runs parallel to Attrs: index i in both is the same character. The attribute pointers lead
    // into the lines themselves, so they hold only while the lines keep that storage.
    std::u16string Text;
    std::vector<TAttr*> Attrs;  // of the stored characters
    int32_t StartOffset = 0;    // in the paragraph
    int32_t EndOffset = 0;      // after the last character seen
    bool Web = false;
    bool Mail = false;
    bool NeedsCheck = false;
    bool Changed = false;
};

// Returns whether a misspelling mark changed, not whether the word is wrong.
bool TRtRTFTextPaint::ReportWord(WordScan& scan, bool force) {
    using S = TOneWrtStyle;
    const TextPosition& cursor = Cursor();
    // A cursor in another paragraph leaves this at -1, which no start offset can match. Otherwise
    // it is the length of the lines before the cursor's line plus its position in that line.
    int32_t cursorOffset = -1;
    if (cursor.Par == scan.Par && cursor.Line != nullptr) {
        cursorOffset = 0;
        for (const TLine* l = scan.Par->FirstLine().get(); l != nullptr && l != cursor.Line;
             l = l->Next().get())
            cursorOffset += l->Length();
        cursorOffset += cursor.Pos;
    }
    // Both ends count: for a word from 5 to 9, a cursor at 5 or at 9 is inside.
    const bool cursorInside = cursorOffset >= scan.StartOffset && cursorOffset <= scan.EndOffset;
    if (!scan.NeedsCheck && !(force && cursorInside)) return false;
    // A merge field's marker and the text the program shows for it are no words of the user.
    const bool program = std::any_of(scan.Attrs.begin(), scan.Attrs.end(), [](const TAttr* a) {
        return a->Style.Contains(S::afsAutomatic) || a->Style.Contains(S::afsIsInsertpoint);
    });

    // Separators off both ends, hidden characters off the end.
    size_t begin = 0, end = scan.Text.size();
    while (begin < end && !IsWordChar(scan.Text[begin])) ++begin;
    while (end > begin &&
           (!IsWordChar(scan.Text[end - 1]) || scan.Attrs[end - 1]->Style.Contains(S::afsHidden)))
        --end;
    // The separators kept off the word carry no mark of it.
    bool cleared = false;
    for (size_t i = 0; i < scan.Text.size(); ++i)
        if ((i < begin || i >= end) && scan.Attrs[i]->Style.Contains(S::afsMisSpelled)) {
            scan.Attrs[i]->Style.Exclude(S::afsMisSpelled);
            cleared = true;
        }
    // A word hidden in full trims down to nothing and is not sent to the callback.
    if (begin == end) return cleared;
    const std::u16string_view word(scan.Text.data() + begin, end - begin);
    std::span<TAttr*> attrs(scan.Attrs.data() + begin, end - begin);

    if (deferCursorWord_ && cursorInside) {
        // Unmarking one character is enough to make the next scan set NeedsCheck for the word.
        attrs.front()->Style.Exclude(S::afsWasChecked);
        return cleared;
    }
    // Without a callback this value stands, so an ordinary word keeps its flags and stays
    // unchecked.
    TSpellCheckResult res = kSpellLeaveUnchanged;
    TSpellCheckHyphen hyphen{};
    if (attrs.front()->Style.Contains(S::afsHyperLink) || scan.Web || scan.Mail || program) {
        // Zero means neither misspelled nor hyphenated: links, addresses and program text are
        // marked as checked and lose any misspelling mark.
        res = 0;
    } else if (onSpellCheckWord_) {
        onSpellCheckWord_(word, res, hyphen);
    }
    // Returns before afsWasChecked is set, so a word that was not yet checked comes up again in
    // the next scan.
    if ((res & kSpellLeaveUnchanged) != 0) return cleared;
    bool changed = cleared;
    for (TAttr* a : attrs) {
        a->Style.Include(S::afsWasChecked);
        a->Style.Exclude(S::afsHyphen);
        const bool was = a->Style.Contains(S::afsMisSpelled);
        const bool now = (res & kSpellMisspelled) != 0;
        if (now)
            a->Style.Include(S::afsMisSpelled);
        else
            a->Style.Exclude(S::afsMisSpelled);
        changed = changed || was != now;
    }
    if ((res & kSpellHyphenation) != 0) {
        uint8_t previous = 0;
        for (uint8_t index : hyphen) {
            // Positions count within the trimmed word and must rise. In a word of 8 characters, 3,
            // 6, 6, 2, 0 marks 3 and 6; the repeated, falling and zero entries are skipped.
            if (index == 0 || index <= previous || index >= attrs.size()) continue;
            attrs[index]->Style.Include(S::afsHyphen);
            previous = index;
        }
    }
    return changed;
}

// Walks the lines as one run of characters. The word state is not reset at a line's end, so a word
// broken across two lines is checked whole.
bool TRtRTFTextPaint::ScanWords(TParagraph* par, bool force) {
    if (suspendWordCheck_ || (outputMode_ & kOutLocked) != 0 || par == nullptr ||
        !par->FirstLine() || !par->FirstLine()->HasAttrs())
        return false;
    WordScan scan;
    scan.Par = par;
    bool inWord = false, changed = false;
    auto finish = [&] {
        // ReportWord stands first in the expression so that an earlier change cannot short-circuit
        // the call.
        if (inWord) changed = ReportWord(scan, force) || changed;
        inWord = false;
    };
    int32_t offset = 0;
    for (TLine* line = par->FirstLine().get(); line != nullptr; line = line->Next().get()) {
        for (int32_t i = 0; i < line->Length(); ++i, ++offset) {
            const char16_t c = line->Chars()[i];
            TAttr& attr = line->Attrs()[i];
            // A separator carries no mark: one typed after a marked word took its look.
            const auto unmark = [&] {
                if (!attr.Style.Contains(TOneWrtStyle::afsMisSpelled)) return;
                attr.Style.Exclude(TOneWrtStyle::afsMisSpelled);
                changed = true;
            };
            if (!inWord) {
                if (!IsWordChar(c)) {
                    unmark();
                    continue;
                }
                inWord = true;
                scan.Text.clear();
                scan.Attrs.clear();
                scan.StartOffset = offset;
                scan.Web = scan.Mail = scan.NeedsCheck = false;
            } else {
                // Compared before the current character is added, so the dot after "www" sets Web
                // in time to pass the separator test below.
                const std::u16string_view sofar = scan.Text;
                if ((EqualsAscii(sofar, "www") && c == u'.') ||
                    (EqualsAscii(sofar, "http") && c == u':') ||
                    (EqualsAscii(sofar, "ftp") && c == u':') ||
                    (EqualsAscii(sofar, "mailto") && c == u':'))
                    scan.Web = true;
                if (c == 0) {
                    finish();
                    return changed;
                }
                // "@" keeps the word together as a mail address.
                if (c == u'@') {
                    // Dots join the word only from here on; one before the "@" has already ended a
                    // word.
                    scan.Mail = true;
                } else if (!IsWordChar(c) && !(c == u'.' && scan.Mail) &&
                           !((c == u'.' || c == u'/' || c == u':') && scan.Web)) {
                    finish();
                    unmark();
                    continue;
                }
            }
            // Past the limit characters are no longer stored, but EndOffset moves on, so a cursor
            // in the tail still counts as inside the word.
            if (scan.Text.size() < kMaxCheckedWord) {
                scan.Text += c;
                scan.Attrs.push_back(&attr);
            }
            scan.EndOffset = offset + 1;
            if (!attr.Style.Contains(TOneWrtStyle::afsWasChecked)) scan.NeedsCheck = true;
        }
    }
    // A word that runs to the paragraph's end meets no separator and is reported here.
    finish();
    return changed;
}

// Clears the checked flag on both sides of the cursor: at position 4, characters 3 and 4. A word
// that ends or begins at the cursor is thus checked again.
void TRtRTFTextPaint::CheckCursorWord() {
    const TextPosition& cursor = Cursor();
    if (cursor.Line == nullptr || !cursor.Line->HasAttrs()) return;
    TLine& line = *cursor.Line;
    if (cursor.Pos > 0 && cursor.Pos - 1 < line.Length())
        line.Attrs()[cursor.Pos - 1].Style.Exclude(TOneWrtStyle::afsWasChecked);
    if (cursor.Pos >= 0 && cursor.Pos < line.Length())
        line.Attrs()[cursor.Pos].Style.Exclude(TOneWrtStyle::afsWasChecked);
}

void TRtRTFTextPaint::CheckParagraphWords(bool force) {
    if (force) {
        CheckCursorWord();
        recheckRequested_ = true;
    }
    if (recheckRequested_ && !checkSuspended_) {
        // Lets ReportWord judge the word at the cursor instead of putting it off.
        deferCursorWord_ = false;
        TParagraph* par = Cursor().Par;
        // ScanWords returns false for a null paragraph, so the pointer is dereferenced only when
        // valid.
        if (ScanWords(par, true) && onRepaintParagraph_) onRepaintParagraph_(*par);
    }
    // The request is used up even when checking is suspended.
    recheckRequested_ = false;
}

}  // namespace lks::richtext
