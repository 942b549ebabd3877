// Writing RTF: the 200-page letter written in process, and as a whole process that reads the
// file and writes it again as RTF beside LibreOffice doing the same (soffice --headless
// --convert-to rtf); both sides read and write files in /tmp through the operating system's
// cache with no fsync. Then the save of a letter holding a 10 MB picture, with the growth of
// the process's peak memory it causes.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/richtext_document/rtf_letter.h"
#include "richtext/document/document_reader.h"
#include "richtext/document/picture_object.h"
#include "richtext/document/rtf_reader.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/rtf_writer.h"
#include "tests/shell/child_process.h"

namespace lks::richtext {
namespace {

namespace fs = std::filesystem;

using bench::BenchFolder;
using bench::Letter;
using bench::LetterFile;

double PeakRssMib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void BM_WriteRtfLetterInProcess(benchmark::State& state) {
    TRtRTFText text;
    std::istringstream in(Letter());
    TRtRtfReader reader;
    if (ReadDocument(text, reader, in).Partial) state.SkipWithError("the letter reads partly");
    std::size_t size = 0;
    for (auto _ : state) {
        TRtRtfWriter writer;
        writer.SetSource(&text);
        std::ostringstream out;
        if (writer.Execute(out) != kWriteOk) state.SkipWithError("the writer failed");
        size = out.view().size();
    }
    state.counters["paragraphs"] = text.GetParagraphCount();
    state.counters["rtf_kib"] = static_cast<double>(size) / 1024.0;
}
BENCHMARK(BM_WriteRtfLetterInProcess)->Unit(benchmark::kMillisecond);

void BM_RtfLetterToRtfProcess(benchmark::State& state) {
    const fs::path out = bench::TimeOurConversion(state, LKS_RTF_TO_TEXT, "ours.rtf");
    state.counters["rtf_kib"] = static_cast<double>(fs::file_size(out)) / 1024.0;
}
BENCHMARK(BM_RtfLetterToRtfProcess)->Unit(benchmark::kMillisecond);

void BM_LibreOfficeRtfLetterToRtf(benchmark::State& state) {
    bench::TimeLibreOfficeConversion(state, "rtf");
    std::error_code ec;
    state.counters["rtf_kib"] =
        static_cast<double>(fs::file_size(BenchFolder() / "soffice" / "letter.rtf", ec)) / 1024.0;
}
BENCHMARK(BM_LibreOfficeRtfLetterToRtf)->Unit(benchmark::kMillisecond)->Iterations(3);

// A bitmap file of about 10 MB: 1870 x 1870 pixels of 24 bits.
std::string LargeBitmap() {
    constexpr int32_t kSide = 1870;
    std::string dib(40, '\0');
    const auto put32 = [&dib](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, kSide);
    put32(8, kSide);
    dib[12] = 1;
    dib[14] = 24;
    const std::size_t row = (std::size_t{kSide} * 3 + 3) / 4 * 4;
    dib.reserve(dib.size() + row * kSide);
    for (int32_t y = 0; y < kSide; ++y)
        for (std::size_t x = 0; x < row; ++x) dib.push_back(static_cast<char>((x + y) & 0xFF));
    return BitmapFileFromDib(dib);
}

void BM_SaveLetterWith10MBPicture(benchmark::State& state) {
    TRtRTFTextIo text;
    {
        std::istringstream in(bench::MakeRtfLetter(2));
        text.LoadFromStream(in);
    }
    auto image = std::make_shared<TRtOImage>();
    image->SetBitmapFile(LargeBitmap());
    TTextObj* record = text.AddTextObject(image);
    record->Width = 8000;
    record->Height = 8000;
    text.InsertTextInParagraph(*text.FirstPar(), 0, nullptr, std::u16string(1, kObjectChar));
    for (TLine* line = text.FirstPar()->FirstLine().get(); line != nullptr;
         line = line->Next().get()) {
        if (line->Length() == 0 || line->Chars()[0] != kObjectChar) continue;
        line->Attrs()[0].Style.Include(TOneWrtStyle::afsIsObject);
        line->Attrs()[0].Tag = record->Id;
        break;
    }

    const fs::path file = BenchFolder() / "picture.rtf";
    const double before = PeakRssMib();
    for (auto _ : state) {
        text.SaveToFile(file);
        if (text.LastIOResult() != 0) state.SkipWithError("the save failed");
    }
    state.counters["picture_mib"] = static_cast<double>(image->Data().size()) / 1048576.0;
    state.counters["rtf_mib"] = static_cast<double>(fs::file_size(file)) / 1048576.0;
    state.counters["peak_rss_growth_mib"] = PeakRssMib() - before;
}
BENCHMARK(BM_SaveLetterWith10MBPicture)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace lks::richtext
