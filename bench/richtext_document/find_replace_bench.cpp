// Find and replace over a 200-page letter: replacing 10,000 placeholders in one ReplaceAll,
// and the forward search's throughput over the whole text (a pattern that never matches, so
// every character is compared, with and without regard to case).
#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>

#include "bench/richtext_document/letter_document.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/text_finder.h"

namespace lks::richtext {
namespace {

constexpr int kPlaceholders = 10000;
constexpr std::u16string_view kPlaceholder = u"[Name]";
constexpr std::u16string_view kReplacement = u"Margaret Thompson";
constexpr int32_t kSecondPlaceholderAt = 34;

void Overwrite(TLine& line, int32_t at, std::u16string_view chars) {
    for (std::size_t i = 0; i < chars.size(); ++i) line.Chars()[at + i] = chars[i];
}

// Puts the placeholder at the start of every line and a second one into the first lines
// until there are kPlaceholders.
void PlacePlaceholders(TRtRTFText& text) {
    int placed = 0;
    for (int pass = 0; pass < 2 && placed < kPlaceholders; ++pass) {
        for (TParagraph* p = text.FirstPar(); p != nullptr && placed < kPlaceholders;
             p = p->Next().get()) {
            for (TLine* l = p->FirstLine().get(); l != nullptr && placed < kPlaceholders;
                 l = l->Next().get()) {
                Overwrite(*l, pass == 0 ? 0 : kSecondPlaceholderAt, kPlaceholder);
                ++placed;
            }
        }
    }
}

int64_t TextLength(const TRtRTFText& text) {
    int64_t length = 0;
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get())
        length += ParagraphTextLength(*p) + 1;
    return length;
}

void BM_ReplaceAll(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto text = std::make_unique<TRtRTFText>();
        bench::BuildLetter(*text);
        PlacePlaceholders(*text);
        TRtTextFinder finder;
        finder.SetSearchedText(text.get());
        finder.ToStart();
        state.ResumeTiming();
        const int32_t replaced = finder.ReplaceAll(kPlaceholder, kReplacement);
        state.PauseTiming();
        if (replaced != kPlaceholders) state.SkipWithError("wrong number of replacements");
        text.reset();  // freed outside the timing
        state.ResumeTiming();
    }
    state.counters["replacements/s"] = benchmark::Counter(
        static_cast<double>(kPlaceholders) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): 1 compares exactly, 0 ignores case.
void BM_SearchForward(benchmark::State& state) {
    TRtRTFText text;
    bench::BuildLetter(text);
    TRtTextFinder finder;
    finder.SetSearchedText(&text);
    finder.Options().CaseExact = state.range(0) == 1;
    for (auto _ : state) {
        finder.ToStart();
        if (finder.FindNext(u"zebra")) state.SkipWithError("found a pattern that is not there");
    }
    state.counters["chars/s"] = benchmark::Counter(
        static_cast<double>(TextLength(text)) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SearchForward)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::richtext
