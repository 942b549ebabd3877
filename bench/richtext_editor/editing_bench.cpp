// Typing 10,000 characters into a 200-page letter and deleting them again with Backspace,
// each keystroke through the editing layer with its layout update, measured with the
// installed fonts through Qt. The counters give the time per keystroke of the first and the
// last thousand keystrokes of each half, which stay alike while the document grows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/richtext_document/letter_document.h"
#include "bench/richtext_editor/letter_engine.h"
#include "richtext/editor/text_input.h"

namespace lks::richtext::bench {
namespace {

constexpr int kKeystrokes = 10000;
constexpr int kBatch = 1000;

std::unique_ptr<TRtRTFTextInput> LetterInput() {
    auto text = std::make_unique<TRtRTFTextInput>();
    text->SetFontMetrics(&QtMetrics());
    text->Header().AddFontName("Times New Roman");
    text->CurrentAttr().Size = 12;
    text->SetSuspendFormatting(true);
    BuildLetter(*text);
    text->SetSuspendFormatting(false);
    text->FormatAll();
    text->SetClientSize(800, 600);
    text->Options().EditOptions.Include(TRtEditOption::rtActivateUndo);
    return text;
}

// What a user types: words, a blank after each, a new paragraph every few lines.
char16_t KeyAt(int i) {
    static const std::u16string words = u"Dear customer we thank you for your order of ";
    if (i % 400 == 399) return u'\r';
    return words[static_cast<std::size_t>(i) % words.size()];
}

void BM_TypeAndDeleteInLetter(benchmark::State& state) {
    const int page = static_cast<int>(state.range(0));
    double typeFirst = 0, typeLast = 0, deleteFirst = 0, deleteLast = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto text = LetterInput();
        TParagraph* par = text->ParagraphAt(std::max(page - 1, 0) * kParagraphsPerPage + 3);
        text->SetCursor({par, par->FirstLine.get(), 10});
        state.ResumeTiming();
        using Clock = std::chrono::steady_clock;
        auto batchStart = Clock::now();
        auto perKey = [&](Clock::time_point from) {
            return std::chrono::duration<double, std::micro>(Clock::now() - from).count() / kBatch;
        };
        for (int i = 0; i < kKeystrokes; ++i) {
            const char16_t c = KeyAt(i);
            text->InputString(std::u16string_view(&c, 1));
            if (i % kBatch == kBatch - 1) {
                if (i == kBatch - 1) typeFirst = perKey(batchStart);
                if (i == kKeystrokes - 1) typeLast = perKey(batchStart);
                batchStart = Clock::now();
            }
        }
        const char16_t backspace = kBackspaceChar;
        for (int i = 0; i < kKeystrokes; ++i) {
            text->InputString(std::u16string_view(&backspace, 1));
            if (i % kBatch == kBatch - 1) {
                if (i == kBatch - 1) deleteFirst = perKey(batchStart);
                if (i == kKeystrokes - 1) deleteLast = perKey(batchStart);
                batchStart = Clock::now();
            }
        }
        state.PauseTiming();
        text.reset();
        state.ResumeTiming();
    }
    state.counters["us_per_key"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2 * kKeystrokes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["type_first_1000_us"] = typeFirst;
    state.counters["type_last_1000_us"] = typeLast;
    state.counters["delete_first_1000_us"] = deleteFirst;
    state.counters["delete_last_1000_us"] = deleteLast;
}
BENCHMARK(BM_TypeAndDeleteInLetter)
    ->Arg(1)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace lks::richtext::bench
