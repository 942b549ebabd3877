/*
 * Loads and stores pick lists as text files, one item per line. LoadOrCreatePickList tries
 * ReadPickList first and falls back to the defaults, writing them out when no file exists.
 */
#include "shell/pick_lists.h"

#include <QStringDecoder>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/windows1252.h"

namespace lks::shell {

namespace {

namespace fs = std::filesystem;

QString DecodeText(const std::string& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    // Bytes that are not valid UTF-8 are taken as Windows-1252 instead.
    if (!utf8.hasError()) return text;
    return QString::fromStdString(platform::Windows1252ToUtf8(bytes));
}

}  // namespace

QStringList DefaultTitles() {
    return {"Mr", "Mrs", "Ms", "Mr & Mrs", "Dr", "Rev."};
}

QStringList DefaultCategories() {
    return {"Customer", "Vendor", "Employee", "Social", "Prospect"};
}

// An empty file gives an empty list, which LoadOrCreatePickList returns as it is; nullopt means
// that nothing could be read.
std::optional<QStringList> ReadPickList(const std::string& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    QString text = DecodeText(bytes.str());
    text.replace("\r\n", "\n");
    QStringList lines = text.split('\n');
    // A final line break leaves an empty last piece: two lines "a" and "b", each ended by a break,
    // split into three.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void WritePickList(const std::string& file, const QStringList& items) {
    std::string text;
    for (const QString& item : items) text += item.toStdString() + "\n";
    platform::WriteFileAtomically(file, text);
}

QStringList LoadOrCreatePickList(const std::string& file, const QStringList& defaults,
                                 std::string* problem) {
    if (auto items = ReadPickList(file)) return *items;
    std::error_code ec;
    if (fs::exists(file, ec)) {
        if (problem) *problem = "Cannot read " + file + "; it is kept as it is";
        return defaults;
    }
    // A failed write is reported through problem, and the caller still gets the defaults.
    try {
        WritePickList(file, defaults);
    } catch (const std::exception& e) {
        if (problem) *problem = e.what();
    }
    return defaults;
}

}  // namespace lks::shell
