// Painting a full page of a 200-page letter at 100 % and 400 %, and scrolling through all
// 200 pages a window at a time, each step repainted, on an offscreen picture through Qt.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <memory>

#include "bench/richtext_document/letter_document.h"
#include "bench/richtext_editor/letter_engine.h"
#include "platform/qt/qt_canvas.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext::bench {
namespace {

std::unique_ptr<TRtRTFTextPaint> Letter(TRtLayoutMode mode) {
    auto text = LetterEngine();
    text->SetLayoutMode(mode);
    text->FormatAll();
    return text;
}

// An offscreen picture at 96 pixels per inch with its canvas.
struct Surface {
    Surface(int width, int height) : image(width, height, QImage::Format_ARGB32_Premultiplied) {
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        painter = std::make_unique<QPainter>(&image);
        canvas = std::make_unique<platform::QtCanvas>(*painter);
    }
    QImage image;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<platform::QtCanvas> canvas;
};

void BM_PaintFullPage(benchmark::State& state) {
    const int zoom = static_cast<int>(state.range(0));
    auto text = Letter(TRtLayoutMode::rtlayLayout);
    text->SetZoom(zoom);
    // The whole first page: paper width and height at this zoom.
    const int width = 816 * zoom / 100 + 20;
    const int height = 1056 * zoom / 100 + 20;
    Surface surface(width, height);
    text->SetClientSize(width, height);
    text->SetCanvas(surface.canvas.get());
    for (auto _ : state) text->PaintRect(0, 0, height, width);
    text->SetCanvas(nullptr);
    state.counters["pixels"] = static_cast<double>(width) * height;
}
BENCHMARK(BM_PaintFullPage)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// Repaints the strip a scroll uncovers, or everything after a jump, as a window would.
class RepaintingWindow final : public EditorWindow {
  public:
    RepaintingWindow(TRtRTFTextPaint& text, int width, int height)
        : text_(text), width_(width), height_(height) {}
    bool PostUpdateMessage() override { return true; }
    void ScrollContent(int, int dy, const platform::PixelRect&) override {
        if (dy < 0)
            text_.PaintRect(0, height_ + dy, -dy, width_);
        else
            text_.PaintRect(0, 0, dy, width_);
        ++strips;
    }
    void InvalidateAll() override {
        text_.PaintRect(0, 0, height_, width_);
        ++full;
    }
    void ValidateEditorArea() override {}
    int strips = 0;
    int full = 0;

  private:
    TRtRTFTextPaint& text_;
    int width_;
    int height_;
};

void BM_ScrollThrough200Pages(benchmark::State& state) {
    const bool byLines = state.range(0) != 0;
    auto text = Letter(TRtLayoutMode::rtlayPageGap);
    constexpr int kWidth = 800, kHeight = 600;
    Surface surface(kWidth, kHeight);
    text->SetClientSize(kWidth, kHeight);
    text->SetCanvas(surface.canvas.get());
    RepaintingWindow window(*text, kWidth, kHeight);
    text->SetEditorWindow(&window);
    int steps = 0;
    for (auto _ : state) {
        text->VertScrollCommand(sbTop, 0);
        steps = 0;
        // Thirty lines a step, moving pixels, or a window at a time, repainting it all.
        while (text->VertScrollPos() + kHeight < text->TextHeight()) {
            if (byLines)
                text->ScrollDown(30 * 16);
            else
                text->VertScrollCommand(sbPageDown, 0);
            ++steps;
        }
    }
    text->SetEditorWindow(nullptr);
    text->SetCanvas(nullptr);
    state.counters["steps"] = steps;
    state.counters["pages"] = text->CountPages();
}
BENCHMARK(BM_ScrollThrough200Pages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::richtext::bench
