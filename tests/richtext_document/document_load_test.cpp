/*
 * Loads short in-memory documents into a TRtRTFTextIo and checks which reader class ran, which
 * text arrived, what LastIOResult holds and which errors are thrown. The format option picks the
 * reader, by sniffing or by name; the parsed paragraphs then become the whole document or go in at
 * the cursor, where a handler, a protection check or paste options can stop or change the
 * insertion. Format, cursor and handlers are set before the load they should affect.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "richtext/document/class_registry.h"
#include "richtext/document/document_reader.h"
#include "richtext/document/engine_error.h"
#include "richtext/document/rtf_text_io.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddParagraph;
using testing::AllText;

// A reader that fails after reading a little.
class FailingReader : public TRtTextReader {
  public:
    std::string ClassName() const override { return "TestFailingReader"; }
    void Parse(std::istream& stream, std::unique_ptr<TParagraph>& first) override {
        // The base class parses the whole input first, so the exception leaves after paragraphs
        // may already have been built.
        TRtTextReader::Parse(stream, first);
        throw std::runtime_error("disk gone");
    }
};

std::string Load(TRtRTFTextIo& text, const std::string& bytes) {
    std::istringstream in(bytes);
    return text.LoadFromStream(in);
}

TEST(DocumentLoad, FormatChoosesTheReader) {
    struct Case {
        const char* format;
        std::string bytes;
        const char* reader;
        const char16_t* text;
    };
    // Letter case of the short format names is ignored, and a class name works as well. ANSI
    // forces plain text even on RTF bytes. In the expected texts a bar stands between paragraphs,
    // so \par and a CR LF pair each give one.
    const Case cases[] = {
        {"AUTO", "{\\rtf1 A\\par B}", "TRtRTFReader", u"A|B"},
        {"", "\r\n\t{\\rtf1 after blanks}", "TRtRTFReader", u"after blanks"},
        {"auto", "one\r\ntwo", "TRtTextReader", u"one|two"},
        {"ANSI", "{\\rtf1 A}", "TRtTextReader", u"{\\rtf1 A}"},
        {"rtf", "{\\rtf1 named}", "TRtRTFReader", u"named"},
        {"TRtTextReader", "x", "TRtTextReader", u"x"},
        // Tags too long or broken by a CR do not make HTML.
        {"AUTO", "a <paragraphs> b", "TRtTextReader", u"a <paragraphs> b"},
        {"AUTO", "a <b\rc>", "TRtTextReader", u"a <b|c>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        TRtRTFTextIo text;
        text.Options().TextLoadFormat = c.format;
        EXPECT_EQ(Load(text, c.bytes), c.reader);
        EXPECT_EQ(AllText(text), c.text);
        EXPECT_EQ(text.LastIOResult(), 0);
    }
}

TEST(DocumentLoad, UnknownOrWrongReaderClassIsAnError) {
    RegisterClassOnce(ClassInfoOf<FailingReader>("TestFailingReader"));
    struct Case {
        const char* format;
        std::string bytes;
        const char* message;
    };
    // HTML is widened to the class name TRtHTMLReader before the lookup, while TNoSuchReader is
    // looked up as it stands. TRtObject is found but is no reader, hence the different message.
    const Case cases[] = {
        {"HTML", "x", "Text-Reader class not found TRtHTMLReader"},
        {"TNoSuchReader", "x", "Text-Reader class not found TNoSuchReader"},
        {"TRtObject", "x", "Incorrect IO Class :TRtObject"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TRtRTFTextIo text;
        text.Options().TextLoadFormat = c.format;
        try {
            Load(text, c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const ERtEngineError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(text.LastIOResult(), 5);
    }
}

TEST(DocumentLoad, FailingReaderIsReportedByTheResultAlone) {
    RegisterClassOnce(ClassInfoOf<FailingReader>("TestFailingReader"));
    TRtRTFTextIo text;
    text.Options().TextLoadFormat = "TestFailingReader";
    // The runtime_error does not escape LoadFromStream, unlike the ERtEngineError for an unknown
    // class. The caller learns of it from result 5, and nothing parsed before the throw reaches
    // the text.
    EXPECT_EQ(Load(text, "half a document"), "");
    EXPECT_EQ(text.LastIOResult(), 5);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(DocumentLoad, LoadingIntoATextInsertsAtTheCursor) {
    TRtRTFTextIo text;
    AddParagraph(text, u"start end");
    // Position 6 lies after the blank of "start ", so the first loaded paragraph joins the text
    // before the cursor and the last one joins "end".
    text.SetCursorCharPos(6);
    EXPECT_EQ(Load(text, "{\\rtf1 one\\par two }"), "TRtRTFReader");
    EXPECT_EQ(AllText(text), u"start one|two end");
    // The page setup of an inserted document leaves the text's alone.
    const int32_t width = text.Header().PageWidth();
    Load(text, "{\\rtf1\\paperw5000{\\header H}x}");
    EXPECT_EQ(text.Header().PageWidth(), width);
    EXPECT_EQ(text.GetHeaderFooterCount(), 0);
}

TEST(DocumentLoad, BeforeInsertHandlerCanRefuse) {
    TRtRTFTextIo whole;
    std::u16string asked;
    whole.SetOnBeforeInsert([&asked](TParagraph* par, bool& doIt) {
        asked = par->FirstLine()->Text();
        doIt = false;
    });
    Load(whole, "{\\rtf1 pasted\\par more}");
    EXPECT_EQ(asked, u"pasted");
    EXPECT_TRUE(whole.IsEmpty());

    TRtRTFTextIo text;
    AddParagraph(text, u"start end");
    text.SetCursorCharPos(6);
    // Takes over the same handler, which still writes to asked and refuses; clearing asked proves
    // that the next load calls it again.
    text.SetOnBeforeInsert(whole.OnBeforeInsert());
    asked.clear();
    Load(text, "{\\rtf1 one\\par two}");
    EXPECT_EQ(asked, u"one");
    EXPECT_EQ(AllText(text), u"start end");
    text.SetOnBeforeInsert([](TParagraph*, bool&) {});  // leaves doIt as it is: allowed
    Load(text, "{\\rtf1 one}");
    EXPECT_EQ(AllText(text), u"start oneend");
}

TEST(DocumentLoad, ProtectedCursorRefusesAnInsertion) {
    TRtRTFTextIo text;
    AddParagraph(text, u"locked");
    text.SetCursorCharPos(2);
    text.Events().ProtectionCheck = [](TParagraph*, TLine*, int32_t) { return true; };
    Load(text, "{\\rtf1 x\\par y}");
    EXPECT_EQ(AllText(text), u"locked");
}

TEST(DocumentLoad, PastedParagraphsTakeTheCursorParagraphsLooksWhenAsked) {
    TRtRTFTextIo text;
    TParagraph* target = AddParagraph(text, u"ab");
    target->Border().Flags = kBorderPresent | kBorderTop;
    target->SetShadingColor(3);
    target->SetShadingValue(20);
    target->SetIndentLeft(720);
    text.SetCursorCharPos(1);
    text.SetPasteOptions({true, true, true});
    // The second pasted paragraph brings its own indent of 100, which has to give way to the 720
    // of the target.
    Load(text, "{\\rtf1 one\\par\\li100 two\\par}");
    int count = 0;
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get(), ++count) {
        EXPECT_EQ(p->Border().Flags, kBorderPresent | kBorderTop);
        EXPECT_EQ(p->ShadingColor(), 3);
        EXPECT_EQ(p->IndentLeft(), 720);
    }
    // Without this check the loop could pass on the target paragraph alone, with nothing inserted.
    EXPECT_GE(count, 2);
}

TEST(DocumentLoad, WholeDocumentTakesItsPageSetup) {
    TRtRTFTextIo text;
    EXPECT_EQ(Load(text, "{\\rtf1\\paperw5000{\\header\\pard Top\\par}Body}"), "TRtRTFReader");
    EXPECT_EQ(AllText(text), u"Body");
    // The text was empty, so page width and header are taken over; an insertion into a filled text
    // keeps the old ones.
    EXPECT_EQ(text.Header().PageWidth(), 5000);
    EXPECT_EQ(text.GetHeaderFooterCount(), 1);
}

TEST(DocumentLoad, SniffingKeepsTheStreamPosition) {
    std::istringstream in("xx{\\rtf1 A}");
    // Skips xx, so the RTF mark is found only if sniffing starts at the current position and not
    // at the start of the stream.
    in.seekg(2);
    EXPECT_EQ(SniffFormat(in), SniffedFormat::Rtf);
    EXPECT_EQ(in.tellg(), 2);
    std::istringstream html("<html>");
    EXPECT_EQ(SniffFormat(html), SniffedFormat::Html);
    EXPECT_EQ(html.tellg(), 0);
}

}  // namespace
}  // namespace lks::richtext
