// Writes the fuzzer's bytes as a file, reads its headers and decodes every page it claims,
// in both decoder modes; then decodes the bytes as a page image held in memory. Anything but
// a result code is a finding.

#include "fax/fxf_file.h"
#include "fax/fxf_page_decoder.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace {

std::string FilePath() {
    static const std::string path = [] {
        std::string pattern = "/tmp/lks-fxf-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) ::close(fd);
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lks::fax;
    const std::string path = FilePath();
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    FxfFileHeader header;
    if (ReadFxfHeader(path, header) == 0) {
        FxfPageDecoder decoder;
        decoder.SetWhitespaceLimits(4, 1);
        const int pages = header.pageCount < 8 ? header.pageCount : 8;
        for (int page = 0; page <= pages + 1; ++page) {
            FxfPageHeader pageHeader;
            ReadFxfPageHeader(path, page, pageHeader);
            FaxBitmap bitmap;
            decoder.DecodeFxfPage(path, page, page % 2 == 0, bitmap);
            decoder.SetDecoderOptions(kDecodeHalfWidth);
        }
    }
    FxfPageDecoder memory;
    FaxBitmap bitmap;
    const std::uint16_t flags = size > 0 ? data[0] & 7 : 0;
    memory.DecodeImage(std::span(data, size), flags, false, bitmap);
    return 0;
}
