// Formatting a 200-page letter from scratch, and re-formatting after one keystroke on page
// 100, measured with the installed fonts through Qt.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/richtext_document/letter_document.h"
#include "bench/richtext_editor/qt_metrics.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext::bench {
namespace {

std::unique_ptr<TRtRTFTextPaint> Letter() {
    auto text = std::make_unique<TRtRTFTextPaint>();
    text->SetFontMetrics(&QtMetrics());
    text->Header().AddFontName("Times New Roman");
    text->CurrentAttr().Size = 12;
    text->SuspendFormatting = true;
    BuildLetter(*text);
    text->SuspendFormatting = false;
    return text;
}

void BM_FormatLetterFromScratch(benchmark::State& state) {
    int64_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto text = Letter();
        state.ResumeTiming();
        text->FormatAll();
        state.PauseTiming();
        lines = 0;
        for (const TParagraph* p = text->FirstPar(); p != nullptr; p = p->Next.get())
            lines += CountLines(*p);
        state.counters["pages"] =
            text->FirstPar()
                ? LastLineOf(*text->ParagraphAt(text->GetParagraphCount() - 1))->PageNumber + 1
                : 0;
        text.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_FormatLetterFromScratch)->Unit(benchmark::kMillisecond);

void BM_ReformatAfterKeystrokeOnPage100(benchmark::State& state) {
    auto text = Letter();
    text->FormatAll();
    TParagraph* par = text->ParagraphAt(100 * kParagraphsPerPage + 3);
    bool insert = true;
    for (auto _ : state) {
        TLine* line = par->FirstLine.get();
        if (insert)
            text->InsertChar(par, line, u'x', 10);
        else
            text->DeleteChar(par, line, 10);
        insert = !insert;
        par->MarkForFormat();
        text->ReformatAll(true);
    }
}
BENCHMARK(BM_ReformatAfterKeystrokeOnPage100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lks::richtext::bench
