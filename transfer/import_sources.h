#pragma once

// The files the import wizard reads: each gives its column names and then its records, one
// value per column.
//
// Text: comma-separated (RFC 4180: double quotes, doubled inner quotes, line breaks inside
//   quotes), the first record holding the column names; UTF-8, or Windows-1252 for a value
//   that is not UTF-8, UTF-16 by its byte-order mark; blank lines are skipped; a quoted field
//   still open at the end of the file stops the reading with UnclosedQuote (text_layout.h).
// dBase (dbf_file.h): the fields in file order, deleted records skipped; a memo is read from
//   the memo file beside the table (".dbt": dBase III blocks of 512 bytes ended by 0x1A, or
//   dBase IV blocks headed FF FF 08 00 and the length).
// The program's own tables: their fields in table order, in natural order.
// Text in a chosen layout: the records of the text import's own reading (text_layout.h), each
//   split into its fields, the columns named by the caller.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lks::transfer {

struct TextLayout;

struct SourceValue {
    std::string text;
    // Date values also give their parts.
    bool isDate = false;
    int year = 0;
    int month = 0;
    int day = 0;
};

class RecordSource {
  public:
    virtual ~RecordSource() = default;
    virtual const std::vector<std::string>& Columns() const = 0;
    // The next record; false at the end.
    virtual bool Next(std::vector<SourceValue>& row) = 0;
    // Lines or records passed over (blank lines, deleted records).
    virtual int Skipped() const { return 0; }
    // The line of a text file (from 1) the record Next gave last starts on; 0 for a source
    // without lines.
    virtual int RecordLine() const { return 0; }
};

// Each throws std::runtime_error naming the file when it cannot be read as that format.
std::unique_ptr<RecordSource> OpenTextSource(const std::filesystem::path& file);
std::unique_ptr<RecordSource> OpenDbaseSource(const std::filesystem::path& file);
std::unique_ptr<RecordSource> OpenTableSource(const std::filesystem::path& file);

// The file's records as the text import reads them with the layout: every record, the first
// one left out when `skipHeader`, empty ones when `skipBlankLines`. Throws std::runtime_error
// ("Can't open " and the path) when the file cannot be opened, UnclosedQuote from Next at a
// quoted field the file leaves open.
std::unique_ptr<RecordSource> OpenLaidOutTextSource(const std::filesystem::path& file,
                                                    const TextLayout& layout,
                                                    std::vector<std::string> columns,
                                                    bool skipHeader, bool skipBlankLines);

}  // namespace lks::transfer
