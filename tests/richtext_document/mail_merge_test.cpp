/*
 * Exercises MergeText, which asks a handler for the value of a merge field and puts the answer
 * behind the field's marker character, in place of what an earlier merge left there. The tests
 * build paragraphs with AddFieldParagraph, install a handler directly or through Merge, and
 * compare the MergedText notation: % is a marker, angle brackets enclose a value, / is a soft line
 * break and | a paragraph break. The closing test merges random records into random letters and
 * demands that a second merge leaves no trace of the first.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/utf16.h"
#include "richtext/document/mail_merge.h"
#include "richtext/document/rt_object.h"
#include "richtext/document/rtf_text_io.h"
#include "tests/richtext_document/merge_support.h"
#include "tests/richtext_document/model_dump_support.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddFieldParagraph;
using testing::DumpChain;
using testing::MergedText;

// What the handler answers for one field.
struct Answer {
    // Without a value the request goes back unanswered, which is a different case from handing
    // over an empty string.
    std::optional<std::string> value;
    uint16_t options = 0;
};
using Record = std::map<std::string, Answer>;

// Answers every field from record; fields missing from it get no value.
void UseRecord(TRtRTFTextIo& text, Record record) {
    // The handler stays installed after this function returns, so it takes the record over instead
    // of referring to it. For a missing name it leaves the request untouched, and the field is
    // emptied.
    text.SetOnMailMergeGetText(
        [record = std::move(record)](const std::string& name, TRtMMInsertTextContents& contents) {
            const auto it = record.find(name);
            if (it == record.end()) return;
            contents.Value = it->second.value;
            contents.Options = it->second.options;
        });
}

void Merge(TRtRTFTextIo& text, Record record) {
    UseRecord(text, std::move(record));
    text.MergeText();
}

// Records nothing but its size.
class Badge : public TRtObject {
  public:
    std::string ClassName() const override { return "TestBadge"; }
};

// The attribute of the paragraph's character at index, over its lines.
const TAttr& AttrAt(const TParagraph& par, int32_t index) {
    // index must lie inside the paragraph, since the walk does not check for the end. An index
    // equal to a line's length belongs to the next line: with lines of 3 and 5 characters, index 3
    // is the first character of the second.
    const TLine* l = par.FirstLine().get();
    while (index >= l->Length()) {
        index -= l->Length();
        l = l->Next().get();
    }
    return l->Attrs()[index];
}

class MailMerge : public ::testing::Test {
  protected:
    TRtRTFTextIo text;
};

TEST_F(MailMerge, RepeatedMergeReplacesTheValueBehindTheMarker) {
    AddFieldParagraph(text, u"Dear %{NAME},");
    Merge(text, {{"NAME", {"Anna"}}});
    EXPECT_EQ(MergedText(text), u"Dear %<Anna>,");
    Merge(text, {{"NAME", {"Bo"}}});
    EXPECT_EQ(MergedText(text), u"Dear %<Bo>,");
    // The value carries the field's key.
    const int32_t key = text.MergeFieldList().FindKeyByName("NAME");
    const TLine& line = *text.FirstPar()->FirstLine();
    // The marker is character 5 and the value starts at 6. Both carry the field's key, but only
    // the marker has the insert-point style, which tells the two apart.
    EXPECT_EQ(line.Attrs()[6].Tag, key);
    EXPECT_FALSE(line.Attrs()[6].Style.Contains(TOneWrtStyle::afsIsInsertpoint));
    EXPECT_EQ(line.Attrs()[5].Tag, key);
    EXPECT_TRUE(line.Attrs()[5].Style.Contains(TOneWrtStyle::afsIsInsertpoint));
}

TEST_F(MailMerge, PlainValueCases) {
    struct Case {
        const char* name;
        const char16_t* written;
        Record record;
        const char16_t* expected;
    };
    // CRs and LFs are treated differently. In the first case the inner CR becomes a soft break,
    // the LF is dropped and the CR at the very end goes. In the untrimmed case the CR is followed
    // by an LF and so is not the last character: it stays as a break, and the value ends with a
    // slash.
    const Case cases[] = {
        {"CR gives a soft break, the closing CR and LF go",
         u"A%{F}B",
         {{"F", {"one\rtwo\n\r"}}},
         u"A%<one/two>B"},
        {"LF alone is dropped", u"%{F}", {{"F", {"x\ny"}}}, u"%<xy>"},
        {"trim strips blanks and the line break",
         u"[%{F}]",
         {{"F", {"  text\r\n", mmTrimValue}}},
         u"[%<text>]"},
        {"without trim they stay", u"[%{F}]", {{"F", {"  text\r\n"}}}, u"[%<  text/>]"},
        {"empty value drops the blank after the field, never before",
         u"x %{A} %{B} y",
         {{"A", {"", mmValueEmpty}}, {"B", {"b"}}},
         u"x %%<b> y"},
        {"no value empties the field", u"a%{F}b", {}, u"a%b"},
        {"UTF-8 values", u"%{F}", {{"F", {"Zo\xc3\xab"}}}, u"%<Zo\u00eb>"},
        {"the value ends at a NUL", u"%{F}", {{"F", {std::string("ab\0cd", 5)}}}, u"%<ab>"},
        {"two fields in one paragraph", u"%{A}-%{B}", {{"A", {"1"}}, {"B", {"2"}}}, u"%<1>-%<2>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A text of its own for each case, so that no value of an earlier one can remain.
        TRtRTFTextIo t;
        AddFieldParagraph(t, c.written);
        Merge(t, c.record);
        EXPECT_EQ(MergedText(t), c.expected);
    }
}

TEST_F(MailMerge, KeepOldValueAndStop) {
    AddFieldParagraph(text, u"%{A} %{B}");
    AddFieldParagraph(text, u"%{C}");
    Merge(text, {{"A", {"a1"}}, {"B", {"b1"}}, {"C", {"c1"}}});
    ASSERT_EQ(MergedText(text), u"%<a1> %<b1>|%<c1>");

    // The option beats the value: a2 is handed over but ignored, while B and C change as usual.
    Merge(text, {{"A", {"a2", mmKeepOldValue}}, {"B", {"b2"}}, {"C", {"c2"}}});
    EXPECT_EQ(MergedText(text), u"%<a1> %<b2>|%<c2>");

    // The stopping field is still merged; later fields and paragraphs keep old values.
    Merge(text, {{"A", {"a3", mmStop}}, {"B", {"b3"}}, {"C", {"c3"}}});
    EXPECT_EQ(MergedText(text), u"%<a3> %<b2>|%<c2>");
}

TEST_F(MailMerge, SkipToBracketDropsTextAcrossParagraphs) {
    AddFieldParagraph(text, u"%{A} gone");
    AddFieldParagraph(text, u"also %{B} gone\u00bb kept");
    int bCalls = 0;
    text.SetOnMailMergeGetText([&](const std::string& name, TRtMMInsertTextContents& contents) {
        if (name == "A") {
            contents.Value = "v";
            // Drops the text from behind A up to the closing bracket, which itself stays. The
            // stretch covers " gone", the paragraph break, "also " and the " gone" behind B, so it
            // does not end at B's marker although B's answer sets no option.
            contents.Options = mmSkipToBracket;
        } else {
            ++bCalls;
            contents.Value = "w";
        }
    });
    text.MergeText();
    // The paragraphs are joined; the marker inside the dropped stretch stays and is merged.
    EXPECT_EQ(MergedText(text), u"%<v>%<w>\u00bb kept");
    EXPECT_EQ(bCalls, 1);
}

TEST_F(MailMerge, RequestRecordDescribesTheField) {
    AddFieldParagraph(text, u"ab%{CITY}");
    Merge(text, {{"CITY", {"Old"}}});
    TRtMMInsertTextContents* seen = nullptr;
    TParagraph* first = text.FirstPar();
    text.SetOnMailMergeGetText([&](const std::string& name, TRtMMInsertTextContents& c) {
        seen = &c;
        EXPECT_EQ(name, "CITY");
        EXPECT_EQ(c.FieldName, "CITY");
        EXPECT_EQ(c.FieldKey, text.MergeFieldList().FindKeyByName("CITY"));
        EXPECT_EQ(c.MarkerChar, u'%');
        // Positions count from 0 and point behind the marker: a and b are 0 and 1, the marker is
        // 2. The line still holds the old value during the call, as the check of its text shows,
        // yet the request does not report that value in FieldText or Value.
        EXPECT_EQ(c.Position, 3);
        EXPECT_EQ(c.Par, first);
        EXPECT_EQ(c.Engine, &text);
        EXPECT_TRUE(c.FieldText.empty());
        EXPECT_FALSE(c.Value.has_value());
        EXPECT_EQ(c.Options, 0);
        EXPECT_EQ(c.Line->Text(), u"ab%Old");
        // A temporary handed over as the value: the record owns its copy.
        c.Value = std::string("New") + std::string(" York");
    });
    text.MergeText();
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(MergedText(text), u"ab%<New York>");
}

TEST_F(MailMerge, NoHandlerPlainTextAndReentry) {
    AddFieldParagraph(text, u"%{A}");
    text.MergeText();  // no handler: unchanged
    EXPECT_EQ(MergedText(text), u"%");

    int calls = 0;
    text.SetOnMailMergeGetText([&](const std::string&, TRtMMInsertTextContents& c) {
        ++calls;
        // If this call asked the handler again, the two would recurse without end. The count of 1
        // below shows that it returns without asking.
        text.MergeText();  // a merge inside the handler does nothing
        c.Value = "x";
    });
    text.MergeText();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(MergedText(text), u"%<x>");
    EXPECT_FALSE(text.MergeRunning());
}

TEST_F(MailMerge, HandlerExceptionKeepsTheTextAndEndsTheMerge) {
    AddFieldParagraph(text, u"a%{A}b%{B}c");
    AddFieldParagraph(text, u"%{C}");
    Merge(text, {{"A", {"1"}}, {"B", {"2"}}, {"C", {"3"}}});
    text.SetOnMailMergeGetText([](const std::string& name, TRtMMInsertTextContents& c) {
        // Fields are merged in text order, so A already has its new value when B throws. B keeps
        // its 2, which means that an old value is not removed before the handler has answered, and
        // C is not reached.
        if (name == "B") throw std::runtime_error("no data");
        c.Value = "new";
    });
    EXPECT_THROW(text.MergeText(), std::runtime_error);
    // The running state must also be cleared when an exception leaves the merge; otherwise a later
    // merge would be taken for a nested one and do nothing.
    EXPECT_FALSE(text.MergeRunning());
    // The field before the failure is merged; the rest keeps its old values.
    EXPECT_EQ(MergedText(text), u"a%<new>b%<2>c|%<3>");
}

TEST_F(MailMerge, HtmlValueWithoutReaderLeavesTheFieldEmpty) {
    AddFieldParagraph(text, u"%{A}.");
    Merge(text, {{"A", {"old"}}});
    // The value is recognised as HTML, which needs a reader. Without one, the old value is still
    // removed, and the markup does not end up in the letter as text.
    Merge(text, {{"A", {"<html>x</html>"}}});
    EXPECT_EQ(MergedText(text), u"%.");
}

TEST_F(MailMerge, RtfValueAddsParagraphsThatTheNextMergeJoinsBack) {
    AddFieldParagraph(text, u"To: %{ADDR} end");
    AddFieldParagraph(text, u"next");
    const std::u16string pristine = MergedText(text);
    Merge(text, {{"ADDR", {"{\\rtf1 Line one\\par Line two\\par}"}}});
    // The paragraph break that closes the value adds no third paragraph: the rest of the field's
    // own paragraph, " end", follows directly behind the second line.
    EXPECT_EQ(MergedText(text), u"To: %<Line one>|<Line two> end|next");
    const TParagraph* second = text.FirstPar()->Next().get();
    // The style marks the paragraph that the value brought in. It sets that paragraph apart from
    // the letter's own "next", which must stay separate when the following merges join the value
    // back.
    EXPECT_TRUE(second->EndAttr().Style.Contains(TOneWrtStyle::afsAutomatic));

    Merge(text, {{"ADDR", {"plain"}}});
    EXPECT_EQ(MergedText(text), u"To: %<plain> end|next");
    Merge(text, {});
    EXPECT_EQ(MergedText(text), pristine);

    // mmValueIsRTF reads a value whatever its start.
    Merge(text, {{"ADDR", {"{\\rtf1 A\\par B}", mmValueIsRTF}}});
    EXPECT_EQ(MergedText(text), u"To: %<A>|<B> end|next");
}

TEST_F(MailMerge, RtfValueKeepsItsFormattingButNotItsPageSetupOrHeaders) {
    AddFieldParagraph(text, u"To %{V}.");
    const std::u16string pristine = MergedText(text);
    // Noted before the merge, because the value brings its own paper width, margin and tab
    // distance, and these must not replace the letter's.
    const int32_t width = text.Header().PageWidth();
    const int32_t left = text.Header().LeftMargin();
    const int32_t tab = text.Header().DefaultTabstop();
    const std::string value =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}\\paperw5000\\margl100\\deftab300"
        "{\\header\\pard Head\\par}{\\footer\\pard Foot\\par}"
        "\\pard\\f1\\b\\cf1 Bold\\b0 plain\\par next}";
    Merge(text, {{"V", {value}}});
    EXPECT_EQ(MergedText(text), u"To %<Boldplain>|<next>.");
    EXPECT_EQ(text.Header().PageWidth(), width);
    EXPECT_EQ(text.Header().LeftMargin(), left);
    EXPECT_EQ(text.Header().DefaultTabstop(), tab);
    EXPECT_EQ(text.GetHeaderFooterCount(), 0);

    // The value's characters carry its own formatting, mapped into this document's tables,
    // and the field's key.
    const TAttr& bold = AttrAt(*text.FirstPar(), 4);
    EXPECT_TRUE(bold.Style.Contains(TOneWrtStyle::afsBold));
    EXPECT_TRUE(bold.Style.Contains(TOneWrtStyle::afsAutomatic));
    EXPECT_FALSE(bold.Style.Contains(TOneWrtStyle::afsIsInsertpoint));
    EXPECT_EQ(bold.Tag, text.MergeFieldList().FindKeyByName("V"));
    // Font and colour numbers are indexes into a document's tables, and the value's f1 and cf1
    // refer to its own. The check therefore looks up the name and the colour parts through this
    // document's tables and expects no particular index.
    EXPECT_EQ(text.Header().Fonts().FontNames()[bold.FontNr], "Courier New");
    const ColorEntry& red = text.Header().ColorTable().Entries()[bold.Color];
    EXPECT_EQ(red.Red, 255);
    EXPECT_EQ(red.Green, 0);
    // Characters 4 to 7 are "Bold", so 8 is the p of "plain". The blank after the b0 control word
    // just ends that word and is not text.
    EXPECT_FALSE(AttrAt(*text.FirstPar(), 8).Style.Contains(TOneWrtStyle::afsBold));

    Merge(text, {});
    EXPECT_EQ(MergedText(text), pristine);
    EXPECT_EQ(text.GetHeaderFooterCount(), 0);
}

TEST_F(MailMerge, RtfValueWithFieldsAndDamageStaysAValue) {
    AddFieldParagraph(text, u"%{V}!");
    // A merge field inside the value is read as value text, not as a field of the letter.
    Merge(text, {{"V", {"{\\rtf1 a{\\field{\\*\\fldinst MERGEFIELD INNER}{\\fldrslt %x}}b}"}}});
    const std::u16string merged = MergedText(text);
    EXPECT_TRUE(merged.starts_with(u"%<a")) << platform::Utf16ToUtf8(merged);
    EXPECT_TRUE(merged.ends_with(u"b>!")) << platform::Utf16ToUtf8(merged);
    const TLine& line = *text.FirstPar()->FirstLine();
    // Skips the letter's own marker at 0 and the exclamation mark at the end. A percent sign that
    // came with the value must not count as a marker, or the next merge would ask for a field the
    // letter does not have.
    for (int32_t i = 1; i < line.Length() - 1; ++i)
        EXPECT_FALSE(line.Attrs()[i].Style.Contains(TOneWrtStyle::afsIsInsertpoint)) << i;
    // An unclosed value keeps what was read.
    Merge(text, {{"V", {"{\\rtf1 cut\\par off"}}});
    EXPECT_EQ(MergedText(text), u"%<cut>|<off>!");
    Merge(text, {{"V", {"x"}}});
    EXPECT_EQ(MergedText(text), u"%<x>!");
}

TEST_F(MailMerge, AnchoredObjectsFollowTheirParagraph) {
    AddFieldParagraph(text, u"%{A}");
    testing::AddParagraph(text, u"signature");
    TTextObj* logo = text.AddTextObject(std::make_shared<Badge>());
    logo->ObjMode = omParagraph;
    // Anchors are paragraph numbers, and "signature" is 1. The RTF value puts two more paragraphs
    // before it, so the anchor has to rise to 3, and it has to return to 1 when the plain value
    // joins them again.
    logo->ObjAnchor = 1;
    Merge(text, {{"A", {"{\\rtf1 x\\par y\\par z}"}}});
    EXPECT_EQ(MergedText(text), u"%<x>|<y>|<z>|signature");
    EXPECT_EQ(text.TextObjects().front().ObjAnchor, 3);
    Merge(text, {{"A", {"plain"}}});
    EXPECT_EQ(text.TextObjects().front().ObjAnchor, 1);
}

TEST_F(MailMerge, RtfValueParagraphProperties) {
    TParagraph* p = AddFieldParagraph(text, u"%{A}");
    p->SetIndentLeft(720);
    // The value sets no indent of its own. With both options the field's paragraph keeps its 720,
    // and the paragraph added by the value takes it over.
    UseRecord(text, {{"A", {"{\\rtf1 x\\par y}", mmKeepParProps | mmParPropsToValue}}});
    text.MergeText();
    ASSERT_NE(text.FirstPar()->Next(), nullptr);
    EXPECT_EQ(text.FirstPar()->IndentLeft(), 720);
    EXPECT_EQ(text.FirstPar()->Next()->IndentLeft(), 720);
}

TEST_F(MailMerge, RtfValueInATableCellStaysInTheCell) {
    TParagraph* cell = AddFieldParagraph(text, u"%{ADDR}");
    // The flags make the two paragraphs neighbouring cells of one row. A value must not add
    // paragraphs there, so its paragraph break becomes a soft break, and the count stays at 2.
    cell->SetParFlags(cell->ParFlags() | (kParTableCell | kParCellHasRight));
    TParagraph* right = AddFieldParagraph(text, u"%{B}");
    right->SetParFlags(right->ParFlags() | (kParTableCell | kParCellHasLeft));
    text.GetParTable(*cell)->SetCellWidth(100);
    text.GetParTable(*right)->SetCellWidth(155);
    Merge(text, {{"ADDR", {"{\\rtf1 Street\\par Town}"}}, {"B", {"{\\rtf1 b1\\par b2}"}}});
    EXPECT_EQ(MergedText(text), u"%<Street/Town>|%<b1/b2>");
    EXPECT_EQ(text.GetParagraphCount(), 2);
    Merge(text, {{"ADDR", {"x"}}, {"B", {"y"}}});
    EXPECT_EQ(MergedText(text), u"%<x>|%<y>");
}

TEST_F(MailMerge, ObjectValueIsInsertedAndReplaced) {
    AddFieldParagraph(text, u"[%{PIC}]");
    auto first = std::make_shared<Badge>();
    first->SetWidthTW(300);
    first->SetHeightTW(200);
    std::shared_ptr<TRtObjectBase> next = first;
    std::shared_ptr<TRtObjectBase> seenOld;
    // Refers to next rather than copying it, so assigning it between merges changes the following
    // answer. RtObject reports what the field held before, which is nothing at the first merge.
    text.SetOnMailMergeGetText([&](const std::string&, TRtMMInsertTextContents& c) {
        seenOld = c.RtObject;
        c.Control = next;
        c.Options = mmValueIsObject;
    });
    text.MergeText();
    ASSERT_EQ(text.TextObjects().size(), 1u);
    const TTextObj& record = text.TextObjects().front();
    EXPECT_EQ(record.Object, first);
    EXPECT_EQ(record.Width, 300);
    EXPECT_EQ(first->OwnerText(), &text);
    const TAttr& attr = text.FirstPar()->FirstLine()->Attrs()[2];
    EXPECT_EQ(attr.Style, (TWrtStyle{TOneWrtStyle::afsAutomatic, TOneWrtStyle::afsIsObject}));
    // An object's character is tagged with the id of its record in TextObjects, unlike the
    // characters of a text value, which carry the field's key.
    EXPECT_EQ(attr.Tag, record.Id);
    EXPECT_EQ(seenOld, nullptr);

    // The same object again reuses its record; another one replaces it.
    const uint16_t id = record.Id;
    // The id was copied first, so the comparison does not depend on the reference record still
    // being good after another merge.
    text.MergeText();
    EXPECT_EQ(seenOld, first);
    ASSERT_EQ(text.TextObjects().size(), 1u);
    EXPECT_EQ(text.TextObjects().front().Id, id);
    next = std::make_shared<Badge>();
    text.MergeText();
    // Still one entry: the record of the replaced object has to leave the list together with it.
    ASSERT_EQ(text.TextObjects().size(), 1u);
    EXPECT_EQ(text.TextObjects().front().Object, next);

    // A plain value drops the object.
    text.SetOnMailMergeGetText(
        [](const std::string&, TRtMMInsertTextContents& c) { c.Value = "t"; });
    text.MergeText();
    EXPECT_TRUE(text.TextObjects().empty());
    EXPECT_EQ(MergedText(text), u"[%<t>]");
}

TEST_F(MailMerge, EngineControlGivesItsDocumentAsValue) {
    // An engine writes itself through SaveToStream; this one writes an RTF text.
    class RtfSource : public TRtRTFTextIo {
      public:
        void SaveToStream(std::ostream& out) override { out << "{\\rtf1 from engine}"; }
    };
    AddFieldParagraph(text, u"%{A}");
    auto source = std::make_shared<RtfSource>();
    // No mmValueIsObject is set here. What the engine writes is read like an RTF value handed over
    // as a string, so it arrives as text and not as an object.
    text.SetOnMailMergeGetText(
        [&](const std::string&, TRtMMInsertTextContents& c) { c.Control = source; });
    text.MergeText();
    EXPECT_EQ(MergedText(text), u"%<from engine>");
}

TEST_F(MailMerge, EmptyLinesAreRemovedButEveryParagraphKeepsOne) {
    TParagraph* p = AddFieldParagraph(text, u"%{A}");
    // The paragraph starts with three lines, and the merge removes this empty one. The empty
    // second paragraph keeps its single line, because a paragraph's FirstLine must not become
    // null. No slash stands between v and "tail", as the end of a laid-out line is not a soft
    // break.
    testing::AddLine(text, *p, u"");
    testing::AddLine(text, *p, u"tail");
    testing::AddParagraph(text, u"");
    Merge(text, {{"A", {"v"}}});
    EXPECT_EQ(MergedText(text), u"%<v>tail|");
    for (const TParagraph* q = text.FirstPar(); q != nullptr; q = q->Next().get()) {
        ASSERT_NE(q->FirstLine(), nullptr);
        for (const TLine* l = q->FirstLine().get(); l != nullptr; l = l->Next().get())
            EXPECT_TRUE(l->Length() > 0 || (l == q->FirstLine().get() && !l->Next()));
    }
}

TEST_F(MailMerge, CursorKeepsItsPlace) {
    AddFieldParagraph(text, u"%{A}");
    testing::AddParagraph(text, u"after");
    // The merge changes the lines ahead of this place and adds ten characters there. Afterwards
    // the cursor must still point to a paragraph and line of the chain, and its absolute position
    // must be the same number as before.
    text.SetCursorCharPos(4);  // in "after"
    Merge(text, {{"A", {"long value"}}});
    EXPECT_TRUE(text.PointsIntoChain(text.Cursor()));
    EXPECT_EQ(text.GetCursorAbsPos(), 4);
}

// RTF values of the random records: formatting, page setup, headers and footers of a value
// leave nothing behind in the letter.
constexpr const char* kRtfValues[] = {
    "{\\rtf1 r1\\par r2}",
    "{\\rtf1 a\\par\\par b\\par}",
    "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\paperw5000{\\header\\pard H\\par}\\b bold\\b0  x\\par y}",
    "{\\rtf1\\pard\\li720\\qc centred\\par\\pard{\\footer F}\\i tail}",
    "{\\rtf1 one line}",
};

// A random document of a few paragraphs with fields between texts, some of them in a table
// row, and a random record for its fields.
struct RandomLetter {
    // Each Pick advances the generator, so the order of the calls is part of the result. Two
    // letters with the same seed are equal as long as they make the same calls.
    std::mt19937 rng;
    std::vector<std::string> names{"NAME", "STREET", "CITY", "ZIP", "NOTE"};

    explicit RandomLetter(unsigned seed) : rng(seed) {}

    // Gives 0 to n - 1, so n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    void Build(TRtRTFTextIo& text) {
        const int pars = 1 + Pick(5);
        for (int i = 0; i < pars; ++i) {
            std::u16string written;
            // Up to four parts; with none the paragraph is empty. Fields can stand side by side or
            // be parted by a lone blank, which tests that a value is removed exactly up to its
            // neighbours.
            const int parts = Pick(5);
            for (int k = 0; k < parts; ++k) {
                if (Pick(2) == 0) {
                    const std::string& name = names[Pick(static_cast<int>(names.size()))];
                    written += u"%{" + std::u16string(name.begin(), name.end()) + u"}";
                } else {
                    written += Pick(3) == 0 ? u" " : u"txt ";
                }
            }
            TParagraph* p = AddFieldParagraph(text, written);
            p->SetIndentLeft(static_cast<int16_t>(Pick(3) * 360));
        }
        // About one letter in three ends with a table row, where the breaks of an RTF value have
        // to stay inside their cell.
        if (Pick(3) == 0) {  // a row of two cells at the end
            TParagraph* a = AddFieldParagraph(text, u"%{NAME} in a cell");
            TParagraph* b = AddFieldParagraph(text, u"%{CITY}");
            a->SetParFlags(a->ParFlags() | (kParTableCell | kParCellHasRight));
            b->SetParFlags(b->ParFlags() | (kParTableCell | kParCellHasLeft));
            text.GetParTable(*a)->SetCellWidth(127);
            text.GetParTable(*b)->SetCellWidth(128);
        }
    }

    Record MakeRecord() {
        Record record;
        for (const std::string& name : names) {
            Answer answer;
            // Six equally likely answers. Case 0 enters the name too, but without a value, so its
            // field is emptied. The RTF case draws once more to choose one of the texts.
            switch (Pick(6)) {
                case 0:
                    break;  // no value
                case 1:
                    answer.value = "";
                    break;
                case 2:
                    answer.value = "v" + std::to_string(Pick(100));
                    break;
                case 3:
                    answer.value = "line\rsecond\r";
                    break;
                case 4:
                    answer.value = "  padded \r\n";
                    answer.options = mmTrimValue;
                    break;
                case 5:
                    answer.value = kRtfValues[Pick(static_cast<int>(std::size(kRtfValues)))];
                    break;
            }
            record[name] = answer;
        }
        return record;
    }
};

TEST_F(MailMerge, MergingBAfterAEqualsMergingBIntoThePristineDocument) {
    int differing = 0;  // seeds where A and B give different documents
    int split = 0;      // seeds where A left value paragraphs of its own
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Two generators with the same seed build two equal letters, one to be merged twice and
        // one to be merged once.
        RandomLetter pristineGen(seed), mergedGen(seed);
        TRtRTFTextIo pristine, merged;
        pristineGen.Build(pristine);
        mergedGen.Build(merged);
        // The records come from a generator of their own, so they do not depend on how many draws
        // the letter took.
        RandomLetter records(seed * 7919u);
        const Record a = records.MakeRecord();
        const Record b = records.MakeRecord();
        Merge(merged, a);
        // Has to come before pristine is merged: until then its paragraph count is that of the
        // bare letter, and any surplus in merged comes from values of A.
        if (merged.GetParagraphCount() > pristine.GetParagraphCount()) ++split;
        const std::string afterA = DumpChain(merged.FirstPar());
        Merge(merged, b);
        Merge(pristine, b);
        // Stops at the first seed that differs, and the trace above names it.
        ASSERT_EQ(DumpChain(merged.FirstPar()), DumpChain(pristine.FirstPar()));
        // By now pristine holds record B, so this compares the result of A with the result of B.
        if (afterA != DumpChain(pristine.FirstPar())) ++differing;
    }
    // If A and B gave the same documents, the comparison in the loop would hold without proving
    // anything. These limits make sure that B had something to replace in more than 200 of the 300
    // seeds, and paragraphs to join back in more than 50.
    EXPECT_GT(differing, 200);
    EXPECT_GT(split, 50);
}

}  // namespace
}  // namespace lks::richtext
