// Formatting a 200-page letter from scratch, and re-formatting after one keystroke on page
// 100, measured with the installed fonts through Qt.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/richtext_document/letter_document.h"
#include "bench/richtext_editor/letter_engine.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext::bench {
namespace {

// Each pass formats a newly built letter, since a second FormatAll on the same text would not
// start from scratch. Building, counting and freeing happen with the timer paused, leaving
// FormatAll as the measured work.
void BM_FormatLetterFromScratch(benchmark::State& state) {
    int64_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto text = LetterEngine();
        state.ResumeTiming();
        text->FormatAll();
        state.PauseTiming();
        // Reset on each pass so the counter holds the lines of one letter, not a sum over
        // iterations.
        lines = 0;
        for (const TParagraph* p = text->FirstPar(); p != nullptr; p = p->Next().get())
            lines += CountLines(*p);
        // Page numbers count from zero: a last line on page 199 gives 200 pages.
        state.counters["pages"] =
            text->FirstPar()
                ? LastLineOf(*text->ParagraphAt(text->GetParagraphCount() - 1))->PageNumber() + 1
                : 0;
        text.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_FormatLetterFromScratch)->Unit(benchmark::kMillisecond);

// Insertion and deletion alternate at position 10, so the paragraph is back at its original length
// after every second pass, however many iterations run.
void BM_ReformatAfterKeystrokeOnPage100(benchmark::State& state) {
    auto text = LetterEngine();
    text->FormatAll();
    TParagraph* par = text->ParagraphAt(100 * kParagraphsPerPage + 3);
    bool insert = true;
    for (auto _ : state) {
        // Fetched anew on each pass, so no line pointer is kept across a reformat.
        TLine* line = par->FirstLine().get();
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
