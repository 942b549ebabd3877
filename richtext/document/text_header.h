/*
 * Declares the per-document settings that layout, loading and saving share: units and options,
 * page setup, and the font, colour and tab tables. Page lengths exist twice, as twips that are the
 * master values and as layout values derived from them by the resolutions. Some setters recompute
 * and notify at once, while the plain inline ones only store, so their callers must start the
 * recomputation themselves. Tab stops are addressed by table index, and sets of such indexes
 * select the stops in use.
 */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/color.h"
#include "platform/small_set.h"
#include "richtext/document/color_table.h"
#include "richtext/document/font_table.h"
#include "richtext/document/page_sizes.h"
#include "richtext/document/persistent.h"
#include "richtext/document/tab_set.h"

namespace lks::richtext {

// The tab grid and the initial default tab stop only distinguish UnitCm from the rest, so points
// and pixels follow the inch settings. Stored lengths stay in twips whatever the unit.
enum class TRtUnit : uint8_t { UnitCm, UnitIn, UnitPt, UnitPix };

// Options that can be combined in a TStoreOptions set; Assign hands the whole set on to the other
// header.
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

// Options for reading, combined in a TLoadOptions set. One of them, soIgnoreWordwrapInformation,
// has the prefix of the store options but belongs here.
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
    // Copies page lengths, their defaults and the colour table, but neither fonts nor tab stops;
    // Assign adds those.
    void AssignPageSetup(const TTextHeader& source);

    // --- Defaults that ResetPageSetup applies ---
    int32_t DefaultPageWidth() const { return defaultPageWidth_; }
    // Only stored: the page takes it at the next ResetPageSetup, which may raise it to make room
    // for the default margins.
    void SetDefaultPageWidth(int32_t value) { defaultPageWidth_ = value; }
    int32_t DefaultPageHeight() const { return defaultPageHeight_; }
    void SetDefaultPageHeight(int32_t value) { defaultPageHeight_ = value; }
    void SetDefaultLandscape(bool value) { defaultLandscape_ = value; }

    // --- The grid that tab positions snap to ---
    bool RoundTabs() const { return roundTabs_; }
    // Affects later lookups and additions only; stops already in the table are not moved.
    void SetRoundTabs(bool value) { roundTabs_ = value; }
    int32_t RoundTabsDivForInch() const { return roundTabsDivForInch_; }
    int32_t RoundTabsDivForCm() const { return roundTabsDivForCm_; }
    void SetRoundTabsDivForCm(int32_t value) { roundTabsDivForCm_ = value; }

    TRtUnit UsedUnit() const { return usedUnit_; }
    // Does not convert the default tab stop. The constructor has already set one for UnitCm, and a
    // reset replaces only a value of 0.
    void SetUsedUnit(TRtUnit value) { usedUnit_ = value; }
    const TStoreOptions& StoreOptions() const { return storeOptions_; }
    TStoreOptions& StoreOptions() { return storeOptions_; }
    void SetStoreOptions(TStoreOptions value) { storeOptions_ = value; }
    const TLoadOptions& LoadOptions() const { return loadOptions_; }
    TLoadOptions& LoadOptions() { return loadOptions_; }
    void SetLoadOptions(TLoadOptions value) { loadOptions_ = value; }

    const std::string& Title() const { return title_; }
    void SetTitle(std::string value) { title_ = std::move(value); }
    const std::string& Subject() const { return subject_; }
    void SetSubject(std::string value) { subject_ = std::move(value); }
    const std::string& Comment() const { return comment_; }
    void SetComment(std::string value) { comment_ = std::move(value); }
    // The document's initialisation code and its list of databases.
    const std::string& InitCode() const { return initCode_; }
    void SetInitCode(std::string value) { initCode_ = std::move(value); }
    const std::string& Databases() const { return databases_; }
    void SetDatabases(std::string value) { databases_ = std::move(value); }

    // Called with 1 after a page change (unless updates are locked).
    void SetOnHeaderChange(std::function<void(int)> value) { onHeaderChange_ = std::move(value); }

    const TColorTable& ColorTable() const { return colorTable_; }
    TColorTable& ColorTable() { return colorTable_; }

    // --- Layout values (layout units) ---
    int32_t ResolutionX() const { return resolutionX_; }
    // Only stores the value. Call UpdatePageMetrics for the page values and ScaleTabStops for the
    // tab stops afterwards, or they keep the old scale.
    void SetResolutionX(int32_t value) { resolutionX_ = value; }
    int32_t PageGap() const { return pageGap_; }
    void SetPageGap(int32_t value) { pageGap_ = value; }
    int32_t ResolutionY() const { return resolutionY_; }
    void SetResolutionY(int32_t value) { resolutionY_ = value; }
    int32_t TextWidth() const { return textWidth_; }
    // Holds only until UpdatePageMetrics or ScaleTabStops computes the width again.
    void SetTextWidth(int32_t value) { textWidth_ = value; }
    int32_t TextHeight() const { return textHeight_; }
    int32_t DefaultTabLayout() const { return defaultTabLayout_; }

    // Called when the tab table is full; the document model installs its compaction.
    void SetOnTabTableFull(std::function<void()> value) { onTabTableFull_ = std::move(value); }

    bool Formatted() const { return formatted_; }
    void SetFormatted(bool value) { formatted_ = value; }
    const FontTable& Fonts() const { return fonts_; }
    FontTable& Fonts() { return fonts_; }

    // --- Tab table ---
    const std::array<int32_t, kTabTableSize>& TabPositions() const { return tabPositions_; }
    // Writing here bypasses the derived tables: ScaleTabStops must then refresh the layout
    // positions and SortTabStops the order.
    std::array<int32_t, kTabTableSize>& TabPositions() { return tabPositions_; }
    const std::array<int32_t, kTabTableSize>& TabLayoutPositions() const {
        return tabLayoutPositions_;
    }
    std::array<int32_t, kTabTableSize>& TabLayoutPositions() { return tabLayoutPositions_; }
    const std::array<uint8_t, kTabTableSize>& TabKinds() const { return tabKinds_; }
    std::array<uint8_t, kTabTableSize>& TabKinds() { return tabKinds_; }
    const std::array<int32_t, kTabTableSize>& TabOrder() const { return tabOrder_; }
    std::array<int32_t, kTabTableSize>& TabOrder() { return tabOrder_; }
    const TTabSet& ScratchTabSet() const { return scratchTabSet_; }
    // Collects the entries that AddTabStop finds or creates; clear it, or begin with
    // ClearAndAddTabStop, before gathering another set.
    TTabSet& ScratchTabSet() { return scratchTabSet_; }
    void SetScratchTabSet(TTabSet value) { scratchTabSet_ = value; }

    char16_t DecimalTabChar() const { return decimalTabChar_; }
    void SetDecimalTabChar(char16_t value) { decimalTabChar_ = value; }
    bool PrintHeaderFooterInPageMargins() const { return printHeaderFooterInPageMargins_; }
    void SetPrintHeaderFooterInPageMargins(bool value) { printHeaderFooterInPageMargins_ = value; }

    // The page as laid out (after orientation), twips.
    int32_t OrientedWidth() const { return orientedWidth_; }
    // Sets the width as laid out, without regard to orientation, and triggers no recomputation,
    // unlike SetPageWidth.
    void SetOrientedWidth(int32_t value) { orientedWidth_ = value; }
    int32_t OrientedHeight() const { return orientedHeight_; }
    void SetOrientedHeight(int32_t value) { orientedHeight_ = value; }
    int32_t MarginHeader() const { return marginHeader_; }
    // Takes effect in the layout with the next UpdatePageMetrics, which also enforces the minimum
    // distance.
    void SetMarginHeader(int32_t value) { marginHeader_ = value; }
    int32_t MarginFooter() const { return marginFooter_; }
    void SetMarginFooter(int32_t value) { marginFooter_ = value; }

    int32_t LayoutPageWidth() const { return layoutPageWidth_; }
    int32_t LayoutPageHeight() const { return layoutPageHeight_; }
    int32_t LayoutLeftMargin() const { return layoutLeftMargin_; }
    // Overrides the derived value until the next UpdatePageMetrics.
    void SetLayoutLeftMargin(int32_t value) { layoutLeftMargin_ = value; }
    int32_t LayoutRightMargin() const { return layoutRightMargin_; }
    int32_t LayoutTopMargin() const { return layoutTopMargin_; }
    int32_t LayoutBottomMargin() const { return layoutBottomMargin_; }
    int32_t LayoutMarginHeader() const { return layoutMarginHeader_; }
    int32_t LayoutMarginFooter() const { return layoutMarginFooter_; }

    const std::string& LastLoadFormat() const { return lastLoadFormat_; }
    void SetLastLoadFormat(std::string value) { lastLoadFormat_ = std::move(value); }
    // Used for new stops that are requested with kTabKindAny; ResetPageSetup sets it back to
    // tkLeft.
    void SetDefaultTabKind(uint8_t value) { defaultTabKind_ = value; }
    bool NoTabRounding() const { return noTabRounding_; }
    void SetNoTabRounding(bool value) { noTabRounding_ = value; }

    // --- Page properties ---
    // The paper's portrait width and height, whatever the orientation.
    int32_t PageWidth() const { return landscape_ ? orientedHeight_ : orientedWidth_; }
    int32_t PageHeight() const { return landscape_ ? orientedWidth_ : orientedHeight_; }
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
    // Setting the orientation the page already has does nothing and calls no listener.
    void SetLandscape(bool landscape);
    int32_t DefaultTabstop() const { return defaultTabstop_; }
    void SetDefaultTabstop(int32_t twips);
    TRtPageSettings DefaultPageSize() const { return defaultPageSize_; }
    // Prepares the size for later resets, whereas SetPageSize changes the current page.
    void SetDefaultPageSize(TRtPageSettings size);
    TRtPageSettings PageSize() const { return pageSize_; }
    void SetPageSize(TRtPageSettings size);
    bool UpdateLocked() const { return updateLocked_; }

    // --- Operations ---
    void ResetPageSetup();
    // Turns the page on each call, so calling it twice restores the first state; use SetLandscape
    // to reach a given orientation.
    void ToggleOrientation();
    void UpdatePageMetrics();
    // Until EndUpdate, Changed does nothing, so layout values may lag behind the twips just set.
    void BeginUpdate();
    void EndUpdate();
    void Changed();

    int AddFontName(std::string_view name) { return fonts_.AddFontName(name); }
    void SetFontCharset(int index, int32_t charset) { fonts_.SetFontCharset(index, charset); }
    ColorMatch FindOrAddColor(platform::Color color, bool colorMode256);

    int32_t RoundTabPosition(int32_t twips) const;
    // Returns the index of a stop that is also in the given set, or -1. The rounded position stays
    // internal here, whereas FindTabStopAt writes it back to its argument.
    int FindTabStop(int32_t position, uint8_t kind, TTabSet set);
    int FindTabStopAt(int32_t& position, uint8_t kind);
    // Returns the index of an existing or new entry, or -1 for a position of 0 or less or a table
    // that stays full.
    int AddTabStop(int32_t position, uint8_t kind);
    int ClearAndAddTabStop(int32_t position, uint8_t kind);
    void ScaleTabStops();
    void SortTabStops();
    TTabSet GetUsedTabSet() const;
    void ClearTabStops();

  private:
    // Returns the lowest matching index or -1, without rounding; a null set admits all entries.
    int FindEntry(int32_t position, uint8_t kind, const TTabSet* set) const;
    int TakeFreeTabEntry(int32_t position, uint8_t kind);

    // Current margins in twips; they keep their sides when the page is turned. The constructor
    // replaces these zeros with the defaults below.
    int32_t leftMargin_ = 0;
    int32_t rightMargin_ = 0;
    int32_t topMargin_ = 0;
    int32_t bottomMargin_ = 0;
    int32_t defaultTabstop_ = 0;
    bool landscape_ = false;
    bool updateLocked_ = false;
    TRtPageSettings defaultPageSize_ = TRtPageSettings::wp_Custom;
    TRtPageSettings pageSize_ = TRtPageSettings::wp_Custom;

  private:
    // At 1440 twips to the inch this is 8.5 by 11 inches, held in portrait form even if
    // defaultLandscape_ is set.
    int32_t defaultPageWidth_ = 12240;
    int32_t defaultPageHeight_ = 15840;
    int32_t defaultTopMargin_ = 1440;
    int32_t defaultBottomMargin_ = 1440;
    int32_t defaultRightMargin_ = 1880;
    int32_t defaultLeftMargin_ = 1880;
    bool defaultLandscape_ = false;
    int32_t defaultMarginHeader_ = 720;
    int32_t defaultMarginFooter_ = 720;
    bool roundTabs_ = true;
    // Grid steps in twips rather than numbers of divisions: 90 puts 16 grid lines in an inch. A
    // step of 0 turns rounding off for that unit.
    int32_t roundTabsDivForInch_ = 90;
    int32_t roundTabsDivForCm_ = 144;
    TRtUnit usedUnit_ = TRtUnit::UnitCm;
    TStoreOptions storeOptions_;
    THTMLStoreOptions htmlStoreOptions_;
    TLoadOptions loadOptions_;
    std::string title_;
    std::string subject_;
    std::string comment_;
    std::string initCode_;
    std::string databases_;
    std::function<void(int)> onHeaderChange_;
    TColorTable colorTable_;
    // While this is 0, converted horizontal lengths are 0 and tab positions are not rounded.
    int32_t resolutionX_ = 0;
    int32_t pageGap_ = 282;
    int32_t layoutValue_ = 0;  // kept for the layout
    int32_t resolutionY_ = 0;
    int32_t textWidth_ = 0;
    int32_t textHeight_ = 0;
    int32_t defaultTabLayout_ = 0;
    std::function<void()> onTabTableFull_;
    bool formatted_ = false;  // lines carry attribute buffers
    FontTable fonts_;
    // The three arrays here share one index per stop. Position 0 marks the entry as free, so its
    // kind and layout position then carry no meaning.
    std::array<int32_t, kTabTableSize> tabPositions_{};        // twips, 0 = free entry
    std::array<int32_t, kTabTableSize> tabLayoutPositions_{};  // layout units
    std::array<uint8_t, kTabTableSize> tabKinds_{};            // TTabKind
    // Lists the used entries from left to right and then the free ones. Code that needs the stops
    // in reading order goes through this list, since the entries themselves are not moved.
    std::array<int32_t, kTabTableSize> tabOrder_{};            // entry indexes by position
    TTabSet scratchTabSet_;
    char16_t decimalTabChar_ = u'.';
    bool printHeaderFooterInPageMargins_ = true;
    // Sizes as the page lies: in landscape the width here is the paper's portrait height. They
    // must change together with landscape_, or PageWidth and PageHeight trade places.
    int32_t orientedWidth_ = 0;
    int32_t orientedHeight_ = 0;
    int32_t marginHeader_ = 0;
    int32_t marginFooter_ = 0;
    int32_t layoutPageWidth_ = 0;
    int32_t layoutPageHeight_ = 0;
    int32_t layoutLeftMargin_ = 0;
    int32_t layoutRightMargin_ = 0;
    int32_t layoutTopMargin_ = 0;
    int32_t layoutBottomMargin_ = 0;
    int32_t layoutMarginHeader_ = 0;
    int32_t layoutMarginFooter_ = 0;
    std::string lastLoadFormat_ = "AUTO";  // reader name of the last load
    uint8_t defaultTabKind_ = tkLeft;
    // FindTabStop and FindTabStopAt read this flag but leave it set; AddTabStop clears it when it
    // returns.
    bool noTabRounding_ = false;  // one shot: the next tab lookup does not round
};

}  // namespace lks::richtext
