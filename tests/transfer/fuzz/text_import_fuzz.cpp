// Writes the fuzzer's bytes as a text file and imports it: as comma-separated text with the
// column names first, then in a layout the first byte chooses (delimited or fixed, line ends,
// separator, quote), as the preview and the import read it. Anything but the import's own
// errors (a file it cannot read, a quote left open) is a finding.

#include "transfer/import_sources.h"
#include "transfer/text_layout.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace lks::transfer;

std::string FilePath() {
    static const std::string path = [] {
        std::string pattern = "/tmp/lks-text-import-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) ::close(fd);
        return pattern;
    }();
    return path;
}

void ReadAll(RecordSource& source) {
    std::vector<SourceValue> row;
    for (int records = 0; records < 10000 && source.Next(row); ++records) {
    }
    (void)source.Skipped();
    (void)source.RecordLine();
}

// Runs the import; its own errors are the answers bad input may get.
template <typename Import>
void Expecting(Import import) {
    try {
        import();
    } catch (const UnclosedQuote&) {
    } catch (const std::runtime_error& error) {
        if (typeid(error) != typeid(std::runtime_error)) throw;
    }
}

TextLayout LayoutOf(std::uint8_t choice) {
    TextLayout layout;
    layout.format = (choice & 1) != 0 ? RecordFormat::Fixed : RecordFormat::Delimited;
    layout.lineEnd = static_cast<LineEndMode>((choice >> 1) % 3);
    const char* separators[] = {",", "\t", ";", " ", ",;\t"};
    layout.separators = separators[(choice >> 3) % 5];
    layout.quote = (choice & 0x40) != 0 ? '\'' : '"';
    if ((choice & 0x80) != 0) layout.quote = '\0';
    layout.quoteAwareRecords = (choice & 0x20) == 0;
    for (const int column : {3, 1, 8, 8, 20, 12}) layout.breaks.Add(column);
    return layout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = FilePath();
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    Expecting([&] { ReadAll(*OpenTextSource(path)); });

    TextLayout layout = LayoutOf(size > 0 ? data[0] : 0);
    Expecting([&] {
        ReadAll(*OpenLaidOutTextSource(path, layout, {"A", "B", "C"}, (size & 1) != 0,
                                       (size & 2) != 0));
    });
    (void)DetectFileLineEnds(path);
    const std::vector<std::string> preview = ReadPreview(path, layout);
    DetectRecordFormat(preview, layout);
    for (const std::string& record : preview) (void)SplitFields(record, layout);
    return 0;
}
