#pragma once

// Paradox tables (.db), read and written through pxlib.
//
// Reading: the fields in table order; alpha fields as text (the table's code page, UTF-8 when
// pxlib can recode, else Windows-1252), numbers in their shortest form, dates with their
// parts, logical fields as "True"/"False", memos from the blob file beside the table (.mb)
// when there is one; deleted records are passed over.
// Writing: a table without primary index, one field per column: text and memo columns as alpha
// fields (at most 255 characters, Windows-1252), integers as long, numbers as number, dates
// as date and Boolean columns as logical fields.

#include <filesystem>
#include <memory>
#include <vector>

#include "transfer/export_table.h"
#include "transfer/import_sources.h"

namespace lks::transfer {

// Throws std::runtime_error naming the file when it is no Paradox table.
std::unique_ptr<RecordSource> OpenParadoxSource(const std::filesystem::path& file);

// Returns the number of records written; throws std::runtime_error naming the file when it
// cannot be written.
int WriteParadoxExport(const std::filesystem::path& file, const std::vector<ExportColumn>& columns,
                       const RowSource& rows);

}  // namespace lks::transfer
