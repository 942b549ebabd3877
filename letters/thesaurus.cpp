/*
 * Looks up synonyms in a pair of text files. The constructor loads the whole index into a map from
 * entry to byte offset, and Lookup() then seeks to that offset in the data file and parses one
 * block. Map keys stay in the file's own character set, so a word is encoded before the search and
 * the lines read are decoded afterwards.
 */
#include "letters/thesaurus.h"

#include <charconv>
#include <fstream>
#include <stdexcept>

namespace lks::letters {

namespace {

// The files are opened in binary mode, so a carriage return stays on the line and has to be
// removed here.
void TrimLineEnd(std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

}  // namespace

Thesaurus::Thesaurus(const std::string& basePath) : dataFile_(basePath + ".dat") {
    const std::string indexFile = basePath + ".idx";
    std::ifstream index(indexFile, std::ios::binary);
    // Opened here just to fail early if it is missing; Lookup() opens the file again for each
    // search.
    std::ifstream data(dataFile_, std::ios::binary);
    if (!index || !data) throw std::runtime_error("Cannot open the thesaurus " + indexFile + ".");
    std::string line;
    std::getline(index, line);
    TrimLineEnd(line);
    utf8_ = QString::fromLatin1(line).trimmed().compare("UTF-8", Qt::CaseInsensitive) == 0;
    std::getline(index, line);  // the entry count, a hint only
    while (std::getline(index, line)) {
        TrimLineEnd(line);
        // Splits at the last bar: "happy|1234" gives the entry "happy" and offset 1234. Lines
        // without a bar, with an empty entry or without a number are skipped.
        const std::size_t bar = line.rfind('|');
        if (bar == std::string::npos || bar == 0) continue;
        std::uint64_t offset = 0;
        const char* first = line.data() + bar + 1;
        const char* last = line.data() + line.size();
        if (std::from_chars(first, last, offset).ec != std::errc{}) continue;
        // emplace keeps the first offset when an entry appears twice.
        offsets_.emplace(line.substr(0, bar), offset);
    }
    if (offsets_.empty()) throw std::runtime_error("The thesaurus " + indexFile + " is empty.");
}

QString Thesaurus::Decode(std::string_view bytes) const {
    const auto size = static_cast<qsizetype>(bytes.size());
    return utf8_ ? QString::fromUtf8(bytes.data(), size) : QString::fromLatin1(bytes.data(), size);
}

std::string Thesaurus::Encode(const QString& text) const {
    return utf8_ ? text.toStdString() : text.toLatin1().toStdString();
}

std::vector<Thesaurus::Meaning> Thesaurus::Lookup(const QString& word) const {
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty()) return {};
    auto found = offsets_.find(Encode(trimmed));
    // The spelling as written is tried first, so a capitalised entry wins; "Happy" at the start of
    // a sentence then falls back to "happy".
    if (found == offsets_.end()) found = offsets_.find(Encode(trimmed.toLower()));
    if (found == offsets_.end()) return {};
    std::ifstream data(dataFile_, std::ios::binary);
    data.seekg(static_cast<std::streamoff>(found->second));
    std::string line;
    if (!data || !std::getline(data, line)) return {};
    TrimLineEnd(line);
    const std::size_t bar = line.rfind('|');
    int count = 0;
    if (bar == std::string::npos ||
        std::from_chars(line.data() + bar + 1, line.data() + line.size(), count).ec != std::errc{})
        return {};
    std::vector<Meaning> meanings;
    // A malformed line still uses up one of the count, which keeps the loop from running on into
    // the next entry's block.
    for (int i = 0; i < count && std::getline(data, line); ++i) {
        TrimLineEnd(line);
        QStringList fields = Decode(line).split('|');
        // "(adj)|glad|cheerful" gives the part of speech "(adj)" and two synonyms. A line without
        // a bar has one field and is dropped, while "(adj)|" is kept with no synonyms.
        if (fields.size() < 2) continue;
        Meaning meaning;
        meaning.partOfSpeech = fields.takeFirst().trimmed();
        for (const QString& synonym : fields)
            if (!synonym.trimmed().isEmpty()) meaning.synonyms.push_back(synonym.trimmed());
        meanings.push_back(std::move(meaning));
    }
    return meanings;
}

}  // namespace lks::letters
