/*
 * Writes the records of a table to an xlsx workbook through libxlsxwriter, which is loaded at run
 * time. The table is walked twice, first to measure the text for the column widths and then to
 * write the cells, because the workbook streams its rows out. The title row and both walks share
 * one list that maps sheet columns to table fields. The walks move the table's own cursor, so its
 * place is bookmarked before and restored after them. Library error codes go through Check, which
 * turns them into exceptions.
 */
#include "transfer/spreadsheet_export.h"

#include "dataset/field.h"
#include "tabledb/table.h"

#include <xlsxwriter.h>

#include "platform/shared_library.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lks::transfer {

namespace {

constexpr double kMaxColumnWidth = 60;

// The functions of libxlsxwriter the export uses, loaded when a workbook is first written.
class XlsxWriterFunctions {
    // Declared ahead of the function members, since members are initialised in declaration order
    // and those refer to it.
    platform::SharedLibrary library_{"libxlsxwriter.so.4", "The spreadsheet library libxlsxwriter"};

  public:
    LKS_LIBRARY_MEMBER(library_, format_set_bold);
    LKS_LIBRARY_MEMBER(library_, format_set_num_format);
    LKS_LIBRARY_MEMBER(library_, lxw_strerror);
    LKS_LIBRARY_MEMBER(library_, workbook_add_format);
    LKS_LIBRARY_MEMBER(library_, workbook_add_worksheet);
    LKS_LIBRARY_MEMBER(library_, workbook_close);
    LKS_LIBRARY_MEMBER(library_, workbook_new_opt);
    LKS_LIBRARY_MEMBER(library_, worksheet_freeze_panes);
    LKS_LIBRARY_MEMBER(library_, worksheet_set_column);
    LKS_LIBRARY_MEMBER(library_, worksheet_write_number);
    LKS_LIBRARY_MEMBER(library_, worksheet_write_string);
};

// libxlsxwriter, loaded on first use; throws platform::LibraryLoadError when it cannot be.
const XlsxWriterFunctions& XlsxWriter() {
    // If the constructor throws, the static stays uninitialised and the next call tries to load
    // again.
    static const XlsxWriterFunctions functions;
    return functions;
}

struct WorkbookClose {
    // Runs only when an exception leaves WriteSpreadsheet early; the normal path releases the book
    // and closes it itself to see the result. The error code is dropped here because a deleter
    // must not throw during unwinding.
    void operator()(lxw_workbook* book) const { XlsxWriter().workbook_close(book); }
};

// The first `limit` characters of the UTF-8 text.
std::string CutCharacters(std::string text, std::size_t limit) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut always
        // falls on the start of one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // With limit 2, "aéb" (4 bytes) reaches this at byte 3 and becomes "aé"; limit 0 gives an
        // empty text.
        if (characters++ == limit) {
            text.resize(i);
            break;
        }
    }
    return text;
}

// Counts the bytes that start a character, so "aé" is 2 although it has 3 bytes.
std::size_t CharacterCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool IsNumber(dataset::FieldType type) {
    using dataset::FieldType;
    switch (type) {
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::Bcd:
        case FieldType::AutoInc:
            return true;
        default:
            return false;
    }
}

bool IsDate(dataset::FieldType type) {
    using dataset::FieldType;
    return type == FieldType::Date || type == FieldType::DateTime;
}

void Check(lxw_error error, const std::filesystem::path& file) {
    if (error != LXW_NO_ERROR)
        throw std::runtime_error("Unable to save " + file.string() + ": " +
                                 XlsxWriter().lxw_strerror(error));
}

}  // namespace

int WriteSpreadsheet(tabledb::TLksTable& table, const std::filesystem::path& file,
                     const SpreadsheetOptions& options) {
    // Loaded before the table or the file is touched, so a missing library changes neither.
    const XlsxWriterFunctions& xlsx = XlsxWriter();
    lxw_workbook_options bookOptions{};
    // In this mode a row is flushed when the next one begins, so cells must be written in
    // ascending row order.
    bookOptions.constant_memory = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookClose> book(
        xlsx.workbook_new_opt(file.string().c_str(), &bookOptions));
    if (!book) throw std::runtime_error("Unable to save " + file.string());
    lxw_worksheet* sheet = xlsx.workbook_add_worksheet(book.get(), "Addresses");
    lxw_format* title = xlsx.workbook_add_format(book.get());
    xlsx.format_set_bold(title);
    lxw_format* date = xlsx.workbook_add_format(book.get());
    xlsx.format_set_num_format(date, "d/m/yyyy");

    // Maps a sheet column to a field index. No names means every field in table order, so 3 fields
    // give 0, 1, 2; otherwise the order of the names sets the column order.
    std::vector<int> fieldOf;
    if (options.fields.empty()) {
        for (int c = 0; c < table.FieldCount(); ++c) fieldOf.push_back(c);
    } else {
        for (const std::string& name : options.fields) {
            const dataset::TField* field = table.FindField(name);
            if (field == nullptr) throw std::runtime_error("Field " + name + " not found");
            fieldOf.push_back(field->Index());
        }
    }
    const auto fieldAt = [&](int c) -> const dataset::TField& {
        return table.Fields(fieldOf[static_cast<std::size_t>(c)]);
    };
    const int columns = static_cast<int>(fieldOf.size());
    std::vector<double> widths(static_cast<std::size_t>(columns), 8);
    const auto widen = [&widths](int column, std::size_t characters) {
        double& width = widths[static_cast<std::size_t>(column)];
        // A width only grows, from 8 up to the maximum, with one character to spare: 5 characters
        // keep 8, 20 give 21, 100 give 60.
        width = std::min(kMaxColumnWidth, std::max(width, static_cast<double>(characters) + 1));
    };
    // Column widths go before the rows in a constant-memory workbook: fit them to the data
    // first.
    const bool marked = table.BookmarkAvailable();
    // Without bookmark support the place stays empty and the cursor is not moved back at the end.
    const dataset::TBookmark place = marked ? table.GetBookmark() : dataset::TBookmark{};
    for (int c = 0; c < columns; ++c) widen(c, CharacterCount(fieldAt(c).FieldName()));
    for (table.First(); !table.Eof(); table.Next())
        for (int c = 0; c < columns; ++c) {
            const dataset::TField& field = fieldAt(c);
            // Numbers and dates are not measured; their columns keep the width found from the
            // title.
            if (!IsNumber(field.DataType()) && !IsDate(field.DataType()))
                widen(c, std::min<std::size_t>(CharacterCount(field.AsString()), 1000));
        }
    for (int c = 0; c < columns; ++c)
        Check(xlsx.worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                        widths[static_cast<std::size_t>(c)], nullptr),
              file);
    // Keeps row 0, the titles, in view while the records scroll.
    xlsx.worksheet_freeze_panes(sheet, 1, 0);

    for (int c = 0; c < columns; ++c)
        Check(xlsx.worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c),
                                          fieldAt(c).FieldName().c_str(), title),
              file);
    // Row 0 holds the titles, so the row is raised before each record. After the loop it equals
    // the number of records, 0 for an empty table.
    lxw_row_t row = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        ++row;
        for (int c = 0; c < columns; ++c) {
            const dataset::TField& field = fieldAt(c);
            const auto col = static_cast<lxw_col_t>(c);
            // A null leaves the cell out instead of writing 0 or "False".
            if (field.IsNull()) continue;
            const dataset::FieldType type = field.DataType();
            if (IsNumber(type)) {
                Check(xlsx.worksheet_write_number(sheet, row, col, field.AsFloat(), nullptr), file);
            } else if (IsDate(type)) {
                // A date cell is a plain number to the sheet; only the format makes it read as a
                // date, and that format shows no time of day.
                Check(xlsx.worksheet_write_number(sheet, row, col, field.AsDateTime().Value, date),
                      file);
            } else if (type == dataset::FieldType::Boolean) {
                Check(xlsx.worksheet_write_string(sheet, row, col,
                                                  field.AsBoolean() ? "True" : "False", nullptr),
                      file);
            } else {
                const bool memo = type == dataset::FieldType::Memo ||
                                  type == dataset::FieldType::FmtMemo ||
                                  type == dataset::FieldType::Blob;
                // Memos are cut at the smaller of the caller's limit and the cell limit, other
                // texts at the cell limit. This first cut counts characters, so text with
                // multi-byte characters can still be too long in bytes.
                std::string text = CutCharacters(
                    field.AsString(), std::min(memo ? options.memoLimit : kSpreadsheetCellLimit,
                                               kSpreadsheetCellLimit));
                // The cell limit counts bytes.
                if (text.size() > kSpreadsheetCellLimit) {
                    // Steps back from the middle of a character to its first byte. If a two-byte
                    // character starts one byte before the limit, it is dropped whole rather than
                    // split.
                    std::size_t end = kSpreadsheetCellLimit;
                    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
                    text.resize(end);
                }
                if (text.empty()) continue;
                Check(xlsx.worksheet_write_string(sheet, row, col, text.c_str(), nullptr), file);
            }
        }
    }
    // Done before closing, so the caller's record is current again even when saving fails below.
    if (marked && table.BookmarkValid(place)) table.GotoBookmark(place);
    // The close frees the workbook, so ownership is given up first; otherwise the deleter would
    // close it a second time. The xlsx file is put together here, which is why its result must be
    // checked.
    const lxw_error closed = xlsx.workbook_close(book.release());
    Check(closed, file);
    return static_cast<int>(row);
}

}  // namespace lks::transfer
