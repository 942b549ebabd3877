/*
 * Tests a document store, TRtRtfStorage, and an index-based view of paragraphs, TRtRtfStrings, on
 * engines built in memory. The storage tests copy an editor's document in, change the editor, then
 * assign the stored document back and compare model dumps. The strings tests edit paragraphs
 * through the view, which works directly on the engine it was given, and then save and load
 * through it. Saving picks its writer by a class name held in the shared engine state, so a writer
 * has to be registered before its name is used.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "richtext/document/class_registry.h"
#include "richtext/document/engine_error.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/mail_merge.h"
#include "richtext/document/reader_writer.h"
#include "richtext/document/rtf_storage.h"
#include "tests/richtext_document/merge_support.h"
#include "tests/richtext_document/model_dump_support.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddFieldParagraph;
using testing::AddParagraph;
using testing::AllText;
using testing::DumpModel;
using testing::MergedText;

// Gives all fields the same value, because the callback ignores the field name. The lambda
// captures the value by copy, since the handler is not unset when this function returns.
void MergeName(TRtRTFTextIo& text, const std::string& value) {
    text.SetOnMailMergeGetText(
        [value](const std::string&, TRtMMInsertTextContents& c) { c.Value = value; });
    text.MergeText();
}

// An editor's letter: body with fields, a header and a footer.
void BuildLetter(TRtRTFTextIo& editor) {
    editor.Header().Fonts().FontNames()[0] = "Sans";
    editor.Header().Fonts().FontNames()[1] = "Serif";
    AddFieldParagraph(editor, u"Dear %{NAME},");
    // Only the first character is switched to font 1, the "Serif" entry named above.
    AddParagraph(editor, u"body text")->FirstLine()->Attrs()[0].FontNr = 1;
    TRtSpecialTextProperty* header = editor.GetHeaderFooter(hfAllPages, true);
    // The paragraph has to be in place first, because SetLineText fills its first line.
    header->SetText(editor.NewStandaloneParagraph(8));
    testing::SetLineText(editor, *header->FirstPar()->FirstLine(), u"Letterhead");
    TRtSpecialTextProperty* footer = editor.GetHeaderFooter(hfFirstPage, false);
    footer->SetText(editor.NewStandaloneParagraph(8));
    testing::SetLineText(editor, *footer->FirstPar()->FirstLine(), u"Page footer");
}

TEST(RtfStorage, StoreAndPutBackReproducesTheDocument) {
    TRtRTFTextIo editor;
    BuildLetter(editor);
    MergeName(editor, "Anna");
    // Taken after the first merge, so the reference dump holds "Anna" and not the bare field.
    const std::string before = DumpModel(editor);

    TRtRtfStorage store;
    store.SetRtfText(editor);
    // The merge print changes the editor's document record after record.
    MergeName(editor, "Bo");
    // Touches the header as well as the body, so putting the document back must restore both.
    editor.SetHeaderFooterFrom(true, hfAllPages, nullptr);
    EXPECT_NE(DumpModel(editor), before);
    // The store shares nothing with the editor.
    EXPECT_EQ(MergedText(store.RtfText()), u"Dear %<Anna>,|body text");

    editor.Assign(store.RtfText());
    EXPECT_EQ(DumpModel(editor), before);
}

// A fresh store yields no value at all, not data describing an empty document.
TEST(RtfStorage, StoredDataOnlyForADocumentWithText) {
    TRtRtfStorage store;
    EXPECT_FALSE(store.StoredData().has_value());
    TRtRTFTextIo source;
    AddParagraph(source, u"text");
    store.SetRtfText(source);
    EXPECT_TRUE(store.StoredData().has_value());
    store.LoadStoredData("");
    EXPECT_TRUE(store.RtfText().IsEmpty());
}

TEST(RtfStorage, OnlyEnginesCanBeStored) {
    // Derives from TPersistent, so it is accepted as an argument and can only be refused at run
    // time. The refusal must leave the store empty.
    class Other : public TPersistent {
        std::string ClassName() const override { return "TOther"; }
    } other;
    TRtRtfStorage store;
    EXPECT_THROW(store.SetRtfText(other), std::invalid_argument);
    EXPECT_TRUE(store.RtfText().IsEmpty());
}

TEST(RtfStrings, CountGetPutInsertDelete) {
    TRtRTFTextIo text;
    TRtRtfStrings strings(text);
    EXPECT_EQ(strings.GetCount(), 0);
    TParagraph* p = AddParagraph(text, u"first ");
    EXPECT_EQ(strings.GetCount(), 1);
    // A wrapped line adds no string: Get(0) joins both lines of the paragraph.
    testing::AddLine(text, *p, u"wrapped");
    EXPECT_EQ(strings.Get(0), u"first wrapped");

    strings.Insert(0, u"zero");
    strings.Insert(2, u"two");
    // Index 9 lies past the end of the three strings present, so the text is appended as the
    // fourth.
    strings.Insert(9, u"end");
    EXPECT_EQ(AllText(text), u"zero|first wrapped|two|end");
    // Replaces the whole paragraph, so both lines of "first wrapped" give way to "one".
    strings.Put(1, u"one");
    strings.Delete(3);
    EXPECT_EQ(AllText(text), u"zero|one|two");
    EXPECT_EQ(strings.GetCount(), 3);
    strings.Clear();
    EXPECT_EQ(strings.GetCount(), 0);
}

// Writes every paragraph's text on a line of its own.
class PlainWriter : public TRtCustomTextWriter {
  public:
    std::string ClassName() const override { return "TestPlainWriter"; }
    // Numbers, hex data and escapes play no part in this output, so their overrides do nothing.
    void WriteNumber(std::string&, int64_t) override {}
    void WriteHexByte(std::string&, uint8_t) override {}
    int WriteHexBlock(std::span<const uint8_t>) override { return kWriteOk; }
    void Init() override {}
    int WriteHeader(std::ostream&) override { return kWriteOk; }
    int WriteBody(std::ostream& out) override {
        for (const TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
            // The lines of a paragraph run together, and the newline follows only after the last
            // one. Each character is narrowed to one byte, which is enough for the ASCII text used
            // here.
            for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
                for (char16_t c : l->Text()) out << static_cast<char>(c);
            out << '\n';
        }
        return kWriteOk;
    }
    int WriteTrailer() override { return kWriteOk; }
    void WriteEscaped(std::u16string_view, std::string&) override {}
};

TEST(RtfStrings, SaveToStreamWritesThroughTheTextWriter) {
    RegisterClassOnce(ClassInfoOf<PlainWriter>("TestPlainWriter"));
    TRtRTFTextIo text;
    AddParagraph(text, u"a");
    AddParagraph(text, u"b");
    TRtRtfStrings strings(text);
    // A reference into the shared engine state: assigning to it changes the writer for later saves
    // too, hence the saved copy that is put back at the end.
    std::string& name = Engine().DefaultReaderWriter().TextWriterName;
    const std::string saved = name;
    name = "TestPlainWriter";
    std::ostringstream out;
    strings.SaveToStream(out);
    EXPECT_EQ(out.str(), "a\nb\n");

    name = "TNoSuchWriter";
    // Caught by hand so that the message can be compared; ADD_FAILURE covers the case where
    // nothing is thrown.
    try {
        strings.SaveToStream(out);
        ADD_FAILURE();
    } catch (const ERtEngineError& e) {
        EXPECT_STREQ(e.what(), "Text-Writer class not found TNoSuchWriter");
    }
    name = saved;
}

TEST(RtfStrings, LoadFromStreamSniffsTheFormatAndSwallowsErrors) {
    class FailingLoad : public TRtRTFTextIo {
      public:
        std::string seenFormat;
        std::string LoadFromStream(std::istream&) override {
            // Records the format in force during the load, which can no longer be seen after the
            // call.
            seenFormat = Options().TextLoadFormat;
            throw ERtEngineError("damaged");
        }
    } text;
    AddParagraph(text, u"old");
    text.Options().TextLoadFormat = "RTF";
    TRtRtfStrings strings(text);
    std::istringstream in("x");
    // The format is "AUTO" only while loading. The caller's "RTF" must come back even though the
    // load throws, and the old paragraph is gone afterwards.
    EXPECT_NO_THROW(strings.LoadFromStream(in));
    EXPECT_EQ(text.seenFormat, "AUTO");
    EXPECT_EQ(text.Options().TextLoadFormat, "RTF");
    EXPECT_EQ(strings.GetCount(), 0);
}

}  // namespace
}  // namespace lks::richtext
