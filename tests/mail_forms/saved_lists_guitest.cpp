// The e-mail list and the result log are saved to files the user picks: a save replaces the
// file whole or leaves it as it was, and a save that cannot be made says so.
#include <sys/stat.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mail/forms/email_list_forms.h"
#include "mail/forms/email_log_viewer.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"

namespace lks::mail {
namespace {

namespace fs = std::filesystem;

using lks::testing::ReadText;
using lks::testing::WriteText;

// Saves "Ann" and "Bob" (a list, or a log of those lines) through the form of each kind.
struct SavingForm {
    const char* name;
    std::function<void(platform::Dialogs&, const std::string& folder)> save;
    std::string saved;
};

void PrintTo(const SavingForm& form, std::ostream* out) {
    *out << form.name;
}

std::vector<SavingForm> SavingForms() {
    return {
        {"RecipientList",
         [](platform::Dialogs& dialogs, const std::string& folder) {
             TEmailListForm form(
                 dialogs, folder, [] { return std::vector<std::string>{}; },
                 [](const std::vector<std::string>&) {});
             form.AddRecipient("", "ann@mx.test");
             form.AddRecipient("", "bob@mx.test");
             form.SaveListCMDClick();
         },
         "<ann@mx.test>\r\n<bob@mx.test>\r\n"},
        {"ResultLog",
         [](platform::Dialogs& dialogs, const std::string& folder) {
             TEmailLogVuForm form(dialogs, folder, 0);
             form.SetLines({"Ann", "Bob"});
             form.SaveCMDClick();
         },
         "Ann\nBob"},
    };
}

class SavedFile : public ::testing::TestWithParam<SavingForm> {
  protected:
    SavedFile() { lks::testing::TestApplication(); }

    // Saves to `file`; returns the messages the save showed.
    std::vector<platform::MessageRequest> SaveTo(
        const fs::path& file, std::initializer_list<std::string_view> more = {}) {
        dialogs_.Answer(file.string());
        for (std::string_view answer : more) dialogs_.Answer(answer);
        GetParam().save(dialogs_, folder_.path().string() + "/");
        return dialogs_.Messages();
    }

    platform::ScriptedDialogs dialogs_;
    lks::testing::ScratchFolder folder_;
};

TEST_P(SavedFile, ReplacesALongerFileWhole) {
    const fs::path file = folder_.path() / "saved";
    WriteText(file, std::string(500, 'x'));
    EXPECT_TRUE(SaveTo(file).empty());
    EXPECT_EQ(ReadText(file), GetParam().saved);
}

TEST_P(SavedFile, AFileThatCannotBeWrittenIsSaidAndAReadOnlyOneKept) {
    const fs::path missing = folder_.path() / "gone" / "saved";
    const auto said = SaveTo(missing, {"Ok"});
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(said[0].text.rfind("Cannot write " + missing.string(), 0), 0u) << said[0].text;
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    const fs::path kept = folder_.path() / "kept";
    WriteText(kept, "old list\r\n");
    ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
    EXPECT_EQ(SaveTo(kept, {"Ok"}).size(), 2u);
    EXPECT_EQ(ReadText(kept), "old list\r\n");
}

INSTANTIATE_TEST_SUITE_P(EachForm, SavedFile, ::testing::ValuesIn(SavingForms()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lks::mail
