/*
 * Checks how text is cut into records and records into fields, and how the layout for both is
 * detected from samples. A test sets up a TextLayout, lets a RecordReader cut a string stream into
 * raw records, and hands those to SplitFields, which takes the quotes off. Several tests alter one
 * layout object step by step, so a later expectation rests on the settings made above it.
 */
#include "transfer/text_layout.h"

#include <gtest/gtest.h>

#include <sstream>

namespace lks::transfer {
namespace {

using Fields = std::vector<std::string>;

// Drains a new reader over a new stream, so one text can be read again under a changed layout. An
// UnclosedQuote thrown by Next passes through and loses the records read so far, which is why the
// test for that error runs its own loop.
std::vector<std::string> Records(const std::string& text, const TextLayout& layout) {
    std::istringstream in(text);
    RecordReader reader(in, layout);
    std::vector<std::string> records;
    while (auto record = reader.Next()) records.push_back(*record);
    return records;
}

struct SplitCase {
    std::string record;
    Fields fields;
};

// A quote opens a field only as its first character: the blank in " 'a,b'" makes both quotes data
// and the comma a separator. Text after the closing quote is appended, and an empty record still
// gives one empty field.
TEST(SplitFields, FollowsTheQuoteRules) {
    TextLayout layout;
    layout.quote = '\'';
    const SplitCase cases[] = {
        {"a,'b,c',d", {"a", "b,c", "d"}}, {"'he said ''hi''',x", {"he said 'hi'", "x"}},
        {"'ab'cd,e", {"abcd", "e"}},      {" 'a,b'", {" 'a", "b'"}},
        {"a,b,", {"a", "b", ""}},         {"", {""}},
        {"a\"b,c", {"a\"b", "c"}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(SplitFields(c.record, layout), c.fields) << c.record;
}

// A NUL as the quote character switches quoting off, so the tab splits even between two double
// quotes.
TEST(SplitFields, WithoutQuoteCharacterQuotesAreData) {
    TextLayout layout;
    layout.quote = '\0';
    layout.separators = "\t";
    EXPECT_EQ(SplitFields("\"a\tb\"", layout), (Fields{"\"a", "b\""}));
}

TEST(SplitFields, FixedWidthUsesBreaksInTheirOrderAndKeepsTheRest) {
    TextLayout layout;
    layout.format = RecordFormat::Fixed;
    layout.breaks.Add(3);
    layout.breaks.Add(6);
    EXPECT_EQ(SplitFields("123   word", layout), (Fields{"123", "   ", "word"}));
    // A record that ends before the first break gives its text and one empty rest, not a field for
    // each break.
    EXPECT_EQ(SplitFields("12", layout), (Fields{"12", ""}));
    layout.breaks.Remove(3);
    EXPECT_EQ(SplitFields("123   word", layout), (Fields{"123   ", "word"}));
}

TEST(RecordReader, LineEndModes) {
    TextLayout layout;
    layout.quoteAwareRecords = false;
    // CR LF mode takes every line end a file may mix in.
    EXPECT_EQ(Records("\na\r\nb", layout), (Fields{"", "a", "b"}));
    EXPECT_EQ(Records("a\nb\r\nc\rd\r\n", layout), (Fields{"a", "b", "c", "d"}));
    // In LF mode a CR directly before the LF goes with it, while a CR alone stays in the data.
    layout.lineEnd = LineEndMode::Lf;
    EXPECT_EQ(Records("a\r\nb\nc\rd", layout), (Fields{"a", "b", "c\rd"}));
    // In CR mode an LF directly after the CR is swallowed, while an LF alone stays in the data.
    layout.lineEnd = LineEndMode::Cr;
    EXPECT_EQ(Records("a\rb\nc\r\nd", layout), (Fields{"a", "b\nc", "d"}));
}

// The text gathered before the Ctrl-Z still counts as a record; what follows it is not read.
TEST(RecordReader, CtrlZEndsTheFile) {
    const TextLayout layout;
    EXPECT_EQ(Records("a\r\nb\x1A\r\nc\r\n", layout), (Fields{"a", "b"}));
}

TEST(RecordReader, NulBytesAreLeftOut) {
    const TextLayout layout;
    // The length of 10 is needed, since a string built from the bare literal would end at its
    // first NUL. The NUL at the very end does not make a third record.
    EXPECT_EQ(Records(std::string("a\0b,c\r\n\0d\0", 10), layout), (Fields{"ab,c", "d"}));
}

// A quote left open takes no record silently: the reader names the line the record starts
// on and how many lines are left unread.
TEST(RecordReader, AQuoteLeftOpenAtTheEndNamesItsLine) {
    struct Case {
        std::string text;
        std::vector<std::string> before;
        int line;
        int lines;
    };
    const std::vector<Case> cases = {
        {"a,b\r\n\"c,d\r\ne,f\r\n", {"a,b"}, 2, 2},
        {"a,b\n\"c\nd\ne", {"a,b"}, 2, 3},
        {"\"x\r\ny\",z\r\nq,\"open", {"\"x\r\ny\",z"}, 3, 1},
        {"a\rb\r\"c", {"a", "b"}, 3, 1},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        TextLayout layout;
        layout.lineEnd = DetectLineEnds(c.text);
        RecordReader reader(in, layout);
        std::vector<std::string> read;
        try {
            while (auto record = reader.Next()) read.push_back(*record);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const UnclosedQuote& open) {
            EXPECT_EQ(open.FirstLine(), c.line) << c.text;
            EXPECT_EQ(open.LineCount(), c.lines) << c.text;
        }
        // Records handed out before the throw stay valid and complete.
        EXPECT_EQ(read, c.before) << c.text;
    }
}

TEST(RecordReader, QuotedLineBreaksStayInTheirRecord) {
    TextLayout layout;
    const std::string text = "\"x\r\ny\",\"say \"\"hi\"\"\r\n\"\r\nnext,\"\"\r\n";
    const auto records = Records(text, layout);
    // Next returns the record with its quotes still in place; SplitFields removes them and halves
    // the doubled ones.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(SplitFields(records[0], layout), (Fields{"x\r\ny", "say \"hi\"\r\n"}));
    EXPECT_EQ(SplitFields(records[1], layout), (Fields{"next", ""}));
    layout.quoteAwareRecords = false;
    // The text holds four CR LF pairs, two of them inside quotes, so ignoring quotes gives four
    // records instead of two.
    EXPECT_EQ(Records(text, layout).size(), 4u);
}

// One LF more than CR is not enough to leave CR LF mode: "a\nb" and the mixed text with 3 CR and 4
// LF both stay there, while 3 against 0 decides for the single character.
TEST(DetectLineEnds, CountsCrAndLf) {
    EXPECT_EQ(DetectLineEnds("a\nb"), LineEndMode::CrLf);
    EXPECT_EQ(DetectLineEnds("a\nb\nc\n"), LineEndMode::Lf);
    EXPECT_EQ(DetectLineEnds("a\rb\rc\r"), LineEndMode::Cr);
    EXPECT_EQ(DetectLineEnds("a\r\nb\nc\r\nd\r\n"), LineEndMode::CrLf);
}

TEST(DetectRecordFormat, AlignedColumnsGiveFixedBreaks) {
    const std::vector<std::string> lines = {"123   word", "456   more", "789   text"};
    TextLayout layout;
    DetectRecordFormat(lines, layout);
    EXPECT_EQ(layout.format, RecordFormat::Fixed);
    // Column 3 is where the shared blanks begin and column 6 where the words begin.
    EXPECT_EQ(std::vector<int>(layout.breaks.Slots().begin(), layout.breaks.Slots().end()),
              (std::vector<int>{3, 6}));
}

TEST(DetectRecordFormat, SeparatorsWinOverFewerBreaks) {
    TextLayout layout;
    const std::vector<std::string> semicolons = {"Ann;Lee;Bath", "Bob;Smithers;York"};
    DetectRecordFormat(semicolons, layout);
    EXPECT_EQ(layout.format, RecordFormat::Delimited);
    EXPECT_EQ(layout.separators, ";");
    const std::vector<std::string> plain = {"hello there", "goodbye all"};
    // The same layout is used again, so the semicolon found before must be replaced by the comma
    // that serves when no separator is found.
    DetectRecordFormat(plain, layout);
    EXPECT_EQ(layout.format, RecordFormat::Delimited);
    EXPECT_EQ(layout.separators, ",");
}

TEST(BreakList, HundredSlotsThenCompaction) {
    BreakList breaks;
    for (int c = 1; c <= kMaxBreaks; ++c) ASSERT_TRUE(breaks.Add(c * 2));
    EXPECT_FALSE(breaks.Add(1));
    EXPECT_FALSE(breaks.Add(2));
    ASSERT_TRUE(breaks.Remove(10));
    // A removed break keeps its slot and still counts. The next Add to the full list closes the
    // gap: 12 moves into slot 4, where 10 was, and the new break goes to the end, unsorted.
    EXPECT_EQ(breaks.Count(), kMaxBreaks);
    ASSERT_TRUE(breaks.Add(1));
    EXPECT_EQ(breaks.Count(), kMaxBreaks);
    EXPECT_EQ(breaks.Slots().back(), 1);
    EXPECT_EQ(breaks.Slots()[4], 12);
    // Moving onto an existing break leaves one of the two: slot 0 takes the 4, and the slot that
    // held 4 before is marked -1.
    breaks.Move(2, 4);
    EXPECT_EQ(breaks.Slots()[0], 4);
    EXPECT_EQ(breaks.Slots()[1], -1);
}

TEST(SeparatorSetFor, OneCharacterPerChoice) {
    EXPECT_EQ(SeparatorSetFor(SeparatorChoice::Tab, ""), "\t");
    EXPECT_EQ(SeparatorSetFor(SeparatorChoice::Other, "|x"), "|");
    EXPECT_EQ(SeparatorSetFor(SeparatorChoice::Other, ""), "");
    EXPECT_EQ(SeparatorSetFor(SeparatorChoice::Space, ""), " ");
}

}  // namespace
}  // namespace lks::transfer
