#pragma once

// The pick lists of data entry: name prefixes ("PREFIXES.CFG"), categories ("CATEG.CFG") and
// envelope notes ("NOTELIST.CFG"), each a plain text file in the configuration folder with one
// item per line, in list order. An empty line is an item of empty text. Files are read as UTF-8
// when they are valid UTF-8 and as Windows-1252 otherwise; they are written as UTF-8 with lines
// ended by CR LF, in one atomic step.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::addresses {

using PickList = std::vector<std::string>;  // UTF-8 items

PickList DefaultTitles();
PickList DefaultCategories();

// The items of a list's text: one per line ("\r\n" or "\n"); the end of the last line is
// optional, so "A\r\nB\r\n" and "A\r\nB" both hold two items.
PickList SplitPickList(std::string_view text);

// The file's items; nullopt when the file is missing or cannot be read.
std::optional<PickList> ReadPickList(const std::filesystem::path& file);

// Writes the items one per line, replacing the file. Throws platform::FileWriteError.
void WritePickList(const std::filesystem::path& file, std::span<const std::string> items);

// The list in the file when it exists. A missing file is written with `defaults`, which are
// returned. A file that exists but cannot be read is left as it is: the defaults are used for
// this run and `problem` says why.
PickList LoadOrCreatePickList(const std::filesystem::path& file,
                              std::span<const std::string> defaults,
                              std::string* problem = nullptr);

}  // namespace lks::addresses
