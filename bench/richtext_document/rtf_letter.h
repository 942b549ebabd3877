#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace lks::richtext::bench {

// A 200-page RTF letter as a word processor writes one: a font, colour and style table, a
// header and a footer, a logo picture, body paragraphs with bold and italic runs, a table of
// three rows on every page and a page break before every page.
std::string MakeRtfLetter(int pages);

// A temporary folder of the benchmark process, removed when it ends.
const std::filesystem::path& BenchFolder();
// The 200-page letter, and the same written to letter.rtf in BenchFolder.
const std::string& Letter();
const std::filesystem::path& LetterFile();

// Times the conversion tool (a whole process) turning LetterFile into out in BenchFolder;
// answers out's path.
std::filesystem::path TimeOurConversion(benchmark::State& state, const char* tool,
                                        const std::string& out);
// Times LibreOffice turning LetterFile into format in BenchFolder/soffice, after a first,
// untimed start that sets up its profile.
void TimeLibreOfficeConversion(benchmark::State& state, const std::string& format);

}  // namespace lks::richtext::bench
