/*
 * Checks words and collects suggestions through hunspell, whose functions come from a shared
 * library that is loaded when a dictionary is first opened. The constructor opens the file pair
 * and keeps the result in a Handle, which also holds the function table, so the destructor closes
 * the dictionary through the same library. Words arrive as UTF-16 and are passed to hunspell as
 * UTF-8; suggestions are converted back.
 */
#include "richtext/editor/spell_dictionary.h"

#include <hunspell.h>

#include <filesystem>
#include <stdexcept>

#include "platform/shared_library.h"
#include "platform/text_codec.h"
#include "platform/utf16.h"

namespace lks::richtext {

namespace {

// The functions of hunspell the dictionaries use, loaded when a dictionary is first opened.
class HunspellFunctions {
    // Must stay the first member: members are initialised in declaration order, and the entries
    // below are given library_.
    platform::SharedLibrary library_{"libhunspell-1.7.so.0", "The spelling library hunspell"};

  public:
    LKS_LIBRARY_MEMBER(library_, Hunspell_create);
    LKS_LIBRARY_MEMBER(library_, Hunspell_destroy);
    LKS_LIBRARY_MEMBER(library_, Hunspell_spell);
    LKS_LIBRARY_MEMBER(library_, Hunspell_suggest);
    LKS_LIBRARY_MEMBER(library_, Hunspell_free_list);
};

// hunspell, loaded on first use; throws platform::LibraryLoadError when it cannot be.
const HunspellFunctions& Hunspell() {
    // If construction throws, the static stays uninitialised and the next call tries again.
    static const HunspellFunctions functions;
    return functions;
}

}  // namespace

// Owns one open dictionary.
class SpellDictionary::Handle {
  public:
    Handle(const HunspellFunctions& hunspell, Hunhandle* h) : hunspell_(hunspell), h_(h) {}
    ~Handle() {
        if (h_ != nullptr) hunspell_.Hunspell_destroy(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    const HunspellFunctions& Functions() const { return hunspell_; }
    Hunhandle* Get() const { return h_; }

  private:
    const HunspellFunctions& hunspell_;
    Hunhandle* h_;
};

SpellDictionary::SpellDictionary(const std::string& basePath) {
    const std::string aff = basePath + ".aff", dic = basePath + ".dic";
    // Tested before hunspell is loaded, so a missing file is reported even where the library is
    // absent.
    if (!std::filesystem::exists(aff) || !std::filesystem::exists(dic))
        throw std::runtime_error("Dictionary not found: " + basePath);
    const HunspellFunctions& hunspell = Hunspell();
    handle_ =
        std::make_unique<Handle>(hunspell, hunspell.Hunspell_create(aff.c_str(), dic.c_str()));
    // Throwing here still destroys handle_, whose destructor skips the null pointer.
    if (handle_->Get() == nullptr) throw std::runtime_error("Dictionary not readable: " + basePath);
}

SpellDictionary::~SpellDictionary() = default;

bool SpellDictionary::IsCorrect(std::u16string_view word) const {
    std::string utf8;
    for (size_t i = 0; i < word.size(); ++i) {
        char32_t cp = word[i];
        // Joins a surrogate pair into one code point and skips its low half: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < word.size() && word[i + 1] >= 0xDC00 &&
            word[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (word[++i] - 0xDC00);
        platform::AppendUtf8(utf8, cp);
    }
    return handle_->Functions().Hunspell_spell(handle_->Get(), utf8.c_str()) != 0;
}

std::vector<std::u16string> SpellDictionary::Suggest(std::u16string_view word,
                                                     std::size_t limit) const {
    char** list = nullptr;
    const HunspellFunctions& hunspell = handle_->Functions();
    const int count =
        hunspell.Hunspell_suggest(handle_->Get(), &list, platform::Utf16ToUtf8(word).c_str());
    std::vector<std::u16string> out;
    for (int i = 0; i < count && out.size() < limit; ++i)
        out.push_back(platform::Utf8ToUtf16(list[i]));
    // Frees with hunspell's full count, not the number copied, since limit may have ended the loop
    // early.
    if (list != nullptr) hunspell.Hunspell_free_list(handle_->Get(), &list, count);
    return out;
}

TSpellCheckWordEvent SpellCheckHandler(const SpellDictionary& dictionary) {
    // Captures by reference, so the dictionary must outlive the handler.
    return [&dictionary](std::u16string_view word, TSpellCheckResult& res, TSpellCheckHyphen&) {
        res = dictionary.IsCorrect(word) ? 0 : kSpellMisspelled;
    };
}

}  // namespace lks::richtext
