/*
 * Keeps a document's page geometry in twips and derives device-unit values from it, and manages a
 * shared table of tab stops. Page setters store a value and pass through Changed, which recomputes
 * the metrics and then tells the listener, unless updates are locked. Tab requests look for an
 * exact entry first, then for one at the rounded position, and take a free entry only if both
 * fail. Entries keep their index for as long as they are used, and sorting rearranges a separate
 * index list.
 */
#include "richtext/document/text_header.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "richtext/document/engine_state.h"
#include "richtext/document/units.h"

namespace lks::richtext {

// Both resolutions are still 0 here, so the layout values come out as 0 until a resolution is set
// and the metrics are computed again.
TTextHeader::TTextHeader() {
    for (int i = 0; i < kTabTableSize; ++i) tabOrder_[i] = i;
    ResetPageSetup();
}

// Copies options, fonts, tab table and page setup; a source of another type goes to the base
// class. Strings such as the title, the callbacks, the unit and the resolutions stay this header's
// own.
void TTextHeader::Assign(const TPersistent& source) {
    const auto* other = dynamic_cast<const TTextHeader*>(&source);
    if (other == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    htmlStoreOptions_ = other->htmlStoreOptions_;
    storeOptions_ = other->storeOptions_;
    loadOptions_ = other->loadOptions_;
    ResetPageSetup();
    for (int i = 0; i < kFontTableFull; ++i) {
        // The reset above cleared the names from entry 1 on, so skipping empty names leaves gaps
        // where the source has them. Fonts keep their numbers, but entry 0 keeps its old name if
        // the source has none there.
        if (other->fonts_.FontNames()[i].empty()) continue;
        fonts_.FontNames()[i] = other->fonts_.FontNames()[i];
        fonts_.FontFamilies()[i] = other->fonts_.FontFamilies()[i];
        fonts_.SetFontCharset(i, other->fonts_.FontCharsets()[i]);
    }
    tabPositions_ = other->tabPositions_;
    tabLayoutPositions_ = other->tabLayoutPositions_;
    tabKinds_ = other->tabKinds_;
    tabOrder_ = other->tabOrder_;
    AssignPageSetup(*other);
}

// The oriented sizes and the landscape flag are copied together, so the page must not be turned
// again. Layout values are not copied: they are recomputed with this header's resolution.
void TTextHeader::AssignPageSetup(const TTextHeader& source) {
    colorTable_ = source.colorTable_;
    orientedWidth_ = source.orientedWidth_;
    orientedHeight_ = source.orientedHeight_;
    leftMargin_ = source.leftMargin_;
    rightMargin_ = source.rightMargin_;
    topMargin_ = source.topMargin_;
    bottomMargin_ = source.bottomMargin_;
    defaultTabstop_ = source.defaultTabstop_;
    marginHeader_ = source.marginHeader_;
    marginFooter_ = source.marginFooter_;
    landscape_ = source.landscape_;
    defaultPageWidth_ = source.defaultPageWidth_;
    defaultPageHeight_ = source.defaultPageHeight_;
    defaultTopMargin_ = source.defaultTopMargin_;
    defaultBottomMargin_ = source.defaultBottomMargin_;
    defaultRightMargin_ = source.defaultRightMargin_;
    defaultLeftMargin_ = source.defaultLeftMargin_;
    defaultMarginHeader_ = source.defaultMarginHeader_;
    defaultMarginFooter_ = source.defaultMarginFooter_;
    printHeaderFooterInPageMargins_ = source.printHeaderFooterInPageMargins_;
    defaultTabLayout_ = MulDiv(defaultTabstop_, resolutionX_, kTwipsPerInch);
    Changed();
}

// Takes the portrait width: on a landscape page this is the oriented height. With a page laid out
// as 15840 by 12240, a new width replaces the 12240.
void TTextHeader::SetPageWidth(int32_t twips) {
    (landscape_ ? orientedHeight_ : orientedWidth_) = twips;
    defaultPageSize_ = TRtPageSettings::wp_Custom;
    Changed();
}

void TTextHeader::SetPageHeight(int32_t twips) {
    (landscape_ ? orientedWidth_ : orientedHeight_) = twips;
    defaultPageSize_ = TRtPageSettings::wp_Custom;
    Changed();
}

void TTextHeader::SetLeftMargin(int32_t twips) {
    leftMargin_ = twips;
    Changed();
}

void TTextHeader::SetRightMargin(int32_t twips) {
    rightMargin_ = twips;
    Changed();
}

void TTextHeader::SetTopMargin(int32_t twips) {
    topMargin_ = twips;
    Changed();
}

void TTextHeader::SetBottomMargin(int32_t twips) {
    bottomMargin_ = twips;
    Changed();
}

void TTextHeader::SetLandscape(bool landscape) {
    if (landscape == landscape_) return;
    // This recomputes the metrics even while updates are locked; the call after it adds the
    // notification.
    ToggleOrientation();
    Changed();
}

void TTextHeader::SetDefaultTabstop(int32_t twips) {
    defaultTabstop_ = twips;
    // UpdatePageMetrics does not derive this value, so it is converted here and is current even
    // while updates are locked.
    defaultTabLayout_ = MulDiv(twips, resolutionX_, kTwipsPerInch);
    Changed();
}

// Changes only what the next ResetPageSetup will apply; the current page stays as it is. The
// custom size keeps the default lengths already set.
void TTextHeader::SetDefaultPageSize(TRtPageSettings size) {
    if (size != TRtPageSettings::wp_Custom) {
        defaultPageWidth_ = PageWidthTwips(PageSizeEntry(size));
        defaultPageHeight_ = PageHeightTwips(PageSizeEntry(size));
    }
    defaultPageSize_ = size;
}

// Width and height each report a change, so the listener is called twice unless the call is
// wrapped in BeginUpdate and EndUpdate.
void TTextHeader::SetPageSize(TRtPageSettings size) {
    if (size != TRtPageSettings::wp_Custom) {
        SetPageWidth(PageWidthTwips(PageSizeEntry(size)));
        SetPageHeight(PageHeightTwips(PageSizeEntry(size)));
    }
    pageSize_ = size;
}

void TTextHeader::ResetPageSetup() {
    for (int i = 1; i < kFontTableFull; ++i) fonts_.FontNames()[i].clear();
    for (int i = 0; i < kTabTableSize; ++i) tabOrder_[i] = i;
    // Leaves at least 100 twips between the margins: with side margins of 1880 each, a default
    // width under 3860 is raised to 3860.
    defaultPageWidth_ = std::max(defaultPageWidth_, defaultLeftMargin_ + defaultRightMargin_ + 100);
    defaultPageHeight_ =
        std::max(defaultPageHeight_, defaultTopMargin_ + defaultBottomMargin_ + 100);
    orientedWidth_ = defaultPageWidth_;
    orientedHeight_ = defaultPageHeight_;
    leftMargin_ = defaultLeftMargin_;
    rightMargin_ = defaultRightMargin_;
    topMargin_ = defaultTopMargin_;
    bottomMargin_ = defaultBottomMargin_;
    marginHeader_ = defaultMarginHeader_;
    marginFooter_ = defaultMarginFooter_;
    if (defaultLandscape_) ToggleOrientation();
    UpdatePageMetrics();
    colorTable_.ResetToDefaults();
    // Only a missing default tab stop is filled in; one that was set or assigned survives the
    // reset.
    if (defaultTabstop_ == 0) SetDefaultTabstop(usedUnit_ == TRtUnit::UnitCm ? 254 : 360);
    defaultTabKind_ = tkLeft;
}

// Swapping the sizes and flipping the flag together keeps PageWidth and PageHeight unchanged.
// Margins are not turned, and the listener is not called.
void TTextHeader::ToggleOrientation() {
    std::swap(orientedWidth_, orientedHeight_);
    landscape_ = !landscape_;
    UpdatePageMetrics();
}

// Converts the twips to layout units. At 300 units per inch in both directions, a portrait height
// of 15840 becomes 3300; top and bottom margins of 1440 become 300 each, leaving a text height of
// 2700.
void TTextHeader::UpdatePageMetrics() {
    int32_t rx = resolutionX_, ry = resolutionY_;
    if (landscape_) std::swap(rx, ry);
    layoutPageWidth_ = MulDiv(orientedWidth_, rx, kTwipsPerInch);
    layoutPageHeight_ = MulDiv(orientedHeight_, ry, kTwipsPerInch);
    layoutRightMargin_ = MulDiv(rightMargin_, rx, kTwipsPerInch);
    layoutLeftMargin_ = MulDiv(leftMargin_, rx, kTwipsPerInch);
    layoutTopMargin_ = MulDiv(topMargin_, ry, kTwipsPerInch);
    layoutBottomMargin_ = MulDiv(bottomMargin_, ry, kTwipsPerInch);
    // The minimum is written back to the stored twips, so a distance set to 100 reads as 254 from
    // here on.
    marginHeader_ = std::max(marginHeader_, kMinHeaderFooterMargin);
    marginFooter_ = std::max(marginFooter_, kMinHeaderFooterMargin);
    layoutMarginHeader_ = MulDiv(marginHeader_, ry, kTwipsPerInch);
    layoutMarginFooter_ = MulDiv(marginFooter_, ry, kTwipsPerInch);
    textWidth_ = layoutPageWidth_ - layoutLeftMargin_ - layoutRightMargin_;
    textHeight_ = layoutPageHeight_ - layoutTopMargin_ - layoutBottomMargin_;
}

void TTextHeader::BeginUpdate() {
    updateLocked_ = true;
}

// The lock is a flag, not a counter: the first EndUpdate of nested pairs already unlocks. It
// reports a change even if nothing was set in between.
void TTextHeader::EndUpdate() {
    updateLocked_ = false;
    Changed();
}

void TTextHeader::Changed() {
    if (updateLocked_) return;
    // Comes before the callback so that the listener reads current layout values.
    UpdatePageMetrics();
    if (onHeaderChange_) onHeaderChange_(1);
}

ColorMatch TTextHeader::FindOrAddColor(platform::Color color, bool colorMode256) {
    return colorTable_.FindOrAddColor(color, colorMode256, Engine().AutoColor());
}

// Snaps to the nearest multiple of the grid step, or to the text width if that lies within one
// step of the result. Returns the position unchanged if rounding is off, the horizontal resolution
// is unset or the step is 0.
int32_t TTextHeader::RoundTabPosition(int32_t p) const {
    const int32_t available = PageWidth() - leftMargin_ - rightMargin_;
    if (!roundTabs_ || resolutionX_ <= 0) return p;
    int32_t step = 0;
    if (usedUnit_ != TRtUnit::UnitCm && roundTabsDivForInch_ != 0) {
        step = roundTabsDivForInch_;
    } else if (usedUnit_ == TRtUnit::UnitCm && roundTabsDivForCm_ != 0) {
        step = roundTabsDivForCm_;
    } else {
        return p;
    }
    // Keeps a small position from falling to 0: with a step of 144, 5 to 143 all become 145 and
    // then 144, while 0 to 4 end at 0.
    if (p > 4 && p < step) {
        p = step + 1;
    } else {
        p += step / 2;
    }
    const int32_t r = p - p % step;
    // With step 144 and 8480 twips available, 1000 becomes 1072 and then 1008. 8400 gives 8352,
    // which is 128 from the edge, and so becomes 8480.
    return std::abs(r - available) <= step ? available : r;
}

int TTextHeader::FindEntry(int32_t position, uint8_t kind, const TTabSet* set) const {
    for (int i = 0; i < kTabTableSize; ++i) {
        if (tabPositions_[i] != position) continue;
        if (kind != kTabKindAny && tabKinds_[i] != kind) continue;
        if (set != nullptr && !set->Contains(i)) continue;
        return i;
    }
    return -1;
}

int TTextHeader::FindTabStop(int32_t position, uint8_t kind, TTabSet set) {
    // The exact search comes first so that a stop stored off the grid is still found.
    int found = FindEntry(position, kind, &set);
    if (found < 0 && !noTabRounding_) found = FindEntry(RoundTabPosition(position), kind, &set);
    return found;
}

int TTextHeader::FindTabStopAt(int32_t& position, uint8_t kind) {
    int found = FindEntry(position, kind, nullptr);
    if (found < 0 && !noTabRounding_) {
        // The rounded position goes back to the caller, so that AddTabStop stores the new entry on
        // the grid and not where it was asked for.
        position = RoundTabPosition(position);
        found = FindEntry(position, kind, nullptr);
    }
    return found;
}

// Fills the first free entry, adds it to the scratch set and sorts again. The -1 for a full table
// lets AddTabStop ask for compaction.
int TTextHeader::TakeFreeTabEntry(int32_t position, uint8_t kind) {
    for (int i = 0; i < kTabTableSize; ++i) {
        if (tabPositions_[i] != 0) continue;
        tabPositions_[i] = position;
        tabLayoutPositions_[i] = MulDiv(position, resolutionX_, kTwipsPerInch);
        tabKinds_[i] = kind == kTabKindAny ? defaultTabKind_ : kind;
        scratchTabSet_.Include(i);
        SortTabStops();
        return i;
    }
    return -1;
}

int TTextHeader::AddTabStop(int32_t position, uint8_t kind) {
    int result = -1;
    if (position > 0) {
        result = FindTabStopAt(position, kind);
        if (result >= 0) {
            scratchTabSet_.Include(result);
        } else {
            result = TakeFreeTabEntry(position, kind);
            // The callback gets one chance to free entries. If it frees none, or none is
            // installed, the result stays -1.
            if (result < 0 && onTabTableFull_) {
                onTabTableFull_();
                result = TakeFreeTabEntry(position, kind);
            }
        }
    }
    // Cleared on every path, even for a position of 0 or less, so that the exemption does not leak
    // into the next stop.
    noTabRounding_ = false;
    return result;
}

// Starts a new collection: further AddTabStop calls then gather their entries in the same scratch
// set.
int TTextHeader::ClearAndAddTabStop(int32_t position, uint8_t kind) {
    scratchTabSet_.Clear();
    return AddTabStop(position, kind);
}

// Call this after a change of resolution. It converts from the twips again, so repeated scaling
// adds up no rounding errors.
void TTextHeader::ScaleTabStops() {
    defaultTabLayout_ = MulDiv(defaultTabstop_, resolutionX_, kTwipsPerInch);
    for (int i = 0; i < kTabTableSize; ++i) {
        tabLayoutPositions_[i] = MulDiv(tabPositions_[i], resolutionX_, kTwipsPerInch);
    }
    textWidth_ = MulDiv(orientedWidth_ - leftMargin_ - rightMargin_, resolutionX_, kTwipsPerInch);
    textHeight_ = MulDiv(orientedHeight_ - topMargin_ - bottomMargin_, resolutionY_, kTwipsPerInch);
}

void TTextHeader::SortTabStops() {
    auto key = [this](int entry) {
        return tabPositions_[entry] == 0 ? kFreeTabSortPosition : tabPositions_[entry];
    };
    for (int i = 0; i < kTabTableSize; ++i) tabOrder_[i] = i;
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int j = 0; j < kTabTableSize - 1; ++j) {
            // Free entries compare as 16777215 and go last: positions 2880, 0 and 720 in entries 0
            // to 2 give the order 2, 0, 1. The strict comparison keeps equal keys in index order
            // and lets the loop end.
            if (key(tabOrder_[j]) > key(tabOrder_[j + 1])) {
                std::swap(tabOrder_[j], tabOrder_[j + 1]);
                swapped = true;
            }
        }
    }
}

TTabSet TTextHeader::GetUsedTabSet() const {
    TTabSet used;
    for (int i = 0; i < kTabTableSize; ++i) {
        if (tabPositions_[i] != 0) used.Include(i);
    }
    return used;
}

// With all entries free, index order is also the sorted order. Tab sets kept elsewhere still hold
// their old indexes, which now name free entries.
void TTextHeader::ClearTabStops() {
    tabPositions_.fill(0);
    tabLayoutPositions_.fill(0);
    tabKinds_.fill(tkLeft);
    for (int i = 0; i < kTabTableSize; ++i) tabOrder_[i] = i;
    scratchTabSet_.Clear();
}

}  // namespace lks::richtext
