// Merge printing: 5,000 address records merged one after another into a two-page letter with
// ten fields, as the letter editor does for each printed letter. Reports the time per record
// and how the heap in use moves between the early records and the last one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/richtext_document/letter_document.h"
#include "richtext/document/mail_merge.h"
#include "richtext/document/rtf_text_io.h"

namespace lks::richtext {
namespace {

constexpr int kRecords = 5000;
constexpr int kLetterPages = 2;
const std::vector<std::string> kFields = {"TITLE", "FIRST", "LAST", "COMPANY", "STREET",
                                          "CITY",  "STATE", "ZIP",  "PHONE",   "NOTE"};

// Appends a paragraph of text in which every '%' stands for the next field's marker.
void AddParagraph(TRtRTFTextIo& text, TParagraph*& p, const std::u16string& written,
                  int& nextField) {
    if (p != nullptr)
        text.InsertParagraph(p, static_cast<int32_t>(written.size()));
    else
        p = text.FirstPar();
    TLine& line = *p->FirstLine();
    const auto length = static_cast<int32_t>(written.size());
    if (line.Capacity() <= length) text.ReallocLine(line, length + 4);
    TAttr plain = text.CurrentAttr();
    plain.Width = 7;
    for (int32_t i = 0; i < length; ++i) {
        line.Chars()[i] = written[i];
        line.Attrs()[i] = plain;
        if (written[i] == u'%') {
            const std::string& name = kFields[static_cast<size_t>(nextField++ % kFields.size())];
            int32_t key = text.MergeFieldList().FindKeyByName(name);
            if (key == 0) key = text.MergeFieldList().AddName(name, {});
            line.Attrs()[i].Style.Include(TOneWrtStyle::afsIsInsertpoint);
            line.Attrs()[i].Tag = static_cast<uint16_t>(key);
        }
    }
    line.SetLength(length);
    line.Chars()[length] = u'\0';
    line.Attrs()[length] = plain;
    p->SetParFlags(p->ParFlags() & ~kParPageBreak);
}

// Address block and salutation on page one, body text, and the fields again in the closing.
void BuildLetter(TRtRTFTextIo& text) {
    TParagraph* p = nullptr;
    int field = 0;
    for (const char16_t* line : {u"% % %", u"%", u"%", u"% % %", u"Phone: %", u"Re: %"})
        AddParagraph(text, p, line, field);
    AddParagraph(text, p, u"Dear % %,", field = 0);
    const std::u16string body(400, u'x');
    for (int page = 0; page < kLetterPages; ++page) {
        for (int i = 0; i < bench::kParagraphsPerPage; ++i) {
            AddParagraph(text, p, body, field);
            if (i == 0 && page > 0) p->SetParFlags(p->ParFlags() | kParPageBreak);
        }
    }
    AddParagraph(text, p, u"Yours, for % % of %", field = 0);
}

void BM_MergeRecords(benchmark::State& state) {
    TRtRTFTextIo text;
    BuildLetter(text);
    int record = 0;
    text.SetOnMailMergeGetText([&record](const std::string& name, TRtMMInsertTextContents& c) {
        // Values of varying length, as addresses have.
        c.Value = name + " " + std::to_string(record) +
                  std::string(static_cast<size_t>(record % 17), 'a');
    });
    size_t earlyHeap = 0;
    size_t lateHeap = 0;
    std::chrono::duration<double, std::micro> elapsed{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (record = 0; record < kRecords; ++record) {
            text.MergeText();
            if (record == 100) earlyHeap = bench::HeapInUse();
        }
        elapsed += std::chrono::steady_clock::now() - start;
        lateHeap = bench::HeapInUse();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["us_per_record"] =
        elapsed.count() / static_cast<double>(state.iterations() * kRecords);
    state.counters["heap_growth_bytes"] =
        static_cast<double>(lateHeap) - static_cast<double>(earlyHeap);
    state.counters["fields"] = static_cast<double>(text.MergeFieldList().Count());
    state.counters["pages"] = text.PageCount();
}
BENCHMARK(BM_MergeRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lks::richtext
