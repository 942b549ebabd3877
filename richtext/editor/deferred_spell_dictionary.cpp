/*
 * Puts off reading a spelling dictionary until a word needs checking. The handler asks Get for
 * each word, and Get builds the dictionary or remembers that building it failed.
 */
#include "richtext/editor/deferred_spell_dictionary.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace lks::richtext {

DeferredSpellDictionary::DeferredSpellDictionary(std::string basePath)
    : basePath_(std::move(basePath)) {}

DeferredSpellDictionary::~DeferredSpellDictionary() = default;

bool DeferredSpellDictionary::Installed(const std::string& basePath) {
    std::error_code ignored;
    return std::filesystem::exists(basePath + ".aff", ignored) &&
           std::filesystem::exists(basePath + ".dic", ignored);
}

const SpellDictionary* DeferredSpellDictionary::Get() {
    if (!dictionary_ && !unreadable_) {
        try {
            dictionary_ = std::make_unique<SpellDictionary>(basePath_);
        } catch (const std::runtime_error&) {
            // Remembered so that later words do not start another attempt to read the files.
            unreadable_ = true;
        }
    }
    return dictionary_.get();
}

TSpellCheckWordEvent SpellCheckHandler(DeferredSpellDictionary& dictionary) {
    // The handler holds a reference, so the dictionary object must outlive it.
    return [&dictionary](std::u16string_view word, TSpellCheckResult& res, TSpellCheckHyphen&) {
        const SpellDictionary* loaded = dictionary.Get();
        // Without a dictionary the word counts as correct.
        res = loaded == nullptr || loaded->IsCorrect(word) ? 0 : kSpellMisspelled;
    };
}

}  // namespace lks::richtext
