/*
 * Works out which run of characters a click selects. ClickSelection tries its cases in a fixed
 * order, and the first that fits decides: object, protected text, merge field, number, then word.
 * Runs are half-open, ending just past their last character, and attrs is indexed by the same
 * positions as text. WordAround stands apart from this: it looks at the text alone and gives an
 * empty run off a word.
 */
#include "richtext/editor/click_selection.h"

#include <cassert>

namespace lks::richtext {

namespace {

using S = TOneWrtStyle;

// An index outside attrs answers false, which lets the loops below probe neighbours and then read
// their Tag after this test.
bool Has(std::span<const TAttr> attrs, int32_t i, S style) {
    return i >= 0 && static_cast<std::size_t>(i) < attrs.size() && attrs[i].Style.Contains(style);
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsFieldChar(std::span<const TAttr> attrs, int32_t i) {
    return Has(attrs, i, S::afsIsInsertpoint) || Has(attrs, i, S::afsAutomatic);
}

CharRun NumberAround(std::u16string_view text, int32_t index) {
    const auto n = static_cast<int32_t>(text.size());
    int32_t from = index;
    while (from > 0 && !IsBlank(text[from - 1])) --from;
    int32_t to = index;
    bool digitSeen = false;
    // The scan restarts at the stretch's first character so that digitSeen is right by the time it
    // reaches index. In "1,250.50;" a click on a digit gives "1,250.50"; in "x.5" a click on the 5
    // gives just "5".
    for (int32_t i = from; i < n; ++i) {
        const char16_t c = text[i];
        if (IsBlank(c) || c == u'"' || c == u';' || c == u'!' || c == u'?' || c == u':') break;
        // A '.' or ',' ends the number only before its first digit.
        if ((c == u'.' || c == u',') && !digitSeen) {
            if (i >= index) break;
            from = i + 1;
            continue;
        }
        if (IsDigit(c)) digitSeen = true;
        to = i + 1;
    }
    return {from, std::max(to, index + 1)};
}

}  // namespace

bool IsWordChar(char16_t c) {
    // Everything above '@' counts, so brackets and underscores join words as letters do, while '-'
    // and the apostrophe part them.
    return c > 64 || IsDigit(c);
}

CharRun WordAround(std::u16string_view text, int32_t index) {
    const auto n = static_cast<int32_t>(text.size());
    if (index < 0 || index >= n || !IsWordChar(text[index])) return {index, index};
    int32_t from = index;
    while (from > 0 && IsWordChar(text[from - 1])) --from;
    int32_t to = index;
    while (to < n && IsWordChar(text[to])) ++to;
    return {from, to};
}

CharRun ClickSelection(std::u16string_view text, std::span<const TAttr> attrs, int32_t index,
                       bool skipMarker) {
    const auto n = static_cast<int32_t>(text.size());
    // Empty text has no valid index, so the caller must rule it out first.
    assert(index >= 0 && index < n);
    if (Has(attrs, index, S::afsIsObject)) return {index, index + 1};
    if (Has(attrs, index, S::afsProtected)) {
        int32_t from = index;
        while (from > 0 && Has(attrs, from - 1, S::afsProtected) && !IsBlank(text[from - 1]))
            --from;
        int32_t to = index;
        while (to < n && Has(attrs, to, S::afsProtected) && !IsBlank(text[to])) ++to;
        // On a protected blank the forward loop does not move; the clicked character is still
        // taken in.
        return {from, std::max(to, index + 1)};
    }
    if (IsFieldChar(attrs, index)) {
        // The tag keeps two adjoining fields apart.
        const uint16_t tag = attrs[index].Tag;
        int32_t from = index;
        // Back over the value to the marker.
        while (from > 0 && !Has(attrs, from, S::afsIsInsertpoint) &&
               Has(attrs, from - 1, S::afsAutomatic) && attrs[from - 1].Tag == tag)
            --from;
        // A separate step, since the marker need not carry afsAutomatic. With the marker at 4 and
        // its value at 5 to 8, a click on 6 gives {4, 9}, or {5, 9} with skipMarker.
        if (from > 0 && !Has(attrs, from, S::afsIsInsertpoint) &&
            Has(attrs, from - 1, S::afsIsInsertpoint) && attrs[from - 1].Tag == tag)
            --from;
        if (skipMarker && Has(attrs, from, S::afsIsInsertpoint)) ++from;
        int32_t to = std::max(from, index);
        while (to < n && IsFieldChar(attrs, to) && attrs[to].Tag == tag) ++to;
        return {from, std::max(to, from + 1)};
    }
    if (IsDigit(text[index])) return NumberAround(text, index);
    int32_t from = index;
    while (from > 0 && IsWordChar(text[from - 1])) --from;
    int32_t to = index;
    while (to < n && IsWordChar(text[to])) ++to;
    if (to == index) to = index + 1;  // a delimiter alone
    // One space, but no tab, goes with the word: a click on the "n" of "one two" gives {0, 4}.
    if (to < n && text[to] == u' ') ++to;
    return {from, to};
}

}  // namespace lks::richtext
