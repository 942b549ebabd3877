/*
 * Runs the word check of the text engine and looks at which words it hands to its handler and
 * which style marks it leaves on the characters. The fixture fills a paragraph with formatting
 * suspended, so that nothing is checked too early, and then starts the scan itself. Its handler
 * records each word and calls one chosen word misspelled. The later tests put a handler built from
 * a dictionary in its place, read at once or at the first word, and let formatting start the
 * check.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "richtext/editor/deferred_spell_dictionary.h"
#include "richtext/editor/spell_dictionary.h"
#include "richtext/editor/text_paint.h"
#include "tests/doubles/platform/fixed_font_metrics.h"
#include "tests/richtext_editor/text_input_support.h"

namespace lks::richtext {
namespace {

using S = TOneWrtStyle;

class WordCheckTest : public ::testing::Test {
  protected:
    WordCheckTest() {
        text.SetFontMetrics(&metrics);
        attr.Size = 10;
        text.SetOnSpellCheckWord(
            [this](std::u16string_view word, TSpellCheckResult& res, TSpellCheckHyphen&) {
                reported.emplace_back(word);
                // Writing a result is what makes a word count as checked, so correct words get an
                // explicit 0. With misspell empty, every word is correct.
                res = misspell.empty() || word != misspell ? 0 : kSpellMisspelled;
            });
    }

    // Replaces the whole text, so a pointer returned by an earlier call must not be used after the
    // next one.
    TParagraph* Paragraph(std::u16string_view chars) {
        text.Clear();
        text.SetSuspendFormatting(true);  // no word check yet
        text.SetParagraphText(0, chars, &attr);
        text.SetSuspendFormatting(false);
        return text.FirstPar();
    }

    // index counts over all lines and must lie within the paragraph. With lines of 7 and 6
    // characters, index 9 is character 2 of the second line.
    static TAttr& AttrAt(TParagraph* par, int32_t index) {
        TLine* l = par->FirstLine().get();
        while (index >= l->Length()) {
            index -= l->Length();
            l = l->Next().get();
        }
        return l->Attrs()[index];
    }

  public:
    // Whether every character of the paragraph from index for count carries style.
    static bool Marked(const TParagraph& par, int32_t index, int32_t count, S style) {
        // i counts through the paragraph while k starts again on each line. Positions past the end
        // are not looked at, so a range reaching beyond the text is judged by the characters that
        // exist.
        int32_t i = 0;
        for (const TLine* l = par.FirstLine().get(); l != nullptr; l = l->Next().get())
            for (int32_t k = 0; k < l->Length(); ++k, ++i)
                if (i >= index && i < index + count && !l->Attrs()[k].Style.Contains(style))
                    return false;
        return true;
    }

  protected:
    // Declared before text, which is given a pointer to it, so it is destroyed after text.
    platform::FixedFontMetrics metrics;
    TRtRTFTextPaint text;
    TAttr attr;
    std::vector<std::u16string> reported;
    // Set this before the scan or the formatting that is to find the word.
    std::u16string misspell;
};

TEST_F(WordCheckTest, AddressesStayWholeAndAreNeverReported) {
    struct Case {
        std::u16string chars;
        std::vector<std::u16string> words;
    } cases[] = {
        {u"see www.example.com/a/b:c now", {u"see", u"now"}},
        {u"http://host.example/x ftp://files mailto:me", {}},
        // The dot before "@" still separates: only the address part stays whole.
        {u"write to john.doe@example.org today", {u"write", u"to", u"john", u"today"}},
        {u"two.words and 42", {u"two", u"words", u"and", u"42"}},
        {u"(quoted), end.", {u"quoted", u"end"}},
    };
    for (const Case& c : cases) {
        reported.clear();
        text.ScanWords(Paragraph(c.chars), false);
        EXPECT_EQ(reported, c.words) << std::string(c.chars.begin(), c.chars.end());
    }
}

TEST_F(WordCheckTest, WordSplitOverLinesIsReportedOnceWhole) {
    TParagraph* par = Paragraph(u"one paragraph");
    // Puts the line break inside a word. The scan must put "par" and "agraph" together again and
    // hand them over once.
    text.SplitLineAt(*par->FirstLine(), 7);  // "one par" | "agraph"
    ASSERT_NE(par->FirstLine()->Next(), nullptr);
    text.ScanWords(par, false);
    EXPECT_EQ(reported, (std::vector<std::u16string>{u"one", u"paragraph"}));
}

TEST_F(WordCheckTest, LongWordIsReportedWithItsFirst250Characters) {
    // 300 letters make a word longer than the limit of 250. The remaining 50 must not turn up as a
    // word of their own, so two words are expected in all.
    text.ScanWords(Paragraph(std::u16string(300, u'x') + u" y"), false);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], std::u16string(kMaxCheckedWord, u'x'));
    EXPECT_EQ(reported[1], u"y");
}

TEST_F(WordCheckTest, CheckedWordsAreNotReportedAgain) {
    TParagraph* par = Paragraph(u"alpha beta");
    text.ScanWords(par, false);
    reported.clear();
    text.ScanWords(par, false);
    EXPECT_TRUE(reported.empty());
    // Index 7 is the "e" in "beta". One character without the checked flag is enough to have the
    // whole word reported again, while "alpha" is still skipped.
    AttrAt(par, 7).Style.Exclude(S::afsWasChecked);
    text.ScanWords(par, false);
    EXPECT_EQ(reported, std::vector<std::u16string>{u"beta"});
}

TEST_F(WordCheckTest, HandlerLeavingTheWordUnchangedChangesNothing) {
    text.SetOnSpellCheckWord([this](std::u16string_view word, TSpellCheckResult&,
                                    TSpellCheckHyphen&) { reported.emplace_back(word); });
    TParagraph* par = Paragraph(u"alpha");
    EXPECT_FALSE(text.ScanWords(par, false));
    // No result was written, so the word does not get the checked flag, and the second scan
    // reports it once more.
    EXPECT_FALSE(Marked(*par, 0, 1, S::afsWasChecked));
    text.ScanWords(par, false);
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(WordCheckTest, HiddenCharactersAtTheEndAreTrimmed) {
    TParagraph* par = Paragraph(u"name<<F>>");
    // Hides everything behind "name", indexes 4 to 8, with the letter F at 6.
    for (int i = 4; i < 9; ++i) AttrAt(par, i).Style.Include(S::afsHidden);
    text.ScanWords(par, false);
    // "<<" and ">>" separate; "F" is hidden and dropped.
    EXPECT_EQ(reported, std::vector<std::u16string>{u"name"});
}

TEST_F(WordCheckTest, HyphenationPointsAreMarked) {
    text.SetOnSpellCheckWord([](std::u16string_view, TSpellCheckResult& res, TSpellCheckHyphen& h) {
        res = kSpellHyphenation;
        // Positions count from the start of the word: the marks go on "p" at 2 and "n" at 5, and
        // the characters between them stay unmarked.
        h = {2, 5};
    });
    TParagraph* par = Paragraph(u"hyphenate");
    text.ScanWords(par, false);
    EXPECT_TRUE(Marked(*par, 2, 1, S::afsHyphen));
    EXPECT_TRUE(Marked(*par, 5, 1, S::afsHyphen));
    EXPECT_FALSE(Marked(*par, 3, 1, S::afsHyphen));
}

TEST_F(WordCheckTest, WordAtTheCursorIsMarkedOnlyWhenTheCursorLeavesIt) {
    misspell = u"wrd";
    TParagraph* par = Paragraph(u"a wrd");
    // The caret is right behind "wrd", which counts as being at the word, so the scan leaves the
    // word alone while deferring is on.
    text.SetCursor({par, par->FirstLine().get(), 5});
    text.SetDeferCursorWord(true);
    EXPECT_FALSE(text.ScanWords(par, false));
    EXPECT_FALSE(Marked(*par, 2, 3, S::afsMisSpelled));
    // Checks the word left out before and switches deferring off again.
    text.CheckParagraphWords(true);
    EXPECT_FALSE(text.DeferCursorWord());
    EXPECT_TRUE(Marked(*par, 2, 3, S::afsMisSpelled));
}

TEST_F(WordCheckTest, BreakingAParagraphChecksItsWords) {
    misspell = u"wrd";
    TParagraph* par = Paragraph(u"a wrd here");
    // There is no ScanWords call here: laying out the lines runs the check by itself.
    text.FormatAll();
    EXPECT_TRUE(Marked(*par, 2, 3, S::afsMisSpelled));
    EXPECT_FALSE(Marked(*par, 6, 4, S::afsMisSpelled));
}

// Characters typed after a marked word take its look, the mark among it: the separators
// among them carry no mark once the words are checked; the words their own.
TEST_F(WordCheckTest, SeparatorsTypedAfterAMarkedWordLoseItsMark) {
    misspell = u"wrng";
    // Every character starts with the mark, so each one found without it was cleared by the scan.
    attr.Style.Include(S::afsMisSpelled);
    TParagraph* par = Paragraph(u"wrng, so (wrng) ok.");
    EXPECT_TRUE(text.ScanWords(par, false));
    EXPECT_TRUE(Marked(*par, 0, 4, S::afsMisSpelled));
    EXPECT_TRUE(Marked(*par, 10, 4, S::afsMisSpelled));
    // The commas, blanks, brackets and full stop of the text; the two "wrng" are at 0 to 3 and 10
    // to 13.
    for (int32_t i : {4, 5, 8, 9, 14, 15, 18}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(AttrAt(par, i).Style.Contains(S::afsMisSpelled));
    }
    EXPECT_FALSE(Marked(*par, 6, 1, S::afsMisSpelled));   // "so"
    EXPECT_FALSE(Marked(*par, 16, 1, S::afsMisSpelled));  // "ok"
    // Checked words and a marked separator after them: the separator loses its mark.
    AttrAt(par, 4).Style.Include(S::afsMisSpelled);
    reported.clear();
    // True although no word is reported: taking the mark off the comma is a change too.
    EXPECT_TRUE(text.ScanWords(par, false));
    EXPECT_TRUE(reported.empty());
    EXPECT_FALSE(AttrAt(par, 4).Style.Contains(S::afsMisSpelled));
}

// A merge field as the editor inserts it, and as it comes back from the letter's file: its
// marker and shown name are never reported nor marked.
TEST_F(WordCheckTest, MergeFieldsAreNoWordsToCheck) {
    testing::InputEngine engine;
    engine.Load(u"Dear ");
    engine.Place({0, 5});
    engine.text.InsertInsertpoint(u'%', 0, u"<<Whole_Name>>", "WHOLE_NAME", {});
    std::ostringstream saved;
    engine.text.SaveToStream(saved);
    // Would have the field's name marked if the scan ever handed it over.
    misspell = u"Whole_Name";
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "reopened" : "inserted");
        text.Clear();
        if (reopened) {
            std::istringstream in(saved.str());
            // Keeps the check from running during the load, so that the words are reported by the
            // ScanWords call below.
            text.SetSuspendFormatting(true);
            text.LoadFromStream(in);
            text.SetSuspendFormatting(false);
        } else {
            TParagraph* par = Paragraph(u"Dear %<<Whole_Name>>");
            // The marker is at 5 and the shown name fills 6 to 19. All of them get the misspelled
            // mark up front, which the scan has to remove.
            for (int32_t i = 5; i < 20; ++i) {
                AttrAt(par, i).Style.Include(i == 5 ? S::afsIsInsertpoint : S::afsAutomatic);
                AttrAt(par, i).Style.Include(S::afsMisSpelled);
            }
        }
        TParagraph* par = text.FirstPar();
        ASSERT_NE(par, nullptr);
        reported.clear();
        text.ScanWords(par, false);
        EXPECT_EQ(reported, (std::vector<std::u16string>{u"Dear"}));
        int32_t length = 0;
        for (const TLine* l = par->FirstLine().get(); l != nullptr; l = l->Next().get())
            length += l->Length();
        // "Dear " and the field make 20 characters. A shorter text would mean that the field got
        // lost, and the loop below would then prove nothing.
        ASSERT_GE(length, 20);
        for (int32_t i = 0; i < length; ++i)
            EXPECT_FALSE(AttrAt(par, i).Style.Contains(S::afsMisSpelled)) << i;
    }
}

TEST(SpellDictionaryTest, MarksAndClearsMisspelledWordsWithTheInstalledDictionary) {
    const SpellDictionary dictionary;
    EXPECT_TRUE(dictionary.IsCorrect(u"letter"));
    EXPECT_FALSE(dictionary.IsCorrect(u"lettre"));

    platform::FixedFontMetrics metrics;
    TRtRTFTextPaint text;
    text.SetFontMetrics(&metrics);
    text.SetOnSpellCheckWord(SpellCheckHandler(dictionary));
    TAttr attr;
    text.SetParagraphText(0, u"Dear Sir, your lettre arrived.", &attr);  // formats and checks
    TParagraph* par = text.FirstPar();
    auto misspelled = [&](int32_t index) {
        return WordCheckTest::Marked(*par, index, 1, S::afsMisSpelled);
    };
    // "lettre" covers 15 to 20, so its first and last letter are checked; 22 is the first letter
    // of the word after it.
    EXPECT_TRUE(misspelled(15));
    EXPECT_TRUE(misspelled(20));
    EXPECT_FALSE(misspelled(0));
    EXPECT_FALSE(misspelled(22));

    // Corrected: the word is checked again and the mark goes.
    TLine* line = par->FirstLine().get();
    // Turns "lettre" into "letter" directly in the line's characters, past the engine's own
    // editing. The caret is then put into the word and the check started by hand.
    std::swap(line->Chars()[19], line->Chars()[20]);
    text.SetCursor({par, line, 20});
    text.CheckParagraphWords(true);
    EXPECT_FALSE(misspelled(15));
    EXPECT_FALSE(misspelled(20));
}

TEST(SpellDictionaryTest, MissingDictionaryIsReported) {
    // Reading happens in the constructor, so a missing file shows at once, whereas the deferred
    // dictionary keeps quiet about it.
    EXPECT_THROW(SpellDictionary("/nonexistent/xx_XX"), std::runtime_error);
}

// The dictionary is read when the first word is checked, and that check already marks.
TEST(DeferredSpellDictionaryTest, ReadsTheDictionaryAtTheFirstCheckedWord) {
    const std::string path(SpellDictionary::kDefaultPath);
    // Stops early when the dictionary is not installed, since the marks below could not appear
    // without it.
    ASSERT_TRUE(DeferredSpellDictionary::Installed(path));
    DeferredSpellDictionary dictionary(path);
    platform::FixedFontMetrics metrics;
    TRtRTFTextPaint text;
    text.SetFontMetrics(&metrics);
    text.SetOnSpellCheckWord(SpellCheckHandler(dictionary));
    // Building the handler and giving it to the engine must not read the dictionary yet.
    EXPECT_FALSE(dictionary.Loaded());
    TAttr attr;
    // Setting the text formats it, which checks the first word and so loads the dictionary.
    text.SetParagraphText(0, u"Dear Sir, your lettre arrived.", &attr);
    EXPECT_TRUE(dictionary.Loaded());
    TParagraph* par = text.FirstPar();
    EXPECT_TRUE(WordCheckTest::Marked(*par, 15, 1, S::afsMisSpelled));
    EXPECT_FALSE(WordCheckTest::Marked(*par, 0, 1, S::afsMisSpelled));
    ASSERT_NE(dictionary.Get(), nullptr);
    EXPECT_TRUE(dictionary.Get()->IsCorrect(u"letter"));
}

// A dictionary that is missing or cannot be read marks no word, and is not read again.
TEST(DeferredSpellDictionaryTest, UnreadableDictionaryMarksNothing) {
    EXPECT_FALSE(DeferredSpellDictionary::Installed("/nonexistent/xx_XX"));
    DeferredSpellDictionary dictionary("/nonexistent/xx_XX");
    // Starts as misspelled, so the 0 below proves that the handler wrote a result and did not just
    // leave the value alone.
    TSpellCheckResult result = kSpellMisspelled;
    TSpellCheckHyphen hyphen{};
    SpellCheckHandler(dictionary)(u"lettre", result, hyphen);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dictionary.Get(), nullptr);
    EXPECT_FALSE(dictionary.Loaded());
}

}  // namespace
}  // namespace lks::richtext
