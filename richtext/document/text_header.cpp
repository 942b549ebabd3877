#include "richtext/document/text_header.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "richtext/document/engine_state.h"
#include "richtext/document/units.h"

namespace lks::richtext {

TTextHeader::TTextHeader() {
    for (int i = 0; i < kTabTableSize; ++i) TabOrder[i] = i;
    ResetPageSetup();
}

void TTextHeader::Assign(const TPersistent& source) {
    const auto* other = dynamic_cast<const TTextHeader*>(&source);
    if (other == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    HTMLStoreOptions = other->HTMLStoreOptions;
    StoreOptions = other->StoreOptions;
    LoadOptions = other->LoadOptions;
    ResetPageSetup();
    for (int i = 0; i < kFontTableFull; ++i) {
        if (other->Fonts.FontNames[i].empty()) continue;
        Fonts.FontNames[i] = other->Fonts.FontNames[i];
        Fonts.FontFamilies[i] = other->Fonts.FontFamilies[i];
        Fonts.FontCharsets[i] = other->Fonts.FontCharsets[i];
    }
    TabPositions = other->TabPositions;
    TabLayoutPositions = other->TabLayoutPositions;
    TabKinds = other->TabKinds;
    TabOrder = other->TabOrder;
    AssignPageSetup(*other);
}

void TTextHeader::AssignPageSetup(const TTextHeader& source) {
    ColorTable = source.ColorTable;
    OrientedWidth = source.OrientedWidth;
    OrientedHeight = source.OrientedHeight;
    leftMargin_ = source.leftMargin_;
    rightMargin_ = source.rightMargin_;
    topMargin_ = source.topMargin_;
    bottomMargin_ = source.bottomMargin_;
    defaultTabstop_ = source.defaultTabstop_;
    MarginHeader = source.MarginHeader;
    MarginFooter = source.MarginFooter;
    landscape_ = source.landscape_;
    DefaultPageWidth = source.DefaultPageWidth;
    DefaultPageHeight = source.DefaultPageHeight;
    DefaultTopMargin = source.DefaultTopMargin;
    DefaultBottomMargin = source.DefaultBottomMargin;
    DefaultRightMargin = source.DefaultRightMargin;
    DefaultLeftMargin = source.DefaultLeftMargin;
    DefaultMarginHeader = source.DefaultMarginHeader;
    DefaultMarginFooter = source.DefaultMarginFooter;
    PrintHeaderFooterInPageMargins = source.PrintHeaderFooterInPageMargins;
    DefaultTabLayout = MulDiv(defaultTabstop_, ResolutionX, kTwipsPerInch);
    Changed();
}

void TTextHeader::SetPageWidth(int32_t twips) {
    (landscape_ ? OrientedHeight : OrientedWidth) = twips;
    defaultPageSize_ = TRtPageSettings::wp_Custom;
    Changed();
}

void TTextHeader::SetPageHeight(int32_t twips) {
    (landscape_ ? OrientedWidth : OrientedHeight) = twips;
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
    ToggleOrientation();
    Changed();
}

void TTextHeader::SetDefaultTabstop(int32_t twips) {
    defaultTabstop_ = twips;
    DefaultTabLayout = MulDiv(twips, ResolutionX, kTwipsPerInch);
    Changed();
}

void TTextHeader::SetDefaultPageSize(TRtPageSettings size) {
    if (size != TRtPageSettings::wp_Custom) {
        DefaultPageWidth = PageSizeEntry(size).WidthTwips();
        DefaultPageHeight = PageSizeEntry(size).HeightTwips();
    }
    defaultPageSize_ = size;
}

void TTextHeader::SetPageSize(TRtPageSettings size) {
    if (size != TRtPageSettings::wp_Custom) {
        SetPageWidth(PageSizeEntry(size).WidthTwips());
        SetPageHeight(PageSizeEntry(size).HeightTwips());
    }
    pageSize_ = size;
}

void TTextHeader::ResetPageSetup() {
    for (int i = 1; i < kFontTableFull; ++i) Fonts.FontNames[i].clear();
    for (int i = 0; i < kTabTableSize; ++i) TabOrder[i] = i;
    DefaultPageWidth = std::max(DefaultPageWidth, DefaultLeftMargin + DefaultRightMargin + 100);
    DefaultPageHeight = std::max(DefaultPageHeight, DefaultTopMargin + DefaultBottomMargin + 100);
    OrientedWidth = DefaultPageWidth;
    OrientedHeight = DefaultPageHeight;
    leftMargin_ = DefaultLeftMargin;
    rightMargin_ = DefaultRightMargin;
    topMargin_ = DefaultTopMargin;
    bottomMargin_ = DefaultBottomMargin;
    MarginHeader = DefaultMarginHeader;
    MarginFooter = DefaultMarginFooter;
    if (DefaultLandscape) ToggleOrientation();
    UpdatePageMetrics();
    ColorTable.ResetToDefaults();
    if (defaultTabstop_ == 0) SetDefaultTabstop(UsedUnit == TRtUnit::UnitCm ? 254 : 360);
    DefaultTabKind = tkLeft;
}

void TTextHeader::ToggleOrientation() {
    std::swap(OrientedWidth, OrientedHeight);
    landscape_ = !landscape_;
    UpdatePageMetrics();
}

void TTextHeader::UpdatePageMetrics() {
    int32_t rx = ResolutionX, ry = ResolutionY;
    if (landscape_) std::swap(rx, ry);
    LayoutPageWidth = MulDiv(OrientedWidth, rx, kTwipsPerInch);
    LayoutPageHeight = MulDiv(OrientedHeight, ry, kTwipsPerInch);
    LayoutRightMargin = MulDiv(rightMargin_, rx, kTwipsPerInch);
    LayoutLeftMargin = MulDiv(leftMargin_, rx, kTwipsPerInch);
    LayoutTopMargin = MulDiv(topMargin_, ry, kTwipsPerInch);
    LayoutBottomMargin = MulDiv(bottomMargin_, ry, kTwipsPerInch);
    MarginHeader = std::max(MarginHeader, kMinHeaderFooterMargin);
    MarginFooter = std::max(MarginFooter, kMinHeaderFooterMargin);
    LayoutMarginHeader = MulDiv(MarginHeader, ry, kTwipsPerInch);
    LayoutMarginFooter = MulDiv(MarginFooter, ry, kTwipsPerInch);
    TextWidth = LayoutPageWidth - LayoutLeftMargin - LayoutRightMargin;
    TextHeight = LayoutPageHeight - LayoutTopMargin - LayoutBottomMargin;
}

void TTextHeader::BeginUpdate() {
    updateLocked_ = true;
}

void TTextHeader::EndUpdate() {
    updateLocked_ = false;
    Changed();
}

void TTextHeader::Changed() {
    if (updateLocked_) return;
    UpdatePageMetrics();
    if (OnHeaderChange) OnHeaderChange(1);
}

ColorMatch TTextHeader::FindOrAddColor(platform::Color color, bool colorMode256) {
    return ColorTable.FindOrAddColor(color, colorMode256, Engine().AutoColor);
}

int32_t TTextHeader::RoundTabPosition(int32_t p) const {
    const int32_t available = PageWidth() - leftMargin_ - rightMargin_;
    if (!RoundTabs || ResolutionX <= 0) return p;
    int32_t step = 0;
    if (UsedUnit != TRtUnit::UnitCm && RoundTabsDivForInch != 0) {
        step = RoundTabsDivForInch;
    } else if (UsedUnit == TRtUnit::UnitCm && RoundTabsDivForCm != 0) {
        step = RoundTabsDivForCm;
    } else {
        return p;
    }
    if (p > 4 && p < step) {
        p = step + 1;
    } else {
        p += step / 2;
    }
    const int32_t r = p - p % step;
    return std::abs(r - available) <= step ? available : r;
}

int TTextHeader::FindEntry(int32_t position, uint8_t kind, const TTabSet* set) const {
    for (int i = 0; i < kTabTableSize; ++i) {
        if (TabPositions[i] != position) continue;
        if (kind != kTabKindAny && TabKinds[i] != kind) continue;
        if (set != nullptr && !set->Contains(i)) continue;
        return i;
    }
    return -1;
}

int TTextHeader::FindTabStop(int32_t position, uint8_t kind, TTabSet set) {
    int found = FindEntry(position, kind, &set);
    if (found < 0 && !NoTabRounding) found = FindEntry(RoundTabPosition(position), kind, &set);
    return found;
}

int TTextHeader::FindTabStopAt(int32_t& position, uint8_t kind) {
    int found = FindEntry(position, kind, nullptr);
    if (found < 0 && !NoTabRounding) {
        position = RoundTabPosition(position);
        found = FindEntry(position, kind, nullptr);
    }
    return found;
}

int TTextHeader::TakeFreeTabEntry(int32_t position, uint8_t kind) {
    for (int i = 0; i < kTabTableSize; ++i) {
        if (TabPositions[i] != 0) continue;
        TabPositions[i] = position;
        TabLayoutPositions[i] = MulDiv(position, ResolutionX, kTwipsPerInch);
        TabKinds[i] = kind == kTabKindAny ? DefaultTabKind : kind;
        ScratchTabSet.Include(i);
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
            ScratchTabSet.Include(result);
        } else {
            result = TakeFreeTabEntry(position, kind);
            if (result < 0 && OnTabTableFull) {
                OnTabTableFull();
                result = TakeFreeTabEntry(position, kind);
            }
        }
    }
    NoTabRounding = false;
    return result;
}

int TTextHeader::ClearAndAddTabStop(int32_t position, uint8_t kind) {
    ScratchTabSet.Clear();
    return AddTabStop(position, kind);
}

void TTextHeader::ScaleTabStops() {
    DefaultTabLayout = MulDiv(defaultTabstop_, ResolutionX, kTwipsPerInch);
    for (int i = 0; i < kTabTableSize; ++i) {
        TabLayoutPositions[i] = MulDiv(TabPositions[i], ResolutionX, kTwipsPerInch);
    }
    TextWidth = MulDiv(OrientedWidth - leftMargin_ - rightMargin_, ResolutionX, kTwipsPerInch);
    TextHeight = MulDiv(OrientedHeight - topMargin_ - bottomMargin_, ResolutionY, kTwipsPerInch);
}

void TTextHeader::SortTabStops() {
    auto key = [this](int entry) {
        return TabPositions[entry] == 0 ? kFreeTabSortPosition : TabPositions[entry];
    };
    for (int i = 0; i < kTabTableSize; ++i) TabOrder[i] = i;
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int j = 0; j < kTabTableSize - 1; ++j) {
            if (key(TabOrder[j]) > key(TabOrder[j + 1])) {
                std::swap(TabOrder[j], TabOrder[j + 1]);
                swapped = true;
            }
        }
    }
}

TTabSet TTextHeader::GetUsedTabSet() const {
    TTabSet used;
    for (int i = 0; i < kTabTableSize; ++i) {
        if (TabPositions[i] != 0) used.Include(i);
    }
    return used;
}

void TTextHeader::ClearTabStops() {
    TabPositions.fill(0);
    TabLayoutPositions.fill(0);
    TabKinds.fill(tkLeft);
    for (int i = 0; i < kTabTableSize; ++i) TabOrder[i] = i;
    ScratchTabSet.Clear();
}

}  // namespace lks::richtext
