/*
 * Searches a text for a pattern that may hold a wildcard and ask for character attributes, and
 * replaces what it finds. FindNext, FindPrevious and ReplaceAll set a start position,
 * SearchForward or SearchBackward walks the paragraphs, and within a paragraph a cursor moves
 * across the lines until FindForward or FindBackward matches a part. SetMatch records the hit in
 * members that replacing, reading and the next search work from. Positions count each paragraph's
 * characters plus one for its end, and currentParagraph_, paragraphBase_ and currentOffset_ must
 * change together. A match lies within one paragraph.
 */
#include "richtext/document/text_finder.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "richtext/document/engine_state.h"
#include "richtext/document/rtf_text.h"

namespace lks::richtext {
namespace {

// Longest prefix and suffix of a pattern, in characters.
constexpr std::size_t kMaxPatternPart = 255;
// ReplaceAll asks whether to stop after this many replacements.
constexpr int32_t kCancelCheckInterval = 30;

// Works on single UTF-16 units. A lower case form beyond U+FFFF would not fit into one, so the
// character is then kept as it is.
char16_t LowerCase(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    const UChar32 lower = u_tolower(c);
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : c;
}

bool HasStyle(const TAttr& attr, TOneWrtStyle style) {
    return attr.Style.Contains(style);
}

}  // namespace

// ---------------------------------------------------------------- character tests

bool TRtTextFinder::IsDelimiter(char16_t c) {
    // Control characters and the terminating zero are at most 32 and so end a word too, while a
    // comma or a hyphen then belongs to the word.
    return options_.SpaceDelimitersOnly ? c <= 32 : richtext::IsDelimiter(c);
}

bool TRtTextFinder::MatchChar(char16_t t, char16_t p, const TAttr& reference, const TAttr* attr) {
    // Every chosen criterion must hold. Font, size and colours are compared with the reference,
    // whereas the style criteria only ask that the style is present, so a bold italic character
    // meets facBold. A character without attributes is judged by its value alone.
    const uint16_t criteria = options_.AttrCriteria;
    if (criteria != 0 && attr != nullptr) {
        const bool mode256 = text_ != nullptr && text_->Options().ColorMode256;
        auto tagged = [&](TOneWrtStyle style) {
            // A TagToFind of 0 accepts any tag.
            return HasStyle(*attr, style) &&
                   (options_.TagToFind == 0 || attr->Tag == options_.TagToFind);
        };
        if ((criteria & facFont) && attr->FontNr != reference.FontNr) return false;
        if ((criteria & facSize) && attr->Size != reference.Size) return false;
        if ((criteria & facBold) && !HasStyle(*attr, TOneWrtStyle::afsBold)) return false;
        if ((criteria & facUnderline) && !HasStyle(*attr, TOneWrtStyle::afsUnderline)) return false;
        if ((criteria & facHidden) && !HasStyle(*attr, TOneWrtStyle::afsHidden)) return false;
        if ((criteria & facItalic) && !HasStyle(*attr, TOneWrtStyle::afsItalic)) return false;
        if ((criteria & facHyperLink) && !HasStyle(*attr, TOneWrtStyle::afsHyperLink)) return false;
        if ((criteria & facBookmark) && !HasStyle(*attr, TOneWrtStyle::afsBookmark)) return false;
        if ((criteria & facTextColor) &&
            TextColorIndex(*attr, mode256) != TextColorIndex(reference, mode256))
            return false;
        if ((criteria & facBackColor) &&
            BackColorIndex(*attr, mode256) != BackColorIndex(reference, mode256))
            return false;
        if ((criteria & facObject) && !tagged(TOneWrtStyle::afsIsObject)) return false;
        if ((criteria & facInsertPoint) && !tagged(TOneWrtStyle::afsIsInsertpoint)) return false;
        if ((criteria & facFootnote) && !tagged(TOneWrtStyle::afsIsFootnote)) return false;
    }
    // Tested after the attributes, so a wildcard takes any character but not any formatting.
    if (options_.WildcardChar != 0 && p == options_.WildcardChar) return true;
    if (!options_.CaseExact) {
        t = LowerCase(t);
        p = LowerCase(p);
    }
    return t == p;
}

// ---------------------------------------------------------------- stepping

char16_t TRtTextFinder::CharAt(const Cursor& c) {
    // A cursor that has left the paragraph has no line and reads as zero.
    return c.line != nullptr ? c.line->Chars()[c.index] : char16_t{0};
}

const TAttr* TRtTextFinder::AttrAt(const Cursor& c) {
    return c.line != nullptr && c.line->HasAttrs() ? &c.line->Attrs()[c.index] : nullptr;
}

bool TRtTextFinder::Excluded(const Cursor& c) const {
    if (options_.ExcludedStyles.Empty()) return false;
    const TAttr* attr = AttrAt(c);
    return attr != nullptr && !(attr->Style & options_.ExcludedStyles).Empty();
}

// Moves to the next character that is not excluded, across line ends and empty lines. The offset
// counts excluded characters too, so a match that spans them covers them: with x excluded, "ab" is
// found in "axb" with length 3. Stepping off the paragraph's end returns false with no line and
// the offset one past the last character, which callers use as the exclusive end of a match.
bool TRtTextFinder::StepForward(Cursor& c) const {
    do {
        ++c.offset;
        if (c.line == nullptr) return false;
        if (c.index + 1 < c.line->Length()) {
            ++c.index;
        } else {
            TLine* next = c.line->Next().get();
            while (next != nullptr && next->Length() < 1) next = next->Next().get();
            c.line = next;
            c.index = 0;
            if (next == nullptr) return false;
        }
    } while (Excluded(c));
    return true;
}

// Stepping off the front leaves no line and the offset -1, so a match at the very beginning still
// starts at offset + 1 = 0.
bool TRtTextFinder::StepBackward(Cursor& c) const {
    do {
        --c.offset;
        if (c.line == nullptr) return false;
        if (c.index > 0) {
            --c.index;
        } else {
            TLine* prev = c.line->Prev();
            while (prev != nullptr && prev->Length() < 1) prev = prev->Prev();
            c.line = prev;
            if (prev == nullptr) return false;
            c.index = prev->Length() - 1;
        }
    } while (Excluded(c));
    return true;
}

void TRtTextFinder::Mark(const Cursor& c, Cursor& mark, bool copyAttr) {
    mark = c;
    if (copyAttr) {
        // A character without attributes leaves matchAttr_ as it was.
        if (const TAttr* attr = AttrAt(c)) matchAttr_ = *attr;
    }
}

bool TRtTextFinder::MatchesWildcard(const Cursor& c) {
    // When a wildcard is set, its character passes against any text, so this tests the attribute
    // criteria alone.
    return MatchChar(CharAt(c), options_.WildcardChar, options_.CompareAttr, AttrAt(c));
}

// ---------------------------------------------------------------- matching one part

bool TRtTextFinder::FindForward(Cursor& c, Cursor& mark, std::u16string_view part) {
    // An empty part comes from a wildcard at the edge of the pattern and stands for a run of
    // characters instead of fixed text.
    if (part.empty()) return FindRestOfWordForward(c, mark);
    const auto n = static_cast<int32_t>(part.size());
    for (;;) {
        // A whole word may start only after a delimiter that was just stepped over, or at the
        // start of a line. A search that begins in the middle of a word on a line therefore does
        // not take the rest of it for a word.
        bool boundary = false;
        if (options_.WordsOnly) {
            while (c.line != nullptr && IsDelimiter(CharAt(c)) && StepForward(c)) boundary = true;
            if (c.line != nullptr && c.index == 0) boundary = true;
        }
        Mark(c, mark, true);
        if (c.line == nullptr) return false;
        int32_t i = 0;
        if (!options_.WordsOnly || boundary) {
            while (i < n && MatchChar(CharAt(c), part[i], options_.CompareAttr, AttrAt(c))) {
                ++i;
                if (!StepForward(c)) break;
            }
        }
        // The word must end here as well: a following character that is no delimiter voids the
        // match. The paragraph's end, where the line is null, counts as a word end.
        if (options_.WordsOnly && c.line != nullptr && !IsDelimiter(CharAt(c))) i = 0;
        if (i == n) return true;
        // Goes back to where the failed try began and moves on by one, because a match may begin
        // inside the text already compared: "aab" in "aaab" fails at 0 and is found at 1.
        c = mark;
        if (!StepForward(c)) return false;
    }
}

// In word mode this passes the delimiters and takes the word after them; otherwise it takes a
// stretch whose attributes meet the criteria. The mark gets the first character, and the cursor
// ends one past the last.
bool TRtTextFinder::FindRestOfWordForward(Cursor& c, Cursor& mark) {
    const bool wordMode = WordModeOn();
    const bool skipHidden = options_.SkipHidden;
    auto hiddenOrObject = [&](const Cursor& at) {
        const TAttr* attr = AttrAt(at);
        return skipHidden && attr != nullptr &&
               (HasStyle(*attr, TOneWrtStyle::afsHidden) ||
                HasStyle(*attr, TOneWrtStyle::afsIsObject));
    };
    for (;;) {
        if (c.line == nullptr) return false;
        if (wordMode) {
            for (;;) {
                const TAttr* attr = AttrAt(c);
                const bool skip =
                    IsDelimiter(CharAt(c)) ||
                    (skipHidden && attr != nullptr &&
                     (attr->Width == 0 || HasStyle(*attr, TOneWrtStyle::afsIsObject)));
                if (!skip) break;
                if (!StepForward(c)) return false;
            }
        } else {
            while (!MatchesWildcard(c)) {
                if (!StepForward(c)) return false;
            }
        }
        Mark(c, mark, true);
        // Counts the characters taken before the current one, so that an apostrophe is inside a
        // word only if something precedes it. "don't" is taken whole, while "dogs' " ends as
        // "dogs".
        int32_t k = 0;
        for (;;) {
            if (wordMode || hiddenOrObject(c)) {
                // An apostrophe inside a word stays in it unless a delimiter follows.
                const char16_t ch = CharAt(c);
                if (ch == u'\'' && k >= 1) {
                    if (IsDelimiter(c.line->Chars()[c.index + 1])) break;
                } else if (IsDelimiter(ch) || hiddenOrObject(c)) {
                    break;
                }
            }
            if (!StepForward(c)) break;
            // Tested after the step, so the stop character stays outside the match, and the first
            // character of the run is not tested for it.
            if (options_.StopChar != 0 && CharAt(c) == options_.StopChar) break;
            ++k;
            if (!MatchesWildcard(c)) break;
        }
        if (c.offset > mark.offset) return true;
        // An empty match (a hidden character right after the skipped delimiters): step past
        // it and look again, so the search always advances.
        c = mark;
        if (!StepForward(c)) return false;
    }
}

// Compares the part from its last character to its first. On success the mark stands on the last
// character of the match and the cursor one before the first.
bool TRtTextFinder::FindBackward(Cursor& c, Cursor& mark, std::u16string_view part) {
    if (part.empty()) return FindRestOfWordBackward(c, mark);
    const auto n = static_cast<int32_t>(part.size());
    for (;;) {
        bool boundary = false;
        if (options_.WordsOnly) {
            while (c.line != nullptr && IsDelimiter(CharAt(c)) && StepBackward(c)) boundary = true;
        }
        Mark(c, mark, true);
        if (c.line == nullptr) return false;
        int32_t i = n - 1;
        if (!options_.WordsOnly || boundary) {
            while (i >= 0 && MatchChar(CharAt(c), part[i], options_.CompareAttr, AttrAt(c))) {
                --i;
                if (!StepBackward(c)) break;
            }
        }
        // The character before the match must be a delimiter, or the paragraph must begin there.
        // Setting the index back to n - 1 makes the test below fail.
        if (options_.WordsOnly && c.line != nullptr && !IsDelimiter(CharAt(c))) i = n - 1;
        if (i < 0) return true;
        c = mark;
        if (!StepBackward(c)) return false;
    }
}

// The mark gets the last character of the run and the cursor ends one before its first. The run
// holds at least one character, because the loops before the mark stop only on one that fits.
bool TRtTextFinder::FindRestOfWordBackward(Cursor& c, Cursor& mark) {
    const bool wordMode = WordModeOn();
    if (c.line == nullptr) return false;
    if (wordMode) {
        while (IsDelimiter(CharAt(c))) {
            if (!StepBackward(c)) return false;
        }
    } else {
        if (const TAttr* attr = AttrAt(c)) matchAttr_ = *attr;
        while (!MatchesWildcard(c)) {
            if (!StepBackward(c)) return false;
        }
    }
    Mark(c, mark, false);
    for (;;) {
        if (wordMode && IsDelimiter(CharAt(c))) break;
        if (!StepBackward(c)) break;
        if (options_.StopChar != 0 && CharAt(c) == options_.StopChar) break;
        if (!MatchesWildcard(c)) break;
    }
    return true;
}

// ---------------------------------------------------------------- one paragraph

TRtTextFinder::Pattern TRtTextFinder::Split(std::u16string_view pattern) const {
    Pattern result;
    // Only the first wildcard splits the pattern; a later one stays in the suffix and matches one
    // character. With * as the wildcard, "ab*cd*" gives "ab" and "cd*". A first wildcard at index
    // 255 or beyond is not used, and the pattern is cut to 255 characters.
    const std::size_t w = options_.WildcardChar != 0 ? pattern.find(options_.WildcardChar)
                                                     : std::u16string_view::npos;
    if (w == std::u16string_view::npos || w >= kMaxPatternPart) {
        result.prefix = pattern.substr(0, kMaxPatternPart);
        return result;
    }
    result.hasWildcard = true;
    result.prefix = pattern.substr(0, w);
    result.suffix = pattern.substr(w + 1, kMaxPatternPart);
    return result;
}

void TRtTextFinder::SetMatch(int32_t start, int32_t length) {
    // A replacement takes the attribute of the match's first character, whichever way the
    // match was found.
    int32_t rest = start;
    // Finds the line that holds the start: with lines of 5 and 4 characters, start 7 is index 2 of
    // the second line.
    for (const TLine* line = currentParagraph_->FirstLine().get(); line;
         line = line->Next().get()) {
        if (rest < line->Length()) {
            if (line->HasAttrs()) matchAttr_ = line->Attrs()[rest];
            break;
        }
        rest -= line->Length();
    }
    matchFound_ = true;
    // The position goes to the start of the match, not its end, so FindNext has to add
    // matchLength_ to get past it.
    currentOffset_ = start;
    matchPos_ = paragraphBase_ + start;
    matchLength_ = length;
}

bool TRtTextFinder::SearchParagraphForward(const Pattern& pattern) {
    Cursor c;
    int32_t rest = std::max(currentOffset_, 0);
    c.offset = rest;
    TLine* line = currentParagraph_->FirstLine().get();
    // The >= carries an offset at a line's end over to the next line and passes empty lines. An
    // offset at the paragraph's end runs out of lines, and the paragraph gives no match.
    while (line != nullptr && rest >= line->Length()) {
        rest -= line->Length();
        line = line->Next().get();
    }
    if (line == nullptr) return false;
    c.line = line;
    c.index = rest;

    Cursor mark;
    if (!pattern.hasWildcard || (pattern.prefix.empty() && pattern.suffix.empty())) {
        if (!FindForward(c, mark, pattern.prefix)) return false;
        SetMatch(mark.offset, c.offset - mark.offset);
        return true;
    }
    for (;;) {
        // Without a prefix the match begins where the search stands, so "*cd" takes everything
        // from there through "cd".
        if (pattern.prefix.empty()) {
            Mark(c, mark, false);
        } else if (!FindForward(c, mark, pattern.prefix)) {
            return false;
        }
        const Cursor start = mark;
        Cursor suffixMark;
        // The suffix may follow anywhere later in the paragraph, and the match covers the text
        // between: "a*d" in "xabcd" starts at 1, ends before 5 and has length 4.
        if (FindForward(c, suffixMark, pattern.suffix)) {
            SetMatch(start.offset, c.offset - start.offset);
            return true;
        }
        c = start;
        if (!StepForward(c)) return false;
    }
}

bool TRtTextFinder::SearchParagraphBackward(const Pattern& pattern) {
    // The offset is -1 when an empty paragraph is entered from behind, and when the search goes
    // back from position 0.
    if (currentOffset_ < 0) return false;
    Cursor c;
    int32_t rest = currentOffset_;
    c.offset = rest;
    TLine* line = currentParagraph_->FirstLine().get();
    // An offset equal to a line's length stands at its terminating zero; empty lines hold
    // no character to stand on.
    while (line->Next() != nullptr && (line->Length() < rest || line->Length() == 0)) {
        rest -= line->Length();
        line = line->Next().get();
    }
    c.line = line;
    c.index = std::min(rest, line->Length());

    Cursor mark;
    // The cursor stands one before the first character and the end on the last one. For "bc" in
    // "xabc" these are 1 and 3, so the match starts at 2 with length 2.
    auto matchBehindCursor = [&](const Cursor& end) {
        SetMatch(c.offset + 1, end.offset - c.offset);
    };
    if (!pattern.hasWildcard || (pattern.prefix.empty() && pattern.suffix.empty())) {
        if (!FindBackward(c, mark, pattern.prefix)) return false;
        matchBehindCursor(mark);
        return true;
    }
    if (pattern.suffix.empty() && !WordModeOn()) {
        // A trailing wildcard mirrors the forward search: the nearest occurrence of the part
        // before it, extended to the paragraph's end.
        if (!FindBackward(c, mark, pattern.prefix)) return false;
        const int32_t start = c.offset + 1;
        SetMatch(start, ParagraphTextLength(*currentParagraph_) - start);
        return true;
    }
    for (;;) {
        // Going backwards meets the suffix first. If no prefix is found before it, the search
        // resumes one character before this end.
        if (!FindBackward(c, mark, pattern.suffix)) return false;
        const Cursor end = mark;
        Cursor prefixMark;
        if (FindBackward(c, prefixMark, pattern.prefix)) {
            matchBehindCursor(end);
            return true;
        }
        c = end;
        if (!StepBackward(c)) return false;
    }
}

// ---------------------------------------------------------------- whole text

void TRtTextFinder::SearchForward(std::u16string_view pattern) {
    // If no paragraph matches, currentParagraph_ ends as null and paragraphBase_ lies past the
    // text, so a further FindNext fails too until the position is moved back.
    matchFound_ = false;
    const Pattern parts = Split(pattern);
    while (currentParagraph_ != nullptr) {
        if (SearchParagraphForward(parts)) return;
        // The + 1 counts the paragraph end: after a first paragraph of 5 characters the next base
        // is 6.
        paragraphBase_ += ParagraphTextLength(*currentParagraph_) + 1;
        currentOffset_ = 0;
        currentParagraph_ = currentParagraph_->Next().get();
    }
}

void TRtTextFinder::SearchBackward(std::u16string_view pattern) {
    matchFound_ = false;
    const Pattern parts = Split(pattern);
    while (currentParagraph_ != nullptr) {
        if (SearchParagraphBackward(parts)) return;
        currentParagraph_ = currentParagraph_->Prev();
        if (currentParagraph_ != nullptr) {
            const int32_t length = ParagraphTextLength(*currentParagraph_);
            paragraphBase_ -= length + 1;
            currentOffset_ = length - 1;
        } else {
            paragraphBase_ = 0;
        }
    }
}

// Turns a position in the whole text into a paragraph and an offset, drops the current match and
// returns the paragraph's base. With paragraphs of 5 and 3 characters, 5 is the end of the first,
// 6 the start of the second, and 10 lies past the text and leaves currentParagraph_ null.
int32_t TRtTextFinder::SetStartPosition(int32_t p) {
    if (p == 0) {
        ToStart();
        return 0;
    }
    matchFound_ = false;
    matchPos_ = p;
    matchLength_ = 0;
    // The text may have been loaded anew since the finder last stood at its start.
    if (text_ != nullptr) startParagraph_ = text_->FirstPar();
    int32_t base = 0;
    for (TParagraph* par = startParagraph_; par != nullptr; par = par->Next().get()) {
        const int32_t length = ParagraphTextLength(*par);
        if (p < base + length + 1) {
            currentParagraph_ = par;
            currentOffset_ = p - base;
            paragraphBase_ = base;
            return base;
        }
        base += length + 1;
    }
    currentParagraph_ = nullptr;
    currentOffset_ = 0;
    paragraphBase_ = base;
    return base;
}

void TRtTextFinder::ToStart() {
    matchFound_ = false;
    matchPos_ = 0;
    matchLength_ = 0;
    if (text_ != nullptr) startParagraph_ = text_->FirstPar();
    currentParagraph_ = startParagraph_;
    paragraphBase_ = 0;
    currentOffset_ = 0;
}

bool TRtTextFinder::FindNext(std::u16string_view pattern) {
    // Starts behind the current match so that it is not found again. This moves the position and
    // drops the match even when the pattern is empty.
    SetStartPosition(currentOffset_ + paragraphBase_ + matchLength_);
    if (currentParagraph_ == nullptr || pattern.empty()) return false;
    matchFound_ = false;
    SearchForward(pattern);
    return matchFound_;
}

bool TRtTextFinder::FindPrevious(std::u16string_view pattern) {
    // Starts one character before the current match, so the new one cannot overlap it.
    SetStartPosition(currentOffset_ + paragraphBase_ - 1);
    if (currentParagraph_ == nullptr || pattern.empty()) return false;
    SearchBackward(pattern);
    return matchFound_;
}

int32_t TRtTextFinder::ReplaceAll(std::u16string_view pattern, std::u16string_view replacement) {
    if (currentParagraph_ == nullptr) return 0;
    SetStartPosition(currentOffset_ + paragraphBase_ + matchLength_);
    if (pattern.empty()) return 0;
    int32_t count = 0;
    for (;;) {
        SearchForward(pattern);
        if (!matchFound_) break;
        ReplaceFound(replacement);
        // Skips the inserted text. Otherwise replacing "a" with "aa" would find its own output
        // again and never end.
        currentOffset_ += static_cast<int32_t>(replacement.size());
        ++count;
        // Stopping here keeps the replacements made so far, and the count includes them.
        if (count % kCancelCheckInterval == 0 && cancelCheck_ && cancelCheck_()) break;
    }
    return count;
}

void TRtTextFinder::ReplaceFound(std::u16string_view s) {
    if (!matchFound_ || text_ == nullptr || currentParagraph_ == nullptr) return;
    // One offset serves both calls, since after the deletion it marks the gap to fill.
    text_->DeleteTextInParagraph(*currentParagraph_, currentOffset_, matchLength_);
    text_->InsertTextInParagraph(*currentParagraph_, currentOffset_, &matchAttr_, s);
    // The match now covers the replacement, so FindNext goes on behind it and GetFoundText returns
    // it.
    matchLength_ = static_cast<int32_t>(s.size());
}

std::u16string TRtTextFinder::GetFoundText() const {
    std::u16string result;
    if (!matchFound_ || text_ == nullptr || currentParagraph_ == nullptr || matchLength_ <= 0)
        return result;
    // A match can span lines and is gathered piece by piece: with lines of 5 and 4 characters,
    // offset 3 and length 4 take two characters from each.
    int32_t skip = currentOffset_;
    for (const TLine* line = currentParagraph_->FirstLine().get();
         line != nullptr && static_cast<int32_t>(result.size()) < matchLength_;
         line = line->Next().get()) {
        if (skip >= line->Length()) {
            skip -= line->Length();
            continue;
        }
        const int32_t take =
            std::min(line->Length() - skip, matchLength_ - static_cast<int32_t>(result.size()));
        result.append(line->Chars().data() + skip, static_cast<std::size_t>(take));
        skip = 0;
    }
    return result;
}

void TRtTextFinder::Reset() {
    matchPos_ = 0;
    matchLength_ = 0;
    matchFound_ = false;
    matchAttr_ = TAttr{};
    // SpaceDelimitersOnly is the one option that outlives a reset.
    const bool spaceDelimitersOnly = options_.SpaceDelimitersOnly;
    options_ = TextFinderOptions{};
    options_.SpaceDelimitersOnly = spaceDelimitersOnly;
    ToStart();
}

}  // namespace lks::richtext
