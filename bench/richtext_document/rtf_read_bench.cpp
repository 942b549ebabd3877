// Reading a 200-page RTF letter with tables, a header, a footer and a picture: in process,
// and as a whole process that reads the file and writes its text beside LibreOffice doing the
// same (soffice --headless --convert-to txt). Both sides read the same file from /tmp and write
// a text file there, through the operating system's cache with no fsync.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/richtext_document/rtf_letter.h"
#include "richtext/document/document_reader.h"
#include "richtext/document/rtf_reader.h"
#include "richtext/document/rtf_text.h"
#include "tests/shell/child_process.h"

namespace lks::richtext {
namespace {

namespace fs = std::filesystem;

using bench::BenchFolder;
using bench::Letter;
using bench::LetterFile;

void BM_ReadRtfLetterInProcess(benchmark::State& state) {
    int paragraphs = 0;
    for (auto _ : state) {
        TRtRTFText text;
        std::istringstream in(Letter());
        TRtRtfReader reader;
        const ReadStatus status = ReadDocument(text, reader, in);
        if (status.Partial) state.SkipWithError(status.Reason.c_str());
        paragraphs = text.GetParagraphCount();
    }
    state.counters["paragraphs"] = paragraphs;
    state.counters["rtf_kib"] = static_cast<double>(Letter().size()) / 1024.0;
}
BENCHMARK(BM_ReadRtfLetterInProcess)->Unit(benchmark::kMillisecond);

void BM_RtfLetterToTextProcess(benchmark::State& state) {
    const fs::path out = bench::TimeOurConversion(state, LKS_RTF_TO_TEXT, "ours.txt");
    state.counters["txt_kib"] = static_cast<double>(fs::file_size(out)) / 1024.0;
}
BENCHMARK(BM_RtfLetterToTextProcess)->Unit(benchmark::kMillisecond);

void BM_LibreOfficeRtfLetterToText(benchmark::State& state) {
    bench::TimeLibreOfficeConversion(state, "txt:Text (encoded):UTF8");
}
BENCHMARK(BM_LibreOfficeRtfLetterToText)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lks::richtext
