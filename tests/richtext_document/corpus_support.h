#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lks::richtext::testing {

// One document of the corpus: its file name and contents, and whether the layout engine lays
// out everything in it (else why not).
struct CorpusSource {
    std::string Name;  // with its extension: ".fodt" for LibreOffice, ".html" for the others
    std::string Contents;
    std::string NotLaidOut;  // empty when the engine lays out all it holds
};

// Documents for LibreOffice to convert: letters, tables with shading and merged cells, nested
// tables, lists and lists inside lists, references to bookmarks, fields with fixed results,
// the document's counts of pages, words and characters,
// footnotes and end notes, PNG, JPEG and WMF pictures, colours, sections, text of several
// scripts and a letter of 200 pages.
std::vector<CorpusSource> OfficeCorpus();
// Web pages for AbiWord and pandoc to convert: headings, runs, lists, a table, scripts.
std::vector<CorpusSource> WebCorpus();

// RTF as other word processors write it where no peer here writes the same: lists that
// paragraph styles define, with no label text in the paragraphs.
std::vector<CorpusSource> WrittenCorpus();

// A flat LibreOffice document of the corpus's look (letter paper, inch margins, 12-point
// Liberation Serif) holding the given body, and a paragraph of it.
std::string OfficeText(const std::string& body);
std::string OfficeParagraph(const std::string& inner);

// Writes the sources into folder; answers their paths.
std::vector<std::filesystem::path> WriteCorpus(const std::vector<CorpusSource>& sources,
                                               const std::filesystem::path& folder);

// Lines of plain text compared as LibreOffice shows a list: the blanks before a list label
// and the tab after it count as one blank.
std::vector<std::string> ComparableLines(std::vector<std::string> lines);

}  // namespace lks::richtext::testing
