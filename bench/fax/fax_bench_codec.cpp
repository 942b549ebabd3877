// fax_bench_codec encode RAW FXF   codes a 1728-pixel fine page (raw rows, 1 black) as FXF
// fax_bench_codec decode FXF RAW   decodes page 1 of an FXF file to raw rows
// fax_bench_codec view FXF REPORT  decodes every page and keeps them, as the viewer does
//                                  with the whole fax loaded; writes the bytes held and
//                                  the process's peak resident memory in KB to REPORT

#include "fax/fxf_file.h"
#include "fax/fxf_page_decoder.h"
#include "fax/t4_line_encoder.h"
#include "tests/fax/fax_pages.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace lks::fax;

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "encode") == 0) {
        const std::vector<std::uint8_t> raw = testing::ReadBytes(argv[2]);
        const std::size_t rows = raw.size() / 216;
        FxfWriter writer(argv[3], "BENCH", DosDateTimeNow());
        writer.BeginPage(kFxfFine);
        T4LineEncoder encoder;
        std::vector<std::uint8_t> page;
        for (std::size_t y = 0; y < rows; ++y) {
            const auto line = encoder.EncodeLine(std::span(raw.data() + y * 216, 216));
            page.insert(page.end(), line.begin(), line.end());
        }
        const auto end = T4LineEncoder::EndOfPage();
        page.insert(page.end(), end.begin(), end.end());
        writer.WriteImage(page);
        writer.Finish();
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "decode") == 0) {
        FxfPageDecoder decoder;
        decoder.ClearDecoderOptions(kDecodeYield | kDecodeDoubleHeight);
        FaxBitmap bitmap;
        if (decoder.DecodeFxfPage(argv[2], 1, false, bitmap) != 0) return 1;
        testing::WriteBytes(argv[3], bitmap.bits);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "view") == 0) {
        FxfFileHeader header;
        if (ReadFxfHeader(argv[2], header) != 0) return 1;
        FxfPageDecoder decoder;
        std::vector<FaxBitmap> pages(header.pageCount);
        for (int page = 1; page <= header.pageCount; ++page)
            if (decoder.DecodeFxfPage(argv[2], page, true, pages[page - 1]) != 0) return 1;
        std::size_t bytes = 0;
        for (const FaxBitmap& page : pages) bytes += page.bits.size();
        // The high-water mark of this process alone (it starts afresh at exec).
        long peakKb = 0;
        if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, status))
                if (std::sscanf(line, "VmHWM: %ld kB", &peakKb) == 1) break;
            std::fclose(status);
        }
        if (std::FILE* report = std::fopen(argv[3], "w")) {
            std::fprintf(report, "%zu %ld\n", bytes, peakKb);
            std::fclose(report);
        }
        return 0;
    }
    std::fprintf(stderr,
                 "usage: fax_bench_codec encode RAW FXF | decode FXF RAW | view FXF REPORT\n");
    return 2;
}
