// lks_make_zip_data CODES_JS FOLDER
// Writes the ten ZIP data files of FOLDER from the "zipcodes" package's lib/codes.js.

#include "addresses/tools/zip_codes_source.h"
#include "addresses/zip_data_file.h"
#include "platform/posix_io.h"

#include <fcntl.h>

#include <exception>
#include <filesystem>
#include <iostream>

// Exits with 2 for a wrong argument count, with 1 when reading, parsing or writing fails, and with
// 0 once the number of written codes is printed.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: lks_make_zip_data CODES_JS FOLDER\n";
        return 2;
    }
    try {
        const lks::platform::UniqueFd fd = lks::platform::OpenFile(argv[1], O_RDONLY | O_CLOEXEC);
        std::optional<std::string> source;
        if (fd.IsOpen()) source = lks::platform::ReadToEnd(fd.Get());
        // Also unset when the file did not open, so one message covers both cases.
        if (!source) {
            std::cerr << "lks_make_zip_data: cannot read " << argv[1] << "\n";
            return 1;
        }
        const auto rows = lks::addresses::ReadZipCodesSource(*source);
        // Reached only after the source has parsed, so a bad codes file throws before the folder
        // is made.
        std::filesystem::create_directories(argv[2]);
        const std::size_t written = lks::addresses::WriteZipDataFiles(argv[2], rows);
        std::cout << "lks_make_zip_data: " << written << " ZIP codes written to " << argv[2]
                  << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "lks_make_zip_data: " << e.what() << "\n";
        return 1;
    }
}
