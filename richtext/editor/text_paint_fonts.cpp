/*
 * Turns character attributes into fonts, colours and width tables, for drawing as well as for
 * layout. SetCanvasFont works out the complete look of a character into the shared canvasFont_,
 * with the special looks laid over the text's own attributes. SelectFont fetches the table for a
 * font, size and style from fonts_, and MeasureTableFor fills it through SetCanvasFont. The chosen
 * table stays in current_, which later width and height queries read, so a font must be selected
 * before they are asked. SetResolution discards the tables, as their widths hold for one
 * resolution.
 */
#include <algorithm>

#include "richtext/document/units.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext {

namespace {

constexpr uint8_t kDefaultFontSize = 10;
// Font numbers from here up stand for no usable font; SetCanvasFont and SelectFont replace such an
// attribute with a default one of 10 points.
constexpr int kInvalidFontNr = 100;

platform::Color TableColor(TTextHeader& header, int index) {
    // The index is cut to its low byte, and at() throws if the table is shorter than that. Asking
    // for a colour also marks its entry as used.
    ColorEntry& e = header.ColorTable().Entries().at(static_cast<std::size_t>(index & 0xFF));
    e.Used = true;
    return platform::Color::Rgb(e.Red, e.Green, e.Blue);
}

// Any value besides tsTRUE and tsFALSE keeps what the text itself has.
bool ThreeState(TThreeState value, bool current) {
    if (value == TThreeState::tsTRUE) return true;
    if (value == TThreeState::tsFALSE) return false;
    return current;
}

}  // namespace

TRtRTFTextPaint::TRtRTFTextPaint(int screenPixelsPerInch) : TRtRTFTextIo(screenPixelsPerInch) {
    SetResolution(screenPixelsPerInch, screenPixelsPerInch);
}

// Prepares the header and the fonts for a new device. Both resolutions are raised to at least 1,
// as they serve as divisors. The order matters: page metrics and tab stops are derived from the
// new resolution, and current_ is set last because the table it pointed to goes with the reset.
void TRtRTFTextPaint::SetResolution(int32_t x, int32_t y) {
    Header().SetResolutionX(std::max(x, 1));
    Header().SetResolutionY(std::max(y, 1));
    Header().UpdatePageMetrics();
    // The tab stops are laid out at the new resolution too (a print runs at the printer's).
    Header().ScaleTabStops();
    Header().SetDefaultTabstop(Header().DefaultTabstop());
    fonts_.Reset();
    // The plain table is scaled from screen size: with a screen of 96 and a resolution of 192,
    // each width doubles. It serves until a font is selected, and in place of measured values when
    // there are no font metrics.
    const int32_t w = MulDiv(kPlainCharWidth, Header().ResolutionX(), ScreenPixelsPerInch());
    plain_ = TFontMetrics{};
    plain_.Widths.fill(w);
    plain_.LineHeight = MulDiv(kPlainLineHeight, Header().ResolutionY(), ScreenPixelsPerInch());
    plain_.Ascent = MulDiv(kPlainAscent, Header().ResolutionY(), ScreenPixelsPerInch());
    current_ = &plain_;
}

// Twips are 1440 to the inch, so 720 twips at a resolution of 96 give 48.
int32_t TRtRTFTextPaint::ToLayoutX(int32_t twips) const {
    return MulDiv(twips, Header().ResolutionX(), kTwipsPerInch);
}

int32_t TRtRTFTextPaint::ToLayoutY(int32_t twips) const {
    return MulDiv(twips, Header().ResolutionY(), kTwipsPerInch);
}

// Picks one look by rank, the first match winning: hidden text that is also a hyperlink gets the
// hidden look. Looks are not merged. While printing, a winner that is not meant for printouts
// gives null, and no lower-ranked look takes its place.
const TCharacterAttr* TRtRTFTextPaint::GetSpecialTextAttr(const TAttr& attr) const {
    using S = TOneWrtStyle;
    const SpecialTextLooks& looks = Looks();
    const TCharacterAttr* found = nullptr;
    if (attr.Style.Contains(S::afsHidden))
        found = &looks.HiddenTextAttr;
    else if (attr.Style.Contains(S::afsIsInsertpoint))
        found = &looks.InsertPointAttr;
    else if (attr.Style.Contains(S::afsHyperLink))
        found = &looks.HyperlinkTextAttr;
    else if (attr.Style.Contains(S::afsAutomatic))
        found = &looks.AutomaticTextAttr;
    else if (attr.Style.Contains(S::afsProtected))
        found = &looks.ProtectedTextAttr;
    else if (attr.Style.Contains(S::afsBookmark))
        found = &looks.BookmarkTextAttr;
    else if (measuringFieldObject_)
        found = &looks.FieldObjectTextAttr;
    if (found != nullptr && (outputMode_ & kOutPrinting) != 0 && !found->AlsoUseForPrintout())
        return nullptr;
    return found;
}

// The result refers to the one shared canvasFont_, which the next call overwrites. A null attr
// means the current attribute. An unusable font number resets the attribute passed in, so callers
// that must keep theirs hand over a copy.
const CanvasFontState& TRtRTFTextPaint::SetCanvasFont(TAttr* attr, const TParagraph* par) {
    using S = TOneWrtStyle;
    if (attr == nullptr) attr = &CurrentAttr();
    TTextHeader& header = Header();
    const bool colors256 = Options().ColorMode256;
    CanvasFontState& st = canvasFont_;

    st.TextColor = TableColor(header, TextColorIndex(*attr, colors256));
    const TCharacterAttr* look = GetSpecialTextAttr(*attr);
    // Four things must agree before the hot variants apply: a look, the paragraph being the hot
    // one, the look's hot style being active, and the character carrying the hot style.
    const bool hot = look != nullptr && par != nullptr && par == hotParagraph_ &&
                     look->HotStyleIsActive() && attr->Style.Contains(S::afsHotStyle);
    st.HotEffect = TRtTextEffect::rteffNone;
    if (look != nullptr) {
        if (hot && look->UseHotTextColor())
            st.TextColor = look->HotTextColor();
        else if (look->UseTextColor())
            st.TextColor = look->TextColor();
        if (hot) {
            st.HotEffect = look->HotEffect();
            st.HotEffectColor = look->HotEffectColor();
        }
    }

    st.BackgroundOverridden = false;
    st.ClearBrush = false;
    // Index 0 means the text has no background of its own. Printing, or output without a
    // background picture, then leaves the brush clear; otherwise the brush is white or the window
    // colour.
    if (const int back = BackColorIndex(*attr, colors256); back != 0) {
        st.Brush = TableColor(header, back);
    } else if ((outputMode_ & (kOutNoBackgroundPicture | kOutPrinting)) != 0) {
        st.ClearBrush = true;
    } else {
        st.Brush = (outputMode_ & kOutPaintOnWhite) != 0 ? platform::colors::kWhite
                                                         : settings_.WindowColor;
    }
    if (look != nullptr) {
        if (hot && look->UseHotBackgroundColor()) {
            st.Brush = look->HotBackgroundColor();
            st.ClearBrush = false;
            // Records that the background came from the look and not from the text or the window.
            st.BackgroundOverridden = true;
        } else if (look->UseBackgroundColor()) {
            st.Brush = look->BackgroundColor();
            st.ClearBrush = false;
            st.BackgroundOverridden = true;
        }
    }

    if (attr->FontNr >= kInvalidFontNr) {
        *attr = TAttr{};
        attr->Size = kDefaultFontSize;
        return st;
    }

    const std::string& name = header.Fonts().FontNames().at(attr->FontNr);
    st.Font.Family = name.empty() ? "Arial" : name;
    // In a paragraph that starts a merge band the characters' own styles are ignored, and the
    // band's own font size from the options replaces theirs.
    const bool band = par != nullptr && par->HasFlag(kParMergeStart);
    st.Font.Bold = !band && attr->Style.Contains(S::afsBold);
    st.Font.Italic = !band && attr->Style.Contains(S::afsItalic);
    st.Font.StrikeOut = !band && attr->Style.Contains(S::afsStrikeOut);
    st.Font.Underline = false;  // drawn by the painter
    st.Underline = !band && attr->Style.Contains(S::afsUnderline);
    st.DoubleUnderline = false;
    st.Raised =
        !band && (attr->Style.Contains(S::afsSuper) || attr->Style.Contains(S::afsIsFootnote));
    // Raised wins over lowered when the text has both; the same rule is applied again after the
    // look has been laid over.
    st.Lowered = !band && !st.Raised && attr->Style.Contains(S::afsSub);
    st.PenColor = st.TextColor;
    st.MisSpelled = false;
    // Misspelling marks belong to the screen only, and their red replaces the text colour as the
    // pen colour.
    if (!band && attr->Style.Contains(S::afsMisSpelled) && settings_.ScreenCanvas &&
        (outputMode_ & kOutPrinting) == 0) {
        st.MisSpelled = true;
        st.PenColor = platform::colors::kRed;
    }
    if (look != nullptr) {
        st.Font.Bold = ThreeState(look->Bold(), st.Font.Bold);
        st.Font.Italic = ThreeState(look->Italic(), st.Font.Italic);
        st.Font.StrikeOut = ThreeState(look->StrikeOut(), st.Font.StrikeOut);
        TThreeState underline = look->Underline();
        if (hot && look->HotUnderline() != TThreeState::tsIgnore) underline = look->HotUnderline();
        // Underline does not keep the text's setting as bold and italic do: unless the look, or
        // its hot variant, says tsTRUE, the underline is off.
        st.Underline = underline == TThreeState::tsTRUE;
        if (st.Underline) st.DoubleUnderline = look->DoubleUnderline();
        st.Raised = ThreeState(look->SuperScript(), st.Raised);
        st.Lowered = ThreeState(look->SubScript(), st.Lowered);
        if (st.Raised && st.Lowered) st.Lowered = false;
        if (hot && look->UseHotUnderlineColor())
            st.PenColor = look->HotUnderlineColor();
        else if (look->UseUnderlineColor())
            st.PenColor = look->UnderlineColor();
    }

    // Size 0 stands for 10 points. Raised or lowered text is cut to two thirds, then zoomed: 12
    // points raised give 8, and at a zoom of 150 these become 12.
    double points =
        band ? Options().MergeBandFontSize : (attr->Size == 0 ? kDefaultFontSize : attr->Size);
    if (st.Raised || st.Lowered) points = points * 2 / 3;
    if (settings_.FontZoom != 100) points = points * std::max(settings_.FontZoom, 1) / 100;
    st.Font.PointSize = points;
    // Without a canvas the state is still complete, which is what measuring relies on.
    if (canvas_ != nullptr) canvas_->SetFont(st.Font, st.TextColor);
    return st;
}

// Fills one table: widths in layout units, widths in twips for print breaks, and line height and
// ascent. Without metrics the scaled plain table stands in.
void TRtRTFTextPaint::MeasureTableFor(TFontMetrics& entry, const TAttr& attr) {
    TTextHeader& header = Header();
    const platform::FontMetrics* metrics = GetFontMetrics();
    // SetCanvasFont may rewrite the attribute, so it works on a copy.
    TAttr copy = attr;
    const CanvasFontState& st = SetCanvasFont(&copy);
    entry.Font = st.Font;
    entry.DotsPerInch = header.ResolutionY();
    // An unknown charset is looked up with a 10 point probe and stored in the header, where later
    // tables for the same font find it.
    if (copy.FontNr < kInvalidFontNr &&
        header.Fonts().FontCharsets().at(copy.FontNr) == kCharsetUnknown && metrics != nullptr) {
        platform::FontRequest probe = st.Font;
        probe.PointSize = 10;
        header.SetFontCharset(copy.FontNr,
                              metrics->LineMetrics(probe, header.ResolutionY()).Charset);
    }
    entry.Charset =
        copy.FontNr < kInvalidFontNr ? header.Fonts().FontCharsets().at(copy.FontNr) : 0;
    if (metrics == nullptr) {
        entry.Widths = plain_.Widths;
        entry.LineHeight = plain_.LineHeight;
        entry.Ascent = plain_.Ascent;
    } else {
        // Widths are measured at the vertical resolution (the font's size) and scaled across.
        for (int c = 0; c < 256; ++c)
            entry.Widths[c] =
                MulDiv(metrics->CharWidth(st.Font, static_cast<char16_t>(c), header.ResolutionY()),
                       header.ResolutionX(), header.ResolutionY());
        const platform::FontLineMetrics lm = metrics->LineMetrics(st.Font, header.ResolutionY());
        // External leading goes into both height and ascent, so it lies above the text: height 16,
        // ascent 12 and leading 2 give 18 and 14, and the descent stays 4.
        entry.LineHeight = lm.Height + lm.ExternalLeading;
        entry.Ascent = lm.Ascent + lm.ExternalLeading;
    }
    if (settings_.UseAbsoluteFontHeight) {
        const int points = copy.Size == 0 ? kDefaultFontSize : copy.Size;
        entry.LineHeight = ToLayoutY(points * 24);
    }
    // The print layout measures in twips.
    for (int c = 0; c < 256; ++c)
        entry.PrintWidths[c] =
            metrics == nullptr
                ? MulDiv(entry.Widths[c], kTwipsPerInch, std::max(header.ResolutionX(), 1))
                : metrics->CharWidth(st.Font, static_cast<char16_t>(c), kTwipsPerInch);
    // The apostrophe is widened by a quarter in italics, in both tables alike, so that screen and
    // print breaks agree.
    if (copy.Style.Contains(TOneWrtStyle::afsItalic)) {
        entry.Widths[u'\''] = entry.Widths[u'\''] * 5 / 4;
        entry.PrintWidths[u'\''] = entry.PrintWidths[u'\''] * 5 / 4;
    }
    // The no-break space (160) takes the width of a blank.
    entry.Widths[160] = entry.Widths[32];
    entry.PrintWidths[160] = entry.PrintWidths[32];
}

// Measures in twips, whatever the layout resolution. Positions beyond the shorter of the two spans
// stay 0. SelectFont moves current_ on the way, so it is put back for the caller, who goes on
// measuring with it.
std::vector<int32_t> TRtRTFTextPaint::PrintWidthsOf(std::span<const char16_t> chars,
                                                    std::span<const TAttr> attrs) {
    const TFontMetrics* const saved = current_;
    std::vector<int32_t> widths(chars.size(), 0);
    const platform::FontMetrics* metrics = GetFontMetrics();
    const TFontMetrics* fontOf = nullptr;
    for (std::size_t j = 0; j < chars.size() && j < attrs.size(); ++j) {
        // Runs of one font look it up once.
        if (fontOf == nullptr || attrs[j].FontNr != attrs[j - 1].FontNr ||
            attrs[j].Size != attrs[j - 1].Size || !(attrs[j].Style == attrs[j - 1].Style))
            fontOf = &SelectFont(attrs[j]);
        const TFontMetrics& font = *fontOf;
        const char16_t c = chars[j] == 128 ? u'C' : chars[j];
        // A stored width that differs from the table's shows that the character has a width of its
        // own. If the table says 8 and the attribute 40, the 40 is converted: 600 twips at a
        // resolution of 96.
        const bool ownWidth = c < 256 && attrs[j].Width != font.Widths[c];
        if (!ownWidth && c < 256)
            widths[j] = font.PrintWidths[c];
        else if (c >= 256 && metrics != nullptr)
            widths[j] = metrics->CharWidth(font.Font, c, kTwipsPerInch);
        else  // an object or a field (its own width, not its character's), or no metrics
            widths[j] = MulDiv(attrs[j].Width, kTwipsPerInch, std::max(Header().ResolutionX(), 1));
    }
    current_ = saved;
    return widths;
}

// Makes the font current and returns its table. The attribute is copied and an unusable font
// number replaced before it becomes a key, and the callback measures the table when fonts_ asks
// for it.
const TFontMetrics& TRtRTFTextPaint::SelectFont(const TAttr& attr) {
    TAttr a = attr;
    if (a.FontNr >= kInvalidFontNr) {
        a = TAttr{};
        a.Size = kDefaultFontSize;
    }
    TFontMetrics& entry =
        fonts_.Select(a.FontNr, a.Size, a.Style, [&](TFontMetrics& e) { MeasureTableFor(e, a); });
    // Code 128 always shows as C.
    entry.Widths[128] = entry.Widths[u'C'];
    current_ = &entry;
    return entry;
}

// Like MeasureChar, this leaves the given font selected, so a caller that needs the former one
// must select it again.
platform::FontLineMetrics TRtRTFTextPaint::MeasureFont(const TAttr& attr) {
    const TFontMetrics& font = SelectFont(attr);
    platform::FontLineMetrics m;
    m.Height = font.LineHeight;
    m.Ascent = font.Ascent;
    return m;
}

int32_t TRtRTFTextPaint::MeasureChar(const TAttr& attr, char16_t c) {
    return CharWidthOf(SelectFont(attr), c, GetFontMetrics(), Header().ResolutionX());
}

// Uses whatever font was selected last; nothing here checks that it is the character's own.
int32_t TRtRTFTextPaint::CurrentCharWidth(char16_t c) const {
    return CharWidthOf(*current_, c, GetFontMetrics(), Header().ResolutionX());
}

}  // namespace lks::richtext
