/*
 * Paints a run of lines, counted from zero across the visible paragraphs, onto a given canvas. The
 * painter's own state is borrowed for the run and put back afterwards. The result is -1 when no
 * line has the index start, 0 when the text runs out, and otherwise the index of the next line.
 */
#include "platform/scope_guard.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext {

namespace {

// The line after line in text order, across paragraph ends; hidden paragraphs are passed.
bool NextLine(TParagraph*& par, TLine*& line) {
    if (line->Next()) {
        line = line->Next().get();
        return true;
    }
    for (par = par->Next().get(); par != nullptr; par = par->Next().get()) {
        if (par->HasFlag(kParHidden) || !par->FirstLine()) continue;
        line = par->FirstLine().get();
        return true;
    }
    // par is null here too, so neither may be used after false.
    line = nullptr;
    return false;
}

}  // namespace

int32_t TRtRTFTextPaint::PrintLines(platform::Canvas& canvas, int32_t x, int32_t y, int32_t start,
                                    int32_t last, int32_t heightLimit, int32_t& bottom) {
    TParagraph* par = FirstPar();
    while (par != nullptr && (par->HasFlag(kParHidden) || !par->FirstLine()))
        par = par->Next().get();
    if (par == nullptr || start < 0) return -1;
    TLine* line = par->FirstLine().get();
    int32_t index = 0;
    while (index < start) {
        if (!NextLine(par, line)) return -1;
        ++index;
    }
    platform::Canvas* const savedCanvas = canvas_;
    const uint32_t savedOutput = outputMode_;
    const int32_t savedScrollX = scrollX_, savedScrollY = scrollY_;
    const int32_t savedTop = pageTopOffset_, savedLeft = leftPageOffset_;
    const bool savedPainting = painting_;
    // Armed only once the start line is found, so the -1 returns have nothing to undo.
    platform::Finally restore([&] {
        canvas_ = savedCanvas;
        outputMode_ = savedOutput;
        scrollX_ = savedScrollX;
        scrollY_ = savedScrollY;
        pageTopOffset_ = savedTop;
        leftPageOffset_ = savedLeft;
        painting_ = savedPainting;
    });
    canvas_ = &canvas;
    outputMode_ =
        (outputMode_ & ~kOutLocked) | kOutPrinting | kOutPaintOnWhite | kOutNoBackgroundPicture;
    painting_ = true;
    leftPageOffset_ = 0;
    scrollX_ = x;
    const int32_t top = line->Y();
    scrollY_ = top;
    pageTopOffset_ = y;
    bottom = y;
    while (true) {
        // Tested before painting, so a line that would cross the limit is left out whole; zero or
        // less means no limit.
        if (heightLimit > 0 && line->Y() + line->Height() - top > heightLimit) break;
        PaintLine(*par, *line, {});
        // With y 100, top 500 and a line at 520 of height 20, bottom becomes 140.
        bottom = y + line->Y() + line->Height() - top;
        ++index;
        if (!NextLine(par, line)) return 0;
        if (last != 0 && index > last) break;
    }
    return index;
}

}  // namespace lks::richtext
