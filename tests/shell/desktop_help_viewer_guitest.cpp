// The help pages opened in the desktop's browser: the pages that come with the program are
// written to the help folder, each help context opens its page, and a map line that would
// leave the folder is not taken.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/owner_only_file.h"
#include "platform/scripted_dialogs.h"
#include "shell/desktop_help_viewer.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

TEST(DesktopHelpViewer, EachContextOpensItsPageInTheBrowser) {
    testing::EnsureQtApp();
    lks::testing::ScratchFolder scratch;
    platform::ScriptedDialogs dialogs;
    const fs::path folder = scratch.path() / "help";
    DesktopHelpViewer viewer(QString::fromStdString(folder.string()), dialogs);
    std::vector<std::string> opened;
    viewer.SetOpener([&](const QUrl& url) {
        opened.push_back(url.toString().toStdString());
        return true;
    });
    viewer.ShowContents();
    viewer.ShowSearch();
    viewer.ShowTopic(36);
    viewer.ShowTopic(188);
    viewer.ShowTopic(9999);
    const std::string base = "file://" + folder.string() + "/";
    EXPECT_EQ(opened, (std::vector<std::string>{
                          base + "index.html", base + "search.html", base + "database.html#grid",
                          base + "preferences.html#general", base + "index.html"}));
    for (const char* page : {"index.html", "search.html", "database.html", "contexts.map"})
        EXPECT_TRUE(fs::exists(folder / page)) << page;
    EXPECT_TRUE(dialogs.Messages().empty());
}

// Under the rule the program's start sets, the pages it writes are their owner's alone,
// whatever the mode of the pages they are copied from.
TEST(DesktopHelpViewer, TheWrittenPagesAreTheOwnersAlone) {
    testing::EnsureQtApp();
    lks::testing::ScratchFolder scratch;
    platform::ScriptedDialogs dialogs;
    const fs::path folder = scratch.path() / "help";
    const mode_t before = ::umask(022);
    platform::MakeNewFilesOwnerOnly();
    DesktopHelpViewer viewer(QString::fromStdString(folder.string()), dialogs);
    viewer.SetOpener([](const QUrl&) { return true; });
    viewer.ShowContents();
    ::umask(before);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files;
        EXPECT_EQ(entry.status().permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << entry.path();
    }
    EXPECT_GT(files, 3);
}

TEST(DesktopHelpViewer, InstalledPagesAreKeptAndAMapLineOutsideTheFolderIsNotTaken) {
    testing::EnsureQtApp();
    lks::testing::ScratchFolder scratch;
    platform::ScriptedDialogs dialogs;
    const fs::path folder = scratch.path() / "help";
    fs::create_directories(folder);
    std::ofstream(folder / "index.html") << "downloaded";
    std::ofstream(folder / "contexts.map") << "36 ../../etc/passwd\n70 envelopes.html#feed\n";
    DesktopHelpViewer viewer(QString::fromStdString(folder.string()), dialogs);
    std::vector<std::string> opened;
    viewer.SetOpener([&](const QUrl& url) {
        opened.push_back(url.toString().toStdString());
        return false;
    });
    dialogs.Answer("OK");
    dialogs.Answer("OK");
    viewer.ShowTopic(36);
    viewer.ShowTopic(70);
    const std::string base = "file://" + folder.string() + "/";
    // The refused line leaves the program's own page for its context.
    EXPECT_EQ(opened, (std::vector<std::string>{base + "database.html#grid",
                                                base + "envelopes.html#feed"}));
    std::ifstream kept(folder / "index.html");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "downloaded");
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_EQ(dialogs.Messages()[0].text, std::string(DesktopHelpViewer::kNotOpenedText) +
                                              "\r\n\r\n" + (folder / "database.html").string());
}

TEST(DesktopHelpViewer, TheProgramsOwnPagesOfAnEarlierVersionAreBroughtUpToDate) {
    testing::EnsureQtApp();
    lks::testing::ScratchFolder scratch;
    platform::ScriptedDialogs dialogs;
    const fs::path folder = scratch.path() / "help";
    const auto text = [](const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    {
        // A first start writes the pages and marks them as the program's own.
        DesktopHelpViewer first(QString::fromStdString(folder.string()), dialogs);
        first.SetOpener([](const QUrl&) { return true; });
        first.ShowContents();
    }
    ASSERT_TRUE(fs::exists(folder / "pages.stamp"));
    const std::string current = text(folder / "fax.html");
    // As an earlier version left them: an older page, another stamp, and a page of the user's.
    std::ofstream(folder / "fax.html") << "an older page";
    std::ofstream(folder / "pages.stamp") << "earlier";
    std::ofstream(folder / "notes.html") << "the user's own";
    DesktopHelpViewer viewer(QString::fromStdString(folder.string()), dialogs);
    viewer.SetOpener([](const QUrl&) { return true; });
    viewer.ShowTopic(321);
    EXPECT_EQ(text(folder / "fax.html"), current);
    EXPECT_EQ(text(folder / "notes.html"), "the user's own");
    EXPECT_NE(text(folder / "pages.stamp"), "earlier");
    EXPECT_TRUE(dialogs.Messages().empty());
}

}  // namespace
}  // namespace lks::shell
