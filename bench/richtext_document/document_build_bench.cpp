// Builds a 200-page letter paragraph by paragraph and copies its text out, reporting the
// time and the memory it takes.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/richtext_document/letter_document.h"
#include "richtext/document/rtf_text.h"

namespace lks::richtext {
namespace {

using bench::BuildLetter;
using bench::HeapInUse;
using bench::kPages;
using bench::kParagraphsPerPage;

// Peak resident size of the process, and the heap a document holds.
void ReportMemory(benchmark::State& state, size_t documentBytes) {
    // The peak belongs to the process and never falls, so a benchmark that runs later also shows
    // what earlier ones reached. Only document_heap_kib speaks for a single document.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
    state.counters["document_heap_kib"] = static_cast<double>(documentBytes) / 1024.0;
}

// The timed part covers making, filling, counting and destroying the text.
void BM_BuildDocument(benchmark::State& state) {
    int pages = 0;
    size_t documentBytes = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        TRtRTFText text;
        BuildLetter(text);
        // Taken while the text is still alive. It is destroyed at the end of the iteration, before
        // the next one reads its own starting figure.
        documentBytes = HeapInUse() - before;
        pages = text.CountPages();
        benchmark::DoNotOptimize(text.FirstPar());
    }
    state.counters["pages"] = pages;
    state.counters["paragraphs"] = kPages * kParagraphsPerPage;
    ReportMemory(state, documentBytes);
}
BENCHMARK(BM_BuildDocument)->Unit(benchmark::kMillisecond);

void BM_CopyDocument(benchmark::State& state) {
    const size_t before = HeapInUse();
    TRtRTFText text;
    BuildLetter(text);
    const size_t documentBytes = HeapInUse() - before;
    // With empty buffers the call yields just the character count, which then sizes the real ones,
    // with one element to spare.
    const int32_t count = text.CopyText({}, {});
    std::vector<char16_t> chars(static_cast<size_t>(count) + 1);
    std::vector<TAttr> attrs(chars.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.CopyText(chars, attrs));
    }
    state.counters["characters"] = count;
    // Each character moves one char16_t and one TAttr, so both sizes count towards the throughput.
    state.SetBytesProcessed(state.iterations() * count * (sizeof(char16_t) + sizeof(TAttr)));
    ReportMemory(state, documentBytes);
}
BENCHMARK(BM_CopyDocument)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::richtext
