// Pagination of a 200-page letter: the whole text, and again from an edited paragraph on
// page 100 (only the lines from there on are placed).
#include <benchmark/benchmark.h>

#include "bench/richtext_document/letter_document.h"
#include "richtext/document/rtf_text_io.h"

namespace lks::richtext {
namespace {

using bench::BuildLetter;
using bench::kPages;
using bench::kParagraphsPerPage;

constexpr uint16_t kLineHeight = 240;  // 10-point text, twips

// The letter in twips with every line measured as the layout would leave it.
void BuildMeasuredLetter(TRtRTFTextIo& text) {
    text.Options().ScreenResMode = TRtScreenResMode::rm1440;
    TTextHeader& h = text.Header();
    h.SetResolutionX(1440);
    h.SetResolutionY(1440);
    BuildLetter(text);
    for (TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get())
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            l->SetHeight(kLineHeight);
}

void BM_PaginateDocument(benchmark::State& state) {
    TRtRTFTextIo text;
    BuildMeasuredLetter(text);
    for (auto _ : state) benchmark::DoNotOptimize(text.Paginate());
    state.counters["pages"] = text.PageCount();
}
BENCHMARK(BM_PaginateDocument)->Unit(benchmark::kMillisecond);

void BM_PaginateAfterEditOnPage100(benchmark::State& state) {
    TRtRTFTextIo text;
    BuildMeasuredLetter(text);
    text.Paginate();
    TParagraph* edited = text.ParagraphAt(kPages / 2 * kParagraphsPerPage + 3);
    TLine* line = edited->FirstLine().get();
    bool taller = false;
    for (auto _ : state) {
        taller = !taller;  // the edit makes a line taller or gives the height back
        line->SetHeight(taller ? 2 * kLineHeight : kLineHeight);
        benchmark::DoNotOptimize(text.Paginate(edited));
    }
    state.counters["pages"] = text.PageCount();
}
BENCHMARK(BM_PaginateAfterEditOnPage100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lks::richtext
