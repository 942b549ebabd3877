/*
 * Checks searching and replacing in a document's text: forwards and backwards, with wildcards,
 * whole words, letter case, character attributes and a word-by-word scan. Positions run through
 * the whole text, and a paragraph's end takes one position, so in "abc", "abd" the second
 * paragraph starts at 4. The finder keeps its place between calls, and each search goes on from
 * the last match; after a failure it has to be placed again. Found position and length describe
 * the last match, and ReplaceFound works on that match. Options stay set from one search to the
 * next until Reset.
 */
#include "richtext/document/text_finder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "richtext/document/rtf_text.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using enum TOneWrtStyle;
using testing::AddLine;
using testing::AddParagraph;
using testing::AllText;

// One match: its position counted from the start of the text, and the number of characters it
// covers there.
struct Found {
    int32_t pos;
    int32_t length;
    bool operator==(const Found&) const = default;
};

// GoogleTest finds this function through the namespace of Found and uses it to print matches in
// failure messages.
void PrintTo(const Found& f, std::ostream* os) {
    *os << "{" << f.pos << ", " << f.length << "}";
}

// A text of the given paragraphs and a finder placed at its start.
struct Fixture {
    // The finder is pointed at the text and placed at its start after the paragraphs are in, so a
    // test can search at once.
    explicit Fixture(std::initializer_list<std::u16string_view> paragraphs) {
        for (auto p : paragraphs) AddParagraph(text, p);
        finder.SetSearchedText(&text);
        finder.ToStart();
    }
    Found Last() const { return {finder.GetFoundPos(), finder.GetFoundLength()}; }
    // Every match of FindNext from position start on.
    std::vector<Found> AllForward(std::u16string_view pattern, int32_t start = 0) {
        // The limit of 100 matches below ends the loop even if a search keeps matching without
        // moving on; the test then fails instead of hanging.
        finder.SetPosition(start);
        std::vector<Found> all;
        while (finder.FindNext(pattern) && all.size() < 100) all.push_back(Last());
        return all;
    }
    std::vector<Found> AllBackward(std::u16string_view pattern, int32_t start) {
        // The start is the position to search back from, so passing the text's length covers the
        // last character too.
        finder.SetPosition(start);
        std::vector<Found> all;
        while (finder.FindPrevious(pattern) && all.size() < 100) all.push_back(Last());
        return all;
    }
    // The word scan: "*" in word mode until the text ends.
    std::vector<std::u16string> Words() {
        // Reset comes first because it clears the wildcard and other options; run after the
        // assignments, it would undo them.
        finder.Reset();
        auto& o = finder.Options();
        o.WildcardChar = u'*';
        o.StopChar = u' ';
        o.WordMode = true;
        o.SkipHidden = true;
        std::vector<std::u16string> words;
        while (finder.FindNext(u"*") && words.size() < 100) words.push_back(finder.GetFoundText());
        return words;
    }

    // Declared before the finder, which holds a pointer to it, so the finder is destroyed first.
    TRtRTFText text;
    TRtTextFinder finder;
};

TEST(TextFinder, FindsForwardAcrossParagraphsButNeverOverAParagraphEnd) {
    Fixture f{u"abc", u"abd"};
    // "abd" starts at 4: three characters and one position for the paragraph end.
    EXPECT_EQ(f.AllForward(u"ab"), (std::vector<Found>{{0, 2}, {4, 2}}));
    // The "c" stands at 2 and the next "a" at 4, with the paragraph end between them, so they do
    // not join into a match.
    EXPECT_TRUE(f.AllForward(u"ca").empty());
    EXPECT_TRUE(f.AllForward(u"").empty());  // an empty pattern finds nothing
}

TEST(TextFinder, MatchesAcrossTheLinesOfOneParagraph) {
    Fixture f{u"xab"};
    // Adds a second line to the same paragraph. A line change takes no position, so "abc" is found
    // at 1 with length 3 although its "c" is on the second line.
    AddLine(f.text, *f.text.FirstPar(), u"cd");
    EXPECT_EQ(f.AllForward(u"abc"), (std::vector<Found>{{1, 3}}));
    f.finder.ToStart();
    ASSERT_TRUE(f.finder.FindNext(u"bcd"));
    // The found text is gathered from both lines, not just from the line where the match starts.
    EXPECT_EQ(f.finder.GetFoundText(), u"bcd");
}

TEST(TextFinder, Patterns) {
    struct Case {
        const char* name;
        std::u16string_view text;
        std::u16string_view pattern;
        int32_t start;
        bool wildcard;
        bool wordsOnly;
        bool caseExact;
        std::vector<Found> expected;
    };
    // Cases for the forward search. A wildcard first in the pattern reaches back to where the
    // search stands: for "*c" in "abbc xc" the second match starts at 4, right after the first,
    // and takes in the space. In "x*a*c" the second wildcard stands for exactly one character, so
    // "x-abc" matches and "x-abbc" does not.
    const std::vector<Case> cases = {
        {"wildcard run", u"abbc x", u"a*c", 0, true, false, false, {{0, 4}}},
        {"wildcard alone: to the paragraph end", u"abbc x", u"*", 2, true, false, false, {{2, 4}}},
        {"text before the wildcard: to the end",
         u"xx ab cd",
         u"ab*",
         0,
         true,
         false,
         false,
         {{3, 5}}},
        {"nothing before the wildcard", u"abbc xc", u"*c", 0, true, false, false, {{0, 4}, {4, 3}}},
        {"shortest run between the parts",
         u"a1c a2c",
         u"a*c",
         0,
         true,
         false,
         false,
         {{0, 3}, {4, 3}}},
        {"a later wildcard matches one character",
         u"x-abc x-abbc",
         u"x*a*c",
         0,
         true,
         false,
         false,
         {{0, 5}}},
        {"wildcard off: the asterisk is literal",
         u"a*c abc",
         u"a*c",
         0,
         false,
         false,
         false,
         {{0, 3}}},
        {"whole word", u"concat cat", u"cat", 0, false, true, false, {{7, 3}}},
        {"whole word at the line start", u"cat concat", u"cat", 0, false, true, false, {{0, 3}}},
        {"whole word: a start on the word misses it", u"x cat", u"cat", 2, false, true, false, {}},
        {"case ignored", u"abc", u"ABC", 0, false, false, false, {{0, 3}}},
        {"case exact", u"abc", u"ABC", 0, false, false, true, {}},
        {"case ignored beyond ASCII", u"\u00e4rger", u"\u00c4R", 0, false, false, false, {{0, 2}}},
    };
    for (const auto& c : cases) {
        Fixture f{c.text};
        auto& o = f.finder.Options();
        // Zero turns wildcards off, and an asterisk in the pattern is then an ordinary character.
        o.WildcardChar = c.wildcard ? u'*' : 0;
        o.WordsOnly = c.wordsOnly;
        o.CaseExact = c.caseExact;
        EXPECT_EQ(f.AllForward(c.pattern, c.start), c.expected) << c.name;
    }
}

TEST(TextFinder, FindsBackwards) {
    Fixture f{u"ab ab"};
    // Position 5 lies just past the last character, so the match at 3 comes first and the one at 0
    // after it.
    EXPECT_EQ(f.AllBackward(u"ab", 5), (std::vector<Found>{{3, 2}, {0, 2}}));
    EXPECT_TRUE(f.AllBackward(u"ab", 0).empty());  // at the text's start

    Fixture two{u"abc", u"xab"};
    // The second paragraph starts at 4 and its "ab" at 5; 8 is the position after the last
    // paragraph's end.
    EXPECT_EQ(two.AllBackward(u"ab", 8), (std::vector<Found>{{5, 2}, {0, 2}}));
    // At the start the finder stands on no paragraph.
    EXPECT_EQ(two.finder.CurrentParagraph(), nullptr);
    EXPECT_EQ(two.finder.ParagraphBase(), 0);
}

TEST(TextFinder, BackwardPatterns) {
    struct Case {
        const char* name;
        std::u16string_view text;
        std::u16string_view pattern;
        bool wordsOnly;
        std::vector<Found> expected;
    };
    // A trailing wildcard runs to the paragraph's end, so matches may overlap: in "xx ab cd ab
    // ef", 14 characters long, the nearest "ab" at 9 gives length 5, and the one at 3 gives length
    // 11 and covers the first match. The whole-word case passes over the "cat" inside "concat".
    const std::vector<Case> cases = {
        {"wildcard between parts", u"a1c a2c", u"a*c", false, {{4, 3}, {0, 3}}},
        {"leading wildcard: back to the paragraph start", u"ab cd", u"*d", false, {{0, 5}}},
        // The trailing wildcard mirrors the forward search: the nearest part before it,
        // extended to the paragraph's end.
        {"trailing wildcard", u"xx ab cd ab ef", u"ab*", false, {{9, 5}, {3, 11}}},
        {"whole word", u"cat concat cat ", u"cat", true, {{11, 3}, {0, 3}}},
        // Backwards the boundary is a delimiter stepped over: a start on a word's last
        // character misses that word.
        {"whole word: a start on the word misses it", u"cat cat", u"cat", true, {{0, 3}}},
    };
    for (const auto& c : cases) {
        Fixture f{c.text};
        f.finder.Options().WildcardChar = u'*';
        f.finder.Options().WordsOnly = c.wordsOnly;
        // Each search starts just past the last character. That is why "cat " with a closing space
        // still finds its last word, while "cat cat" loses it.
        EXPECT_EQ(f.AllBackward(c.pattern, static_cast<int32_t>(c.text.size())), c.expected)
            << c.name;
    }
}

TEST(TextFinder, AFailedSearchReportsNothing) {
    Fixture f{u"abc"};
    EXPECT_TRUE(f.finder.FindNext(u"b"));
    EXPECT_FALSE(f.finder.FindNext(u"zz"));
    // A failure clears the earlier match, so position and length are 0 and not those of "b".
    EXPECT_EQ(f.Last(), (Found{0, 0}));
    EXPECT_EQ(f.finder.GetFoundText(), u"");
    // At the end the finder stays there until it is placed again.
    EXPECT_EQ(f.finder.CurrentParagraph(), nullptr);
    EXPECT_EQ(f.finder.ParagraphBase(), 4);
    // "a" is in the text, but the finder stands past the end, at 4, and does not wrap round to the
    // start.
    EXPECT_FALSE(f.finder.FindNext(u"a"));
    f.finder.ToStart();
    EXPECT_TRUE(f.finder.FindNext(u"a"));
}

TEST(TextFinder, SetStartPositionFindsTheParagraph) {
    Fixture f{u"abc", u"de", u""};
    struct Case {
        int32_t p;
        int paragraph;  // -1: past the end
        int32_t offset;
        int32_t base;
    };
    // The paragraphs start at 0, 4 and 7. A position on a paragraph's end still belongs to it, so
    // 3 is offset 3 in "abc" and 6 is offset 2 in "de"; 8 is past the text and has no paragraph. A
    // negative position is not raised to 0: it stays as a negative offset in the first paragraph.
    for (const Case c : {Case{0, 0, 0, 0}, Case{3, 0, 3, 0}, Case{4, 1, 0, 4}, Case{6, 1, 2, 4},
                         Case{7, 2, 0, 7}, Case{8, -1, 0, 8}, Case{-2, 0, -2, 0}}) {
        // The return value is the position at which the paragraph starts, not the position asked
        // for.
        EXPECT_EQ(f.finder.SetStartPosition(c.p), c.base) << c.p;
        TParagraph* expected = c.paragraph < 0 ? nullptr : f.text.ParagraphAt(c.paragraph);
        EXPECT_EQ(f.finder.CurrentParagraph(), expected) << c.p;
        EXPECT_EQ(f.finder.CurrentOffset(), c.offset) << c.p;
    }
}

// The paragraphs searched may be others than when the finder last stood at the start (a text
// reloaded, or another text): a start position is found in those the text has now.
TEST(TextFinder, SetStartPositionFollowsTheTextsParagraphsOfNow) {
    Fixture f{u"abc", u"de"};
    // The paragraph lengths equal those of the first text, so the base of 4 would come out the
    // same from old data; the paragraph pointer is what tells the two texts apart.
    TRtRTFText other;
    AddParagraph(other, u"xyz");
    AddParagraph(other, u"uv");
    f.finder.SetSearchedText(&other);
    EXPECT_EQ(f.finder.SetStartPosition(5), 4);
    EXPECT_EQ(f.finder.CurrentParagraph(), other.ParagraphAt(1));
    EXPECT_EQ(f.finder.CurrentOffset(), 1);
}

TEST(TextFinder, ExcludedStylesAreSteppedOverButCounted) {
    Fixture f{u"abXc"};
    // Hides the "X" at index 2. The pattern "abc" then matches across it, and the length is 4
    // because the hidden character still takes its place in the text.
    f.text.FirstPar()->FirstLine()->Attrs()[2].Style.Include(afsHidden);
    f.finder.Options().ExcludedStyles = {afsHidden};
    EXPECT_EQ(f.AllForward(u"abc"), (std::vector<Found>{{0, 4}}));
}

TEST(TextFinder, AttributeConditions) {
    Fixture f{u"ab ab ab"};
    TLine& line = *f.text.FirstPar()->FirstLine();
    // The three occurrences start at 0, 3 and 6: the first stays plain, the second becomes bold,
    // and the third gets the insert point, the tag 7 and another font.
    for (int i : {3, 4}) line.Attrs()[i].Style.Include(afsBold);
    for (int i : {6, 7}) {
        line.Attrs()[i].Style.Include(afsIsInsertpoint);
        line.Attrs()[i].Tag = 7;
        line.Attrs()[i].FontNr = 2;
    }
    struct Case {
        uint16_t criteria;
        uint16_t tag;
        std::vector<Found> expected;
    };
    // A tag of 0 accepts any insert point, while another value must be equal, so 7 matches and 8
    // does not. The font condition, with no font chosen in the options, leaves out the third
    // occurrence, whose FontNr is 2.
    for (const Case& c : {Case{facBold, 0, {{3, 2}}}, Case{facInsertPoint, 0, {{6, 2}}},
                          Case{facInsertPoint, 7, {{6, 2}}}, Case{facInsertPoint, 8, {}},
                          Case{facFont, 0, {{0, 2}, {3, 2}}}}) {
        f.finder.Reset();
        f.finder.Options().AttrCriteria = c.criteria;
        f.finder.Options().TagToFind = c.tag;
        EXPECT_EQ(f.AllForward(u"ab"), c.expected) << c.criteria << "/" << c.tag;
    }
}

TEST(TextFinder, ReplaceAllCountsAndKeepsTheFirstCharactersAttribute) {
    Fixture f{u"On [Date] and [Date].", u"[Date]"};
    TLine& line = *f.text.FirstPar()->FirstLine();
    // Just one character of "[Date]" is bold, yet the whole replacement becomes bold, since it
    // takes over the attribute of the first character replaced.
    line.Attrs()[3].Style.Include(afsBold);  // the first occurrence's first character
    EXPECT_EQ(f.finder.ReplaceAll(u"[Date]", u"3/4/2025"), 3);
    EXPECT_EQ(AllText(f.text), u"On 3/4/2025 and 3/4/2025.|3/4/2025");

    // A second finder with its own options looks for bold text, leaving the fixture's finder as it
    // is.
    TRtTextFinder attrs;
    attrs.SetSearchedText(&f.text);
    attrs.ToStart();
    attrs.Options().AttrCriteria = facBold;
    EXPECT_TRUE(attrs.FindNext(u"3/4/2025"));
    EXPECT_EQ(attrs.GetFoundPos(), 3);
    EXPECT_FALSE(attrs.FindNext(u"3"));  // the other two are plain

    // The replacement contains the pattern, so the search has to go on behind the inserted text.
    // Searching it again would never end; here three replacements turn "aaa" into six letters.
    Fixture grow{u"aaa"};
    EXPECT_EQ(grow.finder.ReplaceAll(u"a", u"aa"), 3);
    EXPECT_EQ(AllText(grow.text), u"aaaaaa");

    // An empty replacement deletes the match, and the following "ab", which moves up into its
    // place, must still be found.
    Fixture shrink{u"abab"};
    EXPECT_EQ(shrink.finder.ReplaceAll(u"ab", u""), 2);
    EXPECT_EQ(AllText(shrink.text), u"");
}

TEST(TextFinder, ReplaceAllStopsAtTheCancelCheckEveryThirtyReplacements) {
    std::u16string many;
    for (int i = 0; i < 100; ++i) many += u"x ";
    Fixture f{many};
    int asked = 0;
    // The check is first asked after 30 replacements and answers true, so the run stops there with
    // 70 of the 100 left.
    f.finder.SetCancelCheck([&] { return ++asked == 1; });
    EXPECT_EQ(f.finder.ReplaceAll(u"x", u"y"), 30);
    EXPECT_EQ(asked, 1);

    f.finder.ToStart();
    // The counter goes on from 1. The remaining 70 replacements ask at 30 and 60, which brings it
    // to 3, so the condition of 5 is never met and the run completes.
    f.finder.SetCancelCheck([&] { return ++asked == 5; });  // asked at 30 and 60 only
    EXPECT_EQ(f.finder.ReplaceAll(u"x", u"z"), 70);
    EXPECT_EQ(asked, 3);
}

TEST(TextFinder, ReplaceFoundReplacesTheLastMatch) {
    Fixture f{u"one two"};
    EXPECT_TRUE(f.finder.FindNext(u"two"));
    f.finder.ReplaceFound(u"three");
    EXPECT_EQ(AllText(f.text), u"one three");
    // The match is updated to cover the new text, so position 4 stays and the length grows from 3
    // to 5.
    EXPECT_EQ(f.finder.GetFoundText(), u"three");
    EXPECT_EQ(f.Last(), (Found{4, 5}));
}

TEST(TextFinder, WordScan) {
    struct Case {
        std::u16string_view text;
        std::vector<std::u16string> words;
    };
    // An apostrophe between letters belongs to the word, as in "it's", but one at the end does
    // not, so "dogs'" gives "dogs". Brackets, commas and full stops are left out.
    for (const Case& c : {Case{u"it's done", {u"it's", u"done"}},
                          Case{u"the dogs' bone", {u"the", u"dogs", u"bone"}},
                          Case{u"  (one), two.", {u"one", u"two"}}}) {
        Fixture f{c.text};
        EXPECT_EQ(f.Words(), c.words);
    }
}

TEST(TextFinder, TheWordScanStepsPastAHiddenCharacterInsteadOfStandingStill) {
    Fixture f{u"ab  Xcd"};
    f.text.FirstPar()->FirstLine()->Attrs()[4].Style.Include(afsHidden);  // of non-zero width
    EXPECT_EQ(f.Words(), (std::vector<std::u16string>{u"ab", u"cd"}));
}

TEST(TextFinder, ResetKeepsOnlyTheDelimiterMode) {
    Fixture f{u"a-b"};
    // A reference to the finder's own options, so the checks after Reset see what Reset did.
    auto& o = f.finder.Options();
    o.SpaceDelimitersOnly = true;
    o.WordsOnly = true;
    o.CaseExact = true;
    o.WildcardChar = u'*';
    // With spaces as the only delimiters a hyphen is part of a word; in the normal mode below it
    // separates words, while a digit does not.
    EXPECT_FALSE(f.finder.IsDelimiter(u'-'));
    f.finder.Reset();
    EXPECT_TRUE(o.SpaceDelimitersOnly);
    EXPECT_FALSE(o.WordsOnly || o.CaseExact);
    EXPECT_EQ(o.WildcardChar, 0);
    o.SpaceDelimitersOnly = false;
    EXPECT_TRUE(f.finder.IsDelimiter(u'-'));
    EXPECT_FALSE(f.finder.IsDelimiter(u'7'));
}

}  // namespace
}  // namespace lks::richtext
