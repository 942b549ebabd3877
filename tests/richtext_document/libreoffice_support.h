#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "richtext/document/rtf_text.h"

namespace lks::richtext::testing {

std::string ReadFile(const std::filesystem::path& path);

// The LibreOffice documents of tests/fixtures/rtf, in name order.
std::vector<std::filesystem::path> RtfFixtureDocuments();

// The lines of a text file, without a byte-order mark, CRs or trailing empty lines.
std::vector<std::string> Lines(std::string text);

// The body's text as LibreOffice writes a text file: one line per paragraph and line break,
// pictures left out.
std::vector<std::string> ModelLines(const TRtRTFText& text);

// What a program found on PATH writes to its standard output, run with an argument list (no
// shell) to its end; empty when it cannot start.
std::string ProgramOutput(const std::vector<std::string>& args);

// A private LibreOffice profile in a temporary folder, removed at the end.
class LibreOffice {
  public:
    LibreOffice();
    ~LibreOffice();
    LibreOffice(const LibreOffice&) = delete;
    LibreOffice& operator=(const LibreOffice&) = delete;

    const std::filesystem::path& Folder() const { return dir_; }
    // Converts every file to format into folder, in one run; answers soffice's exit code.
    int Convert(const std::vector<std::filesystem::path>& files, const std::string& format,
                const std::filesystem::path& folder) const;
    // The same, through a cache in the build folder that every test process of one run
    // shares: a file's conversion is made once for its name, contents and format, by one
    // process at a time, and copied into folder.
    int ConvertCached(const std::vector<std::filesystem::path>& files, const std::string& format,
                      const std::filesystem::path& folder) const;

  private:
    std::filesystem::path dir_;
};

}  // namespace lks::richtext::testing
