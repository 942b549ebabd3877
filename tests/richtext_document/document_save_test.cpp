/*
 * Saves a small letter through streams, files, selections, header and footer streams, stored data
 * and undo snapshots, then checks the bytes written or loads them back. Most tests start from
 * BuildLetter, which itself goes through the RTF reader, so these tests depend on loading as well
 * as saving. Round trips compare DumpModel of both documents where the whole model matters, and
 * AllText where the text is enough. The format option, the file extension and the partial-load
 * mark decide what a save writes, or whether it writes at all.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "richtext/document/engine_error.h"
#include "richtext/document/rtf_storage.h"
#include "richtext/document/rtf_text_io.h"
#include "tests/richtext_document/model_dump_support.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddParagraph;
using testing::AllText;
using testing::DumpModel;

std::string Save(TRtRTFTextIo& text) {
    std::ostringstream out;
    text.SaveToStream(out);
    // Calling str() on an rvalue stream lets the library hand over its buffer instead of copying
    // it, from C++20 on.
    return std::move(out).str();
}

std::string Load(TRtRTFTextIo& text, const std::string& bytes) {
    std::istringstream in(bytes);
    return text.LoadFromStream(in);
}

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps CR LF pairs and NUL bytes as they are on disk, which the byte comparisons
    // rely on.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Joins paragraphs with a bar and runs the lines of one paragraph together, the form in which
// AllText results are compared here. It serves header and footer texts, whose paragraphs AllText
// does not include. A null first gives an empty string.
std::u16string ChainText(const TParagraph* first) {
    std::u16string out;
    for (const TParagraph* p = first; p != nullptr; p = p->Next().get()) {
        if (p != first) out += u'|';
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            out.append(l->Text());
    }
    return out;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a test loads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A temporary folder of the test's own.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // Process id and test name keep runs side by side out of each other's folders. A
        // TempFolder has to be made inside a running test, because current_test_info() is null
        // elsewhere.
        path = std::filesystem::temp_directory_path() /
               ("lks-save-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

// A letter: a field, two paragraphs in two fonts, a header and a footer.
void BuildLetter(TRtRTFTextIo& text) {
    // The field shows its result x, so the first paragraph reads "Dear x,". The second has no
    // closing \par and ends with the group; its text is "body text", with "body" in the other
    // font.
    Load(text,
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
         "{\\header\\pard Letterhead\\par}{\\footer\\pard Page footer\\par}"
         "\\pard\\fs20 Dear {\\field{\\*\\fldinst MERGEFIELD Name}{\\fldrslt x}},\\par"
         "\\pard\\qc{\\f1 body} text}");
}

TEST(DocumentSave, FormatChoosesTheWriter) {
    struct Case {
        const char* format;
        bool empty;
        const char* starts;  // the output's first bytes
    };
    const Case cases[] = {
        {"AUTO", false, "{\\rtf1"},
        {"", false, "{\\rtf1"},
        {"rtf", false, "{\\rtf1"},
        {"ANSI", false, "Dear x,\r\nbody text"},
        {"TRtTextWriter", false, "Dear x,"},
        {"TRtRTFWriter", false, "{\\rtf1"},
        // An empty document without header or footer text is plain text in "AUTO".
        {"AUTO", true, ""},
        {"RTF", true, "{\\rtf1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.empty ? " empty" : ""));
        TRtRTFTextIo text;
        if (!c.empty) BuildLetter(text);
        text.Options().TextSaveFormat = c.format;
        const std::string out = Save(text);
        // rfind with position 0 can match only at the start, so this is a prefix test that does
        // not search the rest of the output.
        EXPECT_EQ(out.rfind(c.starts, 0), 0u) << out;
        EXPECT_EQ(text.LastIOResult(), 0);
        // The first expected character tells the RTF cases from the plain ones.
        if (c.starts[0] != '{') {
            EXPECT_EQ(out.back(), '\0');  // the plain writer's NUL
        }
    }
}

TEST(DocumentSave, UnknownOrWrongWriterClassIsAnError) {
    struct Case {
        const char* format;
        const char* message;
    };
    // TRtRTFReader is a registered class but not a writer, so it fails the type check and not the
    // lookup.
    const Case cases[] = {
        {"HTML", "Text-Writer class not found TRtHTMLWriter"},
        {"TNoSuchWriter", "Text-Writer class not found TNoSuchWriter"},
        {"TRtRTFReader", "Incorrect IO Class :TRtRTFReader"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TRtRTFTextIo text;
        BuildLetter(text);
        text.Options().TextSaveFormat = c.format;
        try {
            Save(text);
            ADD_FAILURE() << "no error";
        } catch (const ERtEngineError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(text.LastIOResult(), 5);
    }
}

TEST(DocumentSave, WriterFailureLandsInTheResult) {
    TRtRTFTextIo text;
    BuildLetter(text);
    std::ostringstream out;
    // With badbit set beforehand no write can succeed. The save does not throw for this, as it
    // does for an unknown writer class; it only sets the result to 5.
    out.setstate(std::ios::badbit);
    text.SaveToStream(out);
    EXPECT_EQ(text.LastIOResult(), 5);
}

TEST(DocumentSave, SavedDocumentLoadsBackUnchanged) {
    TRtRTFTextIo text;
    BuildLetter(text);
    const std::string rtf = Save(text);
    TRtRTFTextIo back;
    EXPECT_EQ(Load(back, rtf), "TRtRTFReader");
    // Comparing the dumps covers more than the text; the RTF is printed on a mismatch to show
    // which side lost something.
    EXPECT_EQ(DumpModel(back), DumpModel(text)) << rtf;
}

TEST(DocumentSave, FileExtensionChoosesTheFormatInAuto) {
    TempFolder folder;
    TRtRTFTextIo text;
    BuildLetter(text);
    text.SaveToFile(folder.path / "letter.txt");
    EXPECT_EQ(ReadFile(folder.path / "letter.txt"), "Dear x,\r\nbody text");  // no NUL in files
    // The extension is matched whatever its case, and unlike a plain save to a stream the file
    // ends without a NUL.
    text.SaveToFile(folder.path / "letter.RTF");
    const std::string rtf = ReadFile(folder.path / "letter.RTF");
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(rtf.back(), '}');
    // A stream save never looks at a file name.
    EXPECT_EQ(Save(text).rfind("{\\rtf1", 0), 0u);

    // RTF in a ".TXT" file is read as plain text; the same bytes through a stream as RTF.
    WriteFile(folder.path / "rtf.TXT", rtf);
    TRtRTFTextIo asText;
    asText.LoadFromFile(folder.path / "rtf.TXT");
    EXPECT_EQ(AllText(asText).substr(0, 6), u"{\\rtf1");
    TRtRTFTextIo asRtf;
    asRtf.LoadFromFile(folder.path / "letter.rtf");  // found whatever its case
    EXPECT_EQ(AllText(asRtf), u"Dear x,|body text");
    EXPECT_THROW(asRtf.LoadFromFile(folder.path / "missing.rtf"), ERtEngineError);
}

TEST(DocumentSave, PlainTextWithTagsLoadsAsPlainText) {
    TRtRTFTextIo text;
    EXPECT_EQ(Load(text, "Some <B>bold</b> text"), "TRtTextReader");
    EXPECT_EQ(AllText(text), u"Some <B>bold</b> text");
}

TEST(DocumentSave, PartialLoadIsNotSavedOverItsFileUnasked) {
    TempFolder folder;
    const std::filesystem::path file = folder.path / "damaged.rtf";
    // The two characters after \' have to be hex digits, and zz are not, so reading breaks off in
    // the second paragraph and the load counts as partial.
    const std::string damaged = "{\\rtf1 kept\\par lost \\'zz rest}";
    WriteFile(file, damaged);
    TRtRTFTextIo text;
    text.LoadFromFile(file);
    ASSERT_TRUE(text.LastReadStatus().Partial);
    EXPECT_TRUE(text.PartiallyLoaded());
    // The refusal has to come before the file is opened for writing, or the damaged original would
    // already be cut short; the next line checks its bytes.
    EXPECT_THROW(text.SaveToFile(file), ERtEngineError);
    EXPECT_EQ(ReadFile(file), damaged);
    text.SaveToFile(folder.path / "copy.rtf");  // another file is fine
    // The second argument lifts the refusal. Afterwards the file holds what the text holds, so the
    // partial mark is cleared and later saves need no consent.
    text.SaveToFile(file, true);                // and this one when the user agrees
    EXPECT_NE(ReadFile(file), damaged);
    EXPECT_FALSE(text.PartiallyLoaded());

    TRtRTFTextIo whole;
    whole.LoadFromFile(folder.path / "copy.rtf");
    EXPECT_FALSE(whole.PartiallyLoaded());
}

// A letter saved as UTF-16 text by another program reads only up to its first NUL byte: the
// load is partial, and the letter is not saved over the file.
TEST(DocumentSave, Utf16TextFileIsAPartialLoadNotSavedOver) {
    TempFolder folder;
    const std::string utf16 = ReadFile(std::filesystem::path(LKS_TEST_SOURCE_DIR) /
                                       "tests/fixtures/rtf/letter_utf16_libreoffice.txt");
    const std::filesystem::path file = folder.path / "letter.txt";
    // Works on a copy of the fixture, so a save that wrongly went through would not change the
    // source tree.
    WriteFile(file, utf16);
    TRtRTFTextIo text;
    text.LoadFromFile(file);
    EXPECT_TRUE(text.LastReadStatus().Partial);
    EXPECT_THROW(text.SaveToFile(file), ERtEngineError);
    EXPECT_EQ(ReadFile(file), utf16);
}

TEST(DocumentSave, SelectionAndRangesWriteTheirPartOnly) {
    TRtRTFTextIo text;
    BuildLetter(text);
    text.Options().TextSaveFormat = "ANSI";
    std::ostringstream none;
    text.SaveSelectionToStream(none);
    EXPECT_EQ(none.str(), "");
    EXPECT_EQ(text.LastIOResult(), 0);

    TParagraph* second = text.FirstPar()->Next().get();
    // The end position is exclusive: offsets 0 to 4 of "body text" select "body". The expected
    // string has length 5 because the plain writer adds its NUL.
    text.SetSelectionEnds(
        {{second, second->FirstLine().get(), 0}, {second, second->FirstLine().get(), 4}, true});
    std::ostringstream selected;
    text.SaveSelectionToStream(selected);
    EXPECT_EQ(selected.str(), std::string("body\0", 5));

    std::ostringstream range;
    // Offset 5 is just after the blank, and the default end position means up to the end of the
    // document, which leaves "text".
    text.SaveWithFormat("ANSI", {second, second->FirstLine().get(), 5}, {}, range);
    EXPECT_EQ(range.str(), std::string("text\0", 5));
    std::ostringstream rtf;
    text.SaveWithFormat("RTF", {second, second->FirstLine().get(), 5}, {}, rtf);
    EXPECT_EQ(rtf.str().find("Letterhead"), std::string::npos);  // a range has no header
    TRtRTFTextIo back;
    Load(back, rtf.str());
    EXPECT_EQ(AllText(back), u"text");
}

TEST(DocumentSave, NulByteOnlyWhereAsked) {
    TRtRTFTextIo text;
    AddParagraph(text, u"A");
    text.Header().SetFormatted(false);
    text.Options().TextSaveFormat = "ANSI";
    // The length is given explicitly, since a string built from the literal alone would stop
    // before the NUL.
    EXPECT_EQ(Save(text), std::string("A\0", 2));
    text.Header().StoreOptions().Include(TOneStoreOption::soNoNULLChar);
    EXPECT_EQ(Save(text), "A");
}

TEST(DocumentSave, HeaderAndFooterTextsThroughStreams) {
    TRtRTFTextIo text;
    BuildLetter(text);
    text.Options().TextSaveFormat = "RTF";
    std::ostringstream header;
    text.SaveHeaderFooterToStream(true, hfAllPages, header);
    TRtRTFTextIo back;
    Load(back, header.str());
    // The saved header is a document of its own, so its paragraphs come back as body text and not
    // as a header.
    EXPECT_EQ(AllText(back), ChainText(text.FindHeaderFooter(hfAllPages, true)->FirstPar()));

    std::istringstream footer("{\\rtf1 New footer}");
    // The letter has no first-page footer, so this load has to create one; the assertion below
    // stops the test before a null result is used.
    text.LoadHeaderFooterFromStream(false, hfFirstPage, footer);
    const TRtSpecialTextProperty* loaded = text.FindHeaderFooter(hfFirstPage, false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ChainText(loaded->FirstPar()), u"New footer");
}

TEST(DocumentSave, StoredDataRoundTrips) {
    TRtRTFTextIo source;
    BuildLetter(source);
    TRtRtfStorage store;
    store.SetRtfText(source);
    const std::optional<std::string> data = store.StoredData();
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->rfind("{\\rtf1", 0), 0u);
    // Stored data ends with four NUL bytes after the closing brace, and LoadStoredData accepts
    // them as they are.
    EXPECT_EQ(data->substr(data->size() - 5), std::string("}\0\0\0\0", 5));

    TRtRtfStorage restored;
    restored.LoadStoredData(*data);
    EXPECT_EQ(DumpModel(restored.RtfText()), DumpModel(source));
    restored.LoadStoredData("");
    EXPECT_TRUE(restored.RtfText().IsEmpty());
}

TEST(DocumentSave, SnapshotUndoRestoresTheDocumentThroughRtf) {
    TRtRTFTextIo text;  // the default serializer: the text's own RTF streams
    BuildLetter(text);
    text.Options().EditOptions.Include(TRtEditOption::rtActivateUndo);
    text.Options().EditOptions.Include(TRtEditOption::rtStreamUndoOperation);
    text.Options().EditOptions.Include(TRtEditOption::rtActivateRedo);
    const std::string before = DumpModel(text);
    text.NextUndoGroup();
    // The snapshot has to be taken before the edits, in a group opened first, since it records the
    // state that Undo returns to.
    text.SaveUndo(text.FirstPar(), usParagraph, ukChanges);
    ASSERT_EQ(text.UndoSteps().size(), 1u);
    text.DeleteParagraphAt(1);
    text.FreeHeaderFooterTexts();
    // Makes sure the edits changed the model; otherwise the comparison after Undo would prove
    // nothing.
    ASSERT_NE(DumpModel(text), before);

    // One step brings back the deleted paragraph as well as the header and footer, although
    // SaveUndo was given just the first paragraph.
    text.Undo();
    EXPECT_EQ(DumpModel(text), before);
    EXPECT_EQ(AllText(text), u"Dear x,|body text");
    // Acts as the redo: it returns to the state after the edits, with one paragraph and no header
    // or footer.
    text.RestoreSavedState();
    EXPECT_EQ(AllText(text), u"Dear x,");
    EXPECT_EQ(text.GetHeaderFooterCount(), 0);
}

}  // namespace
}  // namespace lks::richtext
