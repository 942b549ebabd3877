// Cover pages: the built-in default page and the filling of its placeholders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fax/cover_page.h"
#include "platform/utf16.h"
#include "richtext/document/paragraph.h"
#include "richtext/document/rtf_text_io.h"
#include "tests/platform/scratch_folder.h"

namespace lks::fax {
namespace {

namespace fs = std::filesystem;

// Follows the linked paragraphs and, inside each, the linked lines. Joining the lines makes the
// result independent of where the document breaks them.
std::vector<std::string> ParagraphTexts(const richtext::TRtRTFText& text) {
    std::vector<std::string> paragraphs;
    for (const richtext::TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        // The whole paragraph is gathered as UTF-16 and converted once, so a surrogate pair split
        // between two lines would still convert properly.
        std::u16string chars;
        for (const richtext::TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            chars += l->Text();
        paragraphs.push_back(platform::Utf16ToUtf8(chars));
    }
    return paragraphs;
}

// A failed ASSERT_ returns from this helper alone; the calling test carries on with whatever text
// then holds. The helper must return void for ASSERT_ to compile.
void Load(richtext::TRtRTFTextIo& text, const std::string& rtf) {
    std::istringstream in(rtf);
    ASSERT_FALSE(text.LoadFromStream(in).empty());
    ASSERT_EQ(text.LastIOResult(), 0);
}

// Gives every field a value, so a test overrides just the ones it is about. recipientCompany and
// totalPages have no placeholder on the default page and matter only to tests that supply their
// own text.
CoverPageData Sample() {
    CoverPageData data;
    data.date = "Sunday, December 13, 2026";
    data.time = "9:30:00 PM";
    data.sender = "Pat Post";
    data.title = "Post & Partners";
    data.recipient = "Robin Reed";
    data.recipientPhone = "(212) 555-0100";
    data.recipientCompany = "Reed Ltd";
    data.senderPhone = "555 1234";
    data.totalPages = 3;
    return data;
}

TEST(CoverPageTest, TheDefaultPageHasItsFourteenParagraphsAndPageLayout) {
    richtext::TRtRTFTextIo text;
    Load(text, DefaultCoverPageRtf());
    const std::vector<std::string> expected = {"[Title]",
                                               "Fax Cover Sheet",
                                               "",
                                               "",
                                               "",
                                               "From:\t\t[Sender]",
                                               "Our Phone:\t[Sender Phone]",
                                               "To:\t\t\t[Recipient]",
                                               "Your Phone:\t[Recipient Phone]",
                                               "Date:\t\t\t[Date]",
                                               "Time:\t\t[Time]",
                                               "",
                                               "",
                                               ""};
    EXPECT_EQ(ParagraphTexts(text), expected);
    // Spot checks on three paragraphs: the title (0) is centred, the heading (1) has size 18, and
    // the "From:" line (5) is left-aligned at size 14. Paragraph indexes count from 0.
    const richtext::TParagraph* first = text.FirstPar();
    EXPECT_EQ(first->Alignment(), richtext::TParAlign::paralCenter);
    EXPECT_EQ(first->Next()->FirstLine()->Attrs().at(0).Size, 18);
    EXPECT_EQ(text.ParagraphAt(5)->Alignment(), richtext::TParAlign::paralLeft);
    EXPECT_EQ(text.ParagraphAt(5)->FirstLine()->Attrs().at(0).Size, 14);
    EXPECT_EQ(text.Header().PageWidth(), 12240);
    EXPECT_EQ(text.Header().LeftMargin(), 1880);
}

TEST(CoverPageTest, PlaceholdersAreFilledInOnePass) {
    CoverPageData data = Sample();
    data.recipient = "[Sender]";  // typed data that looks like a placeholder
    data.recipientCompany = "[Total Pages] Inc";
    const CoverPageValues values = CoverPagePlaceholders(data);
    // Inserted text must not be scanned again. [Recipient] becomes "[Sender]" and stays so, while
    // the two [Sender] marks of the template both become "Pat Post". "[Total Pages] Inc" also
    // stays, although a value for that name exists, and the unknown [Other] is left as it is.
    EXPECT_EQ(
        platform::Utf16ToUtf8(FillPlaceholders(
            u"To: [Recipient] of [Recipient Company], from [Sender] [Sender]; [Other]", values)),
        "To: [Sender] of [Total Pages] Inc, from Pat Post Pat Post; [Other]");
    // This value is a whole phrase built from the count: totalPages = 3 gives "3 pages including
    // Cover Page".
    EXPECT_EQ(platform::Utf16ToUtf8(FillPlaceholders(u"[Total Pages]", values)),
              "3 pages including Cover Page");
    // [Sender Phone] must not be taken for [Sender], and two placeholders that touch are both
    // filled with nothing put between them.
    EXPECT_EQ(platform::Utf16ToUtf8(FillPlaceholders(u"[Sender Phone][Title]", values)),
              "555 1234Post & Partners");
}

TEST(CoverPageTest, TheDocumentIsFilledKeepingTheAttributesAndSurvivesSaving) {
    CoverPageData data = Sample();
    data.recipient = "[Sender]";
    richtext::TRtRTFTextIo text;
    Load(text, DefaultCoverPageRtf());
    // The seven are title, sender, sender phone, recipient, recipient phone, date and time. The
    // "[Sender]" that arrives as the recipient's value is not counted as an eighth.
    EXPECT_EQ(FillCoverPage(text, CoverPagePlaceholders(data)), 7);
    // The checks below run on a second document loaded from the saved RTF, so text or attributes
    // lost in writing would show up here.
    std::ostringstream out;
    text.SaveToStream(out);
    richtext::TRtRTFTextIo back;
    Load(back, out.str());
    const std::vector<std::string> paragraphs = ParagraphTexts(back);
    // Stops the test before the indexing below could run past the end of a document that came back
    // too short.
    ASSERT_GE(paragraphs.size(), 11u);
    EXPECT_EQ(paragraphs[0], "Post & Partners");
    EXPECT_EQ(paragraphs[5], "From:\t\tPat Post");
    EXPECT_EQ(paragraphs[7], "To:\t\t\t[Sender]");
    EXPECT_EQ(paragraphs[8], "Your Phone:\t(212) 555-0100");
    // "Pat Post" took the attribute of its placeholder.
    const richtext::TLine& line = *back.ParagraphAt(5)->FirstLine();
    // "From:" is 5 characters, the tabs 2 and "Pat Post" 8, which makes 15. Index 14 is therefore
    // the last letter of the filled name, and this check must pass before it is used.
    ASSERT_EQ(line.Length(), 15);
    EXPECT_EQ(line.Attrs().at(14).Size, 14);
    EXPECT_TRUE(line.Attrs().at(14).Style.Contains(richtext::TOneWrtStyle::afsBold));
}

TEST(CoverPageTest, AFilledPageEndsInAnIndentedNoteParagraph) {
    lks::testing::ScratchFolder scratch;
    const fs::path file = EnsureDefaultCoverPage(scratch.path());
    CoverPageData data = Sample();
    data.recipient = "[Sender]";
    richtext::TRtRTFTextIo text;
    Load(text, FilledCoverPageRtf(file, CoverPagePlaceholders(data)));
    const std::vector<std::string> paragraphs = ParagraphTexts(text);
    // The default page has 14 paragraphs and the note adds one, so the note is at index 14.
    ASSERT_EQ(paragraphs.size(), 15u);
    EXPECT_EQ(paragraphs[7], "To:\t\t\t[Sender]");
    EXPECT_EQ(paragraphs.back(), "");
    const richtext::TParagraph* note = text.ParagraphAt(14);
    EXPECT_EQ(note->Alignment(), richtext::TParAlign::paralLeft);
    EXPECT_EQ(note->IndentLeft(), 720);
    EXPECT_EQ(note->IndentRight(), 720);
    // A cover page file that does not exist is reported by an exception, not by an empty page.
    EXPECT_THROW(FilledCoverPageRtf(scratch.path() / "Missing.cvr", {}), std::runtime_error);
}

TEST(CoverPageTest, TheDefaultPageIsWrittenOnlyWhenMissing) {
    lks::testing::ScratchFolder scratch;
    const fs::path folder = scratch.path() / "FaxBooks";
    const fs::path file = EnsureDefaultCoverPage(folder);
    EXPECT_EQ(file, folder / "Default.cvr");
    // Both streams are temporaries, closed at the end of their statement, so the contents are on
    // disk before the folder is used again.
    std::ofstream(folder / "Mine.cvr") << "{\\rtf1 mine}";
    std::ofstream(file, std::ios::trunc) << "{\\rtf1 changed}";
    // The second call finds Default.cvr present and must leave the changed text alone; otherwise a
    // user's edits to the default page would be lost.
    EnsureDefaultCoverPage(folder);
    std::ifstream in(file);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "{\\rtf1 changed}");
    // The list holds bare file names with their extension, without the folder.
    EXPECT_EQ(ListCoverPages(folder), (std::vector<std::string>{"Default.cvr", "Mine.cvr"}));
}

}  // namespace
}  // namespace lks::fax
