#pragma once

// The in-memory table file: a TMemDataSet saved whole. A few CR-ended text lines declare the
// fields and indexes, raw record images follow, and the BLOB values come last. Integers are
// little-endian; CR is the byte 13 and the writer never writes LF.
//
// Version 2, as written:
//
//   OFFSET      SIZE            MEANING
//   0           7               "[INFO]" CR
//   ...         line            "Version=2" CR
//   ...         7               "[FIELD]" CR
//   ...         line each       one field line per field definition, in definition order:
//                               "NAME;TYPE;SIZE;REQUIRED" CR ("DESCRIPT;1;50;0")
//   ...         7               "[INDEX]" CR
//   ...         line each       one index line per index, leaving out "@RANGE_INDEX" and
//                               "@FILTER_INDEX": "NAME;FIELDS;OPTIONS" CR, the fields
//                               separated by ";" (none for an expression index), the options
//                               as the decimal value of the stored set (4 descending,
//                               16 expression) ("@ORDERBY_DESCRIPT;DESCRIPT;0")
//   ...         7               "[DATA]" CR
//   D           4               record count N, int32
//   D+4         N x R           the record images in storage order, R bytes each:
//                                 field slots in definition order, the presence flag in each
//                                 slot's last byte (see TMemRecordLayout); the calculated
//                                 area; 4 bytes per BLOB field and 12 bytes of bookmark,
//                                 written as zeros and ignored on reading
//   D+4+N*R     8               CR "[BLOB]" CR
//   ...         per value       for each record, for each BLOB field in field order:
//                               length L (int32), then L bytes
//
// Version 1 has no "[INFO]" lines (a file without them is version 1), no record count (the
// images run to the end of the file) and no BLOB part.
//
// Reading is tolerant: a line's one leading LF is dropped, so CR LF lines load, but the images
// start right after the CR of "[DATA]". Every count, size and length is checked against the
// bytes that are there: a short data part keeps the records read so far without error; a
// damaged BLOB part raises "In-memory table file is damaged: %s".

#include "dataset/dataset_index_def.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lks::addresses {

class TMemDataSet;

// The class library's stream errors: "Cannot open file %s", "Cannot create file %s".
class EMemFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where a loading table reports its progress: the main window's warning panel.
class TMemLoadProgress {
  public:
    virtual ~TMemLoadProgress() = default;
    // Whether the panel is visible; the text is shown only then.
    virtual bool PanelVisible() const = 0;
    virtual void ShowText(std::string_view text) = 0;
    // Lets pending window messages run (once per record; implementations may throttle).
    virtual void ProcessMessages() = 0;
};

// The progress text of record n of about total: " 12 of 20".
std::string MemLoadProgressText(std::int64_t n, std::int64_t total);

// "NAME;FIELDS;OPTIONS" for an index line.
std::string FormatMemIndexLine(std::string_view name, std::string_view fields,
                               dataset::IndexOptions options);

// An index line split into its parts: the name; with three or more items the last is the
// options (0 when not a number) and the ones between, joined by ";", the fields; with two
// items the second is the fields.
struct TMemIndexLine {
    std::string Name;
    std::string Fields;
    dataset::IndexOptions Options;
};
TMemIndexLine ParseMemIndexLine(std::string_view line);

// Reads and writes the file format above for a TMemDataSet.
class MemTableFile {
  public:
    static constexpr int kVersion = 2;

    // Appends the table to `out`. The dataset must be open.
    static void Write(TMemDataSet& dataSet, std::string& out);
    // Loads `bytes` into the closed dataset and leaves it open (once a data part was found).
    static void Read(TMemDataSet& dataSet, std::string_view bytes, TMemLoadProgress* progress);

  private:
    class Reader;
};

}  // namespace lks::addresses
