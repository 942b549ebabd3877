/*
 * Checks how fields in a document turn into text: page numbers, word and character counts,
 * paragraph numbers, dates, list and outline labels, and tag fields. Many tests go through
 * Fixture, which paginates a small text and ties one loose field to it; its Text helper names the
 * field, moves the text to a page and asks for the field's string. The statistics tests read RTF
 * instead and pick their fields out of the text's object list. The rest call the label functions
 * directly or work on tag fields that belong to no text. Line heights are set by hand before
 * Paginate wherever a page count matters, so the results do not depend on real fonts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "richtext/document/rtf_text_io.h"
#include "richtext/document/text_fields.h"
#include "richtext/document/text_writer.h"
#include "tests/doubles/platform/fixed_font_metrics.h"
#include "tests/richtext_document/rtf_read_support.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddParagraph;

// A text of the given number of pages (one paragraph per page) with a field on it.
struct Fixture {
    // The field is never inserted into the text; SetOwnerText alone lets it ask for pages and
    // handlers. Paginate runs after the last paragraph is added, since the page count comes from
    // that layout.
    explicit Fixture(int pages = 1) {
        text.Options().ScreenResMode = TRtScreenResMode::rm1440;
        text.Header().SetPageHeight(15840);
        for (int i = 0; i < pages; ++i) {
            TParagraph* par = AddParagraph(text, u"page");
            par->FirstLine()->SetHeight(240);
            // The first paragraph gets no break, so the paragraph count equals the page count:
            // five paragraphs carry four breaks and fill five pages.
            if (i > 0) par->SetParFlags(par->ParFlags() | kParPageBreak);
        }
        text.Paginate();
        field->SetOwnerText(&text);
    }
    // The same field object is renamed for each call, so a lock, a stored result or a paragraph
    // index set by a test stays in force for later calls. The current page is set as well and
    // falls back to 1 when a call leaves it out.
    std::u16string Text(std::string name, bool forMeasure = false, int32_t page = 1) {
        field->SetFieldName(std::move(name));
        text.SetCurrentPage(page);
        std::u16string out;
        field->GetFieldText(forMeasure, out);
        return out;
    }
    // Declared before the field so that it is destroyed after the fixture's reference to the field
    // is released; the field holds a plain pointer to this text.
    TRtRTFTextIo text;
    std::shared_ptr<TRtObjectField> field = std::make_shared<TRtObjectField>();
};

TEST(TextFields, PageFields) {
    Fixture f(5);
    ASSERT_EQ(f.text.PageCount(), 5);
    struct Case {
        const char* name;
        int32_t page;
        std::u16string text;
    };
    for (const Case& c : {
             // Names match in any letter case. PRIORPAGE on page 1 gives a single space rather
             // than "0", while NEXTPAGE on the last page still counts on and gives "6" in a text
             // of five pages.
             Case{"page", 3, u"3"},
             Case{"PAGE", 1, u"1"},
             Case{"PriorPage", 1, u" "},
             Case{"PRIORPAGE", 3, u"2"},
             Case{"NEXTPAGE", 5, u"6"},
             Case{"NUMPAGES", 2, u"5"},
         }) {
        // Cleared before each case, so a true value afterwards must come from this very lookup and
        // not from the case before.
        f.field->SetPageDependent(false);
        EXPECT_EQ(f.Text(c.name, false, c.page), c.text) << c.name << " " << c.page;
        EXPECT_TRUE(f.field->PageDependent()) << c.name;
        EXPECT_FALSE(f.field->ForMeasure());
    }
}

// A locked field keeps the result it was stored with, also a page number: LibreOffice writes a
// page-continuation mark ("s" on a cover that has more pages) as a locked PAGE with an empty
// result, and a one-page fax shows nothing there, as the template itself does.
TEST(TextFields, ALockedPageFieldShowsItsStoredResult) {
    Fixture f(3);
    // Both flags are set before the lookup: one locks the field, the other says that it has a
    // stored result, which may be empty.
    f.field->SetLocked(true);
    f.field->SetHasResult(true);
    // The field stands on page 2, so a computed number would be "2". The empty string shows that
    // an empty result counts as a result and does not fall back to computing.
    for (const char16_t* stored : {u"", u"s"}) {
        f.field->SetResult(stored);
        EXPECT_EQ(f.Text("PAGE", false, 2), stored);
    }
    // The stored "s" is still there after unlocking, yet the page number is computed again, so a
    // stored result alone does not hold the field.
    f.field->SetLocked(false);
    EXPECT_EQ(f.Text("PAGE", false, 2), u"2");
}

TEST(TextFields, PrintedPagesTakePrecedence) {
    Fixture f(2);
    // With the first value true, the other two replace what the layout would give: page 1 shows
    // "7" and the count shows "9", though the text has two pages.
    f.text.SetPrintedPages({true, 7, 9});
    EXPECT_EQ(f.Text("PAGE", false, 1), u"7");
    EXPECT_EQ(f.Text("NUMPAGES"), u"9");
}

TEST(TextFields, MeasuringGivesTheWidestPageNumber) {
    // 120 pages need three digits, so page 3 is measured as "999" and a width reserved for it also
    // fits later pages. NUMPAGES stays exact when measured, because the count is the same on each
    // page.
    Fixture f(120);
    EXPECT_EQ(f.Text("PAGE", true, 3), u"999");
    EXPECT_EQ(f.Text("NEXTPAGE", true), u"999");
    EXPECT_EQ(f.Text("PRIORPAGE", true), u"999");
    EXPECT_EQ(f.Text("NUMPAGES", true), u"120");
    // The argument is a number, not a digit count: 12 has two digits and gives "99".
    EXPECT_EQ(NinesOfWidth(12), u"99");
    EXPECT_EQ(NinesOfWidth(7), u"9");
}

// LibreOffice writes its statistics fields with stale results ("0", a locked character
// count) and shows them counted: "Words 36, chars 212, pages 2." for this file. A field
// counts as one character of a word, the line break as a character, paragraph ends not.
TEST(TextFields, StatisticsFieldsAreCountedAndThePageCountKeptUntilPagesAreLaidOut) {
    // The counts add up over the three paragraphs. Words: 6 in the first, where a field counts as
    // one, then 28 and 2, which makes 36. Characters: 26, with 1 for each of the three fields,
    // then 177 including the tab and the line break, then 9, which makes 212.
    TRtRTFTextIo text;
    const char* rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n"
        "\\pard\\plain Words {\\field{\\*\\fldinst NUMWORDS }{\\fldrslt 12345}}, chars "
        "{\\field\\fldlock{\\*\\fldinst NUMCHARS }{\\fldrslt 0}}, pages "
        "{\\field{\\*\\fldinst NUMPAGES }{\\fldrslt 2}}.\\par\n"
        "\\pard one two three four five six seven eight nine ten eleven twelve thirteen "
        "fourteen fifteen sixteen seventeen eighteen nineteen twenty well-known e-mail (a) "
        "x.y, 1,5 tab\\tab here\\line broke\\par\n\\pard\\page Last page\\par\n}";
    ASSERT_FALSE(testing::ReadRtf(text, rtf).Partial);
    TRtTextWriter writer;
    writer.SetSource(&text);
    writer.SetFlags(kWriterOmitNul);
    std::ostringstream out;
    writer.Execute(out);
    const std::string plain = out.str();
    // The writer puts out the whole text, so the output is cut at the first carriage return to
    // compare the first paragraph alone. The "2" for the pages is the stored result, as nothing
    // has been laid out yet.
    EXPECT_EQ(plain.substr(0, plain.find('\r')), "Words 36, chars 212, pages 2.");

    // Laid out, the page count is the layout's.
    for (const TTextObj& record : text.TextObjects()) {
        // The object list can hold objects of other kinds; the cast gives null for those and they
        // are skipped.
        auto* field = dynamic_cast<TRtObjectField*>(record.Object.get());
        if (field == nullptr || field->FieldName() != "NUMPAGES") continue;
        // This text is given no font metrics here, so each paragraph's first line gets a height
        // before the pages are laid out.
        for (TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get())
            p->FirstLine()->SetHeight(240);
        text.Paginate();
        std::u16string shown;
        field->GetFieldText(false, shown);
        // Builds the expected text from one digit, which works for page counts up to 9.
        EXPECT_EQ(shown, std::u16string(1, static_cast<char16_t>(u'0' + text.PageCount())));
    }
    // A null text is allowed and counts as having no words.
    EXPECT_EQ(CountWordsAndChars(nullptr).Words, 0);
}

// LibreOffice counts 17 words in this letter: the header's, the list label's and the note's
// with the body's, a dash standing alone none.
TEST(TextFields, TheWordCountTakesHeadersLabelsAndNotesAndNoLoneDashes) {
    // The 17 words are 3 in the header, 2 in the first paragraph with its field, 1 for the label
    // "1.", 3 in "Fees are due", 1 for "Paid", 5 in the note, and "thanks" and "all". The two
    // dashes add nothing.
    TRtRTFTextIo text;
    const char* rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\header\\pard Our club news\\par}"
        "\\pard Words {\\field{\\*\\fldinst NUMWORDS }{\\fldrslt 0}}.\\par"
        "\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360{\\pntxta .}}"
        "Fees are due\\par\\pard Paid{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} By "
        "the "
        "first of May}} \\endash  thanks \\u8212 ? all\\par}";
    ASSERT_FALSE(testing::ReadRtf(text, rtf).Partial);
    // Run before the field is asked, because the list label takes part in the count.
    text.UpdateNumbering();
    // Counts the fields checked, so the test cannot pass by finding none and skipping the loop
    // body.
    int fields = 0;
    for (const TTextObj& record : text.TextObjects()) {
        auto* field = dynamic_cast<TRtObjectField*>(record.Object.get());
        if (field == nullptr || field->FieldName() != "NUMWORDS") continue;
        ++fields;
        std::u16string shown;
        field->GetFieldText(false, shown);
        EXPECT_EQ(shown, u"17");
    }
    EXPECT_EQ(fields, 1);
}

TEST(TextFields, UnknownFieldsAndTheTextHandler) {
    Fixture f;
    EXPECT_EQ(f.Text("CUSTOM"), u"<CUSTOM>");
    bool measured = false;
    // The handler decides through done whether its return value is used. For other names it
    // returns a text but leaves done false, so that text must not show up: OTHER falls back to its
    // name in angle brackets and PAGE to the page number.
    f.text.SetOnTextFieldGetText([&](TRtObjectField& field, bool& done) -> std::u16string {
        // Read inside the handler, which shows that the measuring flag is already set on the field
        // when the handler runs.
        measured = field.ForMeasure();
        done = field.FieldName() == "CUSTOM";
        return done ? u"" : u"ignored unless done";
    });
    EXPECT_EQ(f.Text("CUSTOM", true), u"");  // done with an empty text shows nothing
    EXPECT_TRUE(measured);
    EXPECT_EQ(f.Text("OTHER"), u"<OTHER>");
    EXPECT_EQ(f.Text("PAGE"), u"1");
}

TEST(TextFields, ParagraphNumberDateAndTime) {
    Fixture f;
    // The index counts from zero and the label from one, so 0 shows "1" and 41 shows "42".
    f.field->SetFieldParIndex(0);
    EXPECT_EQ(f.Text("PARNUM"), u"1");
    f.field->SetFieldParIndex(41);
    EXPECT_EQ(f.Text("parnum"), u"42");
    // Fixed strings stand in for the formatted clock time, which keeps the test independent of the
    // day it runs and of regional settings.
    f.text.Events().FormatShortDate = [](auto) { return std::string("12/24/2026"); };
    f.text.Events().FormatTime = [](auto) { return std::string("9:05:00 PM"); };
    EXPECT_EQ(f.Text("DATE"), u"12/24/2026");
    EXPECT_EQ(f.Text("Time"), u"9:05:00 PM");
    EXPECT_FALSE(f.field->PageDependent());
}

TEST(TextFields, BoundsComeFromTheHandler) {
    Fixture f;
    // Without a handler nothing knows the field's size, and -1 reports that for both directions.
    EXPECT_EQ(f.field->GetNaturalWidth(), -1);
    EXPECT_EQ(f.field->GetNaturalHeight(), -1);
    f.text.SetOnTextFieldGetBounds([](TRtObjectField&, int32_t& w, int32_t& h, int32_t& base) {
        w = 900;
        h = 300;
        base = 240;
    });
    EXPECT_EQ(f.field->GetNaturalWidth(), 900);
    EXPECT_EQ(f.field->GetNaturalHeight(), 300);
    // The base has no natural-size query of its own here; it is kept on the field from the
    // handler's answer to the width and height queries above.
    EXPECT_EQ(f.field->BoundsBase(), 240);
}

TEST(TextFields, FormatListNumber) {
    struct Case {
        int32_t number;
        TRtNumberStyle kind;
        std::u16string label;
    };
    using K = TRtNumberStyle;
    // Letters run a to z, then aa to zz, the last being 26 + 26 * 26 = 702; 703 starts again at
    // "a". Roman numerals use the number modulo 100, so 104 gives "iv" and 100 gives nothing.
    // Decimal numbers have no such limit in these cases, and 0 is shown as "0". Bullets and the
    // none kind have no text.
    for (const Case& c : {
             Case{1, K::wp_a, u"a"},        Case{26, K::wp_a, u"z"},
             Case{27, K::wp_a, u"aa"},      Case{52, K::wp_a, u"az"},
             Case{53, K::wp_a, u"ba"},      Case{702, K::wp_a, u"zz"},
             Case{703, K::wp_a, u"a"},      Case{28, K::wp_lg_a, u"AB"},
             Case{0, K::wp_a, u""},         Case{4, K::wp_lg_i, u"IV"},
             Case{14, K::wp_lg_i, u"XIV"},  Case{40, K::wp_lg_i, u"XL"},
             Case{49, K::wp_lg_i, u"XLIX"}, Case{99, K::wp_lg_i, u"XCIX"},
             Case{100, K::wp_lg_i, u""},    Case{104, K::wp_i, u"iv"},
             Case{0, K::wp_1, u"0"},        Case{1234, K::wp_1, u"1234"},
             Case{5, K::wp_bullet, u""},    Case{5, K::wp_none, u""},
         }) {
        EXPECT_EQ(FormatListNumber(c.number, static_cast<uint8_t>(c.kind)), c.label)
            << c.number << " kind " << static_cast<int>(c.kind);
    }
    // The raw kind 9 gives an empty label as well, not an error.
    EXPECT_EQ(FormatListNumber(5, 9), u"");
}

TEST(TextFields, OutlineNumbers) {
    TRtRTFTextIo text;
    auto add = [&](std::u16string_view chars, uint8_t level) {
        TParagraph* par = AddParagraph(text, chars);
        par->SetOutlineLevel(level);
        return par;
    };
    // A level-2 paragraph with no level-1 paragraph before it gets the plain "1.", not "0.1." or
    // "1.1.", and does not use up a number: the next level-1 paragraph is "1." too.
    TParagraph* orphan = add(u"orphan", 2);
    TParagraph* a = add(u"A", 1);
    TParagraph* empty = add(u"", 1);  // an empty level-1 paragraph counts as well
    add(u"body text", 0);
    TParagraph* b = add(u"B", 1);
    TParagraph* b1 = add(u"B1", 2);
    add(u"body text", 0);
    // The body text between B1 and B2 has level 0 and does not restart the count, so B2 goes on as
    // "3.2.".
    TParagraph* b2 = add(u"B2", 2);
    TParagraph* b2i = add(u"B2i", 3);
    EXPECT_EQ(GetParagraphNumberText(*orphan), u"1.");
    EXPECT_EQ(GetParagraphNumberText(*a), u"1.");
    EXPECT_EQ(GetParagraphNumberText(*empty), u"2.");
    EXPECT_EQ(GetParagraphNumberText(*b), u"3.");
    EXPECT_EQ(GetParagraphNumberText(*b1), u"3.1.");
    EXPECT_EQ(GetParagraphNumberText(*b2), u"3.2.");
    EXPECT_EQ(GetParagraphNumberText(*b2i), u"3.2.1.");
    EXPECT_EQ(GetParagraphNumberText(*text.ParagraphAt(3)), u"");
}

TEST(TextFields, NumberingLabelsOfTheEngine) {
    TRtRTFTextIo text;
    platform::FixedFontMetrics metrics;
    text.SetFontMetrics(&metrics);
    text.Options().ScreenResMode = TRtScreenResMode::rm1440;
    const uint8_t roman = text.NumberStyles().FindOrAddStyle(
        MakeNumberStyle(TRtNumberStyle::wp_lg_i, u"(", u")", 360));
    TParagraph* first = AddParagraph(text, u"one");
    TParagraph* second = AddParagraph(text, u"two");
    TParagraph* plain = AddParagraph(text, u"plain");
    TParagraph* heading = AddParagraph(text, u"heading");
    // Styles are assigned in reverse order on purpose of the check: the numbers follow the order
    // of the paragraphs, so the first is still (I).
    second->SetNumberStyle(roman);
    first->SetNumberStyle(roman);
    plain->SetNumberStyle(0);
    heading->SetNumberStyle(0);
    heading->SetOutlineLevel(1);
    text.UpdateNumbering();

    EXPECT_EQ(text.GetNumberingText(*first), u"(I)");
    // The width, like the used style below, belongs to the last paragraph asked for, so it has to
    // be read before the next GetNumberingText call.
    EXPECT_GT(text.NumberingWidth(), 0);
    EXPECT_EQ(text.GetNumberingText(*second), u"(II)");
    EXPECT_EQ(text.NumberingField().UsedStyle()->Kind,
              static_cast<uint8_t>(TRtNumberStyle::wp_lg_i));
    EXPECT_EQ(text.NumberingField().FieldPar(), nullptr);  // not left pointing at the paragraph
    EXPECT_EQ(text.GetNumberingText(*plain), u"");
    // A paragraph without a label resets the width, so nothing is left over from the numbered one
    // before.
    EXPECT_EQ(text.NumberingWidth(), 0);

    // The heading has number style 0 but outline level 1; with outline numbering on, the level
    // alone gives it a label.
    text.SetOutlineNumbering(true);
    EXPECT_EQ(text.GetNumberingText(*heading), u"1.");
}

TEST(TextFields, TagFields) {
    TRtTagField tag;
    EXPECT_TRUE(tag.StreamOnly());
    EXPECT_EQ(tag.BoxOpt(), rtfoCornersLeft | rtfoCornersRight | rtfoBackColor | rtfoFrameColor);
    EXPECT_EQ(tag.BackColor(), platform::colors::kBtnFace);
    EXPECT_EQ(tag.FrameColor(), platform::colors::kBlack);
    std::u16string text;
    tag.GetFieldText(false, text);
    // An empty tag still shows something, a pair of brackets; a set tag is shown with a space on
    // either side.
    EXPECT_EQ(text, u"<>");
    tag.SetTag("Name");
    tag.GetFieldText(false, text);
    EXPECT_EQ(text, u" Name ");

    std::string html = "<p>";
    // WriteHTML appends to the string it is given. With no code set it adds nothing, and later the
    // code goes in unchanged, braces included.
    tag.WriteHTML(html, {});
    EXPECT_EQ(html, "<p>");
    tag.SetCode("<b>{Name}</b>");
    tag.WriteHTML(html, {});
    EXPECT_EQ(html, "<p><b>{Name}</b>");
}

TEST(TextFields, FieldsSurviveTheObjectStream) {
    TRtTagField tag;
    tag.SetFieldName("SALUTATION");
    tag.SetTag("Dear");
    tag.SetCode("<i>dear</i>");
    tag.SetBoxOpt(rtfoBox);
    // The cast fails if the clone is not a tag field, so the test also covers the type and not
    // just the values.
    auto copy = std::dynamic_pointer_cast<TRtTagField>(tag.Clone());
    ASSERT_NE(copy, nullptr);
    std::string s;
    copy->GetTag(s);
    EXPECT_EQ(s, "Dear");
    copy->GetCode(s);
    EXPECT_EQ(s, "<i>dear</i>");
    EXPECT_EQ(copy->BoxOpt(), rtfoBox);
    EXPECT_EQ(copy->FieldName(), "SALUTATION");
    std::ostringstream stream;
    tag.SaveObjectStream(stream);
    EXPECT_EQ(stream.str().find("ObjTag"), std::string::npos);  // Tag stands in its place

    TRtObjectField field;
    field.SetFieldName("PAGE");
    field.SetFieldMask("\\* ARABIC");
    auto fieldCopy = std::dynamic_pointer_cast<TRtObjectField>(field.Clone());
    ASSERT_NE(fieldCopy, nullptr);
    EXPECT_EQ(fieldCopy->FieldMask(), "\\* ARABIC");
    EXPECT_TRUE(fieldCopy->IsTextField());
}

}  // namespace
}  // namespace lks::richtext
