/*
 * Checks reading plain text into a TRtRTFText and writing it out again. Bytes go through
 * TRtTextReader, mostly by way of ReadPlain, and become paragraphs, which the tests compare as one
 * UTF-8 string with "|" between paragraphs. The way back goes through TRtTextWriter, whose flags
 * and range decide what is left out. Valid UTF-8 is kept as it is; other bytes are decoded by the
 * character set in force, and output is UTF-8.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "richtext/document/document_reader.h"
#include "richtext/document/text_reader.h"
#include "richtext/document/text_writer.h"
#include "tests/richtext_document/rtf_read_support.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::Paragraphs;
using testing::ReadPlain;

// Two default positions stand for the whole text. A failed Execute is recorded but does not stop
// the test, so the caller still compares whatever was written.
std::string Write(const TRtRTFText& text, uint32_t flags = kWriterOmitNul, TextPosition start = {},
                  TextPosition end = {}) {
    TRtTextWriter writer;
    writer.SetSource(&text);
    writer.SetFlags(flags);
    writer.SetRangeStart(start);
    writer.SetRangeEnd(end);
    std::ostringstream out;
    EXPECT_EQ(writer.Execute(out), kWriteOk);
    return out.str();
}

struct PlainCase {
    const char* name;
    std::string bytes;
    const char* paragraphs;
    bool partial = false;  // the load says that text was left unread
};

class PlainTextCases : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainTextCases, Reads) {
    TRtRTFText text;
    EXPECT_EQ(ReadPlain(text, GetParam().bytes).Partial, GetParam().partial);
    EXPECT_EQ(Paragraphs(text), GetParam().paragraphs);
}

// Literals are split after some hex escapes because a following letter such as "e" or "d" would be
// taken as another hex digit. Strings with a NUL pass their length, since the constructor would
// otherwise stop at it. A line end separates paragraphs, so "A\r\n" gives "A" and an empty one.
// Zeros at the very end do not make the read partial, but text behind a NUL does.
INSTANTIATE_TEST_SUITE_P(
    Bytes, PlainTextCases,
    ::testing::Values(PlainCase{"CrLf", "A\r\nB", "A|B"}, PlainCase{"Lf", "A\nB", "A|B"},
                      PlainCase{"Cr", "A\rB", "A|B"},
                      PlainCase{"EmptyLines", "A\r\n\r\nB\n\nC", "A||B||C"},
                      PlainCase{"TrailingLineEnd", "A\r\n", "A|"},
                      PlainCase{"BackslashAndBraces", "{\\rtf1 x}", "{\\rtf1 x}"},
                      PlainCase{"TabsAndControls", "a\tb\fc", "a\tb\fc"},
                      PlainCase{"Utf8", "Grüße, Łódź — 東京 👋", "Grüße, Łódź — 東京 👋"},
                      PlainCase{"Windows1252",
                                "Gr\xfc\xdf"
                                "e \x80 \x93x\x94",
                                "Grüße € “x”"},
                      PlainCase{"BrokenUtf8IsWindows1252", "caf\xc3", "cafÃ"},
                      PlainCase{"NulEnds", std::string("ab\0cd", 5), "ab", true},
                      // The NUL a plain-text save ends with, and the zeros stored data adds.
                      PlainCase{"ClosingNul", std::string("ab\0\0\0\0\0", 7), "ab"}),
    [](const ::testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.name); });

struct CharsetCase {
    const char* name;
    int32_t option;       // the text's EightBitCharset
    int32_t fontCharset;  // the character set its font carries (-1 unknown)
    std::string bytes;
    const char* paragraphs;
};

class PlainTextCharsets : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(PlainTextCharsets, EightBitTextIsReadInTheCharacterSetInForce) {
    TRtRTFText text;
    text.Options().KeepFontTable = true;
    text.Header().SetFontCharset(0, GetParam().fontCharset);
    // The font's set and the option are both in place before the read, because the bytes are
    // decoded while reading.
    text.Options().EightBitCharset = GetParam().option;
    EXPECT_FALSE(ReadPlain(text, GetParam().bytes).Partial);
    EXPECT_EQ(Paragraphs(text), GetParam().paragraphs);
}

// The rows fix the order of precedence. Valid UTF-8 comes first: "café" stays itself under 204.
// Next comes the font's set, unless it is -1 or 0: 161 beats the option 204, so E1 E2 reads as
// Greek. Otherwise the option decides: with font set 0, C6 is read under 204 as "Ж". In the 128
// row two bytes make one character.
INSTANTIATE_TEST_SUITE_P(
    Sets, PlainTextCharsets,
    ::testing::Values(CharsetCase{"Russian", 204, -1, "\xcf\xf0\xe8\xe2\xe5\xf2", "Привет"},
                      CharsetCase{"EastEurope", 238, -1,
                                  "\xb3\xf3"
                                  "d\xbf",
                                  "łódż"},
                      CharsetCase{"ShiftJisPairs", 128, -1, "\x93\x8c\x8b\x9e\r\n\x93\x8c",
                                  "東京|東"},
                      CharsetCase{"Utf8StaysUtf8", 204, -1, "café", "café"},
                      CharsetCase{"AnsiIsWindows1252", 0, -1, "caf\xe9", "café"},
                      CharsetCase{"TheFontsNationalSetWins", 204, 161, "\xe1\xe2", "αβ"},
                      CharsetCase{"AnAnsiFontLeavesTheOption", 204, 0, "\xc6", "Ж"}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) { return std::string(info.param.name); });

// The reader consumes the NUL and nothing after it, so a caller can go on reading the same stream
// from "cd".
TEST(PlainText, NulLeavesTheStreamBehindIt) {
    TRtRTFText text;
    std::istringstream in(std::string("ab\0cd", 5));
    TRtTextReader reader;
    ReadDocument(text, reader, in);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "cd");
}

TEST(PlainText, LongParagraphContinuesInFurtherLines) {
    const std::string line(100000, 'x');
    TRtRTFText text;
    ReadPlain(text, line + "\r\nend");
    EXPECT_EQ(text.GetParagraphCount(), 2);
    // The length is that of the whole paragraph, summed over the lines it was split into.
    EXPECT_EQ(text.GetParagraphLengthAt(0), 100000);
    EXPECT_GT(CountLines(*text.FirstPar()), 1);
}

TEST(PlainText, ReadingWithoutATargetMakesOneParagraphChain) {
    TRtRTFText text;
    TRtTextReader reader;
    // Parse needs both the text and its header set first. It hands the paragraphs to the caller as
    // a chain and does not append them to the text.
    reader.SetText(&text);
    reader.SetHeader(&text.Header());
    std::istringstream in("first");
    std::unique_ptr<TParagraph> chain;
    reader.Parse(in, chain);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->Next(), nullptr);
    EXPECT_EQ(testing::ToUtf8(chain->FirstLine()->Text()), "first");
    // The caller owns the chain and gives it back to the text it was made for.
    text.FreeParagraphChain(std::move(chain));
}

// Neither SetText nor SetHeader was called, so Parse throws before giving a result.
TEST(PlainText, MissingArguments) {
    TRtTextReader reader;
    std::istringstream in("x");
    std::unique_ptr<TParagraph> chain;
    EXPECT_THROW(reader.Parse(in, chain), std::invalid_argument);
}

TEST(PlainText, WrittenBackUnchanged) {
    // The last sample ends in a line end: it is read as two paragraphs, the second empty, and the
    // writer puts a line end only between paragraphs, so exactly one comes back.
    for (const std::string& original :
         {std::string("Dear Mr. Müller,\r\n\r\nthank you — 東京 👋.\r\nRegards"),
          std::string(50000, 'y') + "\r\nshort", std::string("tab\there\r\n")}) {
        TRtRTFText text;
        ReadPlain(text, original);
        EXPECT_EQ(Write(text), original);
    }
}

TEST(PlainText, Windows1252IsWrittenAsUtf8) {
    TRtRTFText text;
    // A lone 80 byte is not valid UTF-8, so the whole input is read as Windows-1252, where it is
    // the euro sign.
    ReadPlain(text, "5 \x80\r\n");
    EXPECT_EQ(Write(text), "5 €\r\n");
}

TEST(PlainText, WriterEndsWithNulUnlessTold) {
    TRtRTFText text;
    ReadPlain(text, "A\r\nB");
    // Five bytes: A, CR, LF, B and the closing NUL. With soHardLineBreaks the last paragraph gets
    // a line end too, in front of the NUL, which makes seven.
    EXPECT_EQ(Write(text, 0), std::string("A\r\nB\0", 5));
    text.Header().StoreOptions().Include(TOneStoreOption::soHardLineBreaks);
    EXPECT_EQ(Write(text, 0), std::string("A\r\nB\r\n\0", 7));
}

TEST(PlainText, RangeEndingInsideAParagraph) {
    TRtRTFText text;
    ReadPlain(text, "Hello\r\nWorld\r\nMore");
    TParagraph* second = text.ParagraphAt(1);
    // A position is a paragraph, a line in it and an offset in that line. The start is included
    // and the end is not: from offset 2 "Hello" gives "llo", and up to offset 3 "World" gives
    // "Wor".
    const TextPosition start{text.FirstPar(), text.FirstPar()->FirstLine().get(), 2};
    const TextPosition end{second, second->FirstLine().get(), 3};
    EXPECT_EQ(Write(text, kWriterOmitNul, start, end), "llo\r\nWor");
}

TEST(PlainText, HiddenMarkersAndAutomaticTextAreLeftOut) {
    TRtRTFText text;
    TParagraph* p = testing::AddParagraph(text, u"Dear <Name>!");
    TLine& line = *p->FirstLine();
    // Index 5 is "<" and 6 to 10 are "Name>". The two marks sit on separate characters, so each
    // flag can be seen to drop only its own.
    line.Attrs()[5].Style.Include(TOneWrtStyle::afsIsInsertpoint);
    for (int i = 6; i <= 10; ++i) line.Attrs()[i].Style.Include(TOneWrtStyle::afsAutomatic);
    EXPECT_EQ(Write(text), "Dear <Name>!");
    EXPECT_EQ(Write(text, kWriterOmitNul | kWriterHideInsertPoints), "Dear Name>!");
    EXPECT_EQ(Write(text, kWriterOmitNul | kWriterHideAutomatic), "Dear <!");
}

TEST(PlainText, WriterHelpers) {
    TRtTextWriter writer;
    std::string out;
    writer.WriteNumber(out, 0);
    // 2^32 does not fit 32 bits, so a narrower parameter would show. The helpers append, which is
    // why the earlier "0" stays in front.
    writer.WriteNumber(out, 4294967296LL);
    EXPECT_EQ(out, "04294967296");
    out.clear();
    writer.WriteHexByte(out, 0xAB);
    EXPECT_EQ(out, "ab");
    out.clear();
    writer.WriteEscaped(u" a{b}\\", out);
    EXPECT_EQ(out, "\\'20a\\{b\\}\\\\");
    // Long texts have no fixed limit.
    out.clear();
    // Each blank becomes the four characters \'20, so 5000 blanks give 20000.
    writer.WriteEscaped(std::u16string(5000, u' '), out);
    EXPECT_EQ(out.size(), 20000u);
}

}  // namespace
}  // namespace lks::richtext
