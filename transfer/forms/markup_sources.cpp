#include "transfer/forms/markup_sources.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QXmlStreamReader>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace lks::transfer {

namespace {

QByteArray ReadWhole(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("Can't open " + file.string());
    return in.readAll();
}

// Records held whole: the markup formats are read in one pass.
class RowsSource final : public RecordSource {
  public:
    RowsSource(std::vector<std::string> columns, std::vector<std::vector<std::string>> rows)
        : columns_(std::move(columns)), rows_(std::move(rows)) {}
    const std::vector<std::string>& Columns() const override { return columns_; }
    bool Next(std::vector<SourceValue>& row) override {
        if (next_ >= rows_.size()) return false;
        row.assign(columns_.size(), SourceValue{});
        const std::vector<std::string>& values = rows_[next_++];
        for (std::size_t c = 0; c < values.size() && c < row.size(); ++c) row[c].text = values[c];
        return true;
    }

  private:
    std::vector<std::string> columns_;
    std::vector<std::vector<std::string>> rows_;
    std::size_t next_ = 0;
};

QTextTable* FirstTable(QTextFrame* frame) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) return table;
        if (QTextTable* inner = FirstTable(child)) return inner;
    }
    return nullptr;
}

std::string CellText(QTextTable& table, int row, int column) {
    const QTextTableCell cell = table.cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    // Line breaks inside a cell come as the document's separators.
    return cursor.selectedText()
        .replace(QChar::ParagraphSeparator, "\r\n")
        .replace(QChar::LineSeparator, "\r\n")
        .replace(QChar::Nbsp, ' ')
        .trimmed()
        .toStdString();
}

}  // namespace

std::unique_ptr<RecordSource> OpenHtmlSource(const std::filesystem::path& file) {
    QTextDocument document;
    document.setHtml(QString::fromUtf8(ReadWhole(file)));
    QTextTable* table = FirstTable(document.rootFrame());
    if (table == nullptr || table->rows() == 0)
        throw std::runtime_error(file.string() + " holds no table");
    std::vector<std::string> columns;
    for (int c = 0; c < table->columns(); ++c) columns.push_back(CellText(*table, 0, c));
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r < table->rows(); ++r) {
        std::vector<std::string> values;
        for (int c = 0; c < table->columns(); ++c) values.push_back(CellText(*table, r, c));
        rows.push_back(std::move(values));
    }
    return std::make_unique<RowsSource>(std::move(columns), std::move(rows));
}

std::unique_ptr<RecordSource> OpenXmlSource(const std::filesystem::path& file) {
    QXmlStreamReader xml(ReadWhole(file));
    std::vector<std::string> columns;
    std::map<std::string, std::size_t> columnOf;
    std::vector<std::vector<std::string>> rows;
    int depth = 0;
    std::string field;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                if (depth == 2) rows.emplace_back();
                if (depth == 3) {
                    field = xml.name().toString().toStdString();
                    auto [at, added] = columnOf.emplace(field, columns.size());
                    if (added) columns.push_back(field);
                    std::vector<std::string>& row = rows.back();
                    row.resize(std::max(row.size(), at->second + 1));
                    row[at->second] =
                        xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
                    --depth;
                }
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            default:
                break;
        }
    }
    if (xml.hasError())
        throw std::runtime_error("Can't read " + file.string() + ": line " +
                                 std::to_string(xml.lineNumber()) + ": " +
                                 xml.errorString().toStdString());
    if (columns.empty()) throw std::runtime_error(file.string() + " holds no records");
    return std::make_unique<RowsSource>(std::move(columns), std::move(rows));
}

}  // namespace lks::transfer
