/*
 * Collects formatting changes in a pending paragraph and a pending attribute, with a bit mask for
 * each that tells which fields were set, and hands them to the engine together. A batched setter
 * stores its value, sets its bit and calls Changed, which applies at once unless an update is
 * open; then the outermost EndUpdate does it. Getters read the engine or the copies par_ and
 * attr_, not the pending values, so inside a batch they still give the old state. RefreshParagraph
 * and RefreshCharacter renew the copies from the caret and call the display callbacks.
 */
#include "richtext/editor/set_mode_control.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdlib>

#include "platform/scope_guard.h"
#include "richtext/document/color_table.h"
#include "richtext/document/par_objects.h"
#include "richtext/document/rtf_text.h"

namespace lks::richtext {

namespace {

// The size an attribute of size 0 shows.
constexpr int kDefaultSize = 10;

}  // namespace

// Takes the values out of the paragraph, so a later refresh can compare them even after that
// paragraph was changed or deleted.
ParagraphState ParagraphStateOf(const TParagraph& par) {
    ParagraphState s;
    s.IndentFirst = par.IndentFirst();
    s.IndentLeft = par.IndentLeft();
    s.IndentRight = par.IndentRight();
    s.SpaceBefore = par.SpaceBefore();
    s.SpaceAfter = par.SpaceAfter();
    s.LineSpacing = par.LineSpacing();
    s.NumberStyle = par.NumberStyle();
    s.OutlineLevel = par.OutlineLevel();
    s.ShadingColor = par.ShadingColor();
    s.ShadingValue = par.ShadingValue();
    s.Alignment = par.Alignment();
    s.StyleNr = par.StyleNr();
    s.ParId = par.ParId();
    s.TabSet = par.TabSet();
    s.Border = par.Border();
    s.ParFlags = par.ParFlags();
    s.ParNumber = par.ParNumber();
    return s;
}

// ParNumber is the one field of the state left out: RefreshParagraph tests it itself, and only
// inside a table cell. A field added to ParagraphState has to be added here too, or a change in it
// alone won't reach the display.
bool SameDisplay(const ParagraphState& a, const ParagraphState& b) {
    return a.IndentFirst == b.IndentFirst && a.IndentLeft == b.IndentLeft &&
           a.IndentRight == b.IndentRight && a.SpaceBefore == b.SpaceBefore &&
           a.SpaceAfter == b.SpaceAfter && a.LineSpacing == b.LineSpacing &&
           a.NumberStyle == b.NumberStyle && a.OutlineLevel == b.OutlineLevel &&
           a.ShadingColor == b.ShadingColor && a.ShadingValue == b.ShadingValue &&
           a.Alignment == b.Alignment && a.StyleNr == b.StyleNr && a.ParId == b.ParId &&
           a.TabSet == b.TabSet && a.Border == b.Border && a.ParFlags == b.ParFlags;
}

// The engine isn't owned and has to outlive this object.
TRtSetModeControl::TRtSetModeControl(TRtRTFTextInput& engine)
    : engine_(engine), pending_(std::make_unique<TParagraph>()) {}

TRtSetModeControl::~TRtSetModeControl() = default;

// ------------------------------------------------------------------ character values

TWrtStyle TRtSetModeControl::Style() const {
    return engine_.CurrentAttr().Style;
}

// SetStyle, IncludeStyle and ExcludeStyle share the pending Style field and differ in the mask
// bit, so a batch should use one of them, once.
void TRtSetModeControl::SetStyle(TWrtStyle style) {
    pendingAttr_.Style = style;
    attrMask_ |= kAttrWhole;
    Changed();
}

void TRtSetModeControl::IncludeStyle(TWrtStyle styles) {
    pendingAttr_.Style = styles;
    attrMask_ |= kAttrInclude;
    Changed();
}

void TRtSetModeControl::ExcludeStyle(TWrtStyle styles) {
    pendingAttr_.Style = styles;
    attrMask_ |= kAttrExclude;
    Changed();
}

int TRtSetModeControl::Color() const {
    return TextColorIndex(attr_, ColorMode256());
}

// Without 256 colours one byte holds both colours, the text colour in the low four bits and the
// background in the high four. Each setter replaces its own half, so text colour 2 after
// background 5 in the same batch gives 0x52.
void TRtSetModeControl::SetColor(int index) {
    if (ColorMode256())
        pendingAttr_.Color = static_cast<uint8_t>(index);
    else
        pendingAttr_.Color = static_cast<uint8_t>((pendingAttr_.Color & 0xF0) | (index & 0x0F));
    attrMask_ |= kAttrColor;
    Changed();
}

int TRtSetModeControl::BKColor() const {
    return BackColorIndex(attr_, ColorMode256());
}

void TRtSetModeControl::SetBKColor(int index) {
    if (ColorMode256())
        pendingAttr_.BackColor = static_cast<uint8_t>(index);
    else
        pendingAttr_.Color =
            static_cast<uint8_t>((pendingAttr_.Color & 0x0F) | ((index & 0x0F) << 4));
    attrMask_ |= kAttrBackColor;
    Changed();
}

std::string TRtSetModeControl::FontName() const {
    const int nr = engine_.CurrentAttr().FontNr;
    // Numbers above 98 are not looked up in the name table and give an empty name, which Assign
    // skips.
    if (nr > 98) return {};
    return engine_.Header().Fonts().FontNames()[static_cast<std::size_t>(nr)];
}

void TRtSetModeControl::SetFontName(std::string_view name) {
    const int nr = engine_.Header().Fonts().AddFontName(name);
    // A negative number, or one from kFontTableFull on, is no usable entry; nothing becomes
    // pending then and the text keeps its font.
    if (nr < 0 || nr >= kFontTableFull) return;
    SetFontNr(nr);
}

int TRtSetModeControl::FontNr() const {
    return engine_.CurrentAttr().FontNr;
}

void TRtSetModeControl::SetFontNr(int number) {
    pendingAttr_.FontNr = static_cast<uint8_t>(number);
    attrMask_ |= kAttrFont;
    Changed();
}

int TRtSetModeControl::Size() const {
    const int size = engine_.CurrentAttr().Size;
    // Assign reads the size through here, so a source size of 0 is written to the target as 10.
    return size == 0 ? kDefaultSize : size;
}

void TRtSetModeControl::SetSize(int points) {
    pendingAttr_.Size = static_cast<uint8_t>(points);
    attrMask_ |= kAttrSize;
    Changed();
}

// ------------------------------------------------------------------ paragraph values

void TRtSetModeControl::SetAlignment(TParAlign alignment) {
    pending_->SetAlignment(alignment);
    // A fresh pending_ holds defaults, so the value alone can't tell a field set to its default
    // from one never set; the bit does.
    SetParBit(pbAlignment);
    Changed();
}

// The level is the low four bits; the high four are taken from the shown paragraph. Level 3 on a
// paragraph with 0x21 gives 0x23.
void TRtSetModeControl::SetOutlineLevel(int level) {
    pending_->SetOutlineLevel(
        static_cast<uint8_t>((par_.OutlineLevel & 0xF0) | (static_cast<unsigned>(level) & 0x0F)));
    SetParBit(pbOutlineLevel);
    Changed();
}

// The paragraph holds a key into the engine's number styles. Key 0 and a key the table doesn't
// know both give wp_none.
TRtNumberStyle TRtSetModeControl::OutlineStyle() const {
    if (par_.NumberStyle == 0) return TRtNumberStyle::wp_none;
    const auto* entry = engine_.NumberStyles().Find(par_.NumberStyle);
    return entry != nullptr ? StyleKind(entry->Data) : TRtNumberStyle::wp_none;
}

// Builds the standard look of each kind: a bullet in its own font, letters followed by ")", the
// rest by ".". If the font table has no room for the bullet font, font 0 is used.
void TRtSetModeControl::SetOutlineStyle(TRtNumberStyle style) {
    if (style == TRtNumberStyle::wp_none) {
        pending_->SetNumberStyle(0);
    } else {
        std::u16string before;
        std::u16string after;
        uint8_t font = 0;
        if (style == TRtNumberStyle::wp_bullet) {
            before = std::u16string(1, kBulletChar);
            const int nr = engine_.Header().Fonts().AddFontName(kBulletFont);
            font = static_cast<uint8_t>(nr >= 0 && nr < kFontTableFull ? nr : 0);
        } else if (style == TRtNumberStyle::wp_lg_a || style == TRtNumberStyle::wp_a) {
            after = u")";
        } else {
            after = u".";
        }
        const auto indent = static_cast<int16_t>(std::abs(engine_.Options().NumberingIndent));
        // The paragraph stores the key of a table entry, not the style itself; OutlineStyle turns
        // the key back into a kind.
        pending_->SetNumberStyle(engine_.NumberStyles().FindOrAddStyle(
            MakeNumberStyle(style, before, after, indent, font)));
    }
    SetParBit(pbNumberStyle);
    Changed();
}

// Takes a key that already exists in the number style table. It writes the same field as
// SetOutlineStyle, so within a batch the later call counts.
void TRtSetModeControl::SetNumberStyle(int key) {
    pending_->SetNumberStyle(static_cast<uint8_t>(key));
    SetParBit(pbNumberStyle);
    Changed();
}

void TRtSetModeControl::SetOutlineMode(bool on) {
    // On or off is told by the bit chosen; pending_ holds no value for it.
    SetParBit(on ? pbOutlineOn : pbOutlineOff);
    Changed();
}

// Without 256 colours the shading colour sits in the high four bits: SetParColor stores 5 as 0x50,
// and the shift here gives 5 again.
int TRtSetModeControl::ParColor() const {
    return ColorMode256() ? par_.ShadingColor : par_.ShadingColor >> 4;
}

void TRtSetModeControl::SetParColor(int index) {
    pending_->SetShadingColor(ColorMode256() ? static_cast<uint8_t>(index)
                                             : static_cast<uint8_t>((index & 0x0F) << 4));
    SetParBit(pbParColor);
    Changed();
}

void TRtSetModeControl::SetParShading(int percent) {
    pending_->SetShadingValue(static_cast<uint8_t>(percent));
    SetParBit(pbParShading);
    Changed();
}

void TRtSetModeControl::SetIndentLeft(int twips) {
    // Like the other indents and spacings, the value is kept in 16 bits, so it has to lie between
    // -32768 and 32767 twips.
    pending_->SetIndentLeft(static_cast<int16_t>(twips));
    SetParBit(pbIndentLeft);
    Changed();
}

void TRtSetModeControl::SetIndentRight(int twips) {
    pending_->SetIndentRight(static_cast<int16_t>(twips));
    SetParBit(pbIndentRight);
    Changed();
}

void TRtSetModeControl::SetIndentFirst(int twips) {
    pending_->SetIndentFirst(static_cast<int16_t>(twips));
    SetParBit(pbIndentFirst);
    Changed();
}

void TRtSetModeControl::SetSpaceBefore(int twips) {
    pending_->SetSpaceBefore(static_cast<int16_t>(twips));
    SetParBit(pbSpaceBefore);
    Changed();
}

void TRtSetModeControl::SetSpaceAfter(int twips) {
    pending_->SetSpaceAfter(static_cast<int16_t>(twips));
    SetParBit(pbSpaceAfter);
    Changed();
}

// Sets the number alone; whether it is read as a multiple depends on the flag that
// SetMultSpaceBetween sets.
void TRtSetModeControl::SetSpaceBetween(int twips) {
    pending_->SetLineSpacing(static_cast<int16_t>(twips));
    SetParBit(pbSpaceBetween);
    Changed();
}

void TRtSetModeControl::SetMultSpaceBetween(bool multiple) {
    // Built on the pending flags, so several flag setters in one batch add up instead of undoing
    // each other. The mask bit is needed for "off" too, as a cleared flag looks like one never
    // set.
    pending_->SetParFlags(multiple ? (pending_->ParFlags() | kParLineSpacingMultiple)
                                   : (pending_->ParFlags() & ~kParLineSpacingMultiple));
    SetParBit(pbMultSpacing);
    Changed();
}

void TRtSetModeControl::SetParId(int id) {
    pending_->SetParId(id);
    SetParBit(pbParId);
    Changed();
}

void TRtSetModeControl::SetParProtect(bool on) {
    pending_->SetParFlags(on ? (pending_->ParFlags() | kParProtected)
                             : (pending_->ParFlags() & ~kParProtected));
    SetParBit(pbProtect);
    Changed();
}

void TRtSetModeControl::SetParKeep(bool on) {
    pending_->SetParFlags(on ? (pending_->ParFlags() | kParKeepTogether)
                             : (pending_->ParFlags() & ~kParKeepTogether));
    SetParBit(pbKeep);
    Changed();
}

void TRtSetModeControl::SetBorderRecord(const TBorder& border) {
    pending_->SetBorder(border);
    SetParBit(pbBorder);
    Changed();
}

// Spreads the shown border over four sides in the order left, right, top, bottom, the numbering
// SetBorderSide uses. The flag keeps a second call in the same batch from overwriting sides
// already changed.
void TRtSetModeControl::UnpackSides() {
    if (sidesUnpacked_) return;
    const TBorder& b = par_.Border;
    const uint16_t bits[4] = {kBorderLeft, kBorderRight, kBorderTop, kBorderBottom};
    for (int s = 0; s < 4; ++s) sides_[static_cast<std::size_t>(s)].On = (b.Flags & bits[s]) != 0;
    if (ColorMode256()) {
        sides_[0].Colour = b.LeftColor;
        sides_[1].Colour = b.RightColor;
        sides_[2].Colour = b.TopColor;
        sides_[3].Colour = b.BottomColor;
    } else {
        // Without 256 colours two sides share a byte: a LeftColor of 0x52 gives the left side 2
        // and the right side 5.
        sides_[0].Colour = b.LeftColor & 0x0F;
        sides_[1].Colour = b.LeftColor >> 4;
        sides_[2].Colour = b.TopColor & 0x0F;
        sides_[3].Colour = b.TopColor >> 4;
    }
    sidesUnpacked_ = true;
}

void TRtSetModeControl::SetBorderSide(int side, bool on) {
    assert(side >= 0 && side < 4);
    // Has to come before the change, so that the other three sides carry their present state;
    // OnValid marks the side that was really set. side runs from 0 to 3.
    UnpackSides();
    auto& s = sides_[static_cast<std::size_t>(side)];
    s.On = on;
    s.OnValid = true;
    SetParBit(pbBorderSides);
    Changed();
}

void TRtSetModeControl::IncOutlineLevel() {
    // The new level isn't worked out here; the bit alone asks the engine for the step.
    SetParBit(pbOutlineDeeper);
    Changed();
}

void TRtSetModeControl::DecOutlineLevel() {
    SetParBit(pbOutlineHigher);
    Changed();
}

void TRtSetModeControl::SetTableIndents(int left, int right) {
    // Goes straight to the engine, as the cell setters below do, so an open update doesn't hold it
    // back.
    engine_.SetTableIndents(false, left, right);
}

std::string TRtSetModeControl::StyleName() const {
    const auto& names = engine_.StyleNames();
    // Style numbers start at 1, so the name is at number - 1; 0 means no style and gives an empty
    // name.
    if (par_.StyleNr <= 0 || par_.StyleNr > static_cast<int32_t>(names.size())) return {};
    return names[static_cast<std::size_t>(par_.StyleNr - 1)];
}

// Names are compared and stored in lower case, so "Title" and "title" are one style. A new name
// goes to the end, which keeps the numbers already given to paragraphs valid; the first name is
// number 1, and an empty name sets 0.
void TRtSetModeControl::SetStyleName(std::string_view name) {
    int32_t number = 0;
    if (!name.empty()) {
        std::string lower(name);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto& names = engine_.StyleNames();
        auto found = std::find(names.begin(), names.end(), lower);
        if (found == names.end()) found = names.insert(names.end(), lower);
        number = static_cast<int32_t>(found - names.begin()) + 1;
    }
    pending_->SetStyleNr(number);
    SetParBit(pbStyle);
    Changed();
}

namespace {

// Null without a caret paragraph or outside a table cell; the cell getters then return an empty
// text or 0.
const TParObjectTable* CaretCellData(const TRtRTFTextInput& engine) {
    const TParagraph* par = engine.Cursor().Par;
    return par != nullptr && par->IsTableCell() ? TRtRTFText::CellDataOf(*par) : nullptr;
}

}  // namespace

std::string TRtSetModeControl::CellName() const {
    const TParObjectTable* cell = CaretCellData(engine_);
    return cell != nullptr ? cell->CellName() : std::string();
}

void TRtSetModeControl::SetCellName(std::string_view name) {
    // The last argument is a mask of the properties meant: 0x1 the name, 0x2 the command, 0x4 the
    // format. The other arguments only fill their places.
    engine_.SetCellProperties(name, {}, 0, 0x1);
}

std::string TRtSetModeControl::CellCommand() const {
    const TParObjectTable* cell = CaretCellData(engine_);
    return cell != nullptr ? cell->CellCommand() : std::string();
}

void TRtSetModeControl::SetCellCommand(std::string_view command) {
    engine_.SetCellProperties({}, command, 0, 0x2);
}

int TRtSetModeControl::CellFormat() const {
    const TParObjectTable* cell = CaretCellData(engine_);
    return cell != nullptr ? cell->CellFormat() : 0;
}

void TRtSetModeControl::SetCellFormat(int format) {
    engine_.SetCellProperties({}, {}, format, 0x4);
}

// Changes the document's font table, not the text: no attribute becomes pending. A font that gets
// no usable number is passed over.
void TRtSetModeControl::SetFontCharset(std::string_view fontName, int32_t charset) {
    FontTable& fonts = engine_.Header().Fonts();
    const int nr = fonts.AddFontName(fontName);
    if (nr >= 0 && nr < kFontTableFull) fonts.SetFontCharset(nr, charset);
}

platform::Color TRtSetModeControl::GetPaletteColor(int index) const {
    // An index outside the colour table gives a default Color instead of reading past the entries.
    if (index < 0 || index >= kColorTableSize) return platform::Color{};
    const ColorEntry& c = engine_.Header().ColorTable().Entries()[static_cast<std::size_t>(index)];
    return platform::Color::Rgb(c.Red, c.Green, c.Blue);
}

// Tabs are written at once through tabStopWriter_, not batched. The ruler's cycle kind 4 is
// written as 0, a left tab.
void TRtSetModeControl::SetTabStop(int position, int kind) {
    forcePar_ = true;
    if (tabStopWriter_) tabStopWriter_(position, static_cast<uint8_t>(kind == 4 ? 0 : kind), false);
    RefreshParagraph();
    // RefreshParagraph returns early without a caret paragraph and then leaves the old list marked
    // valid, so it is marked stale here before it is collected again.
    tabListValid_ = false;
    CollectTabs();
}

void TRtSetModeControl::ClearTabStops() {
    forcePar_ = true;
    if (tabStopWriter_) tabStopWriter_(0, 4, true);
    RefreshParagraph();
    tabListValid_ = false;
    CollectTabs();
}

// Collects table slots, not positions, in the order the header's TabOrder gives. A slot counts
// when it lies inside the table, has a layout position other than 0 and belongs to the caret
// paragraph; without such a paragraph the list is empty.
void TRtSetModeControl::CollectTabs() {
    if (tabListValid_) return;
    tabList_.clear();
    const TParagraph* par = engine_.Cursor().Par;
    const TTextHeader& header = engine_.Header();
    const TTabSet tabs = par != nullptr ? par->TabSet() : TTabSet{};
    for (const int32_t slot : header.TabOrder()) {
        if (slot < 0 || slot >= kTabTableSize) continue;
        const auto at = static_cast<std::size_t>(slot);
        if (header.TabLayoutPositions()[at] != 0 && tabs.Contains(slot)) tabList_.push_back(slot);
    }
    tabListValid_ = true;
}

// ------------------------------------------------------------------ batching

void TRtSetModeControl::EndUpdate() {
    // Updates nest, and the pending values are applied when the count reaches 0. An unmatched call
    // can't take it below 0.
    if (updateCount_ > 0) --updateCount_;
    if (updateCount_ == 0) Apply();
}

void TRtSetModeControl::Changed() {
    if (updateCount_ == 0) Apply();
}

void TRtSetModeControl::Apply() {
    // A callback or an engine call may lead back to a setter while this runs; the flag stops a
    // second, nested pass over the same pending values.
    if (applying_) return;
    applying_ = true;
    const platform::Finally done([this] { applying_ = false; });
    bool changed = false;
    // Copied because the members are cleared below, while the numbering and refresh steps still
    // need to know what was asked.
    const uint32_t parMask = parMask_;
    const uint32_t attrMask = attrMask_;
    if (parMask != 0 || attrMask != 0) {
        ++applyCalls_;
        lastParMask_ = parMask;
        lastAttrMask_ = attrMask;
    }
    if (parMask != 0 && engine_.ApplyParagraphProps(*pending_, sides_, parMask)) changed = true;
    if (attrMask != 0) {
        engine_.ApplyAttrTo(pendingAttr_, attrMask);
        changed = true;
    }
    // Renumbers only if one of the mask bits 15 to 18 was set and something changed, after both
    // kinds of changes are in the text.
    if (changed && (parMask & 0x78000u) != 0) engine_.UpdateNumbering();
    // The batch is emptied before afterApply_ runs, so the callback doesn't find values that are
    // already applied, and the next batch starts from defaults.
    parMask_ = 0;
    attrMask_ = 0;
    pending_ = std::make_unique<TParagraph>();
    pendingAttr_ = TAttr{};
    sides_ = {};
    sidesUnpacked_ = false;
    if (changed && afterApply_) afterApply_();
    if (parMask != 0 || attrMask != 0) {
        // Forced, because the engine may have changed nothing: the controls then have to go back
        // from the value the user picked to the real one.
        forcePar_ = forceChar_ = true;
        RefreshParagraph();
        RefreshCharacter();
    }
    // The two refreshes cleared the flags; setting them again makes the next refresh show
    // everything once more.
    forcePar_ = forceChar_ = true;
}

// Copies through the setters as one batch, so the target is applied and displayed once. The guard
// closes the update even if a setter throws.
void TRtSetModeControl::Assign(const TRtSetModeControl& source) {
    BeginUpdate();
    const platform::Finally end([this] { EndUpdate(); });
    SetAlignment(source.Alignment());
    SetBorderRecord(source.Border());
    SetColor(source.Color());
    SetBKColor(source.BKColor());
    // The font is passed by name, since its number is valid only in the font table of the source's
    // document.
    const std::string font = source.FontName();
    if (!font.empty()) SetFontName(font);
    SetOutlineLevel(source.OutlineLevel());
    SetOutlineStyle(source.OutlineStyle());
    SetOutlineMode(source.OutlineMode());
    SetSize(source.Size());
    SetParColor(source.ParColor());
    SetIndentLeft(source.IndentLeft());
    SetIndentRight(source.IndentRight());
    SetIndentFirst(source.IndentFirst());
    SetSpaceBefore(source.SpaceBefore());
    SetSpaceAfter(source.SpaceAfter());
    SetSpaceBetween(source.SpaceBetween());
    SetParId(source.ParId());
    SetMultSpaceBetween(source.MultSpaceBetween());
}

// ------------------------------------------------------------------ refresh

void TRtSetModeControl::RefreshParagraph() {
    const TParagraph* par = engine_.Cursor().Par;
    if (par == nullptr) return;
    const ParagraphState now = ParagraphStateOf(*par);
    const bool inCell = par->IsTableCell();
    // Entering or leaving a table isn't part of SameDisplay, so it forces the display. Inside a
    // cell a new paragraph number does too, so that moving between two cells formatted alike is
    // noticed.
    if (inCell != inTable_) forcePar_ = true;
    inTable_ = inCell;
    if (!forcePar_ && SameDisplay(now, par_) && (!inCell || now.ParNumber == par_.ParNumber))
        return;
    par_ = now;
    // The unpacked sides and the tab list derive from the old paragraph and have to be built anew.
    sidesUnpacked_ = false;
    tabListValid_ = false;
    forcePar_ = false;
    if (showParagraph_) showParagraph_();
}

void TRtSetModeControl::RefreshCharacter() {
    if (engine_.Cursor().Par == nullptr) return;
    const TAttr& now = engine_.CurrentAttr();
    // Called before the comparison, since the caret can move without a change of attributes.
    if (showPosition_) showPosition_();
    if (!forceChar_ && now.Style == attr_.Style && now.FontNr == attr_.FontNr &&
        now.Size == attr_.Size && now.Color == attr_.Color && now.BackColor == attr_.BackColor &&
        now.Tag == attr_.Tag)
        return;
    // Cleared before the callback, so a refresh it triggers isn't forced again.
    forceChar_ = false;
    attr_ = now;
    if (showCharacter_) showCharacter_();
}

}  // namespace lks::richtext
