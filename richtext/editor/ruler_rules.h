#pragma once

#include <cstdint>
#include <span>

#include "richtext/document/tab_set.h"

namespace lks::richtext {

class TTextHeader;

// The ruler's markers, in the order of their kind numbers.
enum class TRulerMarker : uint8_t { FirstIndent, LeftIndent, RightIndent, RightTable, LeftTable };

// The indents the ruler's markers stand for (twips; the first-line indent counts from the left
// indent).
struct RulerIndents {
    int32_t First = 0;
    int32_t Left = 0;
    int32_t Right = 0;
    int32_t TableLeft = 0;
    int32_t TableRight = 0;
    bool operator==(const RulerIndents&) const = default;
};

// A marker dragged by n twips to the left (negative: to the right): right indents grow, the
// first line never goes left of the text edge; the left marker alone keeps the first line where
// it is, with moveBoth the first line moves along.
void MoveRulerMarker(TRulerMarker marker, bool moveBoth, int32_t n, RulerIndents& indents);

// The marker centre snapped to a tab position within one quarter step, else down to the quarter
// grid (pixels).
int32_t SnapRulerCentre(int32_t centre, int32_t quarterStep, std::span<const int32_t> tabs);

// What a click on the ruler's scale does to the current paragraph's tabs: first take
// `takeOut` away (when not empty), then add or (remove) take away `set`.
struct RulerTabChange {
    TTabSet takeOut;
    TTabSet set;
    bool remove = false;
    bool any = false;
};

// A click at t twips with the current tab kind (0 left, 1 right, 2 centre, 3 decimal, 4 cycle):
// a click on an empty place adds a tab of the kind (a left one for the cycle); a click on a tab
// removes it, or with the cycle turns it into the next kind until decimal, which is removed.
RulerTabChange ToggleRulerTab(TTextHeader& header, TTabSet paragraphTabs, int32_t t,
                              uint8_t currentKind);

}  // namespace lks::richtext
