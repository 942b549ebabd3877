#pragma once

#include <memory>
#include <string>

#include "richtext/editor/spell_dictionary.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext {

// A spelling dictionary that is read the first time a word is checked, not when the window
// that checks words is made: reading the US English dictionary takes about a quarter of a
// second and several megabytes, which a window that only shows a letter never needs.
class DeferredSpellDictionary {
  public:
    // Names the dictionary (basePath.aff and basePath.dic); reads nothing yet.
    explicit DeferredSpellDictionary(std::string basePath);
    ~DeferredSpellDictionary();
    DeferredSpellDictionary(const DeferredSpellDictionary&) = delete;
    DeferredSpellDictionary& operator=(const DeferredSpellDictionary&) = delete;

    // Whether both files of the dictionary at basePath exist.
    static bool Installed(const std::string& basePath);

    // The dictionary, read on the first call; nullptr when it cannot be read (and it is not
    // tried again).
    const SpellDictionary* Get();
    bool Loaded() const { return dictionary_ != nullptr; }
    const std::string& BasePath() const { return basePath_; }

  private:
    std::string basePath_;
    std::unique_ptr<SpellDictionary> dictionary_;
    bool unreadable_ = false;
};

// An OnSpellCheckWord handler that marks the words the dictionary does not know; the first
// word it is asked about reads the dictionary. A dictionary that cannot be read marks nothing.
TSpellCheckWordEvent SpellCheckHandler(DeferredSpellDictionary& dictionary);

}  // namespace lks::richtext
