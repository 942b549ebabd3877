#pragma once

#include <QStringList>
#include <optional>
#include <string>

namespace lks::shell {

// The name titles offered for addresses ("PREFIXES.CFG") and the record categories
// ("CATEG.CFG"): plain text files of one entry per line.
QStringList DefaultTitles();
QStringList DefaultCategories();

// The file's lines, read as UTF-8 when the file is valid UTF-8 and as Windows-1252
// otherwise; nullopt when the file is missing or cannot be read.
std::optional<QStringList> ReadPickList(const std::string& file);

// Writes the items one per line, replacing the file. Throws platform::FileWriteError.
void WritePickList(const std::string& file, const QStringList& items);

// The list in the file when it exists. A missing file is written with `defaults`, which are
// returned. A file that exists but cannot be read is left as it is: the defaults are used for
// this run and `problem` says why.
QStringList LoadOrCreatePickList(const std::string& file, const QStringList& defaults,
                                 std::string* problem = nullptr);

}  // namespace lks::shell
