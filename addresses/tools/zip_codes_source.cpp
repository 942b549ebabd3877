/*
 * Cuts one JSON object out of a JavaScript text and turns its entries into ZIP rows.
 * ReadZipCodesSource finds the export, ObjectEnd matches braces to see where its object closes,
 * and Qt parses that slice alone. Entries that do not fit are skipped without a word, while a
 * missing, unclosed or unreadable object throws ZipCodesSourceError, as does a result without
 * rows.
 */
#include "addresses/tools/zip_codes_source.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace lks::addresses {

namespace {

constexpr std::string_view kCodesExport = "exports.codes";

// The end (one past the closing brace) of the JSON object that starts at `start`.
std::size_t ObjectEnd(std::string_view text, std::size_t start) {
    // Braces count only outside strings: in {"a":{"b":"}"}} the depth runs 1, 2, 1, 0 and the
    // quoted brace is passed over.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so an escaped quote does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i + 1;
        }
    }
    throw ZipCodesSourceError("the codes object does not end");
}

bool FiveDigits(const std::string& zip) {
    if (zip.size() != 5) return false;
    for (char c : zip)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::vector<TZipDataRow> ReadZipCodesSource(std::string_view source) {
    const std::size_t name = source.find(kCodesExport);
    if (name == std::string_view::npos) throw ZipCodesSourceError("no \"exports.codes\"");
    const std::size_t start = source.find('{', name);
    if (start == std::string_view::npos) throw ZipCodesSourceError("no codes object");
    // Script text after the closing brace would make the JSON parser fail, so it is cut off here.
    const std::string_view json = source.substr(start, ObjectEnd(source, start) - start);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (!document.isObject())
        throw ZipCodesSourceError("the codes are not a JSON object: " +
                                  error.errorString().toStdString());
    std::vector<TZipDataRow> rows;
    const QJsonObject codes = document.object();
    for (auto it = codes.begin(); it != codes.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QString country = entry.value(QStringLiteral("country")).toString();
        // An entry that names no country is kept as a US one.
        if (!country.isEmpty() && country != QStringLiteral("US")) continue;
        TZipDataRow row{entry.value(QStringLiteral("zip")).toString().toStdString(),
                        entry.value(QStringLiteral("city")).toString().toStdString(),
                        entry.value(QStringLiteral("state")).toString().toStdString()};
        if (!FiveDigits(row.Zip) || row.City.empty() || row.State.empty()) continue;
        rows.push_back(std::move(row));
    }
    if (rows.empty()) throw ZipCodesSourceError("no ZIP codes");
    return rows;
}

}  // namespace lks::addresses
