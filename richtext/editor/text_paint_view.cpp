// Zoom, resolution and the page view: layout units, page offsets and text width, and the
// spacing that frames pages on screen.
#include <algorithm>

#include "platform/scope_guard.h"
#include "richtext/document/units.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext {

// Zero, negative and unchanged percentages return early, so nothing is reformatted or repainted
// for them.
void TRtRTFTextPaint::SetZoom(int percent) {
    if (percent < 1 || percent == zoom_) return;
    zoom_ = percent;
    // The earlier value is put back rather than false, so a caller that had already suspended
    // formatting finds it still suspended. The page metrics come afterwards because they read the
    // resolution that UpdateResolution sets.
    const bool suspended = suspendFormatting_;
    suspendFormatting_ = true;
    UpdateResolution();
    suspendFormatting_ = suspended;
    UpdatePageMetrics(false);
    FormatAll();
    ShowCaret();
    TextChanged();
    PaintAll();
}

void TRtRTFTextPaint::SetResolutionMode(TRtScreenResMode mode) {
    if (Options().ScreenResMode == mode) return;
    Options().ScreenResMode = mode;
    // With the scroll position zeroed first, the rescaling in UpdateResolution multiplies zero and
    // the view stays at the start of the document.
    scrollX_ = scrollY_ = 0;
    SetScroll(0, 0);
    UpdateResolution();
    UpdatePageMetrics(false);
    FormatAll();
    PaintAll();
}

void TRtRTFTextPaint::SetWysiwyg(bool on) {
    if (wysiwyg_ == on) return;
    wysiwyg_ = on;
    FormatAll();
    PaintAll();
}

// Derives the layout resolution from zoom and mode. With a screen of 96 pixels per inch at 150
// percent, the pixel mode gives 144. In the twips mode at 200 percent the canvas extent is 1440 *
// 100 / 200 = 720, and scaling by the zoom brings the resolution back to 1440, so there the zoom
// shows in the extent and not in the resolution.
void TRtRTFTextPaint::UpdateResolution() {
    const int zoom = std::max(zoom_, 1);
    const int32_t screen = ScreenPixelsPerInch();
    const bool twips = Options().ScreenResMode == TRtScreenResMode::rm1440;
    canvasExtent_ = std::max<int32_t>(kTwipsPerInch * 100 / zoom, 1);
    int32_t x = twips ? canvasExtent_ : screen;
    int32_t y = x;
    // A fixed resolution skips this scaling, so the twips mode then keeps the canvas extent itself
    // as its resolution.
    if ((outputMode_ & kOutFixedResolution) == 0) {
        x = x * zoom / 100;
        y = y * zoom / 100;
    }
    x = std::max(x, 1);
    y = std::max(y, 1);
    if (twips) x = y;
    zoomedScreenPpi_ = std::max(screen * zoom / 100, 1);
    // Screen pixels convert to layout units through the canvas extent in the twips mode.
    Options().UseLayoutResolution = twips;
    // Stored before the test for a change: in the twips mode a new zoom can leave the resolution
    // at 1440 while the canvas extent differs.
    Options().LayoutResolution = canvasExtent_;
    Options().BaseLayoutResolution = twips ? kTwipsPerInch : screen;
    // Read before SetResolution because it is the divisor for the scroll positions below.
    const int32_t oldY = Header().ResolutionY();
    const bool changed = Header().ResolutionX() != x || oldY != y;
    if (!changed) return;
    SetResolution(x, y);
    // The scroll positions keep their place in the document.
    if (oldY > 0) {
        // Going from 96 to 144, a position of 300 becomes 450. One ratio serves both axes because
        // x and y are computed equal above.
        scrollX_ = MulDiv(scrollX_, y, oldY);
        scrollY_ = MulDiv(scrollY_, y, oldY);
        SetScroll(scrollX_, scrollY_);
    }
}

// The plain metrics are set up even without a canvas; the other steps need one and an output that
// is not locked.
void TRtRTFTextPaint::InitCanvas() {
    InitPlainMetrics();
    if (Canvas() == nullptr || (outputMode_ & kOutLocked) != 0) return;
    UpdateResolution();
    UpdatePageMetrics(false);
    FormatAll();
}

// layoutFlags_ keeps the full set, from which UpdatePageMetrics reads the margin bits, while the
// paginator gets just the four spacing and break flags. Pages are divided anew without a general
// reformat; if the wrap width changes, UpdatePageMetrics formats by itself.
void TRtRTFTextPaint::SetLayoutMode(TRtLayoutMode mode) {
    const auto flags = static_cast<uint16_t>(mode);
    if (flags == layoutFlags_) return;
    layoutFlags_ = flags;
    // Pagination adds the page view's spacing.
    Pagination().LayoutFlags =
        flags & (kLayGapAbovePage | kLayFullPage | kLayPageGap | kLayManualBreaksOnly);
    UpdatePageMetrics(false);
    PaginateView();
    PaintAll();
}

void TRtRTFTextPaint::SetClientSize(int32_t width, int32_t height) {
    clientWidth_ = std::max(width, 0);
    clientHeight_ = std::max(height, 0);
    // Only wrapping to the window makes the text width depend on the client size.
    if (wrapToWindow_) UpdatePageMetrics(false);
}

void TRtRTFTextPaint::SetWrapToWindow(bool wrap) {
    if (wrap == wrapToWindow_) return;
    wrapToWindow_ = wrap;
    UpdatePageMetrics(false);
    // Needed when wrapping is turned off, since UpdatePageMetrics(false) formats by itself only
    // while wrapping is on.
    FormatAll();
}

// Recomputes the side offsets and then the text width in layout units, twips and screen pixels. In
// window mode the width is what the offsets leave of the client area, so the offsets must come
// first.
void TRtRTFTextPaint::UpdatePageMetrics(bool reformat) {
    const TTextHeader& h = Header();
    const bool printing = (outputMode_ & kOutPrinting) != 0;
    const int32_t ppi = ScreenPixelsPerInch();
    auto offset = [&](uint16_t flag, int32_t margin) -> int32_t {
        if (printing) return 0;
        if ((layoutFlags_ & flag) == 0) return xOffset_;
        if (wrapToWindow_) return 2 * xOffset_;
        // Margins are in twips: 1440 at 96 pixels per inch and 150 percent gives 1440 * 96 * 150 /
        // 144000 = 144 pixels, plus xOffset_. The 64-bit product keeps large margins at high zoom
        // from overflowing.
        return static_cast<int32_t>(int64_t{margin} * ppi * zoom_ / 144000) + xOffset_;
    };
    leftPageOffset_ = offset(kLayLeftMargin, h.LeftMargin());
    rightPageOffset_ = offset(kLayRightMargin, h.RightMargin());

    int32_t layoutWidth = 0, twipsWidth = 0;
    if (wrapToWindow_) {
        layoutWidth = ToLayoutPx(clientWidth_ - leftPageOffset_ - rightPageOffset_);
        twipsWidth = MulDiv(layoutWidth, kTwipsPerInch, std::max(h.ResolutionY(), 1));
    } else {
        twipsWidth = h.PageWidth() - h.LeftMargin() - h.RightMargin();
        layoutWidth = h.TextWidth() - 2;
    }
    const bool twips = Options().ScreenResMode == TRtScreenResMode::rm1440;
    const int32_t screenWidth = twips ? ToScreenPx(twipsWidth) : layoutWidth;
    if (layoutWidth != textWidthLayout_ || screenWidth != textWidthScreen_) {
        textWidthLayout_ = layoutWidth;
        textWidthTwips_ = twipsWidth;
        textWidthScreen_ = screenWidth;
        // A window narrower than its offsets yields a zero or negative width; the header still
        // receives at least 16.
        if (wrapToWindow_) Header().SetTextWidth(std::max(layoutWidth, 16));
        // With reformat set, the block below formats, so doing it here too would repeat the work.
        if (wrapToWindow_ && !reformat) FormatAll();
    }
    if (reformat) {
        FormatAll();
        TextChanged();
    }
}

// While formatting is suspended or the output locked, the height from the last pagination is
// returned unchanged.
int32_t TRtRTFTextPaint::PaginateView() {
    if (suspendFormatting_ || (outputMode_ & kOutLocked) != 0) return textHeight_;
    Paginate();
    UpdatePageFields();
    if ((outputMode_ & kOutNoScrolling) == 0) {
        if (notify_.OnVertScrollBar) notify_.OnVertScrollBar();
        if (notify_.OnHorzScrollBar) notify_.OnHorzScrollBar();
    }
    return textHeight_;
}

// Pages count from 0. The print rule is tested first, then that the body is the text being edited,
// and last that the text found has content. A null result means that nothing is shown on that
// page.
TRtSpecialTextProperty* TRtRTFTextPaint::ShownHeaderFooter(int page, bool isHeader, bool lastPage) {
    switch (Pagination().PrintHeaderFooter) {
        case TRtPrintHeaderFooter::rtrNever:
            return nullptr;
        case TRtPrintHeaderFooter::rtrNotOnFirstPage:
            if (page == 0) return nullptr;
            break;
        case TRtPrintHeaderFooter::rtrOnlyOnFirstPage:
            if (page != 0) return nullptr;
            break;
        case TRtPrintHeaderFooter::rtrOnAllPages:
            break;
    }
    if (EditedText() != ooBody || GetHeaderFooterCount() == 0) return nullptr;
    TRtSpecialTextProperty* text = FindHeaderFooterForPage(page, isHeader, lastPage);
    if (text == nullptr || text->IsEmpty() || text->FirstPar() == nullptr) return nullptr;
    return text;
}

void TRtRTFTextPaint::FormatChain(TParagraph* first) {
    // A header's or footer's lines never flow around the body's objects.
    const bool saved = formattingChain_;
    formattingChain_ = true;
    platform::Finally restore([&] { formattingChain_ = saved; });
    int unused = 0;
    for (TParagraph* p = first; p != nullptr; p = p->Next().get()) {
        MeasureParagraph(p);
        BreakParagraph(p, false, unused);
        // Starts again for each paragraph, so line positions are relative to their own paragraph:
        // heights 20 and 18 put the lines at 0 and 20.
        int32_t y = 0;
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            l->SetY(y);
            y += l->Height();
        }
    }
}

void TRtRTFTextPaint::PublishTextHeight() {
    // In the twips mode the screen height is the twips height over whole twips a pixel.
    const bool twips = Options().ScreenResMode == TRtScreenResMode::rm1440;
    // At 96 pixels per inch a pixel is 1440 / 96 = 15 twips, so a height of 3000 becomes 200. The
    // lower bound of 1 prevents a division by zero above 1440 pixels per inch.
    textHeightScreen_ =
        twips ? textHeight_ / std::max(kTwipsPerInch / ScreenPixelsPerInch(), 1) : textHeight_;
}

platform::Color TRtRTFTextPaint::WindowColour() const {
    return (outputMode_ & kOutPrinting) != 0 ? platform::colors::kWhite : settings_.WindowColor;
}

platform::Color TRtRTFTextPaint::GetPaletteColor(int index) const {
    // Checked before the table is indexed; 254 is the highest index looked up, and others give
    // Color(0).
    if (index < 0 || index > 254) return platform::Color(0);
    const ColorEntry& e = Header().ColorTable().Entries()[static_cast<std::size_t>(index)];
    return platform::Color::Rgb(e.Red, e.Green, e.Blue);
}

}  // namespace lks::richtext
