/*
 * Carries font values between a font description, an engine's insert attribute and the engine's
 * font and colour tables. Each setter stores the value in the object first; with an engine
 * attached it then fills one part of a blank attribute and passes it on with the mask naming that
 * part. The getters read the insert attribute while attached, so their answer can differ from the
 * value last set. ApplyFontToAttr takes another route and writes the insert attribute directly.
 */
#include "richtext/editor/editor_font.h"

#include <algorithm>

#include "richtext/editor/text_paint.h"

namespace lks::richtext {

namespace {

// The colour-table index of color, added when missing; fallback when the table is full.
int ColorIndex(TRtRTFTextPaint& text, platform::Color color, int fallback) {
    const ColorMatch match = text.Header().FindOrAddColor(color, text.Options().ColorMode256);
    return match.Success ? match.Index : fallback;
}

// The attribute change that sets one part, applied to the insert attribute (and the
// selection).
void Apply(TRtRTFTextPaint& text, const TAttr& change, uint32_t mask) {
    text.ApplyAttr(change, mask);
}

}  // namespace

void TRtFont::SetDefaults() {
    // In the default constructor text_ is still null, so these calls only fill the fields.
    SetName("Arial");
    SetSize(11);
    SetBKColor(platform::colors::kNone);
    SetColor(platform::colors::kNone);
    SetStyle({});
}

std::string TRtFont::GetName() const {
    if (text_ == nullptr) return name_;
    const auto& names = text_->Header().Fonts().FontNames;
    const std::size_t n = text_->CurrentAttr().FontNr;
    // A font number beyond the table gives an empty name instead of a read past its end.
    return n < names.size() ? names[n] : std::string();
}

void TRtFont::SetName(const std::string& name) {
    name_ = name;
    if (text_ == nullptr) return;
    TAttr change;
    // A negative answer from AddFontName selects font 0.
    change.FontNr = static_cast<uint8_t>(std::max(text_->Header().AddFontName(name), 0));
    Apply(*text_, change, kAttrChangeFont);
}

int TRtFont::GetSize() const {
    return text_ != nullptr ? text_->CurrentAttr().Size : size_;
}

void TRtFont::SetSize(int points) {
    size_ = points;
    // A size of 0 or less is kept in size_ but does not reach the engine.
    if (text_ == nullptr || points <= 0) return;
    TAttr change;
    // Capped before the cast: 300 becomes 255, where the bare cast would wrap it to 44.
    change.Size = static_cast<uint8_t>(std::min(points, 255));
    Apply(*text_, change, kAttrChangeSize);
}

TWrtStyle TRtFont::GetStyle() const {
    return text_ != nullptr ? text_->CurrentAttr().Style : style_;
}

void TRtFont::SetStyle(TWrtStyle style) {
    style_ = style;
    if (text_ == nullptr) return;
    TAttr change;
    change.Style = style;
    Apply(*text_, change, kAttrChangeAllStyles);
}

platform::Color TRtFont::GetColor() const {
    if (text_ == nullptr) return color_;
    return text_->GetPaletteColor(
        text_->CurrentAttr().TextColorIndex(text_->Options().ColorMode256));
}

void TRtFont::SetColor(platform::Color color) {
    color_ = color;
    if (text_ == nullptr || color == platform::colors::kNone) return;
    TAttr change;
    change.SetColors(ColorIndex(*text_, color, 0), 0, text_->Options().ColorMode256);
    Apply(*text_, change, kAttrChangeColor);
}

platform::Color TRtFont::GetBKColor() const {
    if (!useBKColor_) return platform::colors::kNone;
    if (text_ == nullptr) return bkColor_;
    return text_->GetPaletteColor(
        text_->CurrentAttr().BackColorIndex(text_->Options().ColorMode256));
}

void TRtFont::SetBKColor(platform::Color color) {
    bkColor_ = color;
    if (text_ == nullptr || color == platform::colors::kNone) return;
    // No table index is negative, so -1 tells a full table from a colour that was found.
    const int index = ColorIndex(*text_, color, -1);
    if (index < 0) return;  // a full table leaves the background as it is
    TAttr change;
    change.SetColors(0, index, text_->Options().ColorMode256);
    Apply(*text_, change, kAttrChangeBackColor);
}

// Reads through the getters, so an attached source supplies its engine's insert attribute, and
// writes through the setters, so an attached target changes its engine too. The target's own
// UseBKColor setting is the same afterwards.
void TRtFont::Assign(const TRtFont& source) {
    const bool use = useBKColor_;
    useBKColor_ = true;
    SetStyle(source.GetStyle());
    SetSize(source.GetSize());
    SetName(source.GetName());
    SetColor(source.GetColor());
    SetBKColor(source.GetBKColor());
    useBKColor_ = use;
}

void ApplyFontToAttr(TRtRTFTextPaint& text, const TRtFont& font) {
    TAttr& attr = text.CurrentAttr();
    const bool colors256 = text.Options().ColorMode256;
    attr.FontNr = static_cast<uint8_t>(std::max(text.Header().AddFontName(font.GetName()), 0));
    if (font.GetSize() > 0) attr.Size = static_cast<uint8_t>(std::min(font.GetSize(), 255));
    attr.Style = font.GetStyle();
    const platform::Color color = font.GetColor();
    // Here kNone gives index 0, whereas SetColor leaves the text colour alone.
    const int textIndex = color == platform::colors::kNone ? 0 : ColorIndex(text, color, 0);
    // The present background stays when the font brings none, and is also the fallback when the
    // colour table is full.
    int backIndex = attr.BackColorIndex(colors256);
    const platform::Color back = font.GetBKColor();
    if (font.UseBKColor() && back != platform::colors::kNone)
        backIndex = ColorIndex(text, back, backIndex);
    attr.SetColors(textIndex, backIndex, colors256);
}

}  // namespace lks::richtext
