// Writes the fuzzer's bytes as a dBase table and its memo file (the bytes before the first
// 0xFF 0x00 0xFF, then those after it) and imports every record. Anything but the reader's
// error for a file that is no dBase table is a finding.

#include "addresses/dbf_file.h"
#include "transfer/import_sources.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Folder() {
    static const std::string path = [] {
        std::string pattern = "/tmp/lks-dbase-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return path;
}

void Write(const std::string& path, std::string_view bytes) {
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = bytes.find(std::string_view("\xFF\x00\xFF", 3));
    const std::string table = Folder() + "/IMPORT.DBF";
    Write(table, bytes.substr(0, cut));
    Write(Folder() + "/IMPORT.dbt",
          cut == std::string_view::npos ? std::string_view() : bytes.substr(cut + 3));
    try {
        const auto source = lks::transfer::OpenDbaseSource(table);
        (void)source->Columns();
        std::vector<lks::transfer::SourceValue> row;
        while (source->Next(row)) {
        }
        (void)source->Skipped();
    } catch (const lks::addresses::DbfFileError&) {
    }
    return 0;
}
