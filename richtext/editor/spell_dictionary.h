#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "richtext/editor/text_paint.h"

namespace lks::richtext {

// A spelling dictionary in the hunspell format (a .aff and a .dic file).
class SpellDictionary {
  public:
    // The US English dictionary Debian installs.
    static constexpr std::string_view kDefaultPath = "/usr/share/hunspell/en_US";

    // Opens basePath.aff and basePath.dic; throws std::runtime_error when either is missing.
    explicit SpellDictionary(const std::string& basePath = std::string(kDefaultPath));
    ~SpellDictionary();
    SpellDictionary(const SpellDictionary&) = delete;
    SpellDictionary& operator=(const SpellDictionary&) = delete;

    bool IsCorrect(std::u16string_view word) const;
    // The dictionary's suggestions for a word, best first, at most limit of them.
    std::vector<std::u16string> Suggest(std::u16string_view word, std::size_t limit = 50) const;

  private:
    class Handle;
    std::unique_ptr<Handle> handle_;
};

// An OnSpellCheckWord handler that marks the words dictionary does not know.
TSpellCheckWordEvent SpellCheckHandler(const SpellDictionary& dictionary);

}  // namespace lks::richtext
