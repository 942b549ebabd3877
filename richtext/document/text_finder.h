#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "richtext/document/attr.h"

namespace lks::richtext {

class TRtRTFText;
class TLine;
class TParagraph;

// Attribute conditions of a search (bits of TextFinderOptions::AttrCriteria).
enum TFindAttrCriterion : uint16_t {
    facFont = 1u << 0,
    facSize = 1u << 1,
    facBold = 1u << 2,
    facUnderline = 1u << 3,
    facHidden = 1u << 4,
    facItalic = 1u << 5,
    facHyperLink = 1u << 6,
    facBookmark = 1u << 7,
    facTextColor = 1u << 8,
    facBackColor = 1u << 9,
    facObject = 1u << 10,
    facInsertPoint = 1u << 11,
    facFootnote = 1u << 12,
};

// How a search compares: callers set these before each search.
struct TextFinderOptions {
    uint16_t AttrCriteria = 0;  // TFindAttrCriterion bits; 0 = none
    TAttr CompareAttr;          // reference of the font, size and colour conditions
    uint16_t TagToFind = 0;     // object, insert-point and footnote conditions: 0 = any tag
    bool CaseExact = false;
    char16_t WildcardChar = 0;  // 0 = no wildcard
    char16_t StopChar = 0;      // ends a rest-of-word match; the blank also means word mode
    bool WordMode = false;
    bool SpaceDelimitersOnly = false;  // only codes 0 to 32 are delimiters
    bool SkipHidden = false;
    bool WordsOnly = false;
    TWrtStyle ExcludedStyles;  // characters with any of these styles are stepped over
};

// Searches the paragraphs of a text for a pattern, forwards or backwards, and replaces what
// it found. A pattern may hold one wildcard run; matches never cross a paragraph end.
// Positions are absolute: the characters of all paragraphs from 0, each paragraph end
// counting one. A match is never empty.
class TRtTextFinder {
  public:
    TRtTextFinder() = default;
    virtual ~TRtTextFinder() = default;
    TRtTextFinder(const TRtTextFinder&) = delete;
    TRtTextFinder& operator=(const TRtTextFinder&) = delete;

    // The text searched; not owned. Placing the finder again (ToStart) picks up its first
    // paragraph.
    void SetSearchedText(TRtRTFText* text) { text_ = text; }
    TextFinderOptions& Options() { return options_; }
    const TextFinderOptions& Options() const { return options_; }
    // Asked after every 30th replacement of ReplaceAll; true stops it.
    void SetCancelCheck(std::function<bool()> check) { cancelCheck_ = std::move(check); }

    // Places the finder at absolute position p (p = 0: ToStart); answers the absolute
    // position of the paragraph found.
    virtual int32_t SetStartPosition(int32_t p);
    virtual void SearchForward(std::u16string_view pattern);
    virtual void SearchBackward(std::u16string_view pattern);
    // Whether text character t matches pattern character p (attr: t's attribute, or null).
    virtual bool MatchChar(char16_t t, char16_t p, const TAttr& reference, const TAttr* attr);
    virtual bool IsDelimiter(char16_t c);
    // Searches on behind the last match (or from the position set).
    virtual bool FindNext(std::u16string_view pattern);
    // Replaces every match from behind the last one on; answers how many were replaced.
    virtual int32_t ReplaceAll(std::u16string_view pattern, std::u16string_view replacement);
    // Searches back from before the last match (or the position set).
    virtual bool FindPrevious(std::u16string_view pattern);
    // Clears the options (but SpaceDelimitersOnly) and the match, and goes to the start.
    virtual void Reset();

    void SetPosition(int32_t p) { SetStartPosition(p); }
    void ToStart();
    // Replaces the last match by s, with the attribute of the match's first character.
    void ReplaceFound(std::u16string_view s);
    int32_t GetFoundPos() const { return matchFound_ ? matchPos_ : 0; }
    int32_t GetFoundLength() const { return matchFound_ ? matchLength_ : 0; }
    std::u16string GetFoundText() const;

    bool MatchFound() const { return matchFound_; }
    int32_t MatchPos() const { return matchPos_; }
    int32_t MatchLength() const { return matchLength_; }
    const TAttr& MatchAttr() const { return matchAttr_; }
    int32_t ParagraphBase() const { return paragraphBase_; }
    TParagraph* CurrentParagraph() const { return currentParagraph_; }
    int32_t CurrentOffset() const { return currentOffset_; }

  private:
    // A place in the current paragraph: a character (line and index) and its offset; a null
    // line after a failed step.
    struct Cursor {
        TLine* line = nullptr;
        int32_t index = 0;
        int32_t offset = 0;
    };
    struct Pattern {
        std::u16string_view prefix;
        std::u16string_view suffix;
        bool hasWildcard = false;
    };

    Pattern Split(std::u16string_view pattern) const;
    bool WordModeOn() const { return options_.StopChar == u' ' || options_.WordMode; }
    static char16_t CharAt(const Cursor& c);
    static const TAttr* AttrAt(const Cursor& c);
    bool Excluded(const Cursor& c) const;
    bool StepForward(Cursor& c) const;
    bool StepBackward(Cursor& c) const;
    void Mark(const Cursor& c, Cursor& mark, bool copyAttr);
    bool MatchesWildcard(const Cursor& c);

    bool FindForward(Cursor& c, Cursor& mark, std::u16string_view part);
    bool FindRestOfWordForward(Cursor& c, Cursor& mark);
    bool FindBackward(Cursor& c, Cursor& mark, std::u16string_view part);
    bool FindRestOfWordBackward(Cursor& c, Cursor& mark);
    bool SearchParagraphForward(const Pattern& pattern);
    bool SearchParagraphBackward(const Pattern& pattern);
    void SetMatch(int32_t start, int32_t length);

    TRtRTFText* text_ = nullptr;
    TextFinderOptions options_;
    std::function<bool()> cancelCheck_;
    int32_t matchPos_ = 0;
    int32_t matchLength_ = 0;
    int32_t paragraphBase_ = 0;
    bool matchFound_ = false;
    TAttr matchAttr_;
    TParagraph* startParagraph_ = nullptr;
    TParagraph* currentParagraph_ = nullptr;
    int32_t currentOffset_ = 0;
};

}  // namespace lks::richtext
