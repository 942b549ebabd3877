/*
 * Works out what a marker drag or a click on the scale does to indents and tabs. The caller
 * applies the result to the paragraph; only ToggleRulerTab touches the document, where it may add
 * a stop to the header's tab table.
 */
#include "richtext/editor/ruler_rules.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "richtext/document/text_header.h"

namespace lks::richtext {

namespace {

constexpr uint8_t kCycle = 4;

}  // namespace

void MoveRulerMarker(TRulerMarker marker, bool moveBoth, int32_t n, RulerIndents& v) {
    const bool firstLineWasSound = v.Left + v.First >= 0;
    switch (marker) {
        case TRulerMarker::RightIndent:
            v.Right = std::max(v.Right + n, 0);
            break;
        case TRulerMarker::RightTable:
            v.TableRight = std::max(v.TableRight + n, 0);
            break;
        case TRulerMarker::LeftTable:
            v.TableLeft -= n;
            break;
        case TRulerMarker::FirstIndent:
            v.First = std::max(v.First - n, -v.Left);
            break;
        case TRulerMarker::LeftIndent:
            if (moveBoth) {
                // The third bound keeps a hanging first line inside the edge: Left 300, First -200
                // and n 200 give 200, not 100.
                v.Left = std::max({v.Left - n, 0, -v.First});
            } else {
                const int32_t left = std::max(v.Left - n, 0);
                // First takes up what Left loses: Left 300, First 0 and n 100 become 200 and 100,
                // so the line still starts at 300.
                v.First += v.Left - left;
                v.Left = left;
            }
            break;
    }
    // A first line that started within the text edge stays within it.
    assert(!firstLineWasSound || v.Left + v.First >= 0);
    (void)firstLineWasSound;
}

int32_t SnapRulerCentre(int32_t centre, int32_t quarterStep, std::span<const int32_t> tabs) {
    for (const int32_t tab : tabs)
        if (std::abs(tab - centre) <= quarterStep) return tab;
    if (quarterStep <= 0) return centre;
    int32_t snapped = centre - centre % quarterStep;
    // C++ remainders of negative numbers are negative, so the line above rounds toward zero: -7
    // with step 5 gives -5, and this takes it down to -10.
    if (centre < 0 && centre % quarterStep != 0) snapped -= quarterStep;
    return snapped;
}

RulerTabChange ToggleRulerTab(TTextHeader& header, TTabSet paragraphTabs, int32_t t,
                              uint8_t currentKind) {
    RulerTabChange change;
    if (t <= 0) return change;
    const int found = header.FindTabStop(t, kTabKindAny, paragraphTabs);
    const uint8_t addKind = currentKind >= kCycle ? uint8_t{tkLeft} : currentKind;
    if (found < 0) {
        const int added = header.AddTabStop(t, addKind);
        if (added < 0) return change;
        change.set.Include(added);
    } else {
        change.set.Include(found);
        const uint8_t kind = header.TabKinds()[static_cast<std::size_t>(found)];
        if (currentKind >= kCycle && kind != tkDecimal) {
            change.takeOut = change.set;
            // paragraphTabs is a copy; without this the replaced stop would still count as present
            // in the remove test below.
            paragraphTabs.Exclude(found);
            const int next = header.AddTabStop(t, static_cast<uint8_t>(kind + 1));
            change.set.Clear();
            if (next >= 0) change.set.Include(next);
        }
    }
    change.remove = !(change.set & paragraphTabs).Empty();
    change.any = true;
    return change;
}

}  // namespace lks::richtext
