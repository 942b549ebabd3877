// Reading vCard files whose lines run on over many lines: a quoted-printable value continued by
// soft breaks, and the same after a long run of parameters. Each run of lines is read in one
// pass, so the time per line stays flat as the run grows (complexity O(N)).

#include <benchmark/benchmark.h>

#include <string>

#include "transfer/vcard_reader.h"

namespace lks::transfer {
namespace {

// A card whose note continues over `lines` soft-broken lines; `head` characters of parameters
// before its colon, or none and no colon at all.
std::string SoftBreakCard(int lines, int head) {
    std::string card = "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE";
    if (head > 0) card += ";X-PAD=" + std::string(static_cast<std::size_t>(head), 'a') + ":";
    card += "=\r\n";
    for (int i = 0; i < lines; ++i) card += "abcdefgh=\r\n";
    return card + "end\r\nEND:VCARD\r\n";
}

void BM_SoftBreakRunWithoutColon(benchmark::State& state) {
    const std::string card = SoftBreakCard(static_cast<int>(state.range(0)), 0);
    for (auto _ : state) benchmark::DoNotOptimize(ReadVCards(card));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * card.size()));
}
BENCHMARK(BM_SoftBreakRunWithoutColon)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

void BM_SoftBreakRunAfterLongParameters(benchmark::State& state) {
    const std::string card = SoftBreakCard(static_cast<int>(state.range(0)), 100'000);
    for (auto _ : state) benchmark::DoNotOptimize(ReadVCards(card));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * card.size()));
}
BENCHMARK(BM_SoftBreakRunAfterLongParameters)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Complexity();

}  // namespace
}  // namespace lks::transfer
