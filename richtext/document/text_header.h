#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/color.h"
#include "platform/small_set.h"
#include "richtext/document/color_table.h"
#include "richtext/document/font_table.h"
#include "richtext/document/page_sizes.h"
#include "richtext/document/persistent.h"
#include "richtext/document/tab_set.h"

namespace lks::richtext {

enum class TRtUnit : uint8_t { UnitCm, UnitIn, UnitPt, UnitPix };

enum class TOneStoreOption : uint8_t {
    soNoColorTableInRTF,
    soNoPageFormatInRTF,
    soHardLineBreaks,
    soNoNULLChar,
    soNoNumberCompatibilityText,
    soOnlyNumberCompatibilityText,
    soNoOutlineStyleTable,
    soNoHeaderText,
    soNoFooterText,
    soWordwrapInformation,
    soNewParInTableCell,
    soNoShadingInformation,
    soNoStyleTable,
};
using TStoreOptions = platform::SmallSet<TOneStoreOption, uint16_t>;

enum class TOneHTMLStoreOption : uint8_t {
    soOnlyHTMLBody,
    soNoBasefontTag,
    soAllFontInformation,
    soNoSPANBackgroundColor,
    soOnlyFieldTags,
};
using THTMLStoreOptions = platform::SmallSet<TOneHTMLStoreOption, uint8_t>;

enum class TOneLoadOption : uint8_t {
    loIgnoreDefaultTabstop,
    loIgnorePageSize,
    loIgnoreHeaderFooter,
    loIgnorePageMargins,
    loIgnoreOutlineStyles,
    loIgnoreFonts,
    loIgnoreFontSize,
    soIgnoreWordwrapInformation,
    loIgnoreColorTable,
    loPrintHeaderFooterParameter,
    loApplyParagraphStylesAfterReading,
    loAddReadParagraphStyles,
    loDontAddReadParagraphStyleNames,
    loDontLockAttrDifferentToStyle,
};
using TLoadOptions = platform::SmallSet<TOneLoadOption, uint16_t>;

// Tab kinds of the tab table; kTabKindAny matches every kind in lookups.
enum TTabKind : uint8_t { tkLeft = 0, tkRight = 1, tkCenter = 2, tkDecimal = 3, kTabKindAny = 4 };

// A free tab-table entry sorts after every used one.
inline constexpr int32_t kFreeTabSortPosition = 16777215;
// Header and footer distances are never below this after the page metrics are computed.
inline constexpr int32_t kMinHeaderFooterMargin = 254;

// The page setup of one document, its font, colour and tab tables, descriptive strings and
// the options that steer loading and saving. Lengths are twips unless named Layout*, which
// are layout units (ResolutionX / ResolutionY per inch).
class TTextHeader : public TPersistent {
  public:
    TTextHeader();

    std::string ClassName() const override { return "TTextHeader"; }
    void Assign(const TPersistent& source) override;
    void AssignPageSetup(const TTextHeader& source);

    // --- Defaults that ResetPageSetup applies ---
    int32_t DefaultPageWidth = 12240;
    int32_t DefaultPageHeight = 15840;
    int32_t DefaultTopMargin = 1440;
    int32_t DefaultBottomMargin = 1440;
    int32_t DefaultRightMargin = 1880;
    int32_t DefaultLeftMargin = 1880;
    bool DefaultLandscape = false;
    int32_t DefaultMarginHeader = 720;
    int32_t DefaultMarginFooter = 720;

    // --- The grid that tab positions snap to ---
    bool RoundTabs = true;
    int32_t RoundTabsDivForInch = 90;
    int32_t RoundTabsDivForCm = 144;

    TRtUnit UsedUnit = TRtUnit::UnitCm;
    TStoreOptions StoreOptions;
    THTMLStoreOptions HTMLStoreOptions;
    TLoadOptions LoadOptions;

    std::string Title;
    std::string Subject;
    std::string Comment;
    // The document's initialisation code and its list of databases.
    std::string InitCode;
    std::string Databases;

    // Called with 1 after a page change (unless updates are locked).
    std::function<void(int)> OnHeaderChange;

    TColorTable ColorTable;

    // --- Layout values (layout units) ---
    int32_t ResolutionX = 0;
    int32_t PageGap = 282;
    int32_t LayoutValue = 0;  // kept for the layout
    int32_t ResolutionY = 0;
    int32_t TextWidth = 0;
    int32_t TextHeight = 0;
    int32_t DefaultTabLayout = 0;

    // Called when the tab table is full; the document model installs its compaction.
    std::function<void()> OnTabTableFull;

    bool Formatted = false;  // lines carry attribute buffers
    FontTable Fonts;

    // --- Tab table ---
    std::array<int32_t, kTabTableSize> TabPositions{};        // twips, 0 = free entry
    std::array<int32_t, kTabTableSize> TabLayoutPositions{};  // layout units
    std::array<uint8_t, kTabTableSize> TabKinds{};            // TTabKind
    std::array<int32_t, kTabTableSize> TabOrder{};            // entry indexes by position
    TTabSet ScratchTabSet;

    char16_t DecimalTabChar = u'.';
    bool PrintHeaderFooterInPageMargins = true;

    // The page as laid out (after orientation), twips.
    int32_t OrientedWidth = 0;
    int32_t OrientedHeight = 0;
    int32_t MarginHeader = 0;
    int32_t MarginFooter = 0;

    int32_t LayoutPageWidth = 0;
    int32_t LayoutPageHeight = 0;
    int32_t LayoutLeftMargin = 0;
    int32_t LayoutRightMargin = 0;
    int32_t LayoutTopMargin = 0;
    int32_t LayoutBottomMargin = 0;
    int32_t LayoutMarginHeader = 0;
    int32_t LayoutMarginFooter = 0;

    std::string LastLoadFormat = "AUTO";  // reader name of the last load
    uint8_t DefaultTabKind = tkLeft;
    bool NoTabRounding = false;  // one shot: the next tab lookup does not round

    // --- Page properties ---
    // The paper's portrait width and height, whatever the orientation.
    int32_t PageWidth() const { return landscape_ ? OrientedHeight : OrientedWidth; }
    int32_t PageHeight() const { return landscape_ ? OrientedWidth : OrientedHeight; }
    void SetPageWidth(int32_t twips);
    void SetPageHeight(int32_t twips);
    int32_t LeftMargin() const { return leftMargin_; }
    int32_t RightMargin() const { return rightMargin_; }
    int32_t TopMargin() const { return topMargin_; }
    int32_t BottomMargin() const { return bottomMargin_; }
    void SetLeftMargin(int32_t twips);
    void SetRightMargin(int32_t twips);
    void SetTopMargin(int32_t twips);
    void SetBottomMargin(int32_t twips);
    bool Landscape() const { return landscape_; }
    void SetLandscape(bool landscape);
    int32_t DefaultTabstop() const { return defaultTabstop_; }
    void SetDefaultTabstop(int32_t twips);
    TRtPageSettings DefaultPageSize() const { return defaultPageSize_; }
    void SetDefaultPageSize(TRtPageSettings size);
    TRtPageSettings PageSize() const { return pageSize_; }
    void SetPageSize(TRtPageSettings size);
    bool UpdateLocked() const { return updateLocked_; }

    // --- Operations ---
    void ResetPageSetup();
    void ToggleOrientation();
    void UpdatePageMetrics();
    void BeginUpdate();
    void EndUpdate();
    void Changed();

    int AddFontName(std::string_view name) { return Fonts.AddFontName(name); }
    void SetFontCharset(int index, int32_t charset) { Fonts.SetFontCharset(index, charset); }
    ColorMatch FindOrAddColor(platform::Color color, bool colorMode256);

    int32_t RoundTabPosition(int32_t twips) const;
    int FindTabStop(int32_t position, uint8_t kind, TTabSet set);
    int FindTabStopAt(int32_t& position, uint8_t kind);
    int AddTabStop(int32_t position, uint8_t kind);
    int ClearAndAddTabStop(int32_t position, uint8_t kind);
    void ScaleTabStops();
    void SortTabStops();
    TTabSet GetUsedTabSet() const;
    void ClearTabStops();

  private:
    int FindEntry(int32_t position, uint8_t kind, const TTabSet* set) const;
    int TakeFreeTabEntry(int32_t position, uint8_t kind);

    int32_t leftMargin_ = 0;
    int32_t rightMargin_ = 0;
    int32_t topMargin_ = 0;
    int32_t bottomMargin_ = 0;
    int32_t defaultTabstop_ = 0;
    bool landscape_ = false;
    bool updateLocked_ = false;
    TRtPageSettings defaultPageSize_ = TRtPageSettings::wp_Custom;
    TRtPageSettings pageSize_ = TRtPageSettings::wp_Custom;
};

}  // namespace lks::richtext
