// Typing 10,000 characters into a 200-page letter and deleting them again with Backspace,
// each keystroke through the editing layer with its layout update, measured with the
// installed fonts through Qt. The counters give the time per keystroke of the first and the
// last thousand keystrokes of each half, which stay alike while the document grows, and the
// 99th percentile and the slowest keystroke (Enter and a line more or less paginate the
// letter once).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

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

double ThreadMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Mean of the keystroke times in [from, to), and the slowest and the 99th percentile of all.
struct KeyTimes {
    std::vector<double> us;

    double Mean(std::size_t from, std::size_t to) const {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += us[i];
        return sum / static_cast<double>(to - from);
    }
    double Percentile(double p) const {
        std::vector<double> sorted = us;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
    }
};

void BM_TypeAndDeleteInLetter(benchmark::State& state) {
    const int page = static_cast<int>(state.range(0));
    KeyTimes typing, deleting;
    for (auto _ : state) {
        state.PauseTiming();
        auto text = LetterInput();
        TParagraph* par = text->ParagraphAt(std::max(page - 1, 0) * kParagraphsPerPage + 3);
        text->SetCursor({par, par->FirstLine().get(), 10});
        typing.us.assign(kKeystrokes, 0);
        deleting.us.assign(kKeystrokes, 0);
        state.ResumeTiming();
        // The thread's own time, so that other processes on a busy machine do not count.
        auto key = [&](char16_t c, double& us) {
            const double from = ThreadMicroseconds();
            text->InputString(std::u16string_view(&c, 1));
            us = ThreadMicroseconds() - from;
        };
        for (int i = 0; i < kKeystrokes; ++i) key(KeyAt(i), typing.us[static_cast<std::size_t>(i)]);
        for (int i = 0; i < kKeystrokes; ++i)
            key(kBackspaceChar, deleting.us[static_cast<std::size_t>(i)]);
        state.PauseTiming();
        text.reset();
        state.ResumeTiming();
    }
    constexpr std::size_t n = kKeystrokes, batch = kBatch;
    state.counters["us_per_key"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2 * kKeystrokes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["type_first_1000_us"] = typing.Mean(0, batch);
    state.counters["type_last_1000_us"] = typing.Mean(n - batch, n);
    state.counters["delete_first_1000_us"] = deleting.Mean(0, batch);
    state.counters["delete_last_1000_us"] = deleting.Mean(n - batch, n);
    state.counters["type_p99_us"] = typing.Percentile(0.99);
    state.counters["delete_p99_us"] = deleting.Percentile(0.99);
    state.counters["type_max_us"] = typing.Percentile(1.0);
    state.counters["delete_max_us"] = deleting.Percentile(1.0);
}
BENCHMARK(BM_TypeAndDeleteInLetter)
    ->Arg(1)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace lks::richtext::bench
