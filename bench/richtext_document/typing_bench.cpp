// Types 10,000 characters one by one into a 200-page letter with undo recording on, as the
// editing layer records typing: a text step before each keystroke, and for Enter a copy of
// the paragraph and an inserted-paragraph step. Reports the time per keystroke and how much
// the heap grows (the typed text and the undo steps).
#include <benchmark/benchmark.h>

#include <string_view>

#include "bench/richtext_document/letter_document.h"
#include "richtext/document/rtf_text.h"

namespace lks::richtext {
namespace {

constexpr int kKeystrokes = 10000;
constexpr int kWordLength = 6;        // a blank after every five letters
constexpr int kParagraphLength = 60;  // Enter after sixty characters

enum Grouping { kGroupPerWord = 0, kGroupPerKeystroke = 1 };

struct Typist {
    TRtRTFText& text;
    Grouping grouping;
    TParagraph* par;
    TLine* line;
    int32_t pos;

    void Key(int n) {
        const bool enter = n % kParagraphLength == kParagraphLength - 1;
        const bool blank = n % kWordLength == kWordLength - 1;
        if (grouping == kGroupPerKeystroke || enter || blank) text.NextUndoGroup();
        if (enter) {
            text.SaveUndo(par, usParagraph, ukInput);
            text.SplitParagraph(par, line, pos);
            par = par->Next().get();
            text.SaveUndo(par, usParInserted, ukInput);
            line = par->FirstLine().get();
            pos = 0;
            return;
        }
        text.SaveUndo(par, usParagraphText, ukInput);
        if (text.InsertChar(par, line, blank ? u' ' : u'a' + n % 26, pos)) ++pos;
    }
};

void BM_TypeWithUndo(benchmark::State& state) {
    const auto grouping = static_cast<Grouping>(state.range(0));
    double growth = 0;
    double steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TRtRTFText text;
        bench::BuildLetter(text);
        text.Options().EditOptions.Include(TRtEditOption::rtActivateUndo);
        // Start in the middle of page 100.
        TParagraph* par = text.ParagraphAt(bench::kPages / 2 * bench::kParagraphsPerPage + 4);
        Typist typist{text, grouping, par, par->FirstLine()->Next().get(), 30};
        const size_t before = bench::HeapInUse();
        state.ResumeTiming();

        for (int n = 0; n < kKeystrokes; ++n) typist.Key(n);

        state.PauseTiming();
        growth = static_cast<double>(bench::HeapInUse() - before);
        steps = static_cast<double>(text.UndoSteps().size());
        benchmark::DoNotOptimize(text.FirstPar());
        state.ResumeTiming();
    }
    state.counters["time_per_keystroke"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kKeystrokes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["heap_growth_kib"] = growth / 1024.0;
    state.counters["heap_growth_per_keystroke_b"] = growth / kKeystrokes;
    state.counters["undo_steps"] = steps;
}
BENCHMARK(BM_TypeWithUndo)
    ->ArgName("group_per_keystroke")
    ->Arg(kGroupPerWord)
    ->Arg(kGroupPerKeystroke)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::richtext
