/*
 * Turns an HTML page or an XML file into a source of records held in memory. Both openers read the
 * file whole, collect the column names and the rows of text, and hand them to a RowsSource, which
 * then gives out one row per call of Next. Reading errors therefore come up while opening, not
 * during the import. Rows may be shorter than the list of columns, and Next evens them out.
 */
#include "transfer/forms/markup_sources.h"

#include <QFile>
#include <QXmlStreamReader>

#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/html_table.h"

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
    // Gives a row as wide as the columns: with columns A, B, C and the stored values "1", "2", the
    // third stays a default SourceValue. Values beyond the last column are dropped. The source
    // runs forward once, so reading again takes a new one.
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

}  // namespace

std::unique_ptr<RecordSource> OpenHtmlSource(const std::filesystem::path& file) {
    const QByteArray bytes = ReadWhole(file);
    HtmlTable table = ReadHtmlTable(HtmlPageToUtf8(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    if (table.rows.empty()) throw std::runtime_error(file.string() + " holds no table");
    std::vector<std::string> columns = std::move(table.rows.front());
    // A first row shorter than the table's width gets empty names for the remaining columns, which
    // keeps their values in the rows.
    columns.resize(table.width);
    std::vector<std::vector<std::string>> rows(std::make_move_iterator(table.rows.begin() + 1),
                                               std::make_move_iterator(table.rows.end()));
    return std::make_unique<RowsSource>(std::move(columns), std::move(rows));
}

std::unique_ptr<RecordSource> OpenXmlSource(const std::filesystem::path& file) {
    QXmlStreamReader xml(ReadWhole(file));
    std::vector<std::string> columns;
    std::map<std::string, std::size_t> columnOf;
    std::vector<std::vector<std::string>> rows;
    int depth = 0;
    // A value of the record read last, under its column.
    const auto put = [&](const std::string& field, std::string value) {
        // emplace leaves a known field at its old position and gives a new one the next free
        // position. If NAME and CITY are known, PHONE becomes column 2, and the row grows to three
        // values. Earlier rows stay short. A field repeated within one record keeps its last
        // value.
        auto [at, added] = columnOf.emplace(field, columns.size());
        if (added) columns.push_back(field);
        std::vector<std::string>& row = rows.back();
        row.resize(std::max(row.size(), at->second + 1));
        row[at->second] = std::move(value);
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                // The root is at depth 1 and a record at depth 2. A record's attributes count as
                // values just like its child elements.
                if (depth == 2) {
                    rows.emplace_back();
                    for (const QXmlStreamAttribute& attribute : xml.attributes())
                        put(attribute.name().toString().toStdString(),
                            attribute.value().toString().toStdString());
                }
                if (depth == 3) {
                    // readElementText stops on the end tag of the same element, so the name is the
                    // same whichever argument is evaluated first. Text of nested elements is
                    // joined into the value.
                    put(xml.name().toString().toStdString(),
                        xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString());
                    // The end tag was consumed by readElementText and never reaches the EndElement
                    // case, so the depth is lowered here. Without this, the next value would count
                    // as depth 4 and be skipped.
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
    // atEnd is also true after a parse error, so the error has to be told apart from a finished
    // document before the rows are used.
    if (xml.hasError())
        throw std::runtime_error("Can't read " + file.string() + ": line " +
                                 std::to_string(xml.lineNumber()) + ": " +
                                 xml.errorString().toStdString());
    if (columns.empty()) throw std::runtime_error(file.string() + " holds no records");
    return std::make_unique<RowsSource>(std::move(columns), std::move(rows));
}

}  // namespace lks::transfer
