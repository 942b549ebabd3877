#pragma once

// A thesaurus in the MyThes text format: an index file and a data file beside it.
//
// Index ("<base>.idx"), text lines:
// LINE | MEANING
// 1    | the data's character set ("UTF-8"; anything else is read as ISO-8859-1)
// 2    | the number of entries
// 3... | entry + "|" + byte offset of the entry's block in the data file
//
// Data ("<base>.dat"), at an entry's offset:
// LINE   | MEANING
// 1      | entry + "|" + number of meanings n
// 2..n+1 | "(" part of speech ")" + "|" + synonym + "|" + synonym ...

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lks::letters {

class Thesaurus {
  public:
    static constexpr std::string_view kDefaultPath = "/usr/share/mythes/th_en_US_v2";

    struct Meaning {
        QString partOfSpeech;  // "(noun)"
        QStringList synonyms;
    };

    // Reads the index; throws std::runtime_error when it cannot be read.
    explicit Thesaurus(const std::string& basePath = std::string(kDefaultPath));

    // The meanings of a word (found as written, else in lower case); empty when unknown.
    std::vector<Meaning> Lookup(const QString& word) const;
    std::size_t EntryCount() const { return offsets_.size(); }

  private:
    QString Decode(std::string_view bytes) const;
    std::string Encode(const QString& text) const;

    std::string dataFile_;
    bool utf8_ = true;
    std::unordered_map<std::string, std::uint64_t> offsets_;
};

}  // namespace lks::letters
