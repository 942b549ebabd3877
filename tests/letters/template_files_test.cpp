// Templates and letterheads in their folder: listing by description, renaming over another
// with the overwrite question, and deleting.
#include "letters/template_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

namespace lks::letters {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as given. The stream is a temporary that closes at the end of the
// statement, so the file is complete before the next line of a test looks at it.
void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A file that can't be opened reads as an empty string, so comparing with non-empty content also
// proves that the file is there.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TemplateFilesTest : public ::testing::Test {
  protected:
    fs::path Folder() const { return scratch.path(); }
    // The fixture is built anew for each test, so no test sees files left by another.
    lks::testing::ScratchFolder scratch;
    platform::ScriptedDialogs dialogs;
};

TEST_F(TemplateFilesTest, ListsTheDescriptionsOfOneKindSorted) {
    EXPECT_TRUE(ListDescriptions(Folder(), kTemplateExtension).empty());
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(ListDescriptions(Folder() / "missing", kTemplateExtension).empty());
    // The extensions differ in letter case, and Offer is written before Invoice, so the list below
    // shows both the case-blind match and the sorting.
    Write(Folder() / "Offer.TPT", "{\\rtf1 offer}");
    Write(Folder() / "Invoice.tpt", "{\\rtf1 invoice}");
    Write(Folder() / "Head.LHD", "{\\rtf1 head}");
    Write(Folder() / "Notes.txt", "notes");
    EXPECT_EQ(ListDescriptions(Folder(), kTemplateExtension),
              (std::vector<std::string>{"Invoice", "Offer"}));
    // The letterhead shares the folder but is listed only under its own extension.
    EXPECT_EQ(ListDescriptions(Folder(), kLetterheadExtension), (std::vector<std::string>{"Head"}));
}

TEST_F(TemplateFilesTest, RenamingOverAnotherAsksAndOnYesLeavesOnlyTheRenamedContent) {
    Write(Folder() / "A.TPT", "A's content");
    Write(Folder() / "B.TPT", "B's content");

    dialogs.Answer("No");
    EXPECT_FALSE(RenameDescription(dialogs, Folder(), kTemplateExtension, "A", "B"));
    // Must be an ASSERT: the next line takes element 0, which has to exist.
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    // A reference into the list of messages, so it is used only before the next question adds
    // another.
    const platform::MessageRequest& asked = dialogs.Messages()[0];
    EXPECT_EQ(asked.title, "\"B\" Exists");
    EXPECT_EQ(asked.text, "\"B\" already exists.\nDo you want to overwrite the current copy?\n\n");
    EXPECT_EQ(asked.kind, platform::MessageKind::Error);
    EXPECT_EQ(asked.buttons, platform::Buttons::YesNoCancel);
    // After "No" the target keeps its own content, and A is still there for the second attempt.
    EXPECT_EQ(Read(Folder() / "B.TPT"), "B's content");

    dialogs.Answer("Yes");
    EXPECT_TRUE(RenameDescription(dialogs, Folder(), kTemplateExtension, "A", "B"));
    // A has gone from the list: the file was moved over B, not copied.
    EXPECT_EQ(ListDescriptions(Folder(), kTemplateExtension), (std::vector<std::string>{"B"}));
    EXPECT_EQ(Read(Folder() / "B.TPT"), "A's content");

    // A source that has gone does nothing, and asks nothing.
    EXPECT_FALSE(RenameDescription(dialogs, Folder(), kTemplateExtension, "A", "C"));
    // Still the two earlier questions, one answered "No" and one "Yes".
    EXPECT_EQ(dialogs.Messages().size(), 2u);
    // A free name is taken without a question.
    EXPECT_TRUE(RenameDescription(dialogs, Folder(), kTemplateExtension, "B", "C"));
    EXPECT_EQ(ListDescriptions(Folder(), kTemplateExtension), (std::vector<std::string>{"C"}));
}

TEST_F(TemplateFilesTest, ReplacingAFileWhoseExtensionHasAnotherCaseLeavesOneFile) {
    Write(Folder() / "A.TPT", "A's content");
    // The lower-case extension matters where file names are case-sensitive: moving A.TPT to B.TPT
    // there would leave B.tpt beside it, two files for one description.
    Write(Folder() / "B.tpt", "B's content");
    dialogs.Answer("Yes");
    EXPECT_TRUE(RenameDescription(dialogs, Folder(), kTemplateExtension, "A", "B"));
    EXPECT_EQ(ListDescriptions(Folder(), kTemplateExtension), (std::vector<std::string>{"B"}));
    // Looks the file up by description, because the test does not fix which letter case the
    // remaining extension has.
    EXPECT_EQ(Read(FindDescriptionFile(Folder(), "B", kTemplateExtension)), "A's content");
}

// A move that cannot be made is reported, and both descriptions stay as they were.
TEST_F(TemplateFilesTest, ARenameThatCannotBeMadeSaysSoAndKeepsTheFile) {
    // says holds the start of the expected message, not necessarily all of it.
    struct Case {
        const char* to;
        const char* says;
    };
    // A pasted description naming another folder; a folder where the new file would go.
    fs::create_directories(Folder() / "Busy.TPT" / "inside");
    // The first two names are refused as descriptions. "Busy" is a valid one, but a folder that is
    // not empty stands where its file would go, so there the move itself fails.
    for (const Case& c :
         {Case{"sub/Offer", "\"sub/Offer\" cannot be a description. Use letters and digits."},
          Case{"..", "\"..\" cannot be a description. Use letters and digits."},
          Case{"Busy", "\"Offer\" could not be renamed to \"Busy\": "}}) {
        SCOPED_TRACE(c.to);
        Write(Folder() / "Offer.TPT", "offer");
        // Messages pile up over the three rounds, so each round counts from where it began.
        const std::size_t before = dialogs.Messages().size();
        dialogs.Answer("OK");
        EXPECT_FALSE(RenameDescription(dialogs, Folder(), kTemplateExtension, "Offer", c.to));
        ASSERT_EQ(dialogs.Messages().size(), before + 1);
        // rfind with position 0 tests for a prefix. The "Busy" message goes on after its colon
        // with a reason that this test leaves open.
        EXPECT_EQ(dialogs.Messages().back().text.rfind(c.says, 0), 0u)
            << dialogs.Messages().back().text;
        EXPECT_EQ(dialogs.Messages().back().kind, platform::MessageKind::Error);
        EXPECT_EQ(Read(Folder() / "Offer.TPT"), "offer");
        // The folder in the way must survive with its contents, not be cleared to make room.
        EXPECT_TRUE(fs::is_directory(Folder() / "Busy.TPT" / "inside"));
    }
    // Busy.TPT has the right extension but is a folder, so it is not listed.
    EXPECT_EQ(ListDescriptions(Folder(), kTemplateExtension), (std::vector<std::string>{"Offer"}));
}

TEST_F(TemplateFilesTest, DeletingAsksFirst) {
    Write(Folder() / "Offer.TPT", "offer");
    // Any answer that declines must leave the file alone; here it is "Cancel".
    dialogs.Answer("Cancel");
    EXPECT_FALSE(DeleteDescription(dialogs, Folder(), kTemplateExtension, "Offer"));
    EXPECT_TRUE(fs::exists(Folder() / "Offer.TPT"));
    EXPECT_EQ(dialogs.Messages()[0].title, "Delete \"Offer\"?");
    EXPECT_EQ(dialogs.Messages()[0].text, " Permanently delete \"Offer\" ?\n");
    dialogs.Answer("Yes");
    EXPECT_TRUE(DeleteDescription(dialogs, Folder(), kTemplateExtension, "Offer"));
    EXPECT_FALSE(fs::exists(Folder() / "Offer.TPT"));
}

}  // namespace
}  // namespace lks::letters
