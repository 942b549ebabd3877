// Builds a 200-page letter paragraph by paragraph and copies its text out, reporting the
// time and the memory it takes.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "richtext/document/rtf_text.h"

namespace lks::richtext {
namespace {

constexpr int kPages = 200;
constexpr int kParagraphsPerPage = 9;
constexpr int kLinesPerParagraph = 5;
constexpr int kCharsPerLine = 68;

// One layout line of letter text, with a few characters from beyond Windows-1252.
std::u16string LineText(int n) {
    static const std::u16string words[] = {u"Dear",  u"customer,", u"thank", u"you",  u"for",
                                           u"your",  u"order",     u"from",  u"Łódź", u"and",
                                           u"Ωμέγα", u"東京",      u"we",    u"will", u"deliver"};
    std::u16string line;
    for (int i = n; static_cast<int>(line.size()) < kCharsPerLine; ++i) {
        line.append(words[i % 15]);
        line.push_back(u' ');
    }
    line.resize(kCharsPerLine);
    return line;
}

void FillLine(TRtRTFText& text, TLine& line, const std::u16string& chars) {
    const auto length = static_cast<int32_t>(chars.size());
    if (line.Capacity() <= length) text.ReallocLine(line, length + 4);
    std::copy(chars.begin(), chars.end(), line.Chars.begin());
    line.Length = length;
    line.Chars[length] = u'\0';
    TAttr attr = text.CurrentAttr;
    attr.Width = 7;
    std::fill(line.Attrs.begin(), line.Attrs.begin() + length + 1, attr);
}

void BuildDocument(TRtRTFText& text) {
    TParagraph* p = text.FirstPar();
    for (int page = 0; page < kPages; ++page) {
        for (int par = 0; par < kParagraphsPerPage; ++par) {
            if (page > 0 || par > 0) text.InsertParagraph(p, kCharsPerLine);
            // Properties follow from the paragraph before; only a page's first one breaks.
            p->ParFlags = kParNeedsFormat | (par == 0 && page > 0 ? kParPageBreak : 0);
            TLine* line = p->FirstLine.get();
            for (int l = 0; l < kLinesPerParagraph; ++l) {
                if (l > 0) text.InsertLine(*p, line, kCharsPerLine);
                FillLine(text, *line, LineText(page + par + l));
            }
        }
    }
}

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// Peak resident size of the process, and the heap a document holds.
void ReportMemory(benchmark::State& state, size_t documentBytes) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
    state.counters["document_heap_kib"] = static_cast<double>(documentBytes) / 1024.0;
}

void BM_BuildDocument(benchmark::State& state) {
    int pages = 0;
    size_t documentBytes = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        TRtRTFText text;
        BuildDocument(text);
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
    BuildDocument(text);
    const size_t documentBytes = HeapInUse() - before;
    const int32_t count = text.CopyText({}, {});
    std::vector<char16_t> chars(static_cast<size_t>(count) + 1);
    std::vector<TAttr> attrs(chars.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.CopyText(chars, attrs));
    }
    state.counters["characters"] = count;
    state.SetBytesProcessed(state.iterations() * count * (sizeof(char16_t) + sizeof(TAttr)));
    ReportMemory(state, documentBytes);
}
BENCHMARK(BM_CopyDocument)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::richtext
