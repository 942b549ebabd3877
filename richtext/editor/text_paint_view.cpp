// Zoom, resolution and the page view: layout units, page offsets and text width, and the
// spacing that frames pages on screen.
#include <algorithm>

#include "richtext/document/units.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext {

void TRtRTFTextPaint::SetZoom(int percent) {
    if (percent < 1 || percent == zoom_) return;
    zoom_ = percent;
    const bool suspended = SuspendFormatting;
    SuspendFormatting = true;
    UpdateResolution();
    SuspendFormatting = suspended;
    UpdatePageMetrics(false);
    FormatAll();
    ShowCaret();
    TextChanged();
    PaintAll();
}

void TRtRTFTextPaint::SetResolutionMode(TRtScreenResMode mode) {
    if (Options().ScreenResMode == mode) return;
    Options().ScreenResMode = mode;
    scrollX_ = scrollY_ = 0;
    SetScroll(0, 0);
    UpdateResolution();
    UpdatePageMetrics(false);
    FormatAll();
    PaintAll();
}

void TRtRTFTextPaint::UpdateResolution() {
    const int zoom = std::max(zoom_, 1);
    const int32_t screen = ScreenPixelsPerInch();
    const bool twips = Options().ScreenResMode == TRtScreenResMode::rm1440;
    canvasExtent_ = std::max<int32_t>(kTwipsPerInch * 100 / zoom, 1);
    int32_t x = twips ? canvasExtent_ : screen;
    int32_t y = x;
    if ((OutputMode & kOutFixedResolution) == 0) {
        x = x * zoom / 100;
        y = y * zoom / 100;
    }
    x = std::max(x, 1);
    y = std::max(y, 1);
    if (twips) x = y;
    zoomedScreenPpi_ = std::max(screen * zoom / 100, 1);
    // Screen pixels convert to layout units through the canvas extent in the twips mode.
    Options().UseLayoutResolution = twips;
    Options().LayoutResolution = canvasExtent_;
    Options().BaseLayoutResolution = twips ? kTwipsPerInch : screen;
    const int32_t oldY = Header().ResolutionY;
    const bool changed = Header().ResolutionX != x || oldY != y;
    if (!changed) return;
    SetResolution(x, y);
    // The scroll positions keep their place in the document.
    if (oldY > 0) {
        scrollX_ = MulDiv(scrollX_, y, oldY);
        scrollY_ = MulDiv(scrollY_, y, oldY);
        SetScroll(scrollX_, scrollY_);
    }
}

void TRtRTFTextPaint::InitCanvas() {
    InitPlainMetrics();
    if (Canvas() == nullptr || (OutputMode & kOutLocked) != 0) return;
    UpdateResolution();
    UpdatePageMetrics(false);
    FormatAll();
}

void TRtRTFTextPaint::SetLayoutMode(TRtLayoutMode mode) {
    const auto flags = static_cast<uint16_t>(mode);
    if (flags == layoutFlags_) return;
    layoutFlags_ = flags;
    UpdatePageMetrics(false);
    PaginateView();
    PaintAll();
}

void TRtRTFTextPaint::SetClientSize(int32_t width, int32_t height) {
    clientWidth_ = std::max(width, 0);
    clientHeight_ = std::max(height, 0);
    if (wrapToWindow_) UpdatePageMetrics(false);
}

void TRtRTFTextPaint::SetWrapToWindow(bool wrap) {
    if (wrap == wrapToWindow_) return;
    wrapToWindow_ = wrap;
    UpdatePageMetrics(false);
    FormatAll();
}

void TRtRTFTextPaint::UpdatePageMetrics(bool reformat) {
    const TTextHeader& h = Header();
    const bool printing = (OutputMode & kOutPrinting) != 0;
    const int32_t ppi = ScreenPixelsPerInch();
    auto offset = [&](uint16_t flag, int32_t margin) -> int32_t {
        if (printing) return 0;
        if ((layoutFlags_ & flag) == 0) return XOffset;
        if (wrapToWindow_) return 2 * XOffset;
        return static_cast<int32_t>(int64_t{margin} * ppi * zoom_ / 144000) + XOffset;
    };
    leftPageOffset_ = offset(kLayLeftMargin, h.LeftMargin());
    rightPageOffset_ = offset(kLayRightMargin, h.RightMargin());

    int32_t layoutWidth = 0, twipsWidth = 0;
    if (wrapToWindow_) {
        layoutWidth = ToLayoutPx(clientWidth_ - leftPageOffset_ - rightPageOffset_);
        twipsWidth = MulDiv(layoutWidth, kTwipsPerInch, std::max(h.ResolutionY, 1));
    } else {
        twipsWidth = h.PageWidth() - h.LeftMargin() - h.RightMargin();
        layoutWidth = h.TextWidth - 2;
    }
    const bool twips = Options().ScreenResMode == TRtScreenResMode::rm1440;
    const int32_t screenWidth = twips ? ToScreenPx(twipsWidth) : layoutWidth;
    if (layoutWidth != textWidthLayout_ || screenWidth != textWidthScreen_) {
        textWidthLayout_ = layoutWidth;
        textWidthTwips_ = twipsWidth;
        textWidthScreen_ = screenWidth;
        if (wrapToWindow_) Header().TextWidth = std::max(layoutWidth, 16);
        if (wrapToWindow_ && !reformat) FormatAll();
    }
    if (reformat) {
        FormatAll();
        TextChanged();
    }
}

int32_t TRtRTFTextPaint::PaginateView() {
    if (SuspendFormatting || (OutputMode & kOutLocked) != 0) return textHeight_;
    Paginate();
    if ((OutputMode & kOutNoScrolling) == 0) {
        if (Notify.OnVertScrollBar) Notify.OnVertScrollBar();
        if (Notify.OnHorzScrollBar) Notify.OnHorzScrollBar();
    }
    return textHeight_;
}

TRtSpecialTextProperty* TRtRTFTextPaint::ShownHeaderFooter(int page, bool isHeader, bool lastPage) {
    switch (Pagination.PrintHeaderFooter) {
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
    int unused = 0;
    for (TParagraph* p = first; p != nullptr; p = p->Next.get()) {
        MeasureParagraph(p);
        BreakParagraph(p, false, unused);
        int32_t y = 0;
        for (TLine* l = p->FirstLine.get(); l != nullptr; l = l->Next.get()) {
            l->Y = y;
            y += l->Height;
        }
    }
}

int32_t TRtRTFTextPaint::HeaderAllowance(int page, bool isHeader, bool lastPage) {
    const TTextHeader& h = Header();
    int32_t height = 0;
    if (TRtSpecialTextProperty* text = ShownHeaderFooter(page, isHeader, lastPage)) {
        FormatChain(text->FirstPar());
        text->CalcHeight();
        height = text->Height;
    }
    if (height == 0) return 0;
    const int32_t distance = isHeader ? h.LayoutMarginHeader : h.LayoutMarginFooter;
    const int32_t margin = isHeader ? h.LayoutTopMargin : h.LayoutBottomMargin;
    const int32_t allowance = distance + height;
    return h.PrintHeaderFooterInPageMargins ? std::max(allowance - margin, 0) : allowance;
}

int32_t TRtRTFTextPaint::ApplyPageViewSpacing(int32_t height) {
    const uint16_t flags = layoutFlags_;
    const bool spacing = (flags & (kLayGapAbovePage | kLayFullPage | kLayPageGap)) != 0 &&
                         (OutputMode & kOutPrinting) == 0;
    // Every line starts without gaps; the page view adds them below.
    std::vector<std::pair<TParagraph*, TLine*>> lines;
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next.get())
        for (TLine* l = p->FirstLine.get(); l != nullptr; l = l->Next.get()) {
            l->SpaceAbove = l->SpaceBelow = 0;
            lines.emplace_back(p, l);
        }
    if (!spacing || lines.empty()) {
        const bool twips = Options().ScreenResMode == TRtScreenResMode::rm1440;
        textHeightScreen_ =
            twips ? height / std::max(kTwipsPerInch / ScreenPixelsPerInch(), 1) : height;
        return height;
    }
    const TTextHeader& h = Header();
    const int32_t gap = ToLayoutY(h.PageGap);
    const int32_t halfGap = ToLayoutY(h.PageGap / 2);
    const bool manualOnly = (flags & kLayManualBreaksOnly) != 0;
    auto startsPage = [&](std::size_t i) {
        if (i == 0) return true;
        auto [p, l] = lines[i];
        if (l == p->FirstLine.get() && p->HasFlag(kParPageBreak)) return true;
        return !manualOnly && (l->LineFlags & kLineStartsPage) != 0;
    };
    // Page starts in the view.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (startsPage(i)) starts.push_back(i);
    const int pages = static_cast<int>(starts.size());
    int32_t shift = 0;
    for (int page = 0; page < pages; ++page) {
        const std::size_t first = starts[page];
        const std::size_t end = page + 1 < pages ? starts[page + 1] : lines.size();
        const bool last = page + 1 == pages;
        int32_t header = 0, footer = 0;
        if ((flags & (kLayGapAbovePage | kLayFullPage)) != 0) {
            header = HeaderAllowance(page, true, last);
            footer = HeaderAllowance(page, false, last);
        }
        TLine* top = lines[first].second;
        TLine* bottom = lines[end - 1].second;
        if ((flags & kLayGapAbovePage) != 0)
            top->SpaceAbove =
                static_cast<uint16_t>(std::clamp(halfGap + h.LayoutTopMargin + header, 0, 0xFFFF));
        int32_t used = 0;
        for (std::size_t i = first; i < end; ++i) {
            auto [p, l] = lines[i];
            if (p->HasFlag(kParHidden)) continue;
            if (p->HasFlag(kParCellHasLeft)) continue;  // a row counts with its first cell
            used += l->Height;
        }
        if ((flags & kLayFullPage) != 0) {
            const int32_t body = h.TextHeight - header - footer;
            const int32_t rest = std::max(body - used, 0);
            bottom->SpaceBelow = static_cast<uint16_t>(
                std::clamp(h.LayoutBottomMargin + rest + footer + halfGap, 0, 0xFFFF));
        } else if ((flags & kLayPageGap) != 0 && !last) {
            bottom->SpaceBelow = static_cast<uint16_t>(std::clamp(gap, 0, 0xFFFF));
        } else if ((flags & kLayPageGap) != 0 && last) {
            bottom->SpaceBelow = static_cast<uint16_t>(std::clamp(gap, 0, 0xFFFF));
        }
        for (std::size_t i = first; i < end; ++i) {
            TLine* l = lines[i].second;
            shift += l->SpaceAbove;
            l->Y += shift;
            l->PageNumber = static_cast<uint16_t>(page);
            shift += l->SpaceBelow;
        }
    }
    const TLine* lastLine = lines.back().second;
    const int32_t total = std::max(height, lastLine->Y + lastLine->Height + lastLine->SpaceBelow);
    const bool twips = Options().ScreenResMode == TRtScreenResMode::rm1440;
    textHeightScreen_ = twips ? total / std::max(kTwipsPerInch / ScreenPixelsPerInch(), 1) : total;
    return total;
}

}  // namespace lks::richtext
