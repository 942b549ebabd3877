/*
 * Reads a dataset table for export: the chosen fields are described as columns, then the records
 * are delivered as rows of formatted text. TableColumns does the first step, and its result can go
 * straight into a TableWalk. The walk moves the table's own cursor, so the table must outlive it
 * and should not be moved by others meanwhile. A RowSource from Rows points back to its walk and
 * must not outlast it.
 */
#include "transfer/export_table.h"

#include "dataset/field.h"
#include "tabledb/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace lks::transfer {

namespace {

using dataset::FieldType;

// DateTime counts as Date, so its time of day is not exported; types not named here are taken as
// text.
ColumnKind KindOf(FieldType type) {
    switch (type) {
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::AutoInc:
            return ColumnKind::Integer;
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::Bcd:
            return ColumnKind::Number;
        case FieldType::Date:
        case FieldType::DateTime:
            return ColumnKind::Date;
        case FieldType::Boolean:
            return ColumnKind::Boolean;
        case FieldType::Memo:
        case FieldType::FmtMemo:
        case FieldType::Blob:
            return ColumnKind::Memo;
        default:
            return ColumnKind::Text;
    }
}

// The shortest text that reads back as the same double.
std::string NumberText(double value) {
    // Tries one digit more each time: 12.5 gives 12 at two digits and 12.5 at three, where it
    // stops. Seventeen digits are enough for any double.
    char text[64];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

}  // namespace

std::vector<ExportColumn> TableColumns(const tabledb::TLksTable& table,
                                       const std::vector<std::string>& names) {
    std::vector<ExportColumn> columns;
    // The name comes from the field, not from the request. Types other than String get width 0.
    const auto add = [&columns](const dataset::TField& field) {
        columns.push_back({field.FieldName(), KindOf(field.DataType()),
                           field.DataType() == FieldType::String ? field.Size() : 0});
    };
    if (names.empty()) {
        for (int i = 0; i < table.FieldCount(); ++i) add(table.Fields(i));
        return columns;
    }
    for (const std::string& name : names) {
        const dataset::TField* field = table.FindField(name);
        if (field == nullptr) throw std::runtime_error("Field " + name + " not found");
        add(*field);
    }
    return columns;
}

// Looks the field indexes up once, so Next need not search by name for each record. The cursor is
// not moved yet, so a missing field throws with the table where it was.
TableWalk::TableWalk(tabledb::TLksTable& table, std::vector<ExportColumn> columns)
    : table_(table), columns_(std::move(columns)) {
    for (const ExportColumn& column : columns_) {
        const dataset::TField* field = table_.FindField(column.name);
        if (field == nullptr) throw std::runtime_error("Field " + column.name + " not found");
        fieldIndexes_.push_back(field->Index());
    }
    marked_ = table_.BookmarkAvailable();
    if (marked_) bookmark_ = table_.GetBookmark();
}

TableWalk::~TableWalk() {
    if (!marked_) return;
    // An exception leaving a destructor would end the program.
    try {
        table_.GotoBookmark(bookmark_);
    } catch (const std::exception&) {
        // The record went meanwhile: the table stays where the walk left it.
    }
}

// The first call goes to the first record and later ones step on; started_ is not reset, so a walk
// serves one pass. At the end, the row keeps its former contents.
bool TableWalk::Next(ExportRow& row) {
    if (!started_) {
        table_.First();
        started_ = true;
    } else {
        table_.Next();
    }
    if (table_.Eof()) return false;
    // Resets each value to null, without text or date parts, so nothing of the previous record
    // shows through.
    row.assign(columns_.size(), ExportValue{});
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const dataset::TField& field = table_.Fields(fieldIndexes_[c]);
        ExportValue& value = row[c];
        if (field.IsNull()) continue;
        value.null = false;
        switch (columns_[c].kind) {
            case ColumnKind::Integer:
                value.text = std::to_string(field.AsInteger());
                break;
            case ColumnKind::Number:
                value.text = NumberText(field.AsFloat());
                break;
            case ColumnKind::Date:
                dataset::DecodeDate(field.AsDateTime(), value.year, value.month, value.day);
                // No leading zeros: 7 March 2024 becomes 7/3/2024. The parts stay in the value for
                // formats that need another order.
                value.text = std::to_string(value.day) + "/" + std::to_string(value.month) + "/" +
                             std::to_string(value.year);
                break;
            case ColumnKind::Boolean:
                value.text = field.AsBoolean() ? "True" : "False";
                break;
            case ColumnKind::Text:
            case ColumnKind::Memo:
                value.text = field.AsString();
                // An empty text is no value.
                value.null = value.text.empty();
                break;
        }
    }
    return true;
}

// Nulls are not skipped, so positions still match the columns.
std::vector<std::string> RowTexts(const ExportRow& row) {
    std::vector<std::string> texts;
    texts.reserve(row.size());
    for (const ExportValue& value : row) texts.push_back(value.text);
    return texts;
}

}  // namespace lks::transfer
